#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "runtime/src/host/kernel32/memory.h"
#include "runtime/src/host/kernel32/tests/kernel32_fixture.h"
#include "runtime/src/host/kernel32/time_process.h"

namespace recomp {
namespace {

using testing::Kernel32Test;

TEST_F(Kernel32Test, HeapBlocksZeroedCopiedAndSized) {
  // A freed block comes back only after 4,096 further frees.
  const uint32_t first = call("HeapAlloc", 1, 0, 100);
  std::memset(guest_span(g.c, first, 100), 0xAB, 100);
  call("HeapFree", 1, 0, first);
  for (int i = 0; i < 4096; ++i) call("HeapFree", 1, 0, call("HeapAlloc", 1, 0, 40));
  const uint32_t reused = call("HeapAlloc", 1, 8, 100);
  ASSERT_EQ(reused, first);
  for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(g.c.memory[reused + i], 0) << i;

  const uint32_t block = call("HeapAlloc", 1, 0, 100);
  for (uint32_t i = 0; i < 100; ++i) g.c.memory[block + i] = static_cast<uint8_t>(i + 1);
  const uint32_t smaller = call("HeapReAlloc", 1, 0, block, 50);
  EXPECT_NE(smaller, block);
  EXPECT_EQ(call("HeapSize", 1, 0, smaller), 50u);
  for (uint32_t i = 0; i < 50; ++i) ASSERT_EQ(g.c.memory[smaller + i], i + 1);
  std::memset(guest_span(g.c, g.runtime.heap.heap_top, 256), 0xCD, 256);  // where the next block goes
  const uint32_t larger = call("HeapReAlloc", 1, 8, smaller, 100);
  EXPECT_NE(larger, smaller);
  for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(g.c.memory[larger + i], i < 50 ? i + 1 : 0) << i;

  EXPECT_EQ(call("HeapSize", 1, 0, call("HeapAlloc", 1, 0, 10)), 10u);

  std::memset(guest_span(g.c, g.runtime.heap.heap_top, 256), 0xCD, 256);
  const uint32_t global = call("GlobalReAlloc", 0, 64, 0);
  EXPECT_EQ(call("HeapSize", 0, 0, global), 64u);
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(g.c.memory[global + i], 0);
  EXPECT_EQ(call("GlobalFree", global), 0u);
}

// Block 0 has no head: nothing is read below address 0 or copied from it.
TEST_F(Kernel32Test, HeapReAllocOfBlockZeroAllocates) {
  w32(g.c, 0xFFFFFFF4u, 0xFFFFFFFFu);
  std::memset(g.c.memory, 0x77, 64);
  const uint32_t block = call("HeapReAlloc", 1, 8, 0, 24);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(call("HeapSize", 1, 0, block), 24u);
  for (uint32_t i = 0; i < 24; ++i) ASSERT_EQ(g.c.memory[block + i], 0) << i;
  EXPECT_EQ(g.c.memory[0], 0x77);
}

TEST_F(Kernel32Test, VirtualAllocStaysBelowTheStack) {
  EXPECT_EQ(call("VirtualAlloc", 0, 1, 0x1000, 4), 0x60000000u);
  EXPECT_EQ(call("VirtualAlloc", 0x1234, 10, 0x1000, 4), 0x1234u);
  EXPECT_EQ(call("VirtualAlloc", 0, 0x10000, 0x1000, 4), 0x60010000u);
  g.runtime.last_error = 7;
  EXPECT_EQ(call("VirtualAlloc", 0, 0xFFFFFFFFu, 0x1000, 4), 0u);  // would wrap onto the images
  EXPECT_EQ(call("VirtualAlloc", 0, kernel32::kVirtualLimit - 0x60020000u + 1, 0x1000, 4), 0u);
  EXPECT_EQ(g.runtime.last_error, 7u);
  EXPECT_EQ(call("VirtualAlloc", 0, kernel32::kVirtualLimit - 0x60020000u, 0x1000, 4), 0x60020000u);
  EXPECT_EQ(g.runtime.virtual_top, kernel32::kVirtualLimit);
}

TEST_F(Kernel32Test, TlsSlots) {
  EXPECT_EQ(call("TlsAlloc"), 0u);
  EXPECT_EQ(call("TlsAlloc"), 1u);
  EXPECT_EQ(call("TlsFree", 0), 1u);
  EXPECT_EQ(call("TlsAlloc"), 2u);
  EXPECT_EQ(call("TlsSetValue", 1, 0xBEEF), 1u);
  g.runtime.last_error = 87;
  EXPECT_EQ(call("TlsGetValue", 1), 0xBEEFu);
  EXPECT_EQ(g.runtime.last_error, 0u);
  g.runtime.last_error = 87;
  EXPECT_EQ(call("TlsSetValue", 3, 1), 0u);
  EXPECT_EQ(call("TlsGetValue", 0x40000000u), 0u);
  EXPECT_EQ(g.runtime.last_error, 0u);
  EXPECT_EQ(g.runtime.tls_slots.size(), 3u);
}

TEST_F(Kernel32Test, TickCountReliefSleepsOnlyAfterATousandRepeats) {
  clock->monotonic += std::chrono::microseconds(5'300);
  EXPECT_EQ(call("GetTickCount"), 5u);
  for (int i = 2; i <= 1000; ++i) ASSERT_EQ(call("GetTickCount"), 5u);
  EXPECT_TRUE(clock->sleeps.empty());
  // From call 1,001 each repeat sleeps 0.2 ms; the fourth sleep moves the clock past 6 ms.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(call("GetTickCount"), 5u);
  EXPECT_EQ(clock->sleeps.size(), 4u);
  EXPECT_EQ(clock->sleeps[0], std::chrono::microseconds(200));
  EXPECT_NEAR(g.runtime.waiting_time, 0.0008, 1e-12);
  EXPECT_EQ(call("GetTickCount"), 6u);
  EXPECT_EQ(clock->sleeps.size(), 4u);
  EXPECT_EQ(g.runtime.clock_repeat_count, 0u);
}

struct DateCase {
  uint64_t filetime;
  CalendarDate date;
};

TEST_F(Kernel32Test, CalendarFromFileTimes) {
  constexpr uint64_t kDay = 864'000'000'000ull;
  const DateCase cases[] = {
      {0, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {kFileTimeOf1970, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {130'000'000'000'000'000ull, {2012, 12, 5, 14, 23, 6, 40, 0}},
      {kFileTimeOf1970 + 11'016 * kDay, {2000, 2, 2, 29, 0, 0, 0, 0}},
      {kFileTimeOf1970 + 47'541 * kDay, {2100, 3, 1, 1, 0, 0, 0, 0}},
      {kFileTimeOf1970 + 10'957 * kDay - 10'000, {1999, 12, 5, 31, 23, 59, 59, 999}},
  };
  const uint32_t file_time = g.alloc(8), system_time = g.alloc(16);
  for (const DateCase& k : cases) {
    SCOPED_TRACE(k.filetime);
    w64(g.c, file_time, k.filetime);
    EXPECT_EQ(call("FileTimeToSystemTime", file_time, system_time), 1u);
    const CalendarDate& d = k.date;
    const uint16_t want[8] = {d.year, d.month, d.day_of_week, d.day, d.hour, d.minute, d.second, d.milliseconds};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(r16(g.c, system_time + 2 * i), want[i]) << "field " << i;
  }
}

TEST_F(Kernel32Test, SystemAndLocalTimeAgree) {
  clock->wall = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'355'526'400'123));
  const uint32_t a = g.alloc(16), b = g.alloc(16);
  EXPECT_EQ(call("GetSystemTime", a), 0u);
  EXPECT_EQ(call("GetLocalTime", b), 0u);
  EXPECT_EQ(std::memcmp(g.c.memory + a, g.c.memory + b, 16), 0);
  EXPECT_EQ(r16(g.c, a), 2012);
  EXPECT_EQ(r16(g.c, a + 14), 123);
}

TEST_F(Kernel32Test, CommandLineAndEnvironmentBlocks) {
  g.runtime.command_line = "vorn2.exe +set r 1";
  unsetenv("RECOMP_COMMAND");
  const uint32_t environment = call("GetEnvironmentStrings");
  EXPECT_EQ(r16(g.c, environment), 0u);
  EXPECT_EQ(call("GetEnvironmentStringsW"), environment);
  const uint32_t line = call("GetCommandLineA");
  EXPECT_NE(line, 0u);
  EXPECT_EQ(call("GetCommandLineA"), line);
  EXPECT_EQ(guest_text(line), "vorn2.exe +set r 1");
  EXPECT_EQ(read_guest_wide_string(g.c, call("GetCommandLineW")), "vorn2.exe +set r 1");

  testing::TestGuest other;
  other.runtime.command_line = "ignored";
  setenv("RECOMP_COMMAND", "x.exe caf\xC3\xA9", 1);
  const uint32_t chosen = other.call_std<uint32_t>(other.thunk("k", resolve_kernel32("GetCommandLineA")));
  unsetenv("RECOMP_COMMAND");
  EXPECT_EQ(read_guest_bytes(other.c, chosen), "x.exe caf\xE9");
}

TEST_F(Kernel32Test, FixedRecords) {
  const uint32_t version = g.alloc(148);
  std::memset(guest_span(g.c, version, 148), 0x77, 148);
  EXPECT_EQ(call("GetVersionExA", version), 1u);
  EXPECT_EQ(r32(g.c, version), 0x77777777u);
  EXPECT_EQ(r32(g.c, version + 4), 4u);
  EXPECT_EQ(r32(g.c, version + 8), 10u);
  EXPECT_EQ(r32(g.c, version + 12), 1998u);
  EXPECT_EQ(r32(g.c, version + 16), 1u);
  EXPECT_EQ(g.c.memory[version + 20], 0);
  EXPECT_EQ(g.c.memory[version + 21], 0x77);

  const uint32_t info = g.alloc(172);
  std::memset(guest_span(g.c, info, 172), 0x77, 172);
  EXPECT_EQ(call("GetStartupInfoA", info), 0u);
  EXPECT_EQ(r32(g.c, info), 68u);
  EXPECT_EQ(r32(g.c, info + 64), 0u);
  EXPECT_EQ(g.c.memory[info + 68], 0x77);
  EXPECT_EQ(call("GetSystemInfo", info), 0u);
  EXPECT_EQ(r32(g.c, info + 4), 4096u);
  EXPECT_EQ(r32(g.c, info + 24), 586u);
  EXPECT_EQ(call("GlobalMemoryStatus", info), 0u);
  EXPECT_EQ(r32(g.c, info + 28), 0x4000000u);
  EXPECT_EQ(call("GetTimeZoneInformation", info), 0u);
  EXPECT_EQ(r32(g.c, info + 168), 0u);
}

TEST_F(Kernel32Test, DebugStringsOnlyWhenTracing) {
  const uint32_t message = text("loading\x1b[31m  \r\n");
  EXPECT_EQ(testing::capture_stdout([&] { call("OutputDebugStringA", message); }), "");
  g.c.import_log = 1;
  g.c.import_filter = "(no import line)";
  EXPECT_EQ(testing::capture_stdout([&] { call("OutputDebugStringA", message); }), "  debug: loading\\x1b[31m\n");
}

using ExitDeathTest = Kernel32Test;

TEST_F(ExitDeathTest, ExitEndsTheProcessWithTheGuestCode) {
  EXPECT_EXIT(call("ExitProcess", 3), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        // The line must reach standard output before the process ends.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        call("ExitProcess", 0xFFFFFFFFu);
      },
      ::testing::ExitedWithCode(255), "the game exited with code 4294967295\n");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        call("TerminateProcess", 0x1234, 7);
      },
      ::testing::ExitedWithCode(7), "the game ended itself with code 7\n");
}

}  // namespace
}  // namespace recomp

#include <gtest/gtest.h>

#include <vector>

#include "runtime/src/host/kernel32/tests/kernel32_fixture.h"
#include "runtime/src/host/mod/import_table.h"

namespace recomp {
namespace {

using testing::Kernel32Test;

struct FixedAnswer {
  const char* name;
  int words;
  uint32_t eax;
};

class FixedAnswers : public Kernel32Test {
 protected:
  // Every argument word is 0x55 so that an answer that echoes an argument shows.
  uint32_t call_with_words(const std::string& name, int words) {
    switch (words) {
      case 0: return call(name);
      case 1: return call(name, 0x55);
      case 2: return call(name, 0x55, 0x55);
      case 3: return call(name, 0x55, 0x55, 0x55);
      case 4: return call(name, 0x55, 0x55, 0x55, 0x55);
      case 6: return call(name, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55);
      case 7: return call(name, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55);
    }
    ADD_FAILURE() << "no call form for " << words << " words";
    return 0;
  }
};

TEST_F(FixedAnswers, AnswerAndPopTheirArguments) {
  const FixedAnswer cases[] = {
      {"HeapCompact", 2, 0},          {"IsBadReadPtr", 2, 0},          {"WaitForSingleObject", 2, 0},
      {"EnterCriticalSection", 1, 0}, {"SetErrorMode", 1, 0},          {"UnhandledExceptionFilter", 1, 0},
      {"HeapCreate", 3, 1},           {"VirtualFree", 3, 1},           {"DisableThreadLibraryCalls", 1, 1},
      {"TlsFree", 1, 1},              {"SetEvent", 1, 1},              {"Beep", 2, 1},
      {"SetThreadPriority", 2, 1},    {"GetStdHandle", 1, 0x55},       {"GlobalLock", 1, 0x55},
      {"SetHandleCount", 1, 0x55},    {"GetCurrentProcessId", 0, 1},   {"GetCurrentProcess", 0, 0xFFFFFFFF},
      {"GetCurrentThread", 0, 0xFFFFFFFE}, {"GetUserDefaultLCID", 0, 1033}, {"GetACP", 0, 1252},
      {"GetOEMCP", 0, 437},           {"GetVersion", 0, 0xC0000A04},   {"FormatMessageA", 7, 0},
      {"GetLocaleInfoA", 4, 0},       {"GetLocaleInfoW", 4, 0},        {"CreateThread", 6, 0},
  };
  for (const FixedAnswer& f : cases) {
    g.runtime.last_error = 99;
    EXPECT_EQ(call_with_words(f.name, f.words), f.eax) << f.name;
    const std::string_view name(f.name);
    const uint32_t error = name.starts_with("GetLocaleInfo") ? 1u : name == "CreateThread" ? 50u : 99u;
    EXPECT_EQ(g.runtime.last_error, error) << f.name;
  }
}

TEST_F(Kernel32Test, CreateThreadStartsNothingAndLeavesTheIdentifier) {
  const uint32_t id = g.alloc(4);
  g.words(id, {0xA5A5A5A5});
  const uint32_t start = 0x473bb0;
  EXPECT_EQ(call("CreateThread", 0, 0, start, 0, 0, id), 0u);
  EXPECT_EQ(r32(g.c, id), 0xA5A5A5A5u);
  EXPECT_EQ(call("GetLastError"), 50u);
}

TEST(Kernel32Resolver, ExactCaseSensitiveNamesThroughTheImportTable) {
  EXPECT_NE(resolve_import("kernel32.dll", "CreateFileA"), nullptr);
  EXPECT_EQ(resolve_import("kernel32.dll", "createfilea"), nullptr);
  EXPECT_EQ(resolve_import("kernel32.dll", "CreateProcessA"), nullptr);
  EXPECT_EQ(resolve_import("kernel32.dll", "CreateFileA "), nullptr);
  // Names sharing one handler get the same one; the others their own.
  EXPECT_EQ(resolve_kernel32("_lread"), resolve_kernel32("_hread"));
  EXPECT_EQ(resolve_kernel32("GetSystemTime"), resolve_kernel32("GetLocalTime"));
  EXPECT_NE(resolve_kernel32("CloseHandle"), resolve_kernel32("_lclose"));
}

TEST_F(Kernel32Test, LastErrorChangesOnlyWhereListed) {
  const uint32_t missing = text("missing.txt");
  EXPECT_EQ(call("CreateFileA", missing, 0x80000000u, 0, 0, 3, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(call("GetLastError"), 2u);
  parent.write("game/there.txt", "x");
  EXPECT_NE(call("CreateFileA", text("there.txt"), 0x80000000u, 0, 0, 3, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(call("GetLastError"), 2u);  // a success leaves it
  EXPECT_EQ(call("SetLastError", 87), 0u);
  EXPECT_EQ(call("GetLastError"), 87u);
  call("TlsGetValue", 0);
  EXPECT_EQ(call("GetLastError"), 0u);
  call("SetLastError", 5);
  call("CreateEventA", 0, 0, 0, 0);
  EXPECT_EQ(call("GetLastError"), 5u);
  call("CreateMutexA", 0, 0, 0);
  EXPECT_EQ(call("GetLastError"), 0u);
}

TEST_F(Kernel32Test, CountedHandlesAreSharedAcrossKinds) {
  EXPECT_EQ(call("CreateEventA", 0, 0, 0, 0), 0x104u);
  EXPECT_EQ(call("CreateEventA", 0, 0, 0, 0), 0x108u);
  parent.write("game/a.txt", "x");
  const uint32_t file = call("CreateFileA", text("a.txt"), 0x80000000u, 0, 0, 3, 0, 0);
  EXPECT_EQ(file, 0x10Cu);
  EXPECT_EQ(call("CreateMutexA", 0, 0, 0), file + 4);
  EXPECT_EQ(call("CloseHandle", 0x110), 1u);  // a mutex: nothing to close, still 1
}

TEST_F(Kernel32Test, SyncStubs) {
  const uint32_t word = g.alloc(4);
  g.words(word, {0x7FFFFFFF});
  EXPECT_EQ(call("InterlockedIncrement", word), 0x80000000u);
  EXPECT_EQ(r32(g.c, word), 0x80000000u);
  g.words(word, {0});
  EXPECT_EQ(call("InterlockedDecrement", word), 0xFFFFFFFFu);
  EXPECT_EQ(r32(g.c, word), 0xFFFFFFFFu);

  clock->extra_per_sleep = std::chrono::microseconds(300);
  EXPECT_EQ(call("Sleep", 15), 0u);
  ASSERT_EQ(clock->sleeps.size(), 1u);
  EXPECT_EQ(clock->sleeps[0], std::chrono::milliseconds(15));
  EXPECT_DOUBLE_EQ(g.runtime.waiting_time, 0.0153);  // what was really slept
  call("Sleep", 0);
  EXPECT_EQ(clock->sleeps.size(), 1u);
  call("Sleep", 2500);
  EXPECT_EQ(clock->sleeps.back(), std::chrono::milliseconds(2500));
}

}  // namespace
}  // namespace recomp

#include "runtime/src/host/timers/winmm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "runtime/src/host/mod/host_clock.h"
#include "runtime/src/host/mod/import_table.h"
#include "runtime/src/host/user32/window.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::TestGuest;

class Winmm : public ::testing::Test {
 protected:
  Winmm() {
    g.runtime.clock = clock_ptr;
    g.runtime.run_start = clock.monotonic;
  }
  uint32_t fn(const std::string& name) { return g.thunk("winmm.dll!" + name, resolve_import("winmm.dll", name)); }

  TestGuest g;
  std::shared_ptr<FakeClock> clock_ptr = std::make_shared<FakeClock>();
  FakeClock& clock = *clock_ptr;
};

TEST_F(Winmm, TimerIdsCountUpAndRecordsAreKeptUntilKilled) {
  const uint32_t set = fn("timeSetEvent"), kill = fn("timeKillEvent");
  EXPECT_EQ(g.call_std<uint32_t>(set, 0u, 5u, 0x401000u, 9u, 1u), 1u);
  EXPECT_EQ(g.call_std<uint32_t>(set, 1500u, 5u, 0x401000u, 8u, 0u), 2u);
  EXPECT_EQ(g.call_std<uint32_t>(kill, 1u), 0u);
  EXPECT_EQ(g.call_std<uint32_t>(kill, 77u), 0u);
  EXPECT_EQ(g.call_std<uint32_t>(set, 10u, 0u, 0x401000u, 7u, 1u), 3u);
  const auto& r = g.runtime.timers.records;
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].id, 2u);
  EXPECT_EQ(r[0].period_seconds, 1u);
  EXPECT_EQ(r[0].period_nanoseconds, 500000000u);
  EXPECT_FALSE(r[0].periodic);
  EXPECT_EQ(r[0].due, clock.monotonic + 1500ms);
  EXPECT_EQ(r[1].user_word, 7u);
  EXPECT_TRUE(r[1].periodic);

  g.runtime.timers = {};
  g.call_std<uint32_t>(set, 0u, 0u, 0u, 0u, 0u);
  EXPECT_EQ(g.runtime.timers.records[0].period_nanoseconds, 1000000u);  // a delay of 0 is 1 ms
}

TEST_F(Winmm, APeriodicTimerNeverCallsTheGuest) {
  int calls = 0;
  const uint32_t callback = g.stub([&](CpuContext& c) {
    ++calls;
    ret(c, 20);
  });
  g.call_std<uint32_t>(fn("timeSetEvent"), 1u, 0u, callback, 0u, 1u);
  const uint32_t msg = g.alloc(28);
  for (int i = 0; i < 200; ++i) {
    clock.monotonic += (5ms);
    pump_messages(g.c, msg, 0, 0, 1);
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(Winmm, RepeatedReadingsSleepFromTheThousandth) {
  const uint32_t get = fn("timeGetTime");
  clock.monotonic += (7ms + 300us);
  for (int i = 0; i < 999; ++i) ASSERT_EQ(g.call_std<uint32_t>(get), 7u);  // the first is new, 998 repeat
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(g.call_std<uint32_t>(get), 7u);
  EXPECT_TRUE(clock.sleeps.empty());
  clock.extra_per_sleep = 50us;
  EXPECT_EQ(g.call_std<uint32_t>(get), 7u);  // the 1,000th repeat
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], 200us);
  EXPECT_DOUBLE_EQ(g.runtime.waiting_time, 0.00025);
  // Every further equal reading sleeps; the answer is the reading before the sleep.
  EXPECT_EQ(g.call_std<uint32_t>(get), 7u);
  EXPECT_EQ(clock.sleeps.size(), 2u);
  clock.monotonic += (1ms);
  EXPECT_EQ(g.call_std<uint32_t>(get), 8u);
  EXPECT_EQ(clock.sleeps.size(), 2u);
  EXPECT_EQ(g.runtime.clock_repeat_count, 0u);
}

TEST_F(Winmm, BothClocksShareOneCount) {
  // At the start of the run the answer equals the initial last answer, so every reading repeats.
  const uint32_t get = fn("timeGetTime");
  for (int i = 0; i < 600; ++i) g.call_std<uint32_t>(get);
  // GetTickCount's handler reads the same helper.
  for (int i = 0; i < 399; ++i) count_clock_reading(g.runtime, milliseconds_since_start(g.runtime));
  EXPECT_TRUE(clock.sleeps.empty());
  count_clock_reading(g.runtime, milliseconds_since_start(g.runtime));
  EXPECT_EQ(clock.sleeps.size(), 1u);
}

TEST_F(Winmm, PeriodCallsChangeNothing) {
  EXPECT_EQ(g.call_std<uint32_t>(fn("timeBeginPeriod"), 1u), 0u);
  EXPECT_EQ(g.call_std<uint32_t>(fn("timeEndPeriod"), 1u), 0u);
}

TEST_F(Winmm, MidiAnswersOfAMachineWithoutMidi) {
  const uint32_t header = g.alloc(64);
  w32(g.c, header + 16, 0xF0F0F0F3u);
  EXPECT_EQ(g.call_std<uint32_t>(fn("midiOutPrepareHeader"), 0u, header, 64u), 0u);
  EXPECT_EQ(r32(g.c, header + 16), 0xF0F0F0F3u);
  EXPECT_EQ(g.call_std<uint32_t>(fn("midiOutUnprepareHeader"), 0u, header, 64u), 0u);
  EXPECT_EQ(r32(g.c, header + 16), 0xF0F0F0F1u);  // only bit 2 cleared

  const uint32_t caps = g.alloc(128);
  for (uint32_t k = 0; k < 128; ++k) w8(g.c, caps + k, 0xAA);
  EXPECT_EQ(g.call_std<uint32_t>(fn("midiOutGetDevCapsA"), 0u, caps, 0x10000u), 0u);
  EXPECT_EQ(r32(g.c, caps + 48), 0u);
  EXPECT_EQ(r8(g.c, caps + 52), 0xAAu);
  for (uint32_t k = 0; k < 128; ++k) w8(g.c, caps + k, 0xAA);
  g.call_std<uint32_t>(fn("midiOutGetDevCapsA"), 0u, caps, 8u);
  EXPECT_EQ(r8(g.c, caps + 7), 0u);
  EXPECT_EQ(r8(g.c, caps + 8), 0xAAu);
  // Near the top of memory only what lies inside it is zeroed.
  w32(g.c, 0xFFFFFFFC, 0xAAAAAAAA);
  g.call_std<uint32_t>(fn("midiOutGetDevCapsA"), 0u, 0xFFFFFFFCu, 52u);
  EXPECT_EQ(r32(g.c, 0xFFFFFFFC), 0u);

  const uint32_t handle = g.alloc(4);
  EXPECT_EQ(g.call_std<uint32_t>(fn("midiStreamOpen"), handle, 0u, 0u, 0u, 0u, 0u), 0u);
  EXPECT_EQ(r32(g.c, handle), 0x104u);

  struct Case {
    const char* name;
    uint32_t words, eax;
  };
  const Case cases[] = {{"midiInGetNumDevs", 0, 0},   {"midiInGetDevCapsA", 3, 2}, {"midiInOpen", 5, 2},
                        {"midiOutReset", 1, 0},       {"midiInStart", 1, 0},       {"midiInClose", 1, 0},
                        {"midiStreamClose", 1, 0},    {"midiStreamPause", 1, 0},   {"midiStreamRestart", 1, 0},
                        {"midiStreamStop", 1, 0},     {"midiOutSetVolume", 2, 0},  {"midiStreamOut", 3, 0},
                        {"midiStreamProperty", 3, 0}};
  for (const Case& k : cases) {
    const GuestApiHandler h = resolve_winmm(k.name);
    ASSERT_NE(h, nullptr) << k.name;
    for (uint32_t i = 0; i < k.words; ++i) push(g.c, 0);
    push(g.c, 0);
    const uint32_t esp = g.c.esp;
    h(g.c);
    EXPECT_EQ(g.c.eax, k.eax) << k.name;
    EXPECT_EQ(g.c.esp, esp + 4 + 4 * k.words) << k.name;
    g.c.esp = kInitialEsp;
  }
}

void joy_count(CpuContext& c) {
  c.eax = 1;
  ret(c);
}
TEST(WinmmHooks, JoystickNamesBindOnceTheirUnitRegisters) {
  EXPECT_EQ(resolve_winmm("joyGetNumDevs"), nullptr);
  set_joystick_handlers({&joy_count, nullptr, nullptr});
  EXPECT_EQ(resolve_winmm("joyGetNumDevs"), &joy_count);
  EXPECT_EQ(resolve_winmm("joyGetDevCapsA"), nullptr);
  EXPECT_EQ(resolve_winmm("mciSendCommandA"), nullptr);  // served under audio.dll only
  set_joystick_handlers({});
}

}  // namespace
}  // namespace recomp

// The joystick: start-up, the axis scale and each poll's keys and mouse movement.
#include "engine/platform/imports.h"
#include "engine/platform/input/input.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/platform/input/tests/input_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kInitJoystick = 0x457700;
constexpr uint32_t kReadJoystick = 0x457910;
constexpr uint32_t kScaleJoystickAxis = 0x4578b0;
constexpr uint32_t kCenterJoystickAxis = 0x457900;

constexpr int32_t kTime = 42;
constexpr uint32_t kCentre = 32768;

using Caps = JoystickCaps;
using Pos = JoystickPosition;

class JoystickGuest : public InputGuest {
 public:
  JoystickGuest() {
    setting(kJoystickVariable, 1);
    setting(kJoystickThresholdVariable, 0.5f, 0);
    setting(kJoystickMouseFactorVariable, 0.01f, 0);
    print = setting(kJoystickPrintVariable, 0);
    for (uint32_t i = 0; i < 16; ++i) w32(c, kJoystickDirectionKeys + 4 * i, 100 + i);
    w32(c, kLastMessageTime, kTime);
    slot(import_slot::kJoyGetPosEx, "winmm.dll!joyGetPosEx", [this](CpuContext& g) {
      const uint32_t id = arg(g, 1), record = arg(g, 2);
      EXPECT_EQ(record, kJoystickPosition);
      EXPECT_EQ(r32(g, record + Pos::kRecordSize), Pos::kSize);
      flags.push_back(r32(g, record + Pos::kFlags));
      asked.push_back(id);
      const auto found = results.find(id);
      g.eax = found == results.end() ? 0 : found->second;
      if (g.eax == 0) {
        words(record + Pos::kX, {x, y, z, r, u, v, buttons, 0, hat});
      }
      ret(g, 8);
    });
  }

  // A started joystick with these capabilities.
  void started(uint32_t axes, uint32_t button_count, uint32_t caps_bits = 0) {
    w32(c, kJoystickAvailable, 1);
    w32(c, kJoystickCaps + Caps::kAxes, axes);
    w32(c, kJoystickCaps + Caps::kButtons, button_count);
    w32(c, kJoystickCaps + Caps::kCaps, caps_bits);
  }
  std::vector<Event> poll() {
    events.clear();
    call_c(kReadJoystick);
    return events;
  }

  uint32_t print;
  uint32_t x = kCentre, y = kCentre, z = kCentre, r = kCentre, u = kCentre, v = kCentre, buttons = 0, hat = 65535;
  std::map<uint32_t, uint32_t> results;  // joyGetPosEx's answer by identifier, 0 unless set
  std::vector<uint32_t> asked, flags;
};

Event press(int32_t key) { return {kTime, 1, key, 1}; }
Event release(int32_t key) { return {kTime, 1, key, 0}; }

TEST(JoystickStart, TakesTheFirstIdentifierThatAnswersAndPrintsItsCapabilities) {
  JoystickGuest g;
  g.results = {{0, 167}, {1, 167}};
  g.slot(import_slot::kJoyGetNumDevs, "winmm.dll!joyGetNumDevs", [](CpuContext& c) {
    c.eax = 4;
    ret(c);
  });
  g.slot(import_slot::kJoyGetDevCaps, "winmm.dll!joyGetDevCapsA", [&](CpuContext& c) {
    EXPECT_EQ(arg(c, 1), 2u);
    EXPECT_EQ(arg(c, 3), Caps::kSize);
    const uint32_t caps = arg(c, 2);
    EXPECT_EQ(r32(c, caps + Caps::kButtons), 0u);  // cleared first
    g.text(caps + Caps::kProduct, "Pad");
    g.text(caps + Caps::kDriver, "pad.drv");
    g.text(caps + Caps::kRegistryKey, "Key");
    g.words(caps + Caps::kButtons, {4});
    g.words(caps + Caps::kCaps, {0x10, 6, 2, 32});
    c.eax = 0;
    ret(c, 12);
  });
  w32(g.c, kJoystickCaps + Caps::kButtons, 99);
  w32(g.c, kJoystickPreviousButtons, 7);
  w32(g.c, kJoystickPreviousDirections, 7);
  g.call_c(kInitJoystick);
  EXPECT_EQ(g.asked, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(g.flags, (std::vector<uint32_t>(3, 0x400)));
  EXPECT_EQ(r32(g.c, kJoystickId), 2u);
  EXPECT_EQ(g.printed_on(kConsole),
            (std::vector<std::string>{"joystick found", "product Pad", "driver pad.drv", "key Key", "buttons 4 of 32",
                                      "axes 2 of 6", "caps 10", "hat"}));
  EXPECT_EQ(g.word(kJoystickAvailable), 1);
  EXPECT_EQ(g.word(kJoystickPreviousButtons), 0);
  EXPECT_EQ(g.word(kJoystickPreviousDirections), 0);
}

TEST(JoystickStart, EachFailureIsPrintedAndLeavesTheJoystickUnavailable) {
  struct Case {
    int32_t on;
    uint32_t devices;
    uint32_t pos_result, caps_result;
    std::string printed;
  };
  const Case cases[] = {
      {0, 1, 0, 0, "joystick off"},
      {1, 0, 0, 0, "no joystick devices"},
      {1, 2, 165, 0, "no joystick answers 165"},
      {1, 1, 0, 11, "joystick caps failed 11"},
  };
  for (const Case& k : cases) {
    JoystickGuest g;
    g.setting(kJoystickVariable, k.on);
    g.results = {{0, k.pos_result}, {1, k.pos_result}};
    g.slot(import_slot::kJoyGetNumDevs, "winmm.dll!joyGetNumDevs", [&](CpuContext& c) {
      c.eax = k.devices;
      ret(c);
    });
    g.slot(import_slot::kJoyGetDevCaps, "winmm.dll!joyGetDevCapsA", [&](CpuContext& c) {
      c.eax = k.caps_result;
      ret(c, 12);
    });
    w32(g.c, kJoystickAvailable, 1);
    g.call_c(kInitJoystick);
    EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{k.printed});
    EXPECT_EQ(g.word(kJoystickAvailable), 0);
  }
}

TEST(JoystickAxes, ScaleAroundTheCentreWithinTheBounds) {
  JoystickGuest g;
  EXPECT_EQ(g.call_c<double>(kScaleJoystickAxis, kCentre), 0.0);
  EXPECT_EQ(g.call_c<double>(kScaleJoystickAxis, 0u), -1.0);
  EXPECT_EQ(g.call_c<double>(kScaleJoystickAxis, 65535u), 32767.0 / 32768.0);
  EXPECT_EQ(g.call_c<int32_t>(kCenterJoystickAxis, 0u), -32768);
  EXPECT_EQ(g.call_c<int32_t>(kCenterJoystickAxis, 65535u), 32767);
  // A steeper scale meets the bounds.
  g.f64(kJoystickAxisScale, 1.0 / 16384.0);
  EXPECT_EQ(g.call_c<double>(kScaleJoystickAxis, 0u), -1.0);
  EXPECT_EQ(g.call_c<double>(kScaleJoystickAxis, 65535u), 1.0);
  EXPECT_EQ(g.call_c<double>(kScaleJoystickAxis, kCentre + 8192), 0.5);
}

TEST(JoystickPoll, AxesBeyondTheThresholdArePressedAndReleased) {
  JoystickGuest g;
  g.started(4, 0);
  EXPECT_TRUE(g.poll().empty());  // centred
  g.x = kCentre + 16384;          // exactly at the threshold 0.5
  g.y = kCentre - 16384;
  EXPECT_TRUE(g.poll().empty());
  g.x = 65535;
  g.y = 0;
  g.r = 0;
  EXPECT_EQ(g.poll(), (std::vector<Event>{press(101), press(102), press(106)}));
  g.x = kCentre;
  EXPECT_EQ(g.poll(), std::vector<Event>{release(101)});
  EXPECT_EQ(r32(g.c, kJoystickPreviousDirections), (1u << 2) | (1u << 6));
  // Every poll asks for everything.
  EXPECT_EQ(g.flags.back(), 0xffu);
}

TEST(JoystickPoll, TwoAxesReadOnlyXAndY) {
  JoystickGuest g;
  g.started(2, 0);
  g.z = 0;
  g.r = 65535;
  g.y = 65535;
  EXPECT_EQ(g.poll(), std::vector<Event>{press(103)});
}

TEST(JoystickPoll, TheHatPressesOnlyItsFourDirections) {
  JoystickGuest g;
  g.started(2, 0, 0x10);
  g.hat = 0;
  EXPECT_EQ(g.poll(), std::vector<Event>{press(112)});
  g.hat = 4500;  // between two directions
  EXPECT_EQ(g.poll(), std::vector<Event>{release(112)});
  g.hat = 9000;
  EXPECT_EQ(g.poll(), std::vector<Event>{press(114)});
  g.hat = 27000;
  EXPECT_EQ(g.poll(), (std::vector<Event>{release(114), press(115)}));
  g.hat = 18000;
  EXPECT_EQ(g.poll(), (std::vector<Event>{press(113), release(115)}));
  g.hat = 65535;
  EXPECT_EQ(g.poll(), std::vector<Event>{release(113)});
  // Without the hat capability the angle means nothing.
  w32(g.c, kJoystickCaps + Caps::kCaps, 0);
  g.hat = 0;
  EXPECT_TRUE(g.poll().empty());
}

TEST(JoystickPoll, ButtonsUpToTheReportedCountButTheWholeWordIsKept) {
  JoystickGuest g;
  g.started(0, 4);
  g.buttons = 0b10011;
  EXPECT_EQ(g.poll(), (std::vector<Event>{press(185), press(186)}));
  EXPECT_EQ(r32(g.c, kJoystickPreviousButtons), 0b10011u);
  g.buttons = 0b00010;
  EXPECT_EQ(g.poll(), std::vector<Event>{release(185)});
}

TEST(JoystickPoll, FortyReportedButtonsStopAtTheThirtySecond) {
  JoystickGuest g;
  g.started(0, 40);
  g.buttons = 0xffffffff;
  std::vector<Event> events;
  const std::string trace = g.trace_of([&] { events = g.poll(); });
  ASSERT_EQ(events.size(), 32u);
  for (uint32_t n = 0; n < 32; ++n) EXPECT_EQ(events[n], press(185 + static_cast<int32_t>(n)));
  EXPECT_NE(trace.find("ReadJoystick: 40 joystick buttons reported, 32 read"), std::string::npos) << trace;
}

TEST(JoystickPoll, TheFifthAndSixthAxesMoveTheMouseOnlyWithSixAxes) {
  JoystickGuest g;
  g.started(5, 0);
  g.u = 65535;
  g.v = 0;
  EXPECT_TRUE(g.poll().empty());
  g.started(6, 0);
  g.u = g.v = kCentre;
  EXPECT_TRUE(g.poll().empty());
  g.u = 65535;
  g.v = 0;
  // 32767 x 0.01 and -32768 x 0.01, cut toward zero.
  EXPECT_EQ(g.poll(), (std::vector<Event>{{kTime, 3, 327, -327}}));
}

TEST(JoystickPoll, AFailedPollIsSilentAndChangesNothing) {
  JoystickGuest g;
  g.started(2, 4);
  g.buttons = 1;
  g.poll();
  g.results[0] = 167;
  g.buttons = 0;
  g.x = 0;
  EXPECT_TRUE(g.poll().empty());
  EXPECT_EQ(r32(g.c, kJoystickPreviousButtons), 1u);
  EXPECT_TRUE(g.printed.empty());
  // Not started: not even asked.
  w32(g.c, kJoystickAvailable, 0);
  g.asked.clear();
  g.poll();
  EXPECT_TRUE(g.asked.empty());
}

TEST(JoystickPoll, ThePrintoutShowsTheRawStateFirst) {
  JoystickGuest g;
  g.started(2, 0);
  w32(g.c, g.print + ConsoleVariable::kInteger, 1);
  g.buttons = 0xa;
  g.hat = 9000;
  g.x = 65535;
  g.y = 0;
  g.u = 32778;
  g.v = 32758;
  g.poll();
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"a 9000 1.00 -1.00 0.00 0.00 10 -10"});
}

}  // namespace
}  // namespace recomp::engine::testing

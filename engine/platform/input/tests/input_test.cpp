// Input start-up, shutdown and the per-pass poll, each routine called at its engine address.
#include "engine/platform/imports.h"
#include "engine/platform/input/input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/input/tests/input_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kInitInput = 0x4575e0;
constexpr uint32_t kSetInputActive = 0x4576b0;
constexpr uint32_t kRestartInputCommand = 0x458bf0;
constexpr uint32_t kRestartNetworkCommand = 0x458c00;
constexpr uint32_t kMidiInfoCommand = 0x457c20;

// Settings found by name as the variable system does, and every call in one log.
class StartupGuest : public InputGuest {
 public:
  StartupGuest() {
    stub_at(0x42ee00, [this](CpuContext& g) {  // GetConsoleVariable
      const std::string name = text_at(arg(g, 1)), text = text_at(arg(g, 2));
      log.push_back("variable " + name + " " + text + " " + std::to_string(arg(g, 3)));
      auto found = records.find(name);
      if (found == records.end()) {
        const uint32_t record = alloc(ConsoleVariable::kSize);
        std::memset(guest_span(g, record, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
        f32(record + ConsoleVariable::kFloat, std::strtof(text.c_str(), nullptr));
        w32(g, record + ConsoleVariable::kInteger, static_cast<uint32_t>(std::atoi(text.c_str())));
        w32(g, record + ConsoleVariable::kModified, 1);
        found = records.emplace(name, record).first;
      }
      g.eax = found->second;
      ret(g);
    });
    stub_at(0x42ed60, [this](CpuContext& g) {  // GetVariableValue
      fpush(g, ldf(g, records.at(text_at(arg(g, 1))) + ConsoleVariable::kFloat));
      ret(g);
    });
    stub_at(0x42cd30, [this](CpuContext& g) {  // AddCommand
      log.push_back("add " + text_at(arg(g, 1)) + " " + std::to_string(arg(g, 2)));
      ret(g);
    });
    stub_at(0x42cdd0, [this](CpuContext& g) {  // RemoveCommand
      log.push_back("remove " + text_at(arg(g, 1)));
      ret(g);
    });
    slot(import_slot::kLoadLibrary, "kernel32.dll!LoadLibraryA", [this](CpuContext& g) {
      log.push_back("load " + text_at(arg(g, 1)));
      g.eax = 0;
      ret(g, 4);
    });
  }
  std::map<std::string, uint32_t> records;
  std::vector<std::string> log;
};

TEST(InputStart, CreatesTheSettingsInOrderAroundTheMidiCommandAndStartsTheDevices) {
  StartupGuest g;
  g.call_c(kInitInput);
  const std::vector<std::string> expected = {
      "variable midi 0 1",
      "variable midichannel 1 1",
      "variable mididevice 0 1",
      "add midiinfo " + std::to_string(kMidiInfoCommand),
      "variable mousemode 1 33",
      "variable joystick 0 33",
      "variable joyfactor 0.01 1",
      "variable joyprint 0 256",
      "variable joythreshold 0.15 1",
      "load input.dll",
  };
  EXPECT_EQ(g.log, expected);
  const std::pair<uint32_t, const char*> stored[] = {
      {kMidiVariable, "midi"},
      {kMidiChannelVariable, "midichannel"},
      {kMidiDeviceVariable, "mididevice"},
      {kMouseModeVariable, "mousemode"},
      {kJoystickVariable, "joystick"},
      {kJoystickMouseFactorVariable, "joyfactor"},
      {kJoystickPrintVariable, "joyprint"},
      {kJoystickThresholdVariable, "joythreshold"},
  };
  for (const auto& [global, name] : stored) EXPECT_EQ(r32(g.c, global), g.records.at(name)) << name;
  // Mouse (library absent, so the window system), joystick and MIDI between the two lines.
  EXPECT_EQ(g.printed_on(kConsole),
            (std::vector<std::string>{"input start", "input library start", "input library failed",
                                      "window-system mouse instead", "joystick off", "input ready"}));
  EXPECT_EQ(g.word(kMouseInitialised), 1);
  // The two settings that wait for a restart start unmodified; the others keep their flag.
  EXPECT_EQ(g.word(g.records.at("mousemode") + ConsoleVariable::kModified), 0);
  EXPECT_EQ(g.word(g.records.at("joystick") + ConsoleVariable::kModified), 0);
  EXPECT_EQ(g.word(g.records.at("midi") + ConsoleVariable::kModified), 1);
}

TEST(InputStart, RestartStopsEverythingThenStartsAgainWithOneMidiCommand) {
  StartupGuest g;
  g.call_c(kInitInput);
  g.log.clear();
  // A device handle open, so the stop shows.
  w32(g.c, kMidiHandle, 0x77);
  std::vector<uint32_t> closed;
  g.slot(import_slot::kMidiInClose, "winmm.dll!midiInClose", [&](CpuContext& c) {
    closed.push_back(arg(c, 1));
    c.eax = 0;
    ret(c, 4);
  });
  g.call_c(kRestartInputCommand);
  EXPECT_EQ(closed, std::vector<uint32_t>{0x77});
  EXPECT_EQ(g.word(kMidiHandle), 0);
  ASSERT_GE(g.log.size(), 2u);
  EXPECT_EQ(g.log[0], "remove midiinfo");
  int adds = 0;
  for (const std::string& line : g.log) adds += line.rfind("add midiinfo", 0) == 0;
  EXPECT_EQ(adds, 1);
  // The settings were found again, not made twice.
  EXPECT_EQ(g.records.size(), 8u);
}

TEST(InputStart, RestartNetworkPassesTheLastSocketsDecision) {
  InputGuest g;
  std::vector<uint32_t> passed;
  g.stub_at(0x45a3d0, [&](CpuContext& c) {
    passed.push_back(arg(c, 1));
    ret(c);
  });
  w32(g.c, kSocketsEnabled, 1);
  g.call_c(kRestartNetworkCommand);
  w32(g.c, kSocketsEnabled, 0);
  g.call_c(kRestartNetworkCommand);
  EXPECT_EQ(passed, (std::vector<uint32_t>{1, 0}));
}

// The poll with the window-system mouse already taken, its centre at (100, 50).
class PollGuest : public InputGuest {
 public:
  PollGuest() {
    setting(kMouseModeVariable, -1);
    w32(c, kMouseInitialised, 1);
    w32(c, kMouseActive, 1);
    w32(c, kInputActive, 1);
    w32(c, kCursorCentreX, 100);
    w32(c, kCursorCentreY, 50);
    slot(import_slot::kGetCursorPos, "user32.dll!GetCursorPos", [this](CpuContext& g) {
      ++cursor_reads;
      words(arg(g, 1), {static_cast<uint32_t>(cursor_x), static_cast<uint32_t>(cursor_y)});
      g.eax = 1;
      ret(g, 4);
    });
    slot(import_slot::kSetCursorPos, "user32.dll!SetCursorPos", [this](CpuContext& g) {
      cursor_x = static_cast<int32_t>(arg(g, 1));
      cursor_y = static_cast<int32_t>(arg(g, 2));
      g.eax = 1;
      ret(g, 8);
    });
    slot(import_slot::kClipCursor, "user32.dll!ClipCursor", [this](CpuContext& g) {
      log.push_back("clip " + std::to_string(arg(g, 1)));
      ret(g, 4);
    });
    slot(import_slot::kReleaseCapture, "user32.dll!ReleaseCapture", [this](CpuContext& g) {
      log.push_back("release");
      ret(g);
    });
    slot(import_slot::kShowCursor, "user32.dll!ShowCursor", [this](CpuContext& g) {
      cursor_count += arg(g, 1) != 0 ? 1 : -1;
      g.eax = static_cast<uint32_t>(cursor_count);
      ret(g, 4);
    });
  }
  int32_t cursor_x = 100, cursor_y = 50, cursor_count = -1, cursor_reads = 0;
  std::vector<std::string> log;
};

TEST(InputPoll, QueuesOneMovementEventForAnyNonZeroMovement) {
  struct Case {
    int32_t x, y;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {100, 50, {}},
      {100, 55, {{0, 3, 0, 5}}},
      {105, 50, {{0, 3, 5, 0}}},
      {90, 40, {{0, 3, -10, -10}}},
  };
  for (const Case& k : cases) {
    PollGuest g;
    g.cursor_x = k.x;
    g.cursor_y = k.y;
    g.call_c(kProcessInputFrame);
    EXPECT_EQ(g.events, k.events) << k.x << ", " << k.y;
    // The cursor goes back to the centre after every reading.
    EXPECT_EQ(g.cursor_x, 100);
    EXPECT_EQ(g.cursor_y, 50);
  }
}

TEST(InputPoll, AnInactiveApplicationGivesTheMouseBackAndReadsNothing) {
  PollGuest g;
  g.cursor_x = 130;
  g.call_c(kSetInputActive, 0);
  EXPECT_EQ(g.word(kInputActive), 0);
  EXPECT_EQ(g.word(kMouseActive), 0);
  EXPECT_EQ(g.log, (std::vector<std::string>{"clip 0", "release"}));
  EXPECT_EQ(g.cursor_count, 0);
  g.call_c(kProcessInputFrame);
  g.call_c(kProcessInputFrame);
  EXPECT_EQ(g.cursor_reads, 0);
  EXPECT_TRUE(g.events.empty());
  // Already given back: nothing more happens to the cursor.
  EXPECT_EQ(g.log.size(), 2u);
  // Active again: the mouse is taken at the next poll, not at once.
  g.call_c(kSetInputActive, 1);
  EXPECT_EQ(g.word(kMouseActive), 0);
}

TEST(InputPoll, WithTheMouseOffOnlyTheJoystickIsPolled) {
  PollGuest g;
  g.setting(kMouseModeVariable, 0);
  g.call_c(0x457400);  // StartMouse
  EXPECT_EQ(g.word(kMouseInitialised), 0);
  w32(g.c, kJoystickAvailable, 1);
  int polls = 0;
  g.slot(import_slot::kJoyGetPosEx, "winmm.dll!joyGetPosEx", [&](CpuContext& c) {
    ++polls;
    EXPECT_EQ(g.cursor_reads, 0);
    c.eax = 167;  // no joystick this time
    ret(c, 8);
  });
  g.cursor_x = 130;
  g.call_c(kProcessInputFrame);
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(g.cursor_reads, 0);
  EXPECT_TRUE(g.events.empty());
}

}  // namespace
}  // namespace recomp::engine::testing

// The mouse: the window system's capture, the button state word behind the click override, and
// the input-device library's path driven with fake library objects.
#include "engine/platform/imports.h"
#include "engine/platform/input/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/platform/input/tests/input_guest.h"
#include "runtime/src/host/mod/com_object.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kStartMouse = 0x457400;
constexpr uint32_t kLoadInputDeviceLibrary = 0x456fa0;
constexpr uint32_t kReleaseInputDevices = 0x457150;
constexpr uint32_t kAcquireMouseDevice = 0x457190;
constexpr uint32_t kActivateMouse = 0x457360;
constexpr uint32_t kDeactivateMouse = 0x4573a0;
constexpr uint32_t kResetMouseCapture = 0x4573d0;
constexpr uint32_t kReadMouseDevice = 0x4571e0;
constexpr uint32_t kMouseButtonEvent = 0x457490;
constexpr uint32_t kSetConsoleVariable = 0x42f2a0;

constexpr uint32_t kWindow = 0x1234;
constexpr uint32_t kInstance = 0x400000;
constexpr uint32_t kLibrary = 0x10000000;

// The window system of a 640 x 480 screen, every call logged.
class MouseGuest : public InputGuest {
 public:
  MouseGuest() {
    mode = setting(kMouseModeVariable, -1);
    w32(c, kMainWindow, kWindow);
    w32(c, kInstanceHandle, kInstance);
    slot(import_slot::kGetSystemMetrics, "user32.dll!GetSystemMetrics", [this](CpuContext& g) {
      g.eax = arg(g, 1) == 0 ? 640u : 480u;
      ret(g, 4);
    });
    slot(import_slot::kGetWindowRect, "user32.dll!GetWindowRect", [this](CpuContext& g) {
      EXPECT_EQ(arg(g, 1), kWindow);
      for (uint32_t i = 0; i < 4; ++i) w32(g, arg(g, 2) + 4 * i, static_cast<uint32_t>(rect[i]));
      g.eax = 1;
      ret(g, 8);
    });
    slot(import_slot::kSetCursorPos, "user32.dll!SetCursorPos", [this](CpuContext& g) {
      log.push_back("cursor " + std::to_string(static_cast<int32_t>(arg(g, 1))) + " " +
                    std::to_string(static_cast<int32_t>(arg(g, 2))));
      g.eax = 1;
      ret(g, 8);
    });
    slot(import_slot::kGetCursorPos, "user32.dll!GetCursorPos", [this](CpuContext& g) {
      log.push_back("read cursor");
      words(arg(g, 1), {r32(g, kCursorCentreX), r32(g, kCursorCentreY)});
      g.eax = 1;
      ret(g, 4);
    });
    slot(import_slot::kSetCapture, "user32.dll!SetCapture", [this](CpuContext& g) {
      log.push_back("capture " + std::to_string(arg(g, 1)));
      ret(g, 4);
    });
    slot(import_slot::kClipCursor, "user32.dll!ClipCursor", [this](CpuContext& g) {
      std::string line = "clip";
      if (arg(g, 1) == 0) line += " none";
      for (uint32_t i = 0; arg(g, 1) != 0 && i < 4; ++i)
        line += " " + std::to_string(static_cast<int32_t>(r32(g, arg(g, 1) + 4 * i)));
      log.push_back(line);
      g.eax = 1;
      ret(g, 4);
    });
    slot(import_slot::kReleaseCapture, "user32.dll!ReleaseCapture", [this](CpuContext& g) {
      log.push_back("release capture");
      g.eax = 1;
      ret(g);
    });
    slot(import_slot::kShowCursor, "user32.dll!ShowCursor", [this](CpuContext& g) {
      show_calls.push_back(arg(g, 1));
      cursor_count += arg(g, 1) != 0 ? 1 : -1;
      g.eax = static_cast<uint32_t>(cursor_count);
      ret(g, 4);
    });
    slot(import_slot::kLoadLibrary, "kernel32.dll!LoadLibraryA", [this](CpuContext& g) {
      log.push_back("load " + text_at(arg(g, 1)));
      g.eax = library;
      ret(g, 4);
    });
    stub_at(kSetConsoleVariable, [this](CpuContext& g) {
      const std::string value = text_at(arg(g, 2));
      log.push_back("set " + text_at(arg(g, 1)) + " " + value);
      w32(g, mode + ConsoleVariable::kInteger, static_cast<uint32_t>(std::stoi(value)));
      ret(g);
    });
  }

  uint32_t mode;
  int32_t rect[4] = {0, 0, 640, 480};
  int32_t cursor_count = 0;
  uint32_t library = 0;
  std::vector<uint32_t> show_calls;
  std::vector<std::string> log;
};

TEST(MouseCapture, ClampsTheWindowRectangleToTheScreenBeforeTheCentre) {
  struct Case {
    int32_t rect[4];
    std::string clip;
    int32_t x, y;
  };
  const Case cases[] = {
      {{-10, -5, 650, 300}, "clip 0 0 639 300", 319, 150},
      {{100, 100, 300, 201}, "clip 100 100 300 201", 200, 150},
      {{0, 0, 0, -3}, "clip 0 0 0 -3", 0, -1},  // signed halves round toward zero
  };
  for (const Case& k : cases) {
    MouseGuest g;
    std::copy(std::begin(k.rect), std::end(k.rect), g.rect);
    w32(g.c, kMouseInitialised, 1);
    g.call_c(kActivateMouse);
    EXPECT_EQ(g.word(kMouseActive), 1);
    EXPECT_EQ(g.word(kCursorCentreX), k.x);
    EXPECT_EQ(g.word(kCursorCentreY), k.y);
    EXPECT_EQ(g.log, (std::vector<std::string>{"cursor " + std::to_string(k.x) + " " + std::to_string(k.y),
                                               "capture " + std::to_string(kWindow), k.clip}));
  }
}

TEST(MouseCapture, HidesTheCursorUntilItsCountIsNegativeAndShowsItBackToZero) {
  MouseGuest g;
  w32(g.c, kMouseInitialised, 1);
  g.cursor_count = 1000;
  g.call_c(kActivateMouse);
  EXPECT_EQ(g.cursor_count, -1);
  EXPECT_EQ(g.show_calls.size(), 1001u);
  // Taken already: nothing more.
  g.call_c(kActivateMouse);
  EXPECT_EQ(g.show_calls.size(), 1001u);

  g.show_calls.clear();
  g.log.clear();
  g.cursor_count = -4;
  g.call_c(kDeactivateMouse);
  EXPECT_EQ(g.show_calls, std::vector<uint32_t>(4, 1));
  EXPECT_EQ(g.cursor_count, 0);
  EXPECT_EQ(g.log, (std::vector<std::string>{"clip none", "release capture"}));
  EXPECT_EQ(g.word(kMouseActive), 0);
  // Given back already: nothing more.
  g.call_c(kDeactivateMouse);
  EXPECT_EQ(g.show_calls.size(), 4u);
}

TEST(MouseCapture, NothingIsTakenWithoutAStartedMouseOrWithTheModeOff) {
  MouseGuest g;
  g.call_c(kActivateMouse);
  EXPECT_EQ(g.word(kMouseActive), 0);
  w32(g.c, kMouseInitialised, 1);
  w32(g.c, kMouseActive, 1);
  w32(g.c, g.mode + ConsoleVariable::kInteger, 0);
  g.call_c(kActivateMouse);
  EXPECT_EQ(g.word(kMouseActive), 0);
  EXPECT_TRUE(g.log.empty());
  EXPECT_TRUE(g.show_calls.empty());
}

TEST(MouseCapture, ResetTakesTheMouseAgainWithTheNewRectangle) {
  MouseGuest g;
  w32(g.c, kMouseInitialised, 1);
  g.call_c(kResetMouseCapture);  // not taken: nothing
  EXPECT_TRUE(g.log.empty());
  g.call_c(kActivateMouse);
  g.rect[2] = 320;
  g.log.clear();
  g.call_c(kResetMouseCapture);
  EXPECT_EQ(g.log, (std::vector<std::string>{"clip none", "release capture", "cursor 160 239",
                                             "capture " + std::to_string(kWindow), "clip 0 0 320 479"}));
  EXPECT_EQ(g.word(kMouseActive), 1);
}

TEST(MouseStart, TheModeChoosesTheWay) {
  struct Case {
    int32_t mode;
    uint32_t platform, major;
    std::vector<std::string> printed;
    std::vector<std::string> log;
    int32_t initialised;
  };
  const Case cases[] = {
      {0, 0, 0, {"mouse off"}, {}, 0},
      {-1, 0, 0, {"window-system mouse"}, {}, 1},
      // A version that cannot use the library is forced onto the window system at once.
      {1, 2, 4, {"mouse mode forced", "window-system mouse"}, {"set mousemode -1"}, 1},
      {1, 2, 5, {"input library start", "input library failed", "window-system mouse instead"}, {"load input.dll"}, 1},
  };
  for (const Case& k : cases) {
    MouseGuest g;
    w32(g.c, g.mode + ConsoleVariable::kInteger, static_cast<uint32_t>(k.mode));
    w32(g.c, kVersionRecord + 16, k.platform);
    w32(g.c, kVersionRecord + 4, k.major);
    w32(g.c, kMouseInitialised, 1);
    g.call_c(kStartMouse);
    EXPECT_EQ(g.printed_on(kConsole), k.printed) << k.mode;
    EXPECT_EQ(g.log, k.log) << k.mode;
    EXPECT_EQ(g.word(kMouseInitialised), k.initialised) << k.mode;
    EXPECT_EQ(g.word(kMouseDevice), 0);
  }
}

TEST(MouseButtons, TheStateWordBecomesPressesAndReleasesInButtonOrder) {
  MouseGuest g;
  w32(g.c, kMouseInitialised, 1);
  w32(g.c, kLastMessageTime, 777);
  // Through the click override, as the window procedure reaches it.
  g.call_c(kMouseButtonEvent, 1u);
  g.call_c(kMouseButtonEvent, 5u);
  EXPECT_EQ(g.events, (std::vector<Event>{{777, 1, 178, 1}, {777, 1, 180, 1}}));
  g.events.clear();
  g.call_c(kMouseButtonEvent, 0u);
  EXPECT_EQ(g.events, (std::vector<Event>{{777, 1, 178, 0}, {777, 1, 180, 0}}));
  EXPECT_EQ(r32(g.c, kMouseButtons), 0u);
}

TEST(MouseButtons, ANotStartedMouseNeitherQueuesNorKeepsTheState) {
  MouseGuest g;
  w32(g.c, kMouseButtons, 2);
  g.call_c(kMouseButtonEvent, 5u);
  EXPECT_TRUE(g.events.empty());
  EXPECT_EQ(r32(g.c, kMouseButtons), 2u);
}

// The library's objects: methods recorded, results chosen per method.
class DeviceGuest : public MouseGuest {
 public:
  struct Data {
    uint32_t object, data, time;
  };

  DeviceGuest() {
    library = kLibrary;
    mode = setting(kMouseModeVariable, 1);
    slot(import_slot::kGetProcAddress, "kernel32.dll!GetProcAddress", [this](CpuContext& g) {
      log.push_back("find " + text_at(arg(g, 2)));
      EXPECT_EQ(arg(g, 1), kLibrary);
      g.eax = create_found ? create : 0;
      ret(g, 8);
    });
    create = stub([this](CpuContext& g) {
      log.push_back("create " + std::to_string(arg(g, 1)) + " " + std::to_string(arg(g, 2)));
      EXPECT_EQ(arg(g, 3), kInputRoot);
      EXPECT_EQ(arg(g, 4), 0u);
      const int32_t result = result_of("create");
      if (result >= 0) w32(g, arg(g, 3), root);
      g.eax = static_cast<uint32_t>(result);
      ret(g, 16);
    });
    root = object("IDirectInput",
                  {{InputDeviceMethod::kRelease, 1, [this](CpuContext& g) { method(g, "root release", "", 4); }},
                   {InputDeviceMethod::kCreateDevice, 4, [this](CpuContext& g) {
                      EXPECT_EQ(arg(g, 2), kMouseDeviceId);
                      EXPECT_EQ(arg(g, 3), kMouseDevice);
                      if (result_of("create device") >= 0) w32(g, arg(g, 3), device);
                      method(g, "create device", "", 16);
                    }}});
    using M = InputDeviceMethod;
    device = object(
        "IDirectInputDevice",
        {{M::kRelease, 1, [this](CpuContext& g) { method(g, "release", "", 4); }},
         {M::kSetProperty, 3,
          [this](CpuContext& g) {
            std::string fields;
            for (uint32_t i = 0; i < 5; ++i) fields += " " + std::to_string(r32(g, arg(g, 3) + 4 * i));
            method(g, "property", " " + std::to_string(arg(g, 2)) + fields, 12);
          }},
         {M::kAcquire, 1, [this](CpuContext& g) { method(g, "acquire", "", 4); }},
         {M::kUnacquire, 1, [this](CpuContext& g) { method(g, "unacquire", "", 4); }},
         {M::kGetDeviceState, 3,
          [this](CpuContext& g) {
            EXPECT_EQ(arg(g, 2), 16u);
            words(arg(g, 3), {static_cast<uint32_t>(move_x), static_cast<uint32_t>(move_y), 0, 0});
            method(g, "state", "", 12);
          }},
         {M::kGetDeviceData, 5,
          [this](CpuContext& g) {
            EXPECT_EQ(arg(g, 2), 16u);
            EXPECT_EQ(r32(g, arg(g, 4)), 1u);
            if (!buffered.empty() && lost == 0) {
              const Data d = buffered.front();
              buffered.pop_front();
              words(arg(g, 3), {d.object, d.data, d.time, 0});
              w32(g, arg(g, 4), 1);
            } else {
              w32(g, arg(g, 4), 0);
            }
            log.push_back("data");
            g.eax = lost;
            ret(g, 20);
          }},
         {M::kSetDataFormat, 2, [this](CpuContext& g) { method(g, "format", " " + std::to_string(arg(g, 2)), 8); }},
         {M::kSetCooperativeLevel, 3, [this](CpuContext& g) {
            method(g, "level", " " + std::to_string(arg(g, 2)) + " " + std::to_string(arg(g, 3)), 12);
          }}});
  }

  // A fake library object: a method table of recording thunks.
  uint32_t object(std::string_view name, std::vector<std::tuple<uint32_t, uint32_t, recomp::testing::HostFn>> methods) {
    std::vector<ComSlotEntry> entries;
    for (auto& [offset, stack_words, fn] : methods) {
      const uint32_t thunk_address = thunk(std::string(name) + " fake", std::move(fn));
      entries.push_back({offset, stack_words, c.thunks[thunk_address - kThunkBase].handler});
    }
    const uint32_t self = alloc(8);
    w32(c, self, make_com_object(c, name, 14, entries));
    return self;
  }
  // Logs the call and answers the result chosen for it (0 unless set).
  int32_t method(CpuContext& g, const std::string& key, const std::string& details, uint32_t pops) {
    log.push_back(key + details);
    const int32_t result = result_of(key);
    g.eax = static_cast<uint32_t>(result);
    ret(g, pops);
    return result;
  }
  int32_t result_of(const std::string& key) {
    const auto found = results.find(key);
    return found == results.end() ? 0 : found->second;
  }

  uint32_t create = 0, root = 0, device = 0;
  bool create_found = true;
  std::map<std::string, int32_t> results;  // by method
  std::deque<Data> buffered;
  int32_t move_x = 0, move_y = 0;
  uint32_t lost = 0;
};

TEST(MouseDevice, TheLibraryPathSetsTheDeviceUpAndEmptiesIt) {
  DeviceGuest g;
  g.call_c(kStartMouse);
  EXPECT_EQ(r32(g.c, kInputLibrary), kLibrary);
  EXPECT_EQ(r32(g.c, kInputRoot), g.root);
  EXPECT_EQ(r32(g.c, kMouseDevice), g.device);
  EXPECT_EQ(g.log, (std::vector<std::string>{"load input.dll", "find CreateInput",
                                             "create " + std::to_string(kInstance) + " " + std::to_string(0x500),
                                             "create device", "format " + std::to_string(kMouseDataFormat),
                                             "level " + std::to_string(kWindow) + " 5", "property 1 20 16 0 0 16",
                                             "data", "state", "data", "state"}));
  EXPECT_EQ(g.printed_on(kConsole), (std::vector<std::string>{"input library start", "mouse device ready"}));
  EXPECT_EQ(g.word(kMouseInitialised), 1);
}

TEST(MouseDevice, ButtonRecordsAreKeysWithTheirOwnTimesAndTheStateIsTheMovement) {
  DeviceGuest g;
  g.call_c(kStartMouse);
  w32(g.c, kInputActive, 1);
  g.buffered = {{12, 0x80, 500}, {8, 0x80, 505}, {14, 0x00, 510}, {13, 0x180, 520}};
  g.move_x = 7;
  g.move_y = -3;
  g.log.clear();
  g.call_c(kProcessInputFrame);
  EXPECT_EQ(g.events, (std::vector<Event>{{500, 1, 178, 1}, {510, 1, 180, 0}, {520, 1, 179, 1}, {0, 3, 7, -3}}));
  // The device is acquired and the window-system capture applied as well; the cursor is not read.
  EXPECT_EQ(g.log.front(), "acquire");
  for (const std::string& line : g.log) EXPECT_NE(line, "read cursor");
}

TEST(MouseDevice, LostInputGivesNoMovementAndAcquiresAgain) {
  for (const uint32_t code : {0x8007001eu, 0x8007000cu}) {
    DeviceGuest g;
    g.call_c(kStartMouse);
    g.buffered = {{12, 0x80, 500}};
    g.lost = code;
    g.move_x = 9;
    g.log.clear();
    const uint32_t out = g.alloc(8);
    g.words(out, {99, 99});
    g.call_c(kReadMouseDevice, out, out + 4);
    EXPECT_EQ(g.log, (std::vector<std::string>{"data", "acquire"}));
    EXPECT_EQ(r32(g.c, out), 0u);
    EXPECT_EQ(r32(g.c, out + 4), 0u);
    EXPECT_TRUE(g.events.empty());
  }
}

TEST(MouseDevice, AFailedStateReadIsNoMovement) {
  DeviceGuest g;
  g.call_c(kStartMouse);
  g.results["state"] = -1;
  g.move_x = 9;
  const uint32_t out = g.alloc(8);
  g.words(out, {99, 99});
  g.call_c(kReadMouseDevice, out, out + 4);
  EXPECT_EQ(r32(g.c, out), 0u);
  EXPECT_EQ(r32(g.c, out + 4), 0u);
}

TEST(MouseDevice, EachFailedStepPrintsItsMessageAndLeavesTheWindowSystem) {
  struct Case {
    const char* step;
    const char* message;
  };
  const Case cases[] = {
      {"load", "input library failed"},         {"find", "input entry missing"},
      {"create", "input root failed"},          {"create device", "mouse device failed"},
      {"format", "mouse data format failed"},   {"level", "mouse cooperation failed"},
      {"property", "mouse buffer size failed"},
  };
  for (const Case& k : cases) {
    DeviceGuest g;
    const std::string step = k.step;
    if (step == "load") g.library = 0;
    if (step == "find") g.create_found = false;
    if (step != "load" && step != "find") g.results[step] = static_cast<int32_t>(0x80004005);
    g.call_c(kStartMouse);
    EXPECT_EQ(g.printed_on(kConsole),
              (std::vector<std::string>{"input library start", k.message, "window-system mouse instead"}))
        << step;
    EXPECT_EQ(g.word(kMouseInitialised), 1) << step;
    // The cursor is still taken and read by the window system.
    w32(g.c, kInputActive, 1);
    g.log.clear();
    g.call_c(kProcessInputFrame);
    EXPECT_NE(std::find(g.log.begin(), g.log.end(), "capture " + std::to_string(kWindow)), g.log.end()) << step;
  }
}

TEST(MouseDevice, AFailedAcquireStartsTheLibraryAgainAndFallsBackWhenThatFails) {
  DeviceGuest g;
  g.call_c(kStartMouse);
  g.results["acquire"] = -1;
  g.results["create"] = -1;
  g.printed.clear();
  g.log.clear();
  g.call_c(kAcquireMouseDevice);
  // The library and its entry are kept: only the creation runs again.
  EXPECT_EQ(g.log,
            (std::vector<std::string>{"acquire", "create " + std::to_string(kInstance) + " " + std::to_string(0x500),
                                      "set mousemode 1"}));
  EXPECT_EQ(g.printed_on(kConsole),
            (std::vector<std::string>{"input library start", "input root failed", "window-system mouse instead"}));
}

TEST(MouseDevice, ReleaseLetsGoOfDeviceThenRootAndKeepsTheLibrary) {
  DeviceGuest g;
  g.call_c(kStartMouse);
  g.log.clear();
  g.call_c(kReleaseInputDevices);
  EXPECT_EQ(g.log, (std::vector<std::string>{"release", "root release"}));
  EXPECT_EQ(r32(g.c, kMouseDevice), 0u);
  EXPECT_EQ(r32(g.c, kInputRoot), 0u);
  EXPECT_EQ(r32(g.c, kInputLibrary), kLibrary);
  EXPECT_NE(r32(g.c, kInputCreate), 0u);
  g.call_c(kReleaseInputDevices);
  EXPECT_EQ(g.log.size(), 2u);
}

}  // namespace
}  // namespace recomp::engine::testing

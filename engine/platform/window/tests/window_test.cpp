// The main window procedure: key, character and wheel events, the button routine, the window
// variables, activation, the task-switch keys and the scan-code mapping through the image's
// switch tables.
#include "engine/platform/window/window.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/events/events.h"
#include "engine/platform/testing/windows.h"
#include "engine/testing/engine_guest.h"
#include "src/overrides/runtime_links.h"
#include "src/overrides/view_input.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kMain = 0x8001;
constexpr uint32_t kDefaultAnswer = 0x55;
constexpr uint32_t kTime = 4242;

struct Key {
  int32_t time, type, value, value2;
  bool operator==(const Key&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Key& k) {
  return os << "{" << k.time << ", type " << k.type << ", " << k.value << ", " << k.value2 << "}";
}

uint32_t scan(uint32_t code, bool extended = false) { return code << 16 | (extended ? 0x01000000u : 0u) | 1u; }

class MainWindow : public ::testing::Test {
 protected:
  MainWindow() : imports(g) {
    imports.put(import_slot::kDefWindowProc, "DefWindowProcA", 4, kDefaultAnswer);
    imports.put(import_slot::kRegisterWindowMessage, "RegisterWindowMessageA", 1, [this](CpuContext&) {
      const size_t k = imports.of("RegisterWindowMessageA").size() - 1;
      return k < registered.size() ? registered[k] : 0xC000u;
    });
    imports.put(import_slot::kGetWindowLong, "GetWindowLongA", 2, 0x00cf0000);
    imports.put(import_slot::kAdjustWindowRect, "AdjustWindowRect", 3, [](CpuContext& c) {
      const uint32_t r = arg(c, 1);  // {0, 0, 1, 1} with the frame around it
      w32(c, r, r32(c, r) - 3);
      w32(c, r + 4, r32(c, r + 4) - 22);
      w32(c, r + 8, r32(c, r + 8) + 3);
      w32(c, r + 12, r32(c, r + 12) + 3);
      return 1u;
    });
    imports.put(import_slot::kShowWindow, "ShowWindow", 2);
    imports.put(import_slot::kSetForegroundWindow, "SetForegroundWindow", 1);
    imports.put(import_slot::kRegisterHotKey, "RegisterHotKey", 4, 1);
    imports.put(import_slot::kUnregisterHotKey, "UnregisterHotKey", 2, 1);
    imports.put(import_slot::kSystemParametersInfo, "SystemParametersInfoA", 4, 1);

    g.stub_at(service::kGetConsoleVariable, [this](CpuContext& c) {
      const std::string name = g.text_at(arg(c, 1));
      created.push_back(name + " " + g.text_at(arg(c, 2)) + " " + std::to_string(arg(c, 3)));
      uint32_t& record = variables[name];
      if (record == 0) {
        record = g.alloc(ConsoleVariable::kSize);
        std::memset(guest_span(c, record, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
        w32(c, record + ConsoleVariable::kInteger, static_cast<uint32_t>(initial[name]));
      }
      c.eax = record;
      ret(c);
    });
    g.stub_at(service::kSetVariableNumber, [this](CpuContext& c) {
      const std::string name = g.text_at(arg(c, 1));
      const float value = std::bit_cast<float>(arg(c, 2));
      numbers.push_back(name + "=" + std::to_string(static_cast<int>(value)));
      if (const uint32_t record = variables[name]) {
        w32(c, record + ConsoleVariable::kInteger, static_cast<uint32_t>(static_cast<int32_t>(value)));
        w32(c, record + ConsoleVariable::kModified, 1);
      }
      ret(c);
    });
    g.stub_at(service::kAppendCommandText, [this](CpuContext& c) {
      commands.push_back("append " + g.text_at(arg(c, 1)));
      ret(c);
    });
    g.stub_at(service::kExecuteCommandText, [this](CpuContext& c) {
      commands.push_back("execute " + std::to_string(arg(c, 1)) + " " + g.text_at(arg(c, 2)));
      ret(c);
    });
    g.stub_at(service::kSetInputActive, [this](CpuContext& c) {
      input_active.push_back(static_cast<int32_t>(arg(c, 1)));
      ret(c);
    });
    g.stub_at(service::kClearKeyStates, [this](CpuContext& c) {
      ++keys_cleared;
      ret(c);
    });
    g.stub_at(service::kGetVariableString, [this](CpuContext& c) {
      c.eax = family_text;
      ret(c);
    });

    g.text(kWindowXVariableName, "x");
    g.text(kWindowYVariableName, "y");
    g.text(kFullScreenVariableName, "full");
    g.text(kDisplayVariableName, "display");
    g.text(kWindowXDefault, "3");
    g.text(kWindowYDefault, "22");
    g.text(kOneText, "1");
    g.text(kFullScreenCommandText, "restart video\n");
    g.text(kHotKeyFamilyText, "family b");
    family_text = g.put_text("family a");
    g.words(kLastMessageTime, {kTime});

    // The image's switch tables, as the engine lays them out.
    g.words(kMouseMessageJumpTable, {0x45f8ab, 0x45f8ab, 0x45f8ce, 0x45f8ab, 0x45f8ab, 0x45f8ce, 0x45f843});
    g.words(kScanKeyJumpTable, {0x45fa98, 0x45fa9e, 0x45faa4, 0x45faaa, 0x45fb05, 0x45fab0, 0x45fab6, 0x45fabc,
                                0x45fac2, 0x45fb05, 0x45fac8, 0x45face, 0x45fb05});
    g.words(kExtendedScanKeyJumpTable, {0x45faee, 0x45faf4, 0x45fafa, 0x45fb00, 0x45fb05});
    for (uint32_t k = 0; k < 163; ++k) w8(g.c, kExtendedScanKeyIndex + k, 4);
    w8(g.c, kExtendedScanKeyIndex + (13 - 13), 0);
    w8(g.c, kExtendedScanKeyIndex + (132 - 13), 2);
    for (auto [code, key] : std::initializer_list<std::pair<uint32_t, uint8_t>>{
             {0x1c, 13}, {0x1e, 97}, {0x47, 132}, {0x4b, 136}, {0x4f, 131}, {0x50, 145}, {0x7f, 176}})
      w8(g.c, kScanCodeKeyTable + code, key);
  }

  uint32_t message(uint32_t number, uint32_t wparam = 0, uint32_t lparam = 0) {
    return g.call_std<uint32_t>(kWindowProcedure.address, kMain, number, wparam, lparam);
  }
  void create(std::map<std::string, int32_t> values = {}) {
    initial = std::move(values);
    message(win::kCreate);
  }
  int32_t integer(const std::string& name) {
    return static_cast<int32_t>(r32(g.c, variables.at(name) + ConsoleVariable::kInteger));
  }
  // The key and character events queued since the last call.
  std::vector<Key> queued() {
    std::vector<Key> out;
    for (; taken < g.word(kEventWriteCount); ++taken) {
      const uint32_t e = kEventRing + SystemEvent::kSize * (static_cast<uint32_t>(taken) & 0xff);
      out.push_back({g.word(e), g.word(e + 4), g.word(e + 8), g.word(e + 12)});
    }
    return out;
  }

  EngineGuest g;
  Imports imports;
  std::vector<uint32_t> registered;
  std::map<std::string, int32_t> initial;
  std::map<std::string, uint32_t> variables;
  std::vector<std::string> created, numbers, commands;
  std::vector<int32_t> input_active;
  int keys_cleared = 0;
  uint32_t family_text = 0;
  int32_t taken = 0;
};

TEST_F(MainWindow, ScanCodesMapThroughTheKeyTableAndTheImageSwitchTables) {
  struct Case {
    uint32_t lparam;
    int32_t key;
  };
  const Case cases[] = {
      {scan(0x80), 0},                            // scan codes from 128 are no key
      {scan(0xff, true), 0},   {scan(0x1e), 97},  // plain table keys
      {scan(0x4f), 131},                          // just below the switched range
      {scan(0x50), 145},                          // just above it
      {scan(0x47), 160},                          // table key 132: first entry
      {scan(0x4b), 136},                          // an entry that keeps the table key
      {scan(0x1c, true), 175},                    // extended: table key 13 through index entry 0
      {scan(0x47, true), 172},                    // table key 132 through index entry 2
      {scan(0x1e, true), 97},                     // index entry 4 keeps the table key
      {scan(0x7f, true), 176},                    // above the extended range
  };
  for (const Case& k : cases)
    EXPECT_EQ(g.call_c<int32_t>(kMapScanCodeToKey.address, k.lparam), k.key) << std::hex << k.lparam;

  w32(g.c, kScanKeyJumpTable + 4 * 4, 0x12345678);
  EXPECT_STOP(g.call_c<int32_t>(kMapScanCodeToKey.address, scan(0x4b)),
              "the jump table at 0x0045fb08 leads to 0x12345678 (entry 4), which is no branch known here");
}

TEST_F(MainWindow, KeysCharactersAndWheelStepsBecomeEvents) {
  registered = {0xC000, 0xC001};  // the ignored message at the first call, the wheel one on WM_CREATE
  create();
  queued();
  struct Case {
    uint32_t message, wparam, lparam;
    std::vector<Key> events;
  };
  const Case cases[] = {
      {win::kKeyDown, 'A', scan(0x1e), {{kTime, 1, 97, 1}}},
      {win::kKeyUp, 'A', scan(0x1e), {{kTime, 1, 97, 0}}},
      {win::kKeyDown, 0, scan(0x80), {{kTime, 1, 0, 1}}},
      {win::kSysKeyDown, 'A', scan(0x1e), {{kTime, 1, 97, 1}}},  // Alt with another key: a plain press
      {win::kChar, 'q', scan(0x10), {{kTime, 2, 'q', 0}}},
      {0xC001, 0, 0, {{kTime, 1, 183, 1}, {kTime, 1, 183, 0}}},  // delta 0 is a step down
      {0xC001, 120, 0, {{kTime, 1, 184, 1}, {kTime, 1, 184, 0}}},
      {0xC001, 0x80000000, 0, {{kTime, 1, 183, 1}, {kTime, 1, 183, 0}}},
      {win::kMouseWheel, 0x00780000, 0, {{kTime, 1, 184, 1}, {kTime, 1, 184, 0}}},
      {win::kMouseWheel, 0xff880000, 0, {{kTime, 1, 183, 1}, {kTime, 1, 183, 0}}},
      {win::kMouseWheel, 0x0000ffff, 0, {{kTime, 1, 183, 1}, {kTime, 1, 183, 0}}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(message(k.message, k.wparam, k.lparam), kDefaultAnswer) << std::hex << k.message;
    EXPECT_EQ(queued(), k.events) << std::hex << k.message << " " << k.wparam;
  }
}

TEST_F(MainWindow, AltEnterFlipsFullScreenAndTheReleaseStillCounts) {
  EXPECT_EQ(message(win::kSysKeyDown, 13, scan(0x1c)), 0u);  // no variable yet: nothing
  EXPECT_TRUE(numbers.empty());
  create();
  const size_t before = imports.of("DefWindowProcA").size();
  EXPECT_EQ(message(win::kSysKeyDown, 13, scan(0x1c) | 0x20000000), 0u);
  EXPECT_EQ(numbers, std::vector<std::string>{"full=1"});
  EXPECT_EQ(commands, std::vector<std::string>{"append restart video\n"});
  EXPECT_EQ(imports.of("DefWindowProcA").size(), before);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(message(win::kSysKeyUp, 13, scan(0x1c)), kDefaultAnswer);
  EXPECT_EQ(queued(), (std::vector<Key>{{kTime, 1, 13, 0}}));
  message(win::kSysKeyDown, 13, scan(0x1c));
  EXPECT_EQ(numbers, (std::vector<std::string>{"full=1", "full=0"}));
}

TEST_F(MainWindow, MovesKeepTheOuterPositionOnlyWhenWindowed) {
  const std::string note = g.trace_of([&] { message(win::kMove, 0, 200u << 16 | 100u); });
  EXPECT_NE(note.find("WM_MOVE before the window's creation"), std::string::npos) << note;
  EXPECT_TRUE(numbers.empty());

  create();
  g.words(kApplicationActive, {1});
  message(win::kMove, 0, 200u << 16 | 100u);
  message(win::kMove, 0, 0xffecu << 16 | 0xfff6u);  // (-10, -20): the words are signed
  EXPECT_EQ(numbers, (std::vector<std::string>{"x=97", "y=178", "x=-13", "y=-42"}));
  EXPECT_EQ(imports.of("GetWindowLongA"),
            (std::vector<std::vector<uint32_t>>{{kMain, 0xfffffff0}, {kMain, 0xfffffff0}}));
  EXPECT_EQ(r32(g.c, variables.at("x") + ConsoleVariable::kModified), 0u);
  EXPECT_EQ(r32(g.c, variables.at("y") + ConsoleVariable::kModified), 0u);
  EXPECT_EQ(input_active, (std::vector<int32_t>{1, 1}));

  w32(g.c, variables.at("full") + ConsoleVariable::kInteger, 1);
  numbers.clear();
  message(win::kMove, 0, 5);
  EXPECT_TRUE(numbers.empty());
  EXPECT_EQ(imports.of("AdjustWindowRect").size(), 2u);
}

TEST_F(MainWindow, SystemCommandsAndTheRegisteredMessages) {
  EXPECT_EQ(message(win::kSysCommand, win::kScreenSave), 0u);
  EXPECT_EQ(message(win::kSysCommand, win::kKeyMenu), 0u);
  EXPECT_EQ(imports.of("DefWindowProcA").size(), 0u);
  EXPECT_EQ(message(win::kSysCommand, win::kScreenSave + 1), kDefaultAnswer);  // compared whole
  EXPECT_EQ(message(win::kSysCommand, win::kKeyMenu + 0xf), kDefaultAnswer);

  // As served, both registrations give 0xC000: the message that returns 1 is tested first, from
  // the second message on, before and after WM_CREATE.
  EXPECT_EQ(message(0xC000), 1u);
  EXPECT_EQ(imports.of("DefWindowProcA").size(), 2u);
  create();
  EXPECT_EQ(message(0xC000, 120), 1u);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(imports.of("RegisterWindowMessageA").size(), 2u);

  message(win::kClose);
  EXPECT_EQ(commands, std::vector<std::string>{"execute 2 quit"});
}

TEST_F(MainWindow, ARegistrationThatFailsIsTriedAgain) {
  registered = {0, 0xC005};
  EXPECT_EQ(message(0xf), kDefaultAnswer);
  EXPECT_EQ(g.word(kIgnoredMessage), 0);
  EXPECT_EQ(message(0xC005), kDefaultAnswer);  // registered now, not compared yet
  EXPECT_EQ(message(0xC005), 1u);
}

TEST_F(MainWindow, ActivationAndDeactivation) {
  g.words(kMainWindow, {kMain});
  struct Case {
    const char* name;
    uint32_t wparam;
    int32_t full_screen;
    int32_t active;
    std::vector<std::vector<uint32_t>> shown;
  };
  const Case cases[] = {
      {"activated", 1, 0, 1, {{kMain, 9}}},
      {"activated by a click", 2, 1, 1, {{kMain, 9}}},
      {"activated but minimised", 0x10001, 1, 0, {{kMain, 6}}},
      {"deactivated windowed: not minimised", 0, 0, 0, {}},
      {"deactivated full-screen: minimised", 0, 1, 0, {{kMain, 6}}},
  };
  // Before WM_CREATE there is no full-screen variable to read: windowed.
  const std::string note = g.trace_of([&] { message(win::kActivate, 0); });
  EXPECT_NE(note.find("ActivateApplication: no full-screen variable"), std::string::npos) << note;
  EXPECT_TRUE(imports.of("ShowWindow").empty());
  create();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    imports.calls.clear();
    input_active.clear();
    keys_cleared = 0;
    w32(g.c, variables.at("full") + ConsoleVariable::kInteger, static_cast<uint32_t>(k.full_screen));
    message(win::kActivate, k.wparam);
    EXPECT_EQ(g.word(kApplicationActive), k.active);
    EXPECT_EQ(g.word(kApplicationMinimised), static_cast<int32_t>(k.wparam >> 16));
    EXPECT_EQ(keys_cleared, 1);
    EXPECT_EQ(input_active, std::vector<int32_t>{k.active});
    EXPECT_EQ(imports.of("ShowWindow"), k.shown);
    EXPECT_EQ(imports.of("SetForegroundWindow").size(), k.active == 1 ? 1u : 0u);
  }
}

TEST_F(MainWindow, TaskSwitchKeysAreHeldFromAFullScreenCreationToItsDestruction) {
  struct Case {
    const char* name;
    int32_t developer, full_screen;
    bool hot_key_family;
    std::vector<std::string> at_create, at_destroy;
  };
  const Case cases[] = {
      {"full-screen, hot-key family", 0, 1, true, {"RegisterHotKey"}, {"UnregisterHotKey"}},
      {"full-screen, other family", 0, 1, false, {"SystemParametersInfoA"}, {"SystemParametersInfoA"}},
      {"windowed", 0, 0, true, {}, {}},
      {"developer", 1, 1, true, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g.set_developer(k.developer);
    g.text(family_text, k.hot_key_family ? "FAMILY B" : "family a");
    variables.clear();
    created.clear();
    create({{"full", k.full_screen}});
    EXPECT_EQ(g.word(kMainWindow), static_cast<int32_t>(kMain));
    EXPECT_EQ(created, (std::vector<std::string>{"x 3 1", "y 22 1", "full 1 33", "display 1 1"}));
    auto blocking = [&] {
      std::vector<std::string> out;
      for (const std::string& n : imports.names())
        if (n == "RegisterHotKey" || n == "UnregisterHotKey" || n == "SystemParametersInfoA") out.push_back(n);
      imports.calls.clear();
      return out;
    };
    EXPECT_EQ(blocking(), k.at_create);
    create({{"full", k.full_screen}});  // a second creation blocks nothing twice
    EXPECT_TRUE(blocking().empty());
    message(win::kDestroy);
    EXPECT_EQ(g.word(kMainWindow), 0);
    EXPECT_EQ(blocking(), k.at_destroy);
    EXPECT_EQ(g.word(kTaskSwitchKeysBlocked), 0);
  }
  // The system parameter: screen saver running, on then off.
  imports.calls.clear();
  g.text(family_text, "family a");
  g.call_c(kDisableTaskSwitchKeys.address);
  g.call_c(kEnableTaskSwitchKeys.address);
  const auto set = imports.of("SystemParametersInfoA");
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ((std::vector<uint32_t>{set[0][0], set[0][1], set[0][3], set[1][0], set[1][1], set[1][3]}),
            (std::vector<uint32_t>{97, 1, 0, 97, 0, 0}));
  g.text(family_text, "family b");
  g.call_c(kDisableTaskSwitchKeys.address);
  g.call_c(kEnableTaskSwitchKeys.address);
  EXPECT_EQ(imports.of("RegisterHotKey"), (std::vector<std::vector<uint32_t>>{{0, 0, 1, 9}}));  // Alt+Tab
  EXPECT_EQ(imports.of("UnregisterHotKey"), (std::vector<std::vector<uint32_t>>{{0, 0}}));
}

TEST_F(MainWindow, ButtonMessagesReachTheButtonRoutineThroughTheStickyClickOverride) {
  std::vector<uint32_t> masks;
  const uint32_t routine = g.stub([&masks](CpuContext& c) {
    masks.push_back(arg(c, 1));
    ret(c);
  });
  static MergedDispatch merged;
  const DispatchEntry list[] = {{service::kMouseButtonEvent, g.c.dispatch.find(routine)}};
  const DispatchEntry override_entry[] = {raw_entry(overrides::kMouseButtonEvent, &overrides::sticky_click)};
  const std::span<const DispatchEntry> lists[] = {list};
  merged = merge_dispatch(lists, override_entry);
  overrides::use_merged_dispatch(merged);
  g.install(merged.entries);
  overrides::click_state = overrides::ClickIdle{};

  message(win::kLeftButtonDown, 0x13);  // left, right, middle
  message(win::kMouseMove, 0x02);
  message(0x203, 0x01);                  // double click: nothing
  message(win::kRightButtonDown, 0x10);  // through the image's table
  message(0x209, 0x10);                  // its "nothing" entry
  message(win::kLeftButtonUp, 0x0c);     // shift and control are no buttons
  EXPECT_EQ(masks, (std::vector<uint32_t>{7, 2, 4, 0}));
  overrides::click_state = overrides::ClickIdle{};

  w32(g.c, kMouseMessageJumpTable + 4 * 2, 0x45f8cf);
  EXPECT_STOP(message(0x206, 0),
              "the jump table at 0x0045f8ec leads to 0x0045f8cf (entry 2), which is no branch known here");
}

}  // namespace
}  // namespace recomp::engine::testing

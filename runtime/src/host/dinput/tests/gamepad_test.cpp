#include "runtime/src/host/dinput/gamepad.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <optional>
#include <string>
#include <memory>
#include <vector>

#include "runtime/src/host/dinput/input_tracking.h"
#include "runtime/src/host/hotkeys/hotkeys.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/kernel32/kernel32.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/timers/winmm.h"
#include "runtime/src/host/video/event_pump.h"
#include "runtime/src/host/video/video_state.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/temp_folder.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::TempFolder;
using testing::TestGuest;

struct PadRig {
  std::unique_ptr<RuntimeState> runtime = runtime_state_new("");
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();

  PadRig() {
    runtime->clock = clock;
    runtime->gamepad.last_motion = clock->now();
  }
  void menu(bool on) { runtime->opengl.page_previous = on; }
  void step(std::chrono::milliseconds dt) {
    clock->monotonic += dt;
    pad_mouse_motion(*runtime);
  }
  std::vector<QueuedMessage> take() {
    std::vector<QueuedMessage> out(runtime->messages.entries.begin(), runtime->messages.entries.end());
    runtime->messages.entries.clear();
    return out;
  }
};

void expect_message(const QueuedMessage& got, uint32_t message, uint32_t wparam, uint32_t lparam) {
  EXPECT_EQ(got.message, message);
  EXPECT_EQ(got.wparam, wparam);
  EXPECT_EQ(got.lparam, lparam) << std::hex << got.lparam;
}

TEST(Gamepad, StickMovesTheCursor) {
  struct Case {
    const char* what;
    bool menu;
    float axes[4];
    std::chrono::milliseconds dt;
    int steps;
    int dx, dy;  // within one pixel
  };
  const Case cases[] = {
      {"play: right stick at full", false, {0, 0, 1, 1}, 10ms, 20, 280, 160},
      {"play: the left stick walks instead", false, {1, 1, 0, 0}, 10ms, 20, 0, 0},
      {"inside the dead zone", false, {0, 0, 0.1f, -0.1f}, 10ms, 20, 0, 0},
      {"menu: both sticks add", true, {1, 1, 1, 0}, 10ms, 10, 84, 42},
      {"a long frame counts as 0.1 s", false, {0, 0, 1, 1}, 500ms, 1, 140, 80},
      {"slow motion gathers in the remainder", false, {0, 0, 0.3f, 0}, 10ms, 10, 3, 0},
      {"left and up", true, {-1, -1, 0, 0}, 10ms, 10, -42, -42},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PadRig r;
    r.menu(k.menu);
    std::memcpy(r.runtime->gamepad.axes, k.axes, sizeof k.axes);
    r.runtime->cursor = {300, 200};
    for (int i = 0; i < k.steps; ++i) r.step(k.dt);
    EXPECT_NEAR(static_cast<int>(r.runtime->cursor.x) - 300, k.dx, 1);
    EXPECT_NEAR(static_cast<int>(r.runtime->cursor.y) - 200, k.dy, 1);
    if (k.dx == 0 && k.dy == 0) {
      EXPECT_TRUE(r.take().empty());
    }
  }
  // Below a pixel per step it still moves, a pixel at a time; the held pad button rides along.
  PadRig r;
  r.runtime->gamepad.axes[2] = 0.3f;  // about 30 pixels per second
  r.runtime->gamepad.mouse_button = true;
  r.step(10ms);
  EXPECT_TRUE(r.take().empty());
  for (int i = 0; i < 3; ++i) r.step(10ms);
  const auto got = r.take();
  ASSERT_EQ(got.size(), 1u);
  expect_message(got[0], 0x200, 1, 321 | 240 << 16);
  // A not-a-number axis moves nothing and doesn't stick in the remainder.
  store_pad_axes(*r.runtime, 2, std::numeric_limits<float>::quiet_NaN());
  r.step(10ms);
  EXPECT_TRUE(r.take().empty());
  store_pad_axes(*r.runtime, 2, 1);
  r.step(10ms);
  EXPECT_EQ(r.take().size(), 1u);
  // Clamped at the edges.
  r.runtime->gamepad.axes[2] = 1;
  r.runtime->gamepad.axes[3] = -1;
  for (int i = 0; i < 50; ++i) r.step(100ms);
  EXPECT_EQ(r.runtime->cursor.x, 639u);
  EXPECT_EQ(r.runtime->cursor.y, 0u);
}

TEST(Gamepad, TriggersHoldWithHysteresis) {
  PadRig r;
  const struct {
    float value;
    bool held;
  } steps[] = {{0.4f, false}, {0.6f, true}, {0.4f, true}, {0.3f, true}, {0.29f, false}, {0.49f, false}, {0.5f, true}};
  for (const auto& s : steps) {
    store_pad_axes(*r.runtime, 4, s.value);
    EXPECT_EQ(r.runtime->gamepad.triggers[0], s.held) << s.value;
  }
  EXPECT_FALSE(r.runtime->gamepad.triggers[1]);
  store_pad_axes(*r.runtime, 2, -0.75f);
  store_pad_axes(*r.runtime, 6, 1);
  EXPECT_EQ(r.runtime->gamepad.axes[2], -0.75f);
}

TEST(Gamepad, ButtonsBecomeEscapeAndClicks) {
  PadRig r;
  r.runtime->cursor = {12, 34};
  const uint32_t at = 12 | 34 << 16;
  // Start always sends Escape.
  pad_buttons_to_messages(*r.runtime, 6, true);
  EXPECT_EQ(r.runtime->dinput.keys.state[0x01], 0x80);
  pad_buttons_to_messages(*r.runtime, 6, false);
  auto got = r.take();
  ASSERT_EQ(got.size(), 2u);
  expect_message(got[0], 0x100, 27, 0x00010001);
  expect_message(got[1], 0x101, 27, 0xC0010001);

  // In play east and south only change the mask.
  pad_buttons_to_messages(*r.runtime, 1, true);
  pad_buttons_to_messages(*r.runtime, 0, true);
  EXPECT_TRUE(r.take().empty());
  EXPECT_EQ(r.runtime->gamepad.buttons, 3u);
  pad_buttons_to_messages(*r.runtime, 1, false);
  pad_buttons_to_messages(*r.runtime, 0, false);
  EXPECT_TRUE(r.take().empty());
  EXPECT_EQ(r.runtime->gamepad.buttons, 0u);

  // On a menu page east is Escape; a south click begun there ends after the page closed.
  r.menu(true);
  pad_buttons_to_messages(*r.runtime, 1, true);
  pad_buttons_to_messages(*r.runtime, 0, true);
  r.menu(false);
  pad_buttons_to_messages(*r.runtime, 0, false);
  got = r.take();
  ASSERT_EQ(got.size(), 3u);
  expect_message(got[0], 0x100, 27, 0x00010001);
  expect_message(got[1], 0x201, 1, at);
  expect_message(got[2], 0x202, 0, at);
  EXPECT_FALSE(r.runtime->gamepad.mouse_button);

  pad_buttons_to_messages(*r.runtime, 32, true);
  EXPECT_EQ(r.runtime->gamepad.buttons, 2u);  // east still held
}

TEST(Gamepad, JoystickReading) {
  GamepadState pad;
  JoystickReading j = joystick_reading(pad, false, true, false);
  EXPECT_EQ(j.x, 0x8000u);
  EXPECT_EQ(j.point_of_view, 0xFFFFu);
  struct Stick {
    float v;
    uint32_t value;
  };
  for (const Stick& s : {Stick{0.1f, 0x8000}, Stick{-0.17f, 0x8000}, Stick{1, 65535}, Stick{-1, 1}, Stick{2, 65535},
                         Stick{0.5f, 49152}, Stick{-0.5f, 16385}}) {
    pad.axes[0] = s.v;
    pad.axes[1] = s.v;
    j = joystick_reading(pad, false, false, false);
    EXPECT_EQ(j.x, s.value) << s.v;
    EXPECT_EQ(j.y, s.value) << s.v;
  }
  struct Pov {
    uint32_t buttons;
    uint32_t view;
  };
  for (const Pov& p : {Pov{1u << 11 | 1u << 13, 0}, Pov{1u << 12 | 1u << 14, 18000}, Pov{1u << 14 | 1u << 13, 9000},
                       Pov{1u << 13, 27000}, Pov{0, 0xFFFF}}) {
    pad.buttons = p.buttons;
    EXPECT_EQ(joystick_reading(pad, false, false, false).point_of_view, p.view) << p.buttons;
  }
  // Start and the d-pad stay out of the buttons; the triggers are JOY12 and JOY13.
  pad = {};
  pad.buttons = 0x7FFF;
  pad.triggers[0] = pad.triggers[1] = true;
  EXPECT_EQ(joystick_reading(pad, false, false, false).buttons, 0x7BFu | 1u << 11 | 1u << 12);
  // A menu page shows a centred, idle joystick.
  pad.axes[0] = 1;
  j = joystick_reading(pad, true, true, false);
  EXPECT_EQ(j.x, 0x8000u);
  EXPECT_EQ(j.y, 0x8000u);
  EXPECT_EQ(j.buttons, 0u);
  EXPECT_EQ(j.point_of_view, 0xFFFFu);
}

// winmm's joystick calls on a guest, through the handlers the gamepad registers.
struct JoyGuest {
  TestGuest g;
  uint32_t num_devs, dev_caps, pos_ex;
  static constexpr uint32_t kSlot = 0xC9F298u;

  JoyGuest() {
    connect_gamepad(g.runtime);
    num_devs = g.thunk("winmm.dll!joyGetNumDevs", resolve_winmm("joyGetNumDevs"));
    dev_caps = g.thunk("winmm.dll!joyGetDevCapsA", resolve_winmm("joyGetDevCapsA"));
    pos_ex = g.thunk("winmm.dll!joyGetPosEx", resolve_winmm("joyGetPosEx"));
  }
  ~JoyGuest() {
    set_joystick_handlers({});
    serve_pad_cfg(nullptr);
  }
  uint32_t buttons_with_left_stick(float v) {
    g.runtime.gamepad.axes[0] = v;
    const uint32_t info = g.alloc(52);
    EXPECT_EQ(g.call_std<uint32_t>(pos_ex, 0u, info), 0u);
    return r32(g.c, info + 32);
  }
};

TEST(Joystick, CallsAnswerJoystickZero) {
  JoyGuest j;
  EXPECT_NE(j.g.runtime.pump.pad_motion, nullptr);
  EXPECT_EQ(j.g.call_std<uint32_t>(j.num_devs), 1u);

  const uint32_t caps = j.g.alloc(512);
  std::memset(guest_span(j.g.c, caps, 512), 0xCC, 512);
  EXPECT_EQ(j.g.call_std<uint32_t>(j.dev_caps, 1u, caps, 404u), 165u);
  EXPECT_EQ(r8(j.g.c, caps), 0xCC);
  EXPECT_EQ(j.g.call_std<uint32_t>(j.dev_caps, 0u, caps, 404u), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest_span(j.g.c, caps + 4, 32))), "Controller");
  const std::pair<uint32_t, uint32_t> fields[] = {{0, 0},      {36, 0},   {40, 0xFFFF}, {48, 0xFFFF}, {56, 0xFFFF},
                                                  {60, 14},    {64, 10},  {68, 1000},   {72, 0},      {76, 0xFFFF},
                                                  {84, 0xFFFF}, {92, 0xFFFF}, {96, 63},  {100, 6},     {104, 6},
                                                  {108, 32},   {112, 0},  {400, 0}};
  for (const auto& [offset, value] : fields) EXPECT_EQ(r32(j.g.c, caps + offset), value) << offset;
  EXPECT_EQ(r8(j.g.c, caps + 404), 0xCC);

  // A smaller record gets only what it has room for.
  std::memset(guest_span(j.g.c, caps, 512), 0xCC, 512);
  EXPECT_EQ(j.g.call_std<uint32_t>(j.dev_caps, 0u, caps, 52u), 0u);
  EXPECT_EQ(r32(j.g.c, caps + 48), 0xFFFFu);
  EXPECT_EQ(r8(j.g.c, caps + 52), 0xCC);

  const uint32_t info = j.g.alloc(64);
  std::memset(guest_span(j.g.c, info, 64), 0xCC, 64);
  EXPECT_EQ(j.g.call_std<uint32_t>(j.pos_ex, 1u, info), 167u);
  EXPECT_EQ(r8(j.g.c, info + 8), 0xCC);
  j.g.runtime.gamepad.buttons = 1u << 0 | 1u << 3 | 1u << 11;
  EXPECT_EQ(j.g.call_std<uint32_t>(j.pos_ex, 0u, info), 0u);
  for (uint32_t offset : {0u, 4u, 44u, 48u}) EXPECT_EQ(r32(j.g.c, info + offset), 0xCCCCCCCCu) << offset;
  const std::pair<uint32_t, uint32_t> pos[] = {{8, 0x8000},  {12, 0x8000}, {16, 0x8000}, {20, 0x8000},
                                               {24, 0x8000}, {28, 0x8000}, {32, 9},      {36, 2}, {40, 0}};
  for (const auto& [offset, value] : pos) EXPECT_EQ(r32(j.g.c, info + offset), value) << offset;
}

// A record at the top of guest memory: record + 8 would wrap to address 0.
TEST(Joystick, PositionRecordAtTheTopStopsWithoutWrapping) {
  JoyGuest j;
  std::memset(j.g.c.memory, 0xCC, 64);
  EXPECT_STOP(j.g.call_std<uint32_t>(j.pos_ex, 0u, 0xFFFFFFF8u),
              "guest range 0xfffffff8 + 52 runs past the end of the game's memory");
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(j.g.c.memory[i], 0xCC) << i;
}

TEST(Joystick, LightPushWalksWhenTheGameAsks) {
  JoyGuest j;
  const uint32_t variable = j.g.alloc(0x40);
  w32(j.g.c, variable + 0x20, 1);
  w32(j.g.c, JoyGuest::kSlot, variable);
  EXPECT_EQ(j.buttons_with_left_stick(0.5f), 0x2000u);
  EXPECT_EQ(j.buttons_with_left_stick(0.1f), 0u);   // inside the dead zone
  EXPECT_EQ(j.buttons_with_left_stick(-0.9f), 0u);  // a full push runs
  j.g.runtime.option_values = {{"left_stick", 1}};
  EXPECT_EQ(j.buttons_with_left_stick(0.5f), 0u);
  j.g.runtime.option_values = {{"left_stick", 0}};
  EXPECT_EQ(j.buttons_with_left_stick(0.5f), 0x2000u);
  w32(j.g.c, variable + 0x20, 0);
  EXPECT_EQ(j.buttons_with_left_stick(0.5f), 0u);
  w32(j.g.c, variable + 0x20, 1);
  w32(j.g.c, JoyGuest::kSlot, 0);
  EXPECT_EQ(j.buttons_with_left_stick(0.5f), 0u);
  w32(j.g.c, JoyGuest::kSlot, 0xFFFFFFE0u);  // the record would leave guest memory
  EXPECT_EQ(j.buttons_with_left_stick(0.5f), 0u);
}

// The pad events of the host pump.
int g_opened = -1;
SDL_Gamepad* fake_open(SDL_JoystickID which) {
  g_opened = static_cast<int>(which);
  return nullptr;
}

struct PumpRig : PadRig {
  VideoState* video = nullptr;
  PumpRig() {
    hotkey_set({kKeyF10, kKeyF11, kKeyF8});
    auto v = std::make_shared<VideoState>();
    v->window = reinterpret_cast<SDL_Window*>(uintptr_t{0x1000});
    v->sdl.SDL_OpenGamepad = &fake_open;
    video = v.get();
    runtime->video = v;
  }
  ~PumpRig() { hotkey_set({kKeyF10, kKeyF11, kKeyF8}); }
  void axis(uint8_t a, int16_t value) {
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    e.gaxis.axis = a;
    e.gaxis.value = value;
    handle_sdl_event(*runtime, e);
  }
  void button(uint8_t b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP;
    e.gbutton.button = b;
    e.gbutton.down = down;
    handle_sdl_event(*runtime, e);
  }
  void device(SDL_EventType type, SDL_JoystickID which) {
    SDL_Event e{};
    e.type = type;
    e.gdevice.which = which;
    handle_sdl_event(*runtime, e);
  }
};

TEST(Gamepad, PumpEvents) {
  PumpRig r;
  r.axis(0, 32767);
  r.axis(3, -16384);
  r.axis(4, 19661);  // 0.6
  EXPECT_EQ(r.runtime->gamepad.axes[0], 1.0f);
  EXPECT_NEAR(r.runtime->gamepad.axes[3], -0.5f, 1e-4);
  EXPECT_TRUE(r.runtime->gamepad.triggers[0]);
  r.axis(4, 13107);  // 0.4
  EXPECT_TRUE(r.runtime->gamepad.triggers[0]);

  // A pad hotkey acts on the press and swallows the button both ways.
  hotkey_set({kHotkeyPadBit + 3, kKeyF11, kKeyF8});
  r.button(3, true);
  EXPECT_TRUE(r.video->stats_shown);
  r.button(3, false);
  EXPECT_EQ(r.runtime->gamepad.buttons, 0u);
  r.button(6, true);
  EXPECT_EQ(r.runtime->gamepad.buttons, 1u << 6);
  ASSERT_EQ(r.take().size(), 1u);

  r.device(SDL_EVENT_GAMEPAD_ADDED, 7);
  EXPECT_EQ(g_opened, 7);

  // Removed while the pad held the left button: the button is let go.
  r.menu(true);
  r.runtime->cursor = {5, 6};
  r.button(0, true);
  EXPECT_EQ(r.runtime->dinput.keys.state[kLeftButtonEntry], 0x80);
  r.take();
  r.clock->monotonic += 100ms;
  r.device(SDL_EVENT_GAMEPAD_REMOVED, 7);
  const auto got = r.take();
  ASSERT_EQ(got.size(), 1u);
  expect_message(got[0], 0x202, 0, 5 | 6 << 16);
  EXPECT_EQ(r.runtime->dinput.keys.state[kLeftButtonEntry], 0);
  EXPECT_EQ(r.runtime->gamepad.buttons, 0u);
  EXPECT_FALSE(r.runtime->gamepad.mouse_button);
  EXPECT_FALSE(r.runtime->gamepad.triggers[0]);
  EXPECT_EQ(r.runtime->gamepad.axes[0], 0.0f);
  EXPECT_EQ(r.runtime->gamepad.last_motion, r.clock->now());
}

constexpr std::string_view kPadCfg =
    "// Written by the port for the controller. Changed binds are kept in the game's own settings.\n"
    "bind JOY1 \"+moveup\"\n"
    "bind JOY2 \"+movedown\"\n"
    "bind JOY3 \"+use\"\n"
    "bind JOY4 \"+cameralook\"\n"
    "bind JOY5 \"inventory\"\n"
    "bind JOY8 \"+speed\"\n"
    "bind JOY9 \"centerview\"\n"
    "bind JOY10 \"previnv\"\n"
    "bind JOY11 \"nextinv\"\n"
    "bind JOY12 \"+attackleft\"\n"
    "bind JOY13 \"+attackright\"\n"
    "bind JOY14 \"+speed\"\n"
    "bind JOY24 \"warpinv swords\"\n"
    "bind JOY25 \"warpinv health\"\n"
    "bind JOY26 \"warpinv guns\"\n"
    "bind JOY27 \"warpinv defense\"\n";

// XDG folders in a temporary home; everything restored afterwards.
struct XdgHome {
  TempFolder home;
  static constexpr std::string_view kTitle = "Pad Test";
  XdgHome() {
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    use_xdg_folders(kTitle, true);
    forget_pad_cfg_outcome();
  }
  ~XdgHome() {
    use_xdg_folders(kTitle, false);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    forget_pad_cfg_outcome();
  }
  std::filesystem::path data() const { return xdg_folders(kTitle)->data; }
};

TEST(PadCfg, WrittenInTheDataFolderOrBesideTheProgram) {
  ASSERT_EQ(kPadCfg.size(), 465u);
  EXPECT_EQ(pad_cfg_text(), kPadCfg);
  {
    XdgHome xdg;
    ASSERT_TRUE(xdg_folders_in_use());
    std::filesystem::create_directories(xdg.data());
    std::ofstream(xdg.data() / "vorn2-kesh-pad.cfg") << "bind JOY1 \"+attack\"\n";
    const auto path = write_pad_cfg();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, xdg.data() / "vorn2-kesh-pad.cfg");
    EXPECT_EQ(testing::read_text_file(*path), kPadCfg);
  }
  TempFolder app;
  setenv("APPIMAGE", (app / "bin/Game.AppImage").c_str(), 1);
  const auto path = write_pad_cfg();
  unsetenv("APPIMAGE");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, app / "bin/vorn2-kesh-pad.cfg");
  EXPECT_EQ(testing::read_text_file(*path), kPadCfg);
}

// The game's open of the path, through kernel32's path resolver.
struct CfgGuest {
  TempFolder game;
  TestGuest g;
  CfgGuest() {
    g.runtime.folder = game.path().native();
    connect_gamepad(g.runtime);
  }
  ~CfgGuest() {
    set_joystick_handlers({});
    serve_pad_cfg(nullptr);
  }
  // What the game reads from the file it opens; none when the open fails.
  std::optional<std::string> read(std::string_view name) {
    const uint32_t text = g.alloc(static_cast<uint32_t>(name.size()) + 1);
    g.text(text, name);
    const uint32_t create = g.thunk("kernel32.dll!CreateFileA", resolve_kernel32("CreateFileA"));
    const uint32_t read_file = g.thunk("kernel32.dll!ReadFile", resolve_kernel32("ReadFile"));
    const uint32_t handle = g.call_std<uint32_t>(create, text, 0x80000000u, 1u, 0u, 3u, 0x80u, 0u);
    if (handle == 0xFFFFFFFFu) return std::nullopt;
    const uint32_t buffer = g.alloc(1024), count = g.alloc(4);
    EXPECT_EQ(g.call_std<uint32_t>(read_file, handle, buffer, 1024u, count, 0u), 1u);
    return std::string(reinterpret_cast<const char*>(guest_span(g.c, buffer, r32(g.c, count))), r32(g.c, count));
  }
};

TEST(PadCfg, TheGameOpensTheWrittenFile) {
  XdgHome xdg;
  CfgGuest guest;
  EXPECT_EQ(guest.read(".\\VORN\\VORN2-KESH-PAD.CFG"), std::string(kPadCfg));
  EXPECT_EQ(testing::read_text_file(xdg.data() / "vorn2-kesh-pad.cfg"), kPadCfg);
  EXPECT_EQ(guest.read("vorn\\vorn2-kesh-pad.cfg.bak"), std::nullopt);
}

TEST(PadCfg, AnUnwritableFolderFallsThroughOnce) {
  XdgHome xdg;
  CfgGuest guest;
  guest.game.write("vorn/vorn2-kesh-pad.cfg", "the game's own\n");
  std::filesystem::remove_all(xdg.data());
  std::ofstream(xdg.data()) << "a file where the folder should be";
  std::optional<std::string> got;
  EXPECT_EQ(testing::capture_stdout([&] { got = guest.read("./vorn/vorn2-kesh-pad.cfg"); }), "");
  EXPECT_EQ(got, "the game's own\n");
  // Once failed, never tried again.
  std::filesystem::remove(xdg.data());
  EXPECT_EQ(guest.read("vorn/vorn2-kesh-pad.cfg"), "the game's own\n");
  EXPECT_FALSE(std::filesystem::exists(xdg.data()));
}

}  // namespace
}  // namespace recomp

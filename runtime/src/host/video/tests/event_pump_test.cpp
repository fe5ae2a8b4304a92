#include "runtime/src/host/video/event_pump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "runtime/src/host/dinput/input_tracking.h"
#include "runtime/src/host/hotkeys/hotkeys.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/video/key_tables.h"
#include "runtime/src/host/video/video_state.h"
#include "runtime/testing/fake_clock.h"

namespace recomp {
namespace {

// Counting fakes of the SDL calls the handler makes.
int g_relative_calls = 0;
bool g_relative_last = false;
int g_fullscreen_calls = 0;
bool fake_relative(SDL_Window*, bool on) {
  ++g_relative_calls;
  g_relative_last = on;
  return true;
}
bool fake_fullscreen(SDL_Window*, bool) {
  ++g_fullscreen_calls;
  return true;
}

struct EventRig {
  std::unique_ptr<RuntimeState> runtime = runtime_state_new("");
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  VideoState* video = nullptr;

  EventRig() {
    g_relative_calls = g_fullscreen_calls = 0;
    g_relative_last = false;
    hotkey_set({kKeyF10, kKeyF11, kKeyF8});
    runtime->clock = clock;
    auto v = std::make_shared<VideoState>();
    v->window = reinterpret_cast<SDL_Window*>(uintptr_t{0x1000});
    v->sdl.SDL_SetWindowRelativeMouseMode = &fake_relative;
    v->sdl.SDL_SetWindowFullscreen = &fake_fullscreen;
    video = v.get();
    runtime->video = v;
  }
  void key(SDL_Keycode k, SDL_Scancode s, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.key = k;
    e.key.scancode = s;
    e.key.down = down;
    e.key.repeat = repeat;
    handle_sdl_event(*runtime, e);
  }
  void text(const char* t) {
    SDL_Event e{};
    e.type = SDL_EVENT_TEXT_INPUT;
    e.text.text = t;
    handle_sdl_event(*runtime, e);
  }
  void motion(float dx, float dy) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    handle_sdl_event(*runtime, e);
  }
  void button(uint8_t b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.button = b;
    e.button.down = down;
    handle_sdl_event(*runtime, e);
  }
  void wheel(float y) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_WHEEL;
    e.wheel.y = y;
    handle_sdl_event(*runtime, e);
  }
  void event(SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    handle_sdl_event(*runtime, e);
  }
  std::vector<QueuedMessage> take() {
    std::vector<QueuedMessage> out(runtime->messages.entries.begin(), runtime->messages.entries.end());
    runtime->messages.entries.clear();
    return out;
  }
  uint8_t dik(uint32_t entry) const { return runtime->dinput.keys.state[entry]; }
};

struct Msg {
  uint32_t message, wparam, lparam;
  bool operator==(const QueuedMessage& q) const { return message == q.message && wparam == q.wparam && lparam == q.lparam; }
};

void expect_messages(const std::vector<QueuedMessage>& got, std::initializer_list<Msg> want) {
  ASSERT_EQ(got.size(), want.size());
  size_t i = 0;
  for (const Msg& m : want) {
    EXPECT_TRUE(m == got[i]) << "message " << i << ": " << std::hex << got[i].message << " " << got[i].wparam << " "
                             << got[i].lparam;
    ++i;
  }
}

TEST(EventPump, KeysAndText) {
  {
    EventRig r;
    r.key('a', SDL_SCANCODE_A, true);
    r.text("a");
    expect_messages(r.take(), {{0x100, 65, 0x1E0001}, {0x102, 97, 0}});
    EXPECT_EQ(r.dik(0x1E), 0x80);
    r.key('a', SDL_SCANCODE_A, false);
    expect_messages(r.take(), {{0x101, 65, 0xC01E0001}});
  }
  {
    EventRig r;
    r.key(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true);
    expect_messages(r.take(), {{0x100, 16, 0x2A0001}});
    r.key('a', SDL_SCANCODE_A, true);
    r.text("A");
    r.key(';', SDL_SCANCODE_SEMICOLON, true);
    r.text(":");
    // ';' has no virtual key but a scan code: WM_KEYDOWN 0.
    expect_messages(r.take(), {{0x100, 65, 0x1E0001}, {0x102, 65, 0}, {0x100, 0, 0x270001}, {0x102, 58, 0}});
  }
  struct TextCase {
    const char* text;
    std::vector<uint32_t> chars;
  };
  for (const TextCase& k : {TextCase{"\xC3\xA9", {0xE9}}, TextCase{"\xE2\x82\xAC", {}},
                            TextCase{"x\xE2\x82\xACy", {'x', 'y'}}, TextCase{"\xC3(", {'('}}}) {
    EventRig r;
    r.text(k.text);
    const auto got = r.take();
    ASSERT_EQ(got.size(), k.chars.size()) << k.text;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].wparam, k.chars[i]);
  }
}

TEST(EventPump, KeyTableExceptions) {
  struct Case {
    SDL_Keycode key;
    SDL_Scancode scancode;
    std::vector<Msg> messages;
    int dik;  // -1: none held
  };
  const Case cases[] = {
      {SDLK_RETURN, SDL_SCANCODE_RETURN, {{0x100, 13, 0x1C0001}, {0x102, 13, 0}}, 0x1C},
      {SDLK_TAB, SDL_SCANCODE_TAB, {{0x100, 9, 0x0F0001}, {0x102, 9, 0}}, 0x0F},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, {{0x100, 8, 0x0E0001}, {0x102, 8, 0}}, 0x0E},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, {{0x100, 27, 0x010001}, {0x102, 27, 0}}, 0x01},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, {{0x100, 32, 0x390001}}, 0x39},
      {SDLK_KP_5, SDL_SCANCODE_KP_5, {{0x100, 0, 0x4C0001}}, 0x4C},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, {{0x100, 45, 0x1520001}}, 0xD2},
      {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, {}, 0xB7},
      {SDLK_PAUSE, SDL_SCANCODE_PAUSE, {{0x100, 0, 0x450001}}, 0xC5},
      {SDLK_F13, SDL_SCANCODE_F13, {}, -1},
      {SDLK_F12, SDL_SCANCODE_F12, {{0x100, 123, 0x580001}}, 0x58},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, {{0x100, 17, 0x11D0001}}, 0x9D},
      {SDLK_LGUI, SDL_SCANCODE_LGUI, {}, 0xDB},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, {{0x100, 46, 0x1530001}}, 0xD3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    EventRig r;
    r.key(k.key, k.scancode, true);
    const auto got = r.take();
    ASSERT_EQ(got.size(), k.messages.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(k.messages[i] == got[i]) << std::hex << got[i].lparam;
    if (k.dik >= 0) {
      EXPECT_EQ(r.dik(static_cast<uint32_t>(k.dik)), 0x80);
    } else {
      for (uint32_t e = 0; e < kKeyStateEntries; ++e) EXPECT_EQ(r.dik(e), 0) << e;
    }
  }
  EXPECT_EQ(sdl_key_to_scan_code(SDL_SCANCODE_A), 0x1E0000u);
  EXPECT_EQ(sdl_key_to_scan_code(SDL_SCANCODE_NUMLOCKCLEAR), sdl_key_to_scan_code(SDL_SCANCODE_PAUSE));
}

TEST(EventPump, Hotkeys) {
  EventRig r;
  r.key(SDLK_F10, SDL_SCANCODE_F10, true);
  r.key(SDLK_F10, SDL_SCANCODE_F10, false);
  EXPECT_TRUE(r.video->stats_shown);
  EXPECT_TRUE(r.take().empty());
  EXPECT_EQ(r.dik(0x44), 0);

  r.key(SDLK_F11, SDL_SCANCODE_F11, true);
  for (int i = 0; i < 10; ++i) r.key(SDLK_F11, SDL_SCANCODE_F11, true, true);
  r.key(SDLK_F11, SDL_SCANCODE_F11, false);
  EXPECT_EQ(g_fullscreen_calls, 1);
  EXPECT_TRUE(r.video->fullscreen);

  for (int press = 0; press < 2; ++press) {
    r.key(SDLK_F8, SDL_SCANCODE_F8, true);
    r.key(SDLK_F8, SDL_SCANCODE_F8, true, true);
    r.key(SDLK_F8, SDL_SCANCODE_F8, false);
  }
  EXPECT_EQ(r.runtime->hud_size_presses, 2u);
  EXPECT_TRUE(r.take().empty());

  // A printable hotkey drops the text that follows it; the next key's text comes through.
  hotkey_set({'q', kKeyF11, kKeyF8});
  r.key('q', SDL_SCANCODE_Q, true);
  r.text("q");
  EXPECT_FALSE(r.video->stats_shown);
  EXPECT_TRUE(r.take().empty());
  r.key('w', SDL_SCANCODE_W, true);
  r.text("w");
  expect_messages(r.take(), {{0x100, 87, 0x110001}, {0x102, 119, 0}});
  hotkey_set({kKeyF10, kKeyF11, kKeyF8});

  // Ordinary keys still repeat.
  r.key('w', SDL_SCANCODE_W, true, true);
  expect_messages(r.take(), {{0x100, 87, 0x110001}});
}

TEST(EventPump, GameBoxMapping) {
  struct Case {
    int w, h;
    GameBox box;
  };
  for (const Case& k : {Case{1280, 960, {0, 0, 1280, 960}}, Case{1920, 1080, {240, 0, 1440, 1080}},
                        Case{800, 1200, {0, 300, 800, 600}}, Case{0, 0, {0, 0, 1, 1}}}) {
    const GameBox b = game_box(k.w, k.h);
    EXPECT_EQ(b.x, k.box.x);
    EXPECT_EQ(b.y, k.box.y);
    EXPECT_EQ(b.width, k.box.width);
    EXPECT_EQ(b.height, k.box.height);
  }
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_MOTION;
  e.motion.x = 960;
  e.motion.y = 540;
  e.motion.xrel = 144;
  map_event_to_game_box(e, 1920, 1080);
  EXPECT_FLOAT_EQ(e.motion.x, 320);
  EXPECT_FLOAT_EQ(e.motion.y, 240);
  EventRig r;
  handle_sdl_event(*r.runtime, e);
  EXPECT_EQ(r.runtime->cursor.x, 384u);
}

TEST(EventPump, MouseMotionAndFocus) {
  EventRig r;
  r.motion(0.6f, 0);
  EXPECT_EQ(r.runtime->cursor.x, 320u);
  r.motion(0.6f, 0);
  EXPECT_EQ(r.runtime->cursor.x, 321u);
  EXPECT_EQ(g_relative_calls, 1);
  EXPECT_TRUE(g_relative_last);
  r.motion(-5000, 5000);
  EXPECT_EQ(r.runtime->cursor.x, 0u);
  EXPECT_EQ(r.runtime->cursor.y, 479u);
  r.motion(5000, -5000);
  EXPECT_EQ(r.runtime->cursor.x, 639u);
  EXPECT_EQ(r.runtime->cursor.y, 0u);
  const auto got = r.take();
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE((Msg{0x200, 0, 639}) == got.back());

  r.event(SDL_EVENT_WINDOW_FOCUS_LOST);
  EXPECT_EQ(g_relative_calls, 2);
  EXPECT_FALSE(g_relative_last);
  r.motion(1, 0);
  r.button(1, true);
  EXPECT_EQ(g_relative_calls, 2);
  r.event(SDL_EVENT_WINDOW_FOCUS_GAINED);
  r.motion(1, 0);
  EXPECT_EQ(g_relative_calls, 3);
  EXPECT_TRUE(g_relative_last);
}

TEST(EventPump, ButtonsAndWheel) {
  EventRig r;
  r.runtime->cursor = {10, 20};
  const uint32_t at = 10 | 20 << 16;
  r.button(1, true);
  r.button(3, true);
  r.button(2, true);
  r.button(4, true);
  r.button(2, false);
  r.button(1, false);
  r.button(3, false);
  expect_messages(r.take(), {{0x201, 1, at},
                             {0x204, 3, at},
                             {0x207, 0x13, at},
                             {0x208, 3, at},
                             {0x202, 2, at},
                             {0x205, 0, at}});
  EXPECT_EQ(r.video->mouse_buttons, 1u << 4);
  EXPECT_EQ(r.dik(kLeftButtonEntry), 0x80);  // held back by the minimum hold
  r.clock->monotonic += std::chrono::milliseconds(60);
  expire_key_releases(*r.runtime, r.clock->now());
  EXPECT_EQ(r.dik(kLeftButtonEntry), 0);

  r.wheel(0.5f);
  EXPECT_TRUE(r.take().empty());
  r.wheel(0.5f);
  expect_messages(r.take(), {{0x20A, 120u << 16, at}});
  r.wheel(-1);
  expect_messages(r.take(), {{0x20A, 0xFF880000u, at}});
}

TEST(EventPumpDeathTest, QuitEndsTheProcessAfterFlushing) {
  EventRig r;
  EXPECT_EXIT(
      {
        // Standard output goes where the death test reads: the buffered line must get there.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        std::fputs("pending line", stdout);
        r.event(SDL_EVENT_QUIT);
      },
      ::testing::ExitedWithCode(0), "pending line");
}

}  // namespace
}  // namespace recomp

#include "runtime/src/host/script/script_runner.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/dinput/gamepad.h"
#include "runtime/src/host/glide/glide.h"
#include "runtime/src/host/glide_gl/glide_gl.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/video/video_state.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/temp_folder.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::capture_stdout;
using testing::Stopped;
using testing::TempFolder;
using testing::TestGuest;

struct Exited {
  int code;
};

uint64_t fake_ns = 0;
uint64_t fake_clock() { return fake_ns; }
[[noreturn]] void throw_exit(int code) { throw Exited{code}; }

ScriptPicture picture_now;
bool have_picture = false;
std::optional<ScriptPicture> fake_frame(RuntimeState&) {
  if (!have_picture) return std::nullopt;
  return picture_now;
}
std::optional<ScriptPicture> fake_window(RuntimeState&) { return picture_now; }
bool window_open(const RuntimeState&) { return true; }

ScriptPicture solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  ScriptPicture p{w, h, {}};
  for (uint32_t i = 0; i < w * h; ++i) p.rgb.insert(p.rgb.end(), {r, g, b});
  return p;
}

// The pixels of a PNG as zlib inflates them, row filter bytes dropped.
std::vector<uint8_t> decode_png(const std::string& path, uint32_t& width, uint32_t& height) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto be32 = [&](size_t at) {
    return uint32_t{f.at(at)} << 24 | uint32_t{f.at(at + 1)} << 16 | uint32_t{f.at(at + 2)} << 8 | f.at(at + 3);
  };
  std::vector<uint8_t> idat;
  for (size_t at = 8; at + 12 <= f.size();) {
    const uint32_t len = be32(at);
    const std::string type(f.begin() + static_cast<long>(at) + 4, f.begin() + static_cast<long>(at) + 8);
    if (type == "IHDR") {
      width = be32(at + 8);
      height = be32(at + 12);
    }
    if (type == "IDAT") idat.insert(idat.end(), f.begin() + static_cast<long>(at) + 8, f.begin() + static_cast<long>(at + 8 + len));
    at += 12 + len;
  }
  std::vector<uint8_t> raw(size_t{height} * (1 + 3 * size_t{width}));
  uLongf out = raw.size();
  EXPECT_EQ(::uncompress(raw.data(), &out, idat.data(), idat.size()), Z_OK);
  std::vector<uint8_t> pixels;
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = raw.data() + y * (1 + 3 * size_t{width}) + 1;
    pixels.insert(pixels.end(), row, row + 3 * size_t{width});
  }
  return pixels;
}

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ns = 5'000'000'000ull;
    have_picture = false;
    previous_exit_ = set_script_exit(&throw_exit);
    reset_script_thread_state();
    g.runtime.monotonic_ns = &fake_clock;
    g.runtime.script_captures.current_frame = &fake_frame;
  }
  void TearDown() override {
    set_script_exit(previous_exit_);
    reset_script_thread_state();
    import_times.clear();
  }

  void load(const char* script) {
    g.runtime.script = load_script_settings(script, out.path().c_str());
    g.runtime.script.wait_until =
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(static_cast<int64_t>(fake_ns)));
  }
  std::string run() { return capture_stdout([&] { run_script_step(g.c); }); }
  // Runs until the script ends the process; answers the exit code and the output.
  int run_to_exit(std::string& output) {
    int code = -1;
    output = capture_stdout([&] {
      try {
        run_script_step(g.c);
      } catch (const Exited& e) {
        code = e.code;
      }
    });
    return code;
  }
  std::vector<QueuedMessage> take_messages() {
    std::vector<QueuedMessage> m(g.runtime.messages.entries.begin(), g.runtime.messages.entries.end());
    g.runtime.messages.entries.clear();
    return m;
  }

  TestGuest g;
  TempFolder out;
  ScriptExit previous_exit_ = nullptr;
};

bool same(const std::vector<QueuedMessage>& got, const std::vector<QueuedMessage>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i].message != want[i].message || got[i].wparam != want[i].wparam || got[i].lparam != want[i].lparam)
      return false;
  return true;
}

TEST_F(ScriptTest, WaitsKeyShotAndQuit) {
  load("wait:2 key:13 wait:1 shot:menu quit");
  picture_now = solid(2, 2, 10, 20, 30);
  picture_now.rgb[0] = 200;
  have_picture = true;
  g.runtime.ddraw.frame_counter = 42;
  EXPECT_EQ(run(), "");
  fake_ns += 1'999'999'999;
  EXPECT_EQ(run(), "");
  EXPECT_TRUE(take_messages().empty());
  fake_ns += 1;
  EXPECT_EQ(run(), "");
  EXPECT_TRUE(same(take_messages(), {{256, 13, 0}, {258, 13, 0}, {257, 13, 0}}));
  fake_ns += 999'999'999;
  EXPECT_EQ(run(), "");
  fake_ns += 1;
  std::string output;
  EXPECT_EQ(run_to_exit(output), 0);
  EXPECT_EQ(output, "frame 42 saved as menu.png, 2 colours\nthe script ended the run\n");
  uint32_t w = 0, h = 0;
  EXPECT_EQ(decode_png((out / "menu.png").string(), w, h), picture_now.rgb);
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 2u);
}

TEST_F(ScriptTest, InputSteps) {
  struct Case {
    const char* script;
    std::vector<QueuedMessage> want;
  };
  const std::vector<Case> cases = {
      {"key:65", {{256, 65, 0}, {257, 65, 0}}},
      {"key:8", {{256, 8, 0}, {258, 8, 0}, {257, 8, 0}}},
      {"key:9", {{256, 9, 0}, {258, 9, 0}, {257, 9, 0}}},
      {"key:27", {{256, 27, 0}, {258, 27, 0}, {257, 27, 0}}},
      {"key:+66", {{256, 66, 0}, {257, 66, 0}}},
      {"key:-1", {{256, 0, 0}, {257, 0, 0}}},
      {"key:4294967296", {{256, 0, 0}, {257, 0, 0}}},
      {"type:a.b", {{256, 65, 0}, {258, 'a', 0}, {257, 65, 0}, {258, '.', 0}, {256, 66, 0}, {258, 'b', 0}, {257, 66, 0}}},
      {"type:\xc3\xa9", {}},
      {"type:5%", {{256, '5', 0}, {258, '5', 0}, {257, '5', 0}, {258, '%', 0}}},
      {"move:10,20", {{512, 0, 20 * 65536 + 10}}},
      {"click:320,240", {{512, 0, 240 * 65536 + 320}, {513, 1, 240 * 65536 + 320}, {514, 0, 240 * 65536 + 320}}},
      // SDL scancodes: A, Up (an extended key), none, and codes outside SDL's range.
      {"scan:4", {{256, 0, 0x1E0001}, {257, 0, 0xC01E0001}}},
      {"scan:82", {{256, 0, 0x1480001}, {257, 0, 0xC1480001}}},
      {"scan:0", {{256, 0, 1}, {257, 0, 0xC0000001}}},
      {"scan:512", {{256, 0, 1}, {257, 0, 0xC0000001}}},
      {"scan:4294967295", {{256, 0, 1}, {257, 0, 0xC0000001}}},
  };
  for (const Case& c : cases) {
    load(c.script);
    EXPECT_EQ(run(), "") << c.script;
    EXPECT_TRUE(same(take_messages(), c.want)) << c.script;
  }
  EXPECT_EQ(g.runtime.cursor.x, 320u);
  EXPECT_EQ(g.runtime.cursor.y, 240u);
}

TEST_F(ScriptTest, TypeSendsElevenCharactersWithABlank) {
  load("type:HELLO~WORLD");
  run();
  const auto messages = take_messages();
  ASSERT_EQ(messages.size(), 33u);
  std::string typed;
  for (const auto& m : messages)
    if (m.message == 258) typed += static_cast<char>(m.wparam);
  EXPECT_EQ(typed, "HELLO WORLD");
  EXPECT_TRUE(same({messages[15], messages[16], messages[17]}, {{256, ' ', 0}, {258, ' ', 0}, {257, ' ', 0}}));
}

TEST_F(ScriptTest, GamepadButtonsByNameOrNumber) {
  struct Case {
    const char* argument;
    uint32_t mask;
  };
  const std::vector<Case> cases = {
      {"south", 1u << 0}, {"east", 1u << 1}, {"west", 1u << 2}, {"north", 1u << 3}, {"back", 1u << 4},
      {"start", 1u << 6}, {"5", 1u << 5},      {"+7", 1u << 7},     {"31", 1u << 31},   {"South", 1u << 0},
      {"x", 1u << 0},     {"", 1u << 0},       {"-1", 1u << 0},     {"32", 0},          {"4294967296", 1u << 0},
  };
  g.runtime.cursor = CursorPosition{7, 9};
  for (const Case& c : cases) {
    g.runtime.gamepad = GamepadState{};
    const std::string step = std::string("padhold:") + c.argument;
    load(step.c_str());
    EXPECT_EQ(run(), std::string("padhold ") + c.argument + " at (7, 9)\n") << step;
    EXPECT_EQ(g.runtime.gamepad.buttons, c.mask) << step;
    take_messages();
  }
}

TEST_F(ScriptTest, PadStepsPressLikeThePad) {
  constexpr uint32_t at = 20 * 65536 + 10;
  struct Case {
    const char* script;
    bool menu;
    std::vector<QueuedMessage> want;
  };
  const std::vector<Case> cases = {
      {"pad:south", true, {{513, 1, at}, {514, 0, at}}},
      {"pad:south", false, {}},
      {"pad:east", true, {{256, 27, 0x10001}, {257, 27, 0xC0010001}}},
      {"pad:east", false, {}},
      {"pad:start", false, {{256, 27, 0x10001}, {257, 27, 0xC0010001}}},
      {"padhold:start", false, {{256, 27, 0x10001}}},
      {"padrelease:start", false, {{257, 27, 0xC0010001}}},
      // A release with no press ends no click.
      {"padrelease:south", true, {}},
  };
  for (const Case& c : cases) {
    g.runtime.gamepad = GamepadState{};
    g.runtime.opengl.page_previous = c.menu;
    g.runtime.cursor = CursorPosition{10, 20};
    load(c.script);
    std::string step(c.script);
    EXPECT_EQ(run(), step.replace(step.find(':'), 1, " ") + " at (10, 20)\n") << c.script;
    EXPECT_TRUE(same(take_messages(), c.want)) << c.script << " menu " << c.menu;
    EXPECT_EQ(g.runtime.gamepad.buttons, std::string(c.script).starts_with("padhold") ? 1u << 6 : 0u) << c.script;
  }
}

TEST_F(ScriptTest, PadHoldLastsUntilTheReleaseAfterTheWait) {
  g.runtime.opengl.page_previous = true;
  g.runtime.cursor = CursorPosition{10, 20};
  load("padhold:south wait:0.5 move:30,40 padrelease:south");
  EXPECT_EQ(run(), "padhold south at (10, 20)\n");
  EXPECT_TRUE(same(take_messages(), {{513, 1, 20 * 65536 + 10}}));
  EXPECT_TRUE(g.runtime.gamepad.mouse_button);
  fake_ns += 499'999'999;
  EXPECT_EQ(run(), "");
  EXPECT_TRUE(take_messages().empty());
  EXPECT_EQ(g.runtime.gamepad.buttons, 1u);
  fake_ns += 1;
  EXPECT_EQ(run(), "padrelease south at (30, 40)\n");
  EXPECT_TRUE(same(take_messages(), {{512, 0, 40 * 65536 + 30}, {514, 0, 40 * 65536 + 30}}));
  EXPECT_FALSE(g.runtime.gamepad.mouse_button);
  EXPECT_EQ(g.runtime.gamepad.buttons, 0u);
}

TEST_F(ScriptTest, TriggerPressesAndFreesOneTrigger) {
  struct Case {
    const char* argument;
    bool left_before, right_before;
    bool left_after, right_after;
  };
  const std::vector<Case> cases = {
      {"lt", true, true, false, true},
      {"rt", true, true, true, false},
      {"LT", true, true, true, false},
      {"", true, true, true, false},
      {"lt", false, false, false, false},
  };
  g.runtime.cursor = CursorPosition{1, 2};
  for (const Case& c : cases) {
    g.runtime.gamepad.triggers[0] = c.left_before;
    g.runtime.gamepad.triggers[1] = c.right_before;
    const std::string step = std::string("trigger:") + c.argument;
    load(step.c_str());
    EXPECT_EQ(run(), std::string("trigger ") + c.argument + " at (1, 2)\n") << step;
    EXPECT_EQ(g.runtime.gamepad.triggers[0], c.left_after) << step;
    EXPECT_EQ(g.runtime.gamepad.triggers[1], c.right_after) << step;
    EXPECT_TRUE(take_messages().empty()) << step;
  }
}

TEST_F(ScriptTest, SticksMoveTheCursorThroughThePadMotion) {
  auto clock = std::make_shared<testing::FakeClock>();
  g.runtime.clock = clock;
  struct Case {
    const char* script;
    bool menu;
    std::vector<float> axes;
    uint32_t x, y;  // the cursor 0.1 s later, from (320, 240)
  };
  const std::vector<Case> cases = {
      {"stick:1,0", true, {1, 0, 0, 0}, 362, 240},
      {"stick:1,0", false, {1, 0, 0, 0}, 320, 240},  // in play the left stick is the joystick
      {"stick:0.25,-0.5", true, {0.25f, -0.5f, 0, 0}, 320, 234},
      {"look:-1,0.5", false, {0, 0, -1, 0.5f}, 180, 252},
      {"look:-1,0.5 stick:1,0", true, {1, 0, -1, 0.5f}, 320, 246},
      // Beyond full is full; NaN is the stick at rest.
      {"stick:5,0", true, {1, 0, 0, 0}, 362, 240},
      {"stick:nan,-inf", true, {0, -1, 0, 0}, 320, 198},
  };
  for (const Case& c : cases) {
    g.runtime.gamepad = GamepadState{};
    g.runtime.gamepad.last_motion = clock->now();
    g.runtime.opengl.page_previous = c.menu;
    g.runtime.cursor = CursorPosition{320, 240};
    load(c.script);
    EXPECT_EQ(run(), "") << c.script;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(g.runtime.gamepad.axes[i], c.axes[i]) << c.script << " axis " << i;
    clock->monotonic += std::chrono::milliseconds(100);
    pad_mouse_motion(g.runtime);
    EXPECT_EQ(g.runtime.cursor.x, c.x) << c.script;
    EXPECT_EQ(g.runtime.cursor.y, c.y) << c.script;
    take_messages();
  }
}

TEST_F(ScriptTest, PeekPokeExpect) {
  const uint32_t a = 0x00500000;
  w32(g.c, a, 0x101);
  load("peek:500000 expect:500000,1,FF poke:500004,2a peek:500004 peek:500004");
  EXPECT_EQ(run(),
            "peek 500000 = 0x101\nexpect 500000 = 0x1: ok\npoke 500004 = 0x2a\npeek 500004 = 0x2a\npeek 500004 = 0x2a\n");
  EXPECT_EQ(r32(g.c, a + 4), 0x2Au);

  load("expect:500000,1 quit");
  std::string output;
  EXPECT_EQ(run_to_exit(output), 3);
  EXPECT_EQ(output, "expect failed: 500000 holds 0x101, not 0x1\n");
  EXPECT_EQ(g.runtime.script.steps.size(), 1u);  // nothing after the failure ran
}

TEST_F(ScriptTest, WordAtTheTopOfTheSpace) {
  load("poke:fffffffe,aabbccdd peek:fffffffe");
  EXPECT_EQ(run(), "poke fffffffe = 0xaabbccdd\npeek fffffffe = 0xaabbccdd\n");
}

TEST_F(ScriptTest, Changed) {
  have_picture = true;
  picture_now = solid(4, 1, 1, 2, 3);
  struct Case {
    const char* script;
    const char* output;
    int code;
  };
  const std::vector<Case> cases = {
      {"shot:s changed:s", "frame 0 saved as s.png, 1 colours\nexpect failed: only 0.0% of the screen changed from s, not 20%\n", 3},
      {"shot:s changed:s,0", "frame 0 saved as s.png, 1 colours\nchanged 0.0% from s: ok\n", -1},
      {"changed:none,0", "changed 0.0% from none: ok\n", -1},
      {"changed:none", "expect failed: only 0.0% of the screen changed from none, not 20%\n", 3},
  };
  for (const Case& c : cases) {
    reset_script_thread_state();
    load(c.script);
    std::string output;
    EXPECT_EQ(run_to_exit(output), c.code) << c.script;
    EXPECT_EQ(output, c.output) << c.script;
  }

  reset_script_thread_state();
  load("shot:s");
  run();
  picture_now.rgb[0] = 9;  // one pixel of four
  load("changed:s,25 changed:s,26");
  std::string output;
  EXPECT_EQ(run_to_exit(output), 3);
  EXPECT_EQ(output, "changed 25.0% from s: ok\nexpect failed: only 25.0% of the screen changed from s, not 26%\n");

  picture_now = solid(2, 2, 1, 2, 3);
  load("changed:s,100");
  EXPECT_EQ(run(), "changed 100.0% from s: ok\n");
}

TEST_F(ScriptTest, PictureSteps) {
  load("shot:a");
  EXPECT_EQ(run(), "no frame yet for a\n");
  load("window:w");
  EXPECT_EQ(run(), "no window drawn with OpenGL for w\n");

  have_picture = true;
  picture_now = solid(300, 1, 0, 0, 0);
  for (uint32_t i = 0; i < 300; ++i) picture_now.rgb[3 * i] = static_cast<uint8_t>(i % 256), picture_now.rgb[3 * i + 1] = static_cast<uint8_t>(i / 256);
  g.runtime.host.video_present = &window_open;
  g.runtime.script_captures.window_picture = &fake_window;
  load("shot:many window:b");
  EXPECT_EQ(run(), "frame 0 saved as many.png, 256 colours\nwindow saved as b.png\n");
  uint32_t w = 0, h = 0;
  EXPECT_EQ(decode_png((out / "b.png").string(), w, h), picture_now.rgb);
}

TEST_F(ScriptTest, PictureNamesStayInTheOutputFolder) {
  have_picture = true;
  picture_now = solid(1, 1, 5, 5, 5);
  g.runtime.host.video_present = &window_open;
  g.runtime.script_captures.window_picture = &fake_window;
  load("shot:../x shot:/tmp/x window:.hidden changed:a/b,0 shot: shot:ok-1_2.v");
  EXPECT_EQ(run(),
            "script picture name not allowed: ../x\nscript picture name not allowed: /tmp/x\n"
            "script picture name not allowed: .hidden\nscript picture name not allowed: a/b\n"
            "script picture name not allowed: \nframe 0 saved as ok-1_2.v.png, 1 colours\n");
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(out.path())) written.push_back(entry.path().filename());
  EXPECT_EQ(written, std::vector<std::string>{"ok-1_2.v.png"});
}

TEST_F(ScriptTest, BadWaitsStopTheRun) {
  struct Case {
    const char* script;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"wait:-1", "cannot convert float seconds to Duration: value is negative"},
      {"wait:-inf", "cannot convert float seconds to Duration: value is negative"},
      {"wait:1e30", "cannot convert float seconds to Duration: value is either too big or NaN"},
      {"wait:18446744073709551616", "cannot convert float seconds to Duration: value is either too big or NaN"},
      {"wait:nan", "cannot convert float seconds to Duration: value is either too big or NaN"},
      {"wait:inf", "cannot convert float seconds to Duration: value is either too big or NaN"},
  };
  for (const Case& c : cases) {
    load(c.script);
    try {
      run();
      ADD_FAILURE() << c.script;
    } catch (const Stopped& s) {
      EXPECT_EQ(s.message, c.message) << c.script;
    }
  }
}

TEST_F(ScriptTest, UnreadableArgumentsEndTheRunAsAFailedCheck) {
  struct Case {
    const char* step;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"expect:20000000,6,zz", "zz is not a hexadecimal number"},
      {"expect:20000000", "the form is ADDR,VALUE[,MASK]"},
      {"expect:1,2,3,4", "the form is ADDR,VALUE[,MASK]"},
      {"peek:0x500000", "0x500000 is not a hexadecimal number"},
      {"peek", "a value is missing"},
      {"poke:500000,g1", "g1 is not a hexadecimal number"},
      {"wait:abc", "abc is not a number"},
      {"move:10", "the form is X,Y"},
      {"click:1,-2", "-2 is not a decimal number"},
      {"stick:5,x", "x is not a number"},
      {"look:1e400,0", "1e400 is not a number"},
      {"look", "the form is X,Y"},
      {"changed:s,x", "x is not a decimal number"},
  };
  w32(g.c, 0x500000, 7);
  for (const Case& c : cases) {
    load((std::string(c.step) + " key:65").c_str());
    std::string output;
    EXPECT_EQ(run_to_exit(output), 3) << c.step;
    EXPECT_EQ(output, std::string("script step not understood: ") + c.step + " (" + c.why + ")\n");
    EXPECT_EQ(g.runtime.script.steps.size(), 1u) << c.step;  // nothing after it ran
    EXPECT_TRUE(take_messages().empty()) << c.step;
  }
  EXPECT_EQ(r32(g.c, 0x500000), 7u);
}

TEST_F(ScriptTest, LongWaitsHold) {
  load("wait:1e12 key:65");  // past what the clock holds: for ever
  run();
  fake_ns = (~0ull >> 1) - 1;
  run();
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(ScriptTest, OtherSteps) {
  load("watch:x frobnicate errors:1 f9 answer:1 launcher:x f8 f8:1 fps2");
  EXPECT_EQ(run(), "unknown script step: watch:x\nunknown script step: frobnicate\nunknown script step: errors:1\n"
                   "unknown script step: fps2\n");
  EXPECT_EQ(g.runtime.hud_size_presses, 2u);
  EXPECT_TRUE(g.runtime.script.steps.empty());
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(ScriptTest, AudioReportResetsThePeaks) {
  g.runtime.audio.effects_peak = 0.5f;
  g.runtime.audio.music_peak = 1.25f;
  load("audio audio");
  EXPECT_EQ(run(), "sound peak 0.500, music peak 1.250, long Miles samples playing 0\n"
                   "sound peak 0.000, music peak 0.000, long Miles samples playing 0\n");
}

TEST_F(ScriptTest, FrameReport) {
  load("fps");
  g.runtime.script.fps_time = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(static_cast<int64_t>(fake_ns)));
  fake_ns += 2'000'000'000;
  g.runtime.ddraw.frame_counter = 61;
  g.runtime.waiting_time = 0.5;
  g.runtime.present_time_total = 0.25;
  for (int i = 100; i >= 1; --i) g.runtime.frame_times.push_back(static_cast<float>(i));  // m = 99
  EXPECT_EQ(run(), "30.5 frames a second\n25% asleep, 12% putting frames on screen\n"
                   "frames shown 50.0 ms apart in the middle, 10% to 90% 10.0 to 90.0, 1% 99.0, longest 100.0\n");
  EXPECT_TRUE(g.runtime.frame_times.empty());
  EXPECT_EQ(g.runtime.waiting_time, 0.0);
  EXPECT_EQ(g.runtime.script.fps_frames, 61u);
  fake_ns += 1'000'000'000;
  g.runtime.ddraw.frame_counter = 71;
  g.runtime.script.steps.push_back("fps");
  EXPECT_EQ(run(), "10.0 frames a second\n0% asleep, 0% putting frames on screen\n");
}

TEST_F(ScriptTest, FrameReportCountsPresentedAndGlideFrames) {
  load("fps");
  g.runtime.script.fps_time = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(static_cast<int64_t>(fake_ns)));
  fake_ns += 2'000'000'000;
  g.runtime.ddraw.frame_counter = 30;
  auto glide = std::make_shared<GlideState>();
  g.runtime.glide = glide;
  glide->frames_drawn = 30;
  glide->statistics.flush_seconds = 1.0;
  glide->statistics.lfb_seconds = 0.5;
  glide->statistics.lfb_locks = 90;
  glide->statistics.longest_frame = 0.042;
  glide->statistics.card.triangles = 7;  // no card renderer: not reported, not reset
  EXPECT_EQ(run(), "30.0 frames a second\n50% of the time drawing, 25% on 2D, 1.5 2D locks a frame\n"
                   "longest frame 42 ms\n0% asleep, 0% putting frames on screen\n");
  EXPECT_EQ(g.runtime.script.fps_frames, 60u);
  EXPECT_EQ(glide->statistics.flush_seconds, 0.0);
  EXPECT_EQ(glide->statistics.lfb_seconds, 0.0);
  EXPECT_EQ(glide->statistics.longest_frame, 0.0);
  EXPECT_EQ(glide->statistics.card.triangles, 7u);

  // No new frame: the locks are divided by 1.
  fake_ns += 1'000'000'000;
  glide->statistics.lfb_locks = 3;
  g.runtime.script.steps.push_back("fps");
  EXPECT_EQ(run(), "0.0 frames a second\n0% of the time drawing, 0% on 2D, 3.0 2D locks a frame\n"
                   "longest frame 0 ms\n0% asleep, 0% putting frames on screen\n");

  // Glide opened again: its count starts over below the last report's.
  fake_ns += 1'000'000'000;
  g.runtime.glide = std::make_shared<GlideState>();
  g.runtime.glide->frames_drawn = 5;
  g.runtime.script.steps.push_back("fps");
  EXPECT_TRUE(run().starts_with("0.0 frames a second\n"));
  EXPECT_EQ(g.runtime.script.fps_frames, 35u);
}

TEST_F(ScriptTest, FrameReportOfTheCardRendererPerFrame) {
  load("fps");
  g.runtime.script.fps_time = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(static_cast<int64_t>(fake_ns)));
  fake_ns += 1'000'000'000;
  auto glide = std::make_shared<GlideState>();
  g.runtime.glide = glide;
  glide->gl = std::make_unique<GlideGlRenderer>();
  glide->frames_drawn = 4;
  GlideGlCounters& t = glide->statistics.card;
  t.draw_calls = 40;
  t.unchanged_draw_calls = 6;
  t.triangles = 1002;
  t.textures_created = 3;
  t.bytes_uploaded = 4 * 1024 * 10;
  t.lfb_read_backs = 1;
  EXPECT_EQ(run(), "4.0 frames a second\n0% of the time drawing, 0% on 2D, 0.0 2D locks a frame\nlongest frame 0 ms\n"
                   "a frame on the card: 10 draws (2 with the same settings as the one before), 250 triangles, "
                   "0.8 textures sent, 10 KB sent, 0.25 reads\n0% asleep, 0% putting frames on screen\n");
  EXPECT_EQ(t.draw_calls + t.unchanged_draw_calls + t.triangles + t.textures_created + t.lfb_read_backs, 0u);
  EXPECT_EQ(t.bytes_uploaded, 0u);
}

TEST_F(ScriptTest, StatsTogglesThePanelOnlyWithAWindow) {
  load("stats");
  EXPECT_EQ(run(), "");
  g.runtime.video = std::make_shared<VideoState>();
  load("stats stats stats");
  EXPECT_EQ(run(), "");
  EXPECT_TRUE(g.runtime.video->stats_shown);
  EXPECT_TRUE(take_messages().empty());
}

// The captures the run installs: the game's picture from its sources, the window's only with a
// window drawn by OpenGL.
TEST_F(ScriptTest, InstalledCapturesReadTheGamesPicture) {
  install_script_step(g.runtime);
  EXPECT_EQ(g.runtime.pump.script_step, &run_script_step);
  load("shot:none window:w");
  EXPECT_EQ(run(), "no frame yet for none\nno window drawn with OpenGL for w\n");

  SurfaceRecord primary{2, 1, g.alloc(4), 0, 2, 0};
  w16(g.c, primary.pixels, 0xF800);
  w16(g.c, primary.pixels + 2, 0x001F);
  g.runtime.ddraw.surfaces[0x100] = primary;
  g.runtime.ddraw.primary = 0x100;
  g.runtime.ddraw.guest = &g.c;
  g.runtime.ddraw.frame_counter = 7;
  g.runtime.video = std::make_shared<VideoState>();
  g.runtime.video->mode = kModeProcessor;
  load("shot:dd window:w");
  EXPECT_EQ(run(), "frame 7 saved as dd.png, 2 colours\nno window drawn with OpenGL for w\n");
  uint32_t w = 0, h = 0;
  EXPECT_EQ(decode_png((out / "dd.png").string(), w, h), (std::vector<uint8_t>{255, 0, 0, 0, 0, 255}));
  EXPECT_EQ(w, 2u);
  EXPECT_FALSE(std::filesystem::exists(out / "w.png"));
}

TEST_F(ScriptTest, HitsWithoutProfile) {
  g.c.profile = 1;
  g.c.entry_counts = {{0x11001000u, 7}, {0x11000010u, 3}};
  load("hits:11000000 hits");
  EXPECT_EQ(run(), "hit 400010 3\nhit 401000 7\nhit 11400010 3\nhit 11401000 7\n");
  EXPECT_EQ(g.c.profile, 0);
}

TEST_F(ScriptTest, ProfileReport) {
  g.c.entry_counts = {{0x401000u, 1}};
  import_times[9] = {5, 5};
  load("profile");
  run();
  EXPECT_EQ(g.c.profile, 1);
  EXPECT_TRUE(g.c.entry_counts.empty());
  EXPECT_TRUE(import_times.empty());
  g.c.thunks.resize(16);
  for (uint32_t i = 0; i < 16; ++i) g.c.thunks[i].name = "Import" + std::to_string(i);
  for (uint64_t i = 0; i < 16; ++i) import_times[i] = {i * 10, (i + 1) * 1'000'000};
  g.c.entry_counts = {{0x402000u, 12}};
  g.runtime.ddraw.frame_counter += 4;
  fake_ns += 1'000'000'000;
  load("hits:400000");
  const std::string output = run();
  // 136 ms of imports over 4 frames of a second.
  std::string want = "profile: 4 frames, 250.00 ms a frame, 34.00 ms of it in runtime calls, 216.00 ms in game code\n";
  for (uint64_t i = 15; i >= 2; --i) {
    char line[128];
    std::snprintf(line, sizeof line, "profile: %9.3f ms/frame %8llu calls/frame Import%llu\n", static_cast<double>(i + 1) / 4,
                  static_cast<unsigned long long>(i * 10 / 4), static_cast<unsigned long long>(i));
    want += line;
  }
  want += "hit 402000 12\n";
  EXPECT_EQ(output, want);
  EXPECT_EQ(g.c.profile, 0);

  load("hits:400000");  // the start was taken
  EXPECT_EQ(run(), "hit 402000 12\n");
}

TEST_F(ScriptTest, ProfileWithNoNewFrameCountsOne) {
  load("profile");
  run();
  fake_ns += 2'000'000;
  load("hits");
  EXPECT_EQ(run(), "profile: 1 frames, 2.00 ms a frame, 0.00 ms of it in runtime calls, 2.00 ms in game code\n");
}

}  // namespace
}  // namespace recomp

namespace recomp {
namespace {

// The real end of the process: exit status and the line flushed before it.
void run_alone(const char* script) {
  testing::TestGuest g;
  w32(g.c, 0x500000, 0x2A);
  g.runtime.script = load_script_settings(script, ".");
  run_script_step(g.c);
}

TEST(ScriptExitTest, StepsEndTheProcess) {
  set_script_exit(nullptr);
  EXPECT_EXIT(run_alone("expect:500000,2a quit"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run_alone("expect:500000,2b"), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace recomp

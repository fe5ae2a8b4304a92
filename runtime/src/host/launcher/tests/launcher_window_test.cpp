// The launcher on a real SDL3 (offscreen or Xvfb): its picture, and its loop driven by a script
// of events that stands in for the player.
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <thread>

#include "disc/testing/fixture_tools.h"
#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/host/hotkeys/hotkeys.h"
#include "runtime/src/host/launcher/launcher.h"
#include "runtime/src/host/launcher/launcher_draw.h"
#include "runtime/src/host/launcher/launcher_rows.h"
#include "runtime/src/host/launcher/launcher_sdl.h"
#include "runtime/src/host/launcher/process_arguments.h"
#include "runtime/src/host/launcher/testing/fake_disc.h"
#include "runtime/src/host/launcher/testing/sdl_events.h"
#include "runtime/src/loader/folder_check.h"

namespace recomp {
namespace {

using namespace recomp::testing;
namespace fs = std::filesystem;

// Off screen the launcher draws with SDL's software renderer straight into the window surface,
// as a machine without a GPU would: SDL's GL path there loads Mesa's EGL driver and unloads it
// again, which leaves the leak checker stacks it can't name.
const bool kSoftwareOffscreen = [] {
  const char* driver = std::getenv("SDL_VIDEO_DRIVER");
  if (driver && std::string_view(driver) == "offscreen") {
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  }
  return true;
}();

constexpr std::string_view kGameStyle =
    "style=kesh;background=241c18;panel=342a24;selected=5c3a26;border=c8885a;text=ffffff;"
    "value=ffffff;good=a8d4ff;bad=ffb050;dim=d0c4b8;warning=ffd870";

GameDescription styled_game() {
  GameDescription d = test_game();
  d.launcher_style = kGameStyle;
  return d;
}

LauncherSettings start_settings(const GameDescription& d, std::string folder) {
  LauncherSettings s;
  s.folder = std::move(folder);
  s.switches.assign(d.switches.size(), false);
  for (const LauncherOption& option : d.options) s.option_values.push_back(option.default_index);
  return s;
}

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(uint32_t x, uint32_t y) const {
    const size_t i = (size_t{y} * width + x) * 3;
    return rgb[i] | uint32_t{rgb[i + 1]} << 8 | uint32_t{rgb[i + 2]} << 16;
  }
};

uint32_t be32(const std::string& s, size_t at) {
  return uint32_t{static_cast<uint8_t>(s[at])} << 24 | uint32_t{static_cast<uint8_t>(s[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(s[at + 2])} << 8 | static_cast<uint8_t>(s[at + 3]);
}

Picture read_picture(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture p;
  std::string idat;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = be32(file, at);
    const std::string type = file.substr(at + 4, 4);
    if (type == "IHDR") {
      p.width = be32(file, at + 8);
      p.height = be32(file, at + 12);
    } else if (type == "IDAT") {
      idat += file.substr(at + 8, length);
    }
    at += 12 + length;
  }
  std::vector<uint8_t> raw(size_t{p.height} * (1 + 3 * size_t{p.width}));
  uLongf size = raw.size();
  EXPECT_EQ(::uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK);
  for (uint32_t y = 0; y < p.height; ++y) {
    const uint8_t* row = raw.data() + size_t{y} * (1 + 3 * size_t{p.width}) + 1;
    p.rgb.insert(p.rgb.end(), row, row + 3 * size_t{p.width});
  }
  return p;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

// Whether a colour appears inside a logical rectangle.
bool shows(const Picture& p, uint32_t colour, float x, float y, float w, float h) {
  const uint32_t s = p.width / 320;
  for (uint32_t py = static_cast<uint32_t>(y * s); py < static_cast<uint32_t>((y + h) * s); ++py)
    for (uint32_t px = static_cast<uint32_t>(x * s); px < static_cast<uint32_t>((x + w) * s); ++px)
      if (p.at(px, py) == colour) return true;
  return false;
}

class LauncherWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_environment(work_.path());
    open_test_log(work_.path());
    fs::create_directories(work_ / "out");
    setenv("RECOMP_OUT", (work_ / "out").c_str(), 1);
  }
  TempDir work_;
};

TEST_F(LauncherWindow, PictureOfAGoodFolder) {
  const GameDescription d = styled_game();
  write_game_folder(work_ / "game", Build::v102);
  setenv("RECOMP_SCRIPT", "wait:1 launcher:shot1 launcher:shot2", 1);
  ::testing::internal::CaptureStdout();
  launcher_picture(d, start_settings(d, (work_ / "game").string()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "launcher status: Found: patch 1.02\nlauncher saved as shot1.png\n");
  ASSERT_TRUE(fs::exists(work_ / "out/shot1.png"));
  EXPECT_FALSE(fs::exists(work_ / "out/shot2.png"));
  const Picture p = read_picture(work_ / "out/shot1.png");
  ASSERT_GT(p.width, 0u);
  const uint32_t s = p.width / 320;
  EXPECT_EQ(p.width, 320 * s);
  EXPECT_EQ(p.height, 240 * s);

  // The sky left of the content area, haze included.
  for (uint32_t row : {40u, 100u, 200u})
    EXPECT_TRUE(near(p.at(s * 1 + s / 2, s * row + s / 2), sky_colour(row / 239.0), 17)) << row;
  EXPECT_EQ(p.at(s * 9, s * 150), 0x181c24u);  // 241c18
  // The status of the Folder row in the good colour; the selected Start row and its text.
  EXPECT_TRUE(shows(p, 0xffd4a8, 16, 68, 8 * 17, 8));
  const std::vector<LauncherRow> rows = launcher_rows(d, start_settings(d, (work_ / "game").string()), false);
  const RowBox start = row_box(*find_row(rows, LauncherRow::Kind::Start), rows.size(), false);
  EXPECT_EQ(p.at(s * 305, static_cast<uint32_t>(s * (start.top + start.height / 2))), 0x263a5cu);
  EXPECT_TRUE(shows(p, 0xffd4a8, 120, start.top, 80, start.height));
  EXPECT_TRUE(shows(p, 0xffffff, 40, 12, 240, 8));  // the title
}

TEST_F(LauncherWindow, PictureOfAMissingFolderAndOfACdThatNeedsThePatch) {
  const GameDescription d = styled_game();
  setenv("RECOMP_SCRIPT", "launcher:", 1);
  ::testing::internal::CaptureStdout();
  launcher_picture(d, start_settings(d, (work_ / "nothing").string()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "launcher status: Game files are missing\nlauncher saved as .png\n");
  const Picture p = read_picture(work_ / "out/.png");
  EXPECT_TRUE(shows(p, 0x50b0ff, 16, 68, 8 * 20, 8));  // ffb050
  const std::vector<LauncherRow> rows = launcher_rows(d, start_settings(d, ""), false);
  const RowBox start = row_box(*find_row(rows, LauncherRow::Kind::Start), rows.size(), false);
  EXPECT_TRUE(shows(p, 0xb8c4d0, 120, start.top, 80, start.height));  // "Start game" dimmed
  EXPECT_FALSE(shows(p, 0xffd4a8, 120, start.top, 80, start.height));

  FakeCdOptions old;
  old.build = Build::old;
  const fs::path cd = make_fake_cd(work_.path(), old, "old");
  setenv("RECOMP_SCRIPT", "launcher:cd", 1);
  ::testing::internal::CaptureStdout();
  launcher_picture(d, start_settings(d, cd.string()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "launcher status: CD found, needs patch 1.02\nlauncher warning: This CD needs the UK patch 1.02: / "
            "https://example.org/patch/2005/7/25920\nlauncher saved as cd.png\n");
  EXPECT_TRUE(shows(read_picture(work_ / "out/cd.png"), 0x70d8ff, 0, 214, 320, 20));  // ffd870
}

TEST_F(LauncherWindow, WithoutSdl) {
  const GameDescription d = styled_game();
  setenv("RECOMP_SCRIPT", "launcher:x", 1);
  ::testing::internal::CaptureStdout();
  launcher_picture_with(d, start_settings(d, ""), std::nullopt);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(out.ends_with("no window for the launcher's picture\n")) << out;

  LauncherSettings s = start_settings(d, "/somewhere");
  s.scale = 5;
  EXPECT_EQ(launcher_loop_with(d, s, std::nullopt), LauncherResult::NoWindow);
  EXPECT_EQ(s.folder, "/somewhere");
  EXPECT_EQ(s.scale, 5u);
  EXPECT_EQ(count_of(log_text(), "launcher: no window: SDL3 couldn't be loaded"), 1u);
}

// The launcher's window lives on the main thread and SDL video stays initialised; the game later
// makes its GL window and pumps its events on a thread of its own.
TEST_F(LauncherWindow, GameWindowOnAnotherThreadAfterTheLauncher) {
  const char* driver = std::getenv("SDL_VIDEO_DRIVER");
  if (driver && std::string_view(driver) == "offscreen") GTEST_SKIP() << "a question about X11 windows";
  const std::optional<SdlLookup> sdl = load_sdl3();
  ASSERT_TRUE(sdl);
  const std::optional<LauncherSdl> launcher = load_launcher_sdl_with(styled_game(), sdl);
  ASSERT_TRUE(launcher);
  launcher->SDL_RenderPresent(launcher->renderer);
  launcher->SDL_DestroyRenderer(launcher->renderer);
  launcher->SDL_DestroyWindow(launcher->window);

  bool made = false, context = false;
  int events = 0;
  std::thread game([&] {
    const SdlLookup& l = *sdl;
    auto init = reinterpret_cast<decltype(&::SDL_Init)>(l("SDL_Init"));
    auto create = reinterpret_cast<decltype(&::SDL_CreateWindow)>(l("SDL_CreateWindow"));
    auto gl_create = reinterpret_cast<decltype(&::SDL_GL_CreateContext)>(l("SDL_GL_CreateContext"));
    auto gl_destroy = reinterpret_cast<decltype(&::SDL_GL_DestroyContext)>(l("SDL_GL_DestroyContext"));
    auto swap = reinterpret_cast<decltype(&::SDL_GL_SwapWindow)>(l("SDL_GL_SwapWindow"));
    auto poll = reinterpret_cast<decltype(&::SDL_PollEvent)>(l("SDL_PollEvent"));
    auto destroy = reinterpret_cast<decltype(&::SDL_DestroyWindow)>(l("SDL_DestroyWindow"));
    init(SDL_INIT_VIDEO);
    SDL_Window* window = create("game", 640, 480, SDL_WINDOW_OPENGL);
    made = window != nullptr;
    if (!window) return;
    SDL_GLContext gl = gl_create(window);
    context = gl != nullptr;
    SDL_Event event;
    for (int frame = 0; frame < 30; ++frame) {
      while (poll(&event)) ++events;
      if (gl) swap(window);
    }
    if (gl) gl_destroy(gl);
    destroy(window);
  });
  game.join();
  EXPECT_TRUE(made);
  EXPECT_TRUE(context);
  EXPECT_GT(events, 0);
}

// --- the loop, with the player's events from a script ---

constexpr Uint32 kFrameBreak = 0;  // ends one frame's polling
constexpr Uint32 kCallback = SDL_EVENT_USER;  // runs g_callback, as a dialog's answer would arrive
std::function<void()> g_callback;

std::deque<SDL_Event> g_script;
decltype(&::SDL_PollEvent) g_real_poll = nullptr;
decltype(&::SDL_GetWindows) g_real_windows = nullptr;
decltype(&::SDL_GetWindowID) g_real_window_id = nullptr;
decltype(&::SDL_free) g_real_free = nullptr;
int g_idle = 0;
int g_scale = 1;

bool g_pass_gamepad = false;  // lets the real gamepad events through

bool is_gamepad_event(const SDL_Event& e) {
  return e.type == SDL_EVENT_GAMEPAD_ADDED || e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN ||
         e.type == SDL_EVENT_GAMEPAD_BUTTON_UP;
}

bool scripted_poll(SDL_Event* event) {
  // The system's own events (focus, pointer over the window) would move the selection.
  SDL_Event real;
  while (g_real_poll(&real)) {
    if (g_pass_gamepad && is_gamepad_event(real)) {
      *event = real;
      return true;
    }
  }
  if (g_script.empty()) {
    if (++g_idle < 200) return false;
    g_idle = 0;
    *event = SDL_Event{};
    event->type = SDL_EVENT_QUIT;  // a script that forgot to end
    return true;
  }
  const SDL_Event next = g_script.front();
  g_script.pop_front();
  if (next.type == kFrameBreak) return false;
  if (next.type == kCallback) {
    g_callback();
    return false;
  }
  *event = next;
  // As SDL would send it: from the launcher's window (the newest), so that its coordinates are
  // converted to the launcher's.
  if (next.type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
    int count = 0;
    SDL_Window** windows = g_real_windows(&count);
    if (windows && count > 0) event->button.windowID = g_real_window_id(windows[count - 1]);
    g_real_free(windows);
  }
  return true;
}

SdlLookup scripted_sdl() {
  std::optional<SdlLookup> real = load_sdl3();
  EXPECT_TRUE(real);
  g_real_poll = reinterpret_cast<decltype(&::SDL_PollEvent)>((*real)("SDL_PollEvent"));
  g_real_windows = reinterpret_cast<decltype(&::SDL_GetWindows)>((*real)("SDL_GetWindows"));
  g_real_window_id = reinterpret_cast<decltype(&::SDL_GetWindowID)>((*real)("SDL_GetWindowID"));
  g_real_free = reinterpret_cast<decltype(&::SDL_free)>((*real)("SDL_free"));
  // The window's scale, as the launcher will choose it.
  reinterpret_cast<decltype(&::SDL_Init)>((*real)("SDL_Init"))(SDL_INIT_VIDEO);
  SDL_Rect usable{};
  const bool known = reinterpret_cast<decltype(&::SDL_GetDisplayUsableBounds)>((*real)("SDL_GetDisplayUsableBounds"))(
      reinterpret_cast<decltype(&::SDL_GetPrimaryDisplay)>((*real)("SDL_GetPrimaryDisplay"))(), &usable);
  g_scale = launcher_window_scale(known ? std::optional<SDL_Rect>(usable) : std::nullopt);
  return [real = *real](const char* name) -> void* {
    if (std::string_view(name) == "SDL_PollEvent") return reinterpret_cast<void*>(&scripted_poll);
    return real(name);
  };
}

SDL_Event frame() {
  SDL_Event e{};
  e.type = kFrameBreak;
  return e;
}
SDL_Event callback() {
  SDL_Event e{};
  e.type = kCallback;
  return e;
}
SDL_Event drop_of(const std::string& path) {
  static std::deque<std::string> kept;  // the event points at its text
  kept.push_back(path);
  SDL_Event e{};
  e.type = SDL_EVENT_DROP_FILE;
  e.drop.data = kept.back().c_str();
  return e;
}
SDL_Event quit_event() {
  SDL_Event e{};
  e.type = SDL_EVENT_QUIT;
  return e;
}
// A click at a logical point, in window pixels as SDL reports it.
SDL_Event click(float x, float y) {
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
  e.button.x = x * static_cast<float>(g_scale);
  e.button.y = y * static_cast<float>(g_scale);
  return e;
}

class LauncherLoop : public LauncherWindow {
 protected:
  void SetUp() override {
    LauncherWindow::SetUp();
    scripted_sdl();  // the window's scale, before a test makes its clicks
    unsetenv("RECOMP_SCRIPT");
    write_game_folder(work_ / "game", Build::v102);
    game_ = (work_ / "game").string();
  }
  LauncherResult run(LauncherSettings& s, std::vector<SDL_Event> events) {
    g_script.assign(events.begin(), events.end());
    return launcher_loop_with(d_, s, scripted_sdl());
  }
  std::optional<std::string> saved() const {
    const std::optional<fs::path> path = settings_file_path();
    if (!path || !fs::exists(*path)) return std::nullopt;
    std::ifstream in(*path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  GameDescription d_ = styled_game();
  std::string game_;
};

TEST_F(LauncherLoop, EscapeCloseAndQuitLeaveTheSettingsAlone) {
  for (const std::vector<SDL_Event>& script :
       {std::vector<SDL_Event>{key(SDLK_ESCAPE)}, std::vector<SDL_Event>{quit_event()},
        std::vector<SDL_Event>{key(SDLK_DOWN), key(SDLK_RETURN)}, std::vector<SDL_Event>{pad(1)}}) {
    LauncherSettings s = start_settings(d_, game_);
    EXPECT_EQ(run(s, script), LauncherResult::Quit);
    EXPECT_FALSE(saved());
  }
  EXPECT_EQ(count_of(log_text(), "launcher: closing, the player quit"), 4u);
  EXPECT_EQ(count_of(log_text(), "launcher: pressed Quit, step 0"), 1u);
}

TEST_F(LauncherLoop, StartSavesEveryOption) {
  LauncherSettings s = start_settings(d_, game_);
  EXPECT_EQ(run(s, {key(SDLK_RETURN)}), LauncherResult::Start);
  const std::optional<std::string> text = saved();
  ASSERT_TRUE(text);
  for (std::string_view line : {"mod.hor_plus=", "mod.hud_size=", "mod.left_stick=", "mod.resolution="})
    EXPECT_EQ(count_of(*text, line), 1u) << line;
  EXPECT_EQ(count_of(*text, "renderer="), 0u);
  EXPECT_EQ(count_of(*text, "\nlanguage="), 0u);
  EXPECT_EQ(count_of(log_text(), "launcher: closing to start the game"), 1u);
}

TEST_F(LauncherLoop, TheRememberedFolderUnlessOneIsGiven) {
  LauncherSettings first = start_settings(d_, game_);
  ASSERT_EQ(run(first, {key(SDLK_RETURN)}), LauncherResult::Start);
  // Game arguments name no folder: the saved one comes back. A folder argument keeps its own.
  const auto found = [] { return count_of(log_text(), "launcher: Found: patch 1.02\n"); };
  EXPECT_EQ(found(), 1u);
  set_process_arguments({"p", "+map", "m1"});
  LauncherSettings s = start_settings(d_, "/elsewhere");
  EXPECT_EQ(run(s, {key(SDLK_ESCAPE)}), LauncherResult::Quit);
  EXPECT_EQ(found(), 2u);
  set_process_arguments({"p", "/elsewhere", "+map"});
  EXPECT_EQ(run(s, {key(SDLK_ESCAPE)}), LauncherResult::Quit);
  EXPECT_EQ(found(), 2u);
}

TEST_F(LauncherLoop, DroppedFolderBecomesTheGame) {
  LauncherSettings s = start_settings(d_, (work_ / "nothing").string());
  SDL_Event drop{};
  drop.type = SDL_EVENT_DROP_FILE;
  const std::string path = game_;
  drop.drop.data = path.c_str();
  // Start isn't ready before the drop; after it the selection is on Start.
  EXPECT_EQ(run(s, {drop, frame(), key(SDLK_RETURN)}), LauncherResult::Start);
  EXPECT_EQ(s.folder, game_);
  EXPECT_EQ(count_of(log_text(), "launcher: picked " + game_), 1u);
}

TEST_F(LauncherLoop, KeyboardAndMouseChangeValues) {
  LauncherSettings s = start_settings(d_, game_);
  // Main rows: Folder, File, Display, LanguagePack, Mod(0), Mod(2), Mod(3), SkipLauncher, Hotkeys, ...
  const RowBox display = row_box(2, 12, false);
  const float y = display.top + display.height / 2;
  EXPECT_EQ(run(s, {click(300, y), click(300, y), click(300, y), key(SDLK_UP), key(SDLK_DOWN), key(SDLK_DOWN),
                    key(SDLK_DOWN), key(SDLK_DOWN), key(SDLK_RIGHT), key(SDLK_DOWN), key(SDLK_DOWN), key(SDLK_DOWN),
                    key(SDLK_DOWN), key(SDLK_DOWN), key(SDLK_RETURN)}),
            LauncherResult::Start);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.option_values[2], 1u);  // Left stick, stepped on
  EXPECT_EQ(count_of(log_text(), "launcher: pressed Display, step 1"), 3u);
  EXPECT_EQ(count_of(log_text(), "launcher: pressed Mod(2), step 1"), 1u);
  EXPECT_EQ(count_of(*saved(), "fullscreen=1"), 1u);
}

TEST_F(LauncherLoop, GamepadThroughTheAdvancedScreen) {
  LauncherSettings s = start_settings(d_, game_);
  // From Start: up to "Advanced settings...", in, back with B (lands on it again), in, then Start.
  EXPECT_EQ(run(s, {pad(11), pad(0), pad(1), pad(0), pad(14), pad(6)}), LauncherResult::Start);
  EXPECT_TRUE(s.files_in_xdg);
  EXPECT_EQ(count_of(log_text(), "launcher: pressed Files, step 1"), 1u);
  EXPECT_EQ(count_of(log_text(), "launcher: pressed Start, step 0"), 1u);
}

// The leak checker's tracer sometimes crashes at exit (signal 11) while the virtual pad's input
// threads are still winding down, failing a test that passed; its run gives up the exit check.
bool g_virtual_pad_ran = false;

// A virtual gamepad plugged in after the window opened: the loop opens it on "gamepad added"
// and its real button presses drive the screens.
TEST_F(LauncherLoop, AVirtualGamepad) {
  // Other tests' windows on the same display may hold the focus; SDL drops pad events otherwise.
  // Set as SDL's hint: SDL reads the environment from a copy it may have taken already.
  const SdlLookup sdl = scripted_sdl();
  reinterpret_cast<decltype(&::SDL_SetHint)>(sdl("SDL_SetHint"))(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  g_pass_gamepad = true;
  g_virtual_pad_ran = true;
  auto attach = reinterpret_cast<decltype(&::SDL_AttachVirtualJoystick)>(sdl("SDL_AttachVirtualJoystick"));
  auto open = reinterpret_cast<decltype(&::SDL_OpenJoystick)>(sdl("SDL_OpenJoystick"));
  auto set_button = reinterpret_cast<decltype(&::SDL_SetJoystickVirtualButton)>(sdl("SDL_SetJoystickVirtualButton"));
  SDL_Joystick* joystick = nullptr;
  std::deque<std::function<void()>> steps;
  steps.emplace_back([&] {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1;
    desc.name = "test pad";
    joystick = open(attach(&desc));
  });
  for (SDL_GamepadButton button : {SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_DPAD_RIGHT,
                                   SDL_GAMEPAD_BUTTON_EAST, SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_START}) {
    steps.emplace_back([&, button] { set_button(joystick, button, true); });
    steps.emplace_back([&, button] { set_button(joystick, button, false); });
  }
  auto opened = reinterpret_cast<decltype(&::SDL_GetGamepadFromID)>(sdl("SDL_GetGamepadFromID"));
  auto id_of = reinterpret_cast<decltype(&::SDL_GetJoystickID)>(sdl("SDL_GetJoystickID"));
  g_callback = [&] {
    // Presses count only once the loop has opened the pad; until then the step waits a frame.
    if (joystick && !opened(id_of(joystick))) {
      g_script.push_front(callback());
      g_script.push_front(frame());
      return;
    }
    steps.front()();
    steps.pop_front();
  };
  std::vector<SDL_Event> script;
  for (size_t i = 0; i < 13; ++i) {
    script.push_back(callback());
    for (int f = 0; f < 3; ++f) script.push_back(frame());
  }
  LauncherSettings s = start_settings(d_, game_);
  g_script.assign(script.begin(), script.end());
  EXPECT_EQ(launcher_loop_with(d_, s, sdl), LauncherResult::Start);
  // Up to "Advanced settings...", A in, D-pad right on "Files kept", B out, A in again, Start.
  EXPECT_TRUE(s.files_in_xdg);
  EXPECT_EQ(count_of(log_text(), "launcher: pressed Files, step 1"), 1u);
  EXPECT_EQ(count_of(log_text(), "launcher: pressed Start, step 0"), 1u);
}

TEST_F(LauncherLoop, HotkeysScreenAndBack) {
  hotkey_set({kKeyF10, kKeyF11, kKeyF8});
  LauncherSettings s = start_settings(d_, game_);
  EXPECT_EQ(run(s, {key(SDLK_UP), key(SDLK_UP), key(SDLK_RETURN), key(SDLK_RETURN), key(SDLK_F11), frame(),
                    quit_event(), frame(), key(SDLK_ESCAPE)}),
            LauncherResult::Quit);
  EXPECT_EQ(hotkey_get(), (std::vector<HotkeyCode>{kKeyF11, kKeyF10, kKeyF8}));
  EXPECT_EQ(count_of(log_text(), "launcher: pressed Hotkeys, step 0"), 1u);
  EXPECT_EQ(count_of(log_text(), "launcher: closing, the player quit"), 1u);
}

TEST_F(LauncherLoop, ADiscWithOnlyLanguagesBecomesTheLanguageDisc) {
  const fs::path pack = work_ / "langs/install/vorn/fra/pak1.pk3";
  fs::create_directories(pack.parent_path());
  write_file(pack, std::string_view("fra pack"));
  LauncherSettings s = start_settings(d_, game_);
  s.language_pack = "DEU";
  // Then a patch while on the Advanced screen: the screen stays (Right steps its first row).
  g_callback = [&] { picked_patch_path().put((work_ / "patch.zip").string()); };
  EXPECT_EQ(run(s, {drop_of((work_ / "langs").string()), frame(), key(SDLK_LEFT), key(SDLK_UP), key(SDLK_RETURN),
                    callback(), key(SDLK_RIGHT), key(SDLK_ESCAPE), frame(), key(SDLK_DOWN), key(SDLK_RETURN)}),
            LauncherResult::Start);
  const std::string log = log_text();
  EXPECT_EQ(count_of(log, "launcher: " + (work_ / "langs").string() +
                              " isn't the game but has its languages: taken as the language disc"),
            1u);
  EXPECT_EQ(count_of(log, "launcher: language disc " + (work_ / "langs").string()), 1u);
  EXPECT_EQ(count_of(log, "launcher: picked "), 0u);
  EXPECT_EQ(count_of(log, "launcher: pressed Start, step -1"), 1u);  // still on the Main screen's Start
  EXPECT_EQ(count_of(log, "launcher: patch " + (work_ / "patch.zip").string()), 1u);
  EXPECT_EQ(count_of(log, "launcher: pressed Files, step 1"), 1u);
  EXPECT_EQ(s.folder, game_);
  EXPECT_EQ(s.language_disc, (work_ / "langs").string());
  EXPECT_EQ(s.language_pack, "");  // DEU isn't on that disc
}

TEST_F(LauncherLoop, TheGamesCdKeepsOnlyAPackItCarries) {
  const fs::path cd = make_fake_cd(work_.path());  // ENU and DEU
  for (const auto& [chosen, kept] : {std::pair<std::string, std::string>{"ITA", ""}, {"DEU", "DEU"}}) {
    fs::remove(*settings_file_path());  // the launcher reads the last start's choices first
    LauncherSettings s = start_settings(d_, game_);
    s.language_pack = chosen;
    // Start after the pick installs from the CD; the settings come back with the pack kept or cleared.
    EXPECT_EQ(run(s, {drop_of(cd.string()), frame(), key(SDLK_RETURN), frame()}), LauncherResult::Start);
    EXPECT_EQ(s.language_disc, cd.string());
    EXPECT_EQ(s.language_pack, kept) << chosen;
    EXPECT_EQ(fs::path(s.folder), default_game_folder());
    EXPECT_TRUE(s.patch.empty());
  }
  EXPECT_EQ(count_of(log_text(), "launcher: installing from the CD"), 2u);
}

TEST_F(LauncherLoop, AFailedInstallKeepsTheLauncherOpen) {
  const fs::path cd = make_fake_cd(work_.path());
  write_file(work_ / "blocker", std::string_view("a file where the game folder's parent should be"));
  set_process_arguments({"p", "--install-dir=" + (work_ / "blocker/game").string()});
  LauncherSettings s = start_settings(d_, cd.string());
  // Start fails; the selection is back on the first row (two Ups reach Start) and Start no longer
  // starts; Escape quits.
  EXPECT_EQ(run(s, {key(SDLK_RETURN), frame(), key(SDLK_UP), key(SDLK_UP), key(SDLK_RETURN), frame(),
                    key(SDLK_ESCAPE)}),
            LauncherResult::Quit);
  const std::string log = log_text();
  EXPECT_EQ(count_of(log, "launcher: installing from the CD"), 1u);
  EXPECT_EQ(count_of(log, "launcher: pressed Start, step 0"), 2u);
  EXPECT_EQ(count_of(log, "launcher: closing to start the game"), 0u);
  EXPECT_EQ(count_of(log, "launcher: closing, the player quit"), 1u);
}

// No portal and no dialog program: SDL answers the dialog with no list and an error.
decltype(&::SDL_SetError) g_set_error = nullptr;
decltype(&::SDL_RenderDebugText) g_real_text = nullptr;
std::vector<std::string> g_texts;
void failing_folder_dialog(SDL_DialogFileCallback callback, void* userdata, SDL_Window*, const char*, bool) {
  g_set_error("%s", "no portal, no zenity");
  callback(userdata, nullptr, -1);
}
bool recording_text(SDL_Renderer* renderer, float x, float y, const char* text) {
  g_texts.emplace_back(text);
  return g_real_text(renderer, x, y, text);
}

TEST_F(LauncherLoop, NoFileDialogSaysWhatToDoInstead) {
  LauncherSettings s = start_settings(d_, (work_ / "nothing").string());
  const SdlLookup scripted = scripted_sdl();
  g_set_error = reinterpret_cast<decltype(g_set_error)>(scripted("SDL_SetError"));
  g_real_text = reinterpret_cast<decltype(g_real_text)>(scripted("SDL_RenderDebugText"));
  g_texts.clear();
  const SdlLookup lookup = [scripted](const char* name) -> void* {
    if (std::string_view(name) == "SDL_ShowOpenFolderDialog") return reinterpret_cast<void*>(&failing_folder_dialog);
    if (std::string_view(name) == "SDL_RenderDebugText") return reinterpret_cast<void*>(&recording_text);
    return scripted(name);
  };
  // The game files are missing, so the selection starts on "Game files".
  g_script.assign({key(SDLK_RETURN), frame(), frame(), key(SDLK_ESCAPE)});
  EXPECT_EQ(launcher_loop_with(d_, s, lookup), LauncherResult::Quit);
  EXPECT_EQ(count_of(log_text(), "launcher: no file dialog: no portal, no zenity\n"), 1u);
  for (const char* line : {"No file dialog here: drop the folder or disc image",
                           "on this window, or start the program with it as its", "argument"})
    EXPECT_NE(std::find(g_texts.begin(), g_texts.end(), line), g_texts.end()) << line;
}

TEST_F(LauncherLoop, StartUnpacksADiscImage) {
  const fs::path image = make_game_disc(work_.path(), {"GAME/"});
  LauncherSettings s = start_settings(d_, image.string());
  EXPECT_EQ(run(s, {key(SDLK_RETURN), frame()}), LauncherResult::Start);
  EXPECT_TRUE(s.folder.starts_with(default_game_folder().string())) << s.folder;
  EXPECT_FALSE(check_game_folder(d_, s.folder));
  EXPECT_EQ(count_of(log_text(), "launcher: unpacking the disc image"), 1u);
}

}  // namespace
}  // namespace recomp

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __lsan_is_turned_off() { return recomp::g_virtual_pad_ran ? 1 : 0; }
#endif

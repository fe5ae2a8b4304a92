// The engine's OpenGL through its thunks on a real window and Mesa's software GL: what reaches
// the driver is read back from the driver, and presented frames from the window.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/src/host/opengl/anisotropy.h"
#include "runtime/src/host/opengl/gl_proc.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/host/opengl/rewrites.h"
#include "runtime/src/host/video/conversions.h"
#include "runtime/src/host/video/tests/video_fixture.h"
#include "runtime/src/host/video/window_connect.h"
#include "runtime/testing/test_guest.h"

namespace recomp::testing {
namespace {

constexpr GLenum kTextureMaxAnisotropy = 0x84FE;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

class EngineGl : public WindowTest {
 protected:
  // Each test has a context of its own: slots filled and a level worked out on an earlier one
  // would bypass this test's driver.
  void SetUp() override {
    gl_proc_cache = GlProcCache{};
    set_gl_proc_loader(nullptr);
    forget_anisotropy_level();
  }
  // Opens the window, hands it to the OpenGL side as the runtime does and makes the context.
  void start() {
    std::unique_ptr<VideoState> opened = open();
    ASSERT_TRUE(opened);
    ASSERT_NE(opened->mode, kModeProcessor);
    read_every_present(*opened);
    video_ = std::move(opened);
    g.runtime.clock = std::shared_ptr<HostClock>(std::shared_ptr<HostClock>(), &clock);  // not owned
    g.runtime.video = video_;
    g.runtime.opengl.video = gl_video_of(video_);
    connect_host_window(g.runtime);
    call("wglCreateContext", {32});
    ASSERT_EQ(g.c.eax, kGlContextHandle);
  }
  // A served function called as the engine calls it: stdcall words on the guest stack.
  void call(std::string_view name, std::initializer_list<uint32_t> words) {
    g.c.esp = 0x6FFF0000;
    g.words(g.c.esp + 4, words);
    if (GuestApiHandler gdi32 = resolve_gdi32_gl(name)) {
      gdi32(g.c);
    } else {
      const uint32_t address = resolve_opengl32(g.c, name);
      ASSERT_NE(address, 0u) << name;
      g.c.thunks[address - kThunkBase].handler(g.c);
    }
    ASSERT_EQ(g.c.esp, 0x6FFF0000u + 4 + 4 * words.size()) << name;
  }
  std::vector<GLint> host_integers(GLenum pname, size_t count) {
    std::vector<GLint> values(count, -1);
    video_->gl.glGetIntegerv(pname, values.data());
    return values;
  }
  // The engine's clear of its frame, through the thunks.
  void engine_clear(float r, float g_, float b) {
    call("glClearColor", {bits(r), bits(g_), bits(b), bits(1.0f)});
    call("glClear", {GL_COLOR_BUFFER_BIT});
  }
  void swap() { call("SwapBuffers", {32}); }
  // A texture's max-anisotropy parameter, asked through the engine's own glGetTexParameterfv.
  float texture_anisotropy(uint32_t texture) {
    const uint32_t out = g.alloc(4);
    call("glBindTexture", {GL_TEXTURE_2D, texture});
    call("glGetTexParameterfv", {GL_TEXTURE_2D, kTextureMaxAnisotropy, out});
    return std::bit_cast<float>(r32(g.c, out));
  }

  TestGuest g;
  std::shared_ptr<VideoState> video_;
};

// The game's main window opens the host window for presentation and the OpenGL side alike.
TEST(HostWindowConnect, TheWindowModelOpensTheWindowForEveryone) {
  struct Case {
    const char* headless;
    bool opened;
  };
  for (const Case& k : {Case{"1", false}, Case{nullptr, true}}) {
    k.headless ? setenv("RECOMP_HEADLESS", k.headless, 1) : unsetenv("RECOMP_HEADLESS");
    TestGuest g;
    g.runtime.title = "connect test";
    connect_host_window(g.runtime);
    ASSERT_TRUE(g.runtime.host.open_video);
    EXPECT_FALSE(g.runtime.host.video_present(g.runtime));
    g.runtime.host.open_video(g.c);
    EXPECT_EQ(g.runtime.host.video_present(g.runtime), k.opened);
    EXPECT_EQ(g.runtime.opengl.video != nullptr, k.opened);
    EXPECT_EQ(g.runtime.pump.video_pump != nullptr, k.opened);
    EXPECT_EQ(g.runtime.host.held_mouse_buttons(g.runtime), 0u);
    EXPECT_FALSE(g.runtime.host.relative_mouse(g.runtime));
    if (!k.opened) continue;
    // SetCursorPos with a button held hands the pointer to the game: relative mode, fresh remainder.
    VideoState& v = *g.runtime.video;
    v.mouse_buttons = 1u << 1;
    v.motion_remainder[0] = 0.5;
    EXPECT_EQ(g.runtime.host.held_mouse_buttons(g.runtime), 1u << 1);
    g.runtime.host.enable_relative_mouse(g.c);
    EXPECT_TRUE(g.runtime.host.relative_mouse(g.runtime));
    EXPECT_EQ(v.motion_remainder[0], 0);
    g.runtime.host.set_game_resolution(g.c, 800, 600);
    GlVideo& gl = *g.runtime.opengl.video;
    EXPECT_EQ(gl.mode(), kGlModeGammaTarget);
    EXPECT_EQ(gl.gamma_target_size(), std::pair(800, 600));
    EXPECT_EQ(gl.proc_loader()("glBegin") != nullptr, true);
    g.runtime.host.set_game_resolution(g.c, 0xFFFFFFFF, 600);  // a negative width asks for nothing
    EXPECT_EQ(gl.gamma_target_size(), std::pair(800, 600));
  }
  unsetenv("RECOMP_HEADLESS");
}

TEST_F(EngineGl, ViewportScissorAndBuffersReachTheDriverRewritten) {
  start();
  set_game_resolution(*video_, 1920, 1080);
  ASSERT_EQ(video_->mode, kModeGammaTarget);
  call("glViewport", {640, 300, 640, 480});
  EXPECT_EQ(host_integers(GL_VIEWPORT, 4), (std::vector<GLint>{240, 0, 1440, 1080}));
  call("glScissor", {700, 400, 100, 50});
  EXPECT_EQ(host_integers(GL_SCISSOR_BOX, 4), (std::vector<GLint>{375, 225, 225, 113}));
  EXPECT_FALSE(page_2d_flag(g.c));
  swap();
  EXPECT_TRUE(page_2d_flag(g.c)) << "the page of the frame just swapped";
  call("glViewport", {16, 16, 64, 64});
  EXPECT_EQ(host_integers(GL_VIEWPORT, 4), (std::vector<GLint>{36, 36, 144, 144}));
  swap();
  EXPECT_FALSE(page_2d_flag(g.c));

  // The game draws into the gamma target, so its back buffer is the target's attachment.
  call("glReadBuffer", {GL_BACK});
  EXPECT_EQ(host_integers(GL_READ_BUFFER, 1)[0], GL_COLOR_ATTACHMENT0);
  call("glGetError", {});
  EXPECT_EQ(g.c.eax, uint32_t{GL_NO_ERROR});
}

TEST_F(EngineGl, SwapPresentsTheFrameThroughTheGammaRamp) {
  start();
  set_game_resolution(*video_, 800, 600);
  // The event half of the pump, absent here, would take the window's new size.
  sdl<decltype(SDL_SyncWindow)>("SDL_SyncWindow")(video_->window);
  ASSERT_EQ(video_->mode, kModeGammaTarget);
  engine_clear(128 / 255.0f, 64 / 255.0f, 32 / 255.0f);
  swap();
  ASSERT_EQ(g_presented.presents, 1);
  EXPECT_RGB_NEAR(g_presented.at(400, 300), 128, 64, 32, 1);
  EXPECT_EQ(g.runtime.ddraw.frame_counter, 1u);

  const uint32_t ramp = g.alloc(1536);
  for (uint32_t i = 0; i < 768; ++i) {
    const uint32_t level = i % 256;
    w16(g.c, ramp + 2 * i, static_cast<uint16_t>((i < 256 ? 255 - level : level) * 257));  // red inverted
  }
  const std::string printed = capture_stdout([&] { call("SetDeviceGammaRamp", {32, ramp}); });
  EXPECT_EQ(g.c.eax, 1u);
  EXPECT_EQ(printed, "gamma ramp: red 65535 32639 0\n");
  engine_clear(128 / 255.0f, 64 / 255.0f, 32 / 255.0f);
  swap();
  EXPECT_RGB_NEAR(g_presented.at(400, 300), 127, 64, 32, 1);

  const uint32_t back = g.alloc(1536);
  call("GetDeviceGammaRamp", {32, back});
  EXPECT_EQ(g.c.eax, 1u);
  EXPECT_EQ(r16(g.c, back), 65535);
  EXPECT_EQ(r16(g.c, back + 2 * 511), 65535);
}

TEST_F(EngineGl, WindowModeFramesGoStraightToTheWindow) {
  start();
  ASSERT_EQ(video_->mode, kModeWindow);
  engine_clear(0, 1, 0);
  swap();
  EXPECT_RGB_NEAR(g_presented.at(640, 480), 0, 255, 0, 0);
  const uint32_t ramp = g.alloc(1536);
  call("SetDeviceGammaRamp", {32, ramp});
  EXPECT_EQ(g.c.eax, 0u) << "no gamma target, no ramp";

  // A DrawDib picture that exists is shown again after every OpenGL frame (kept on purpose).
  g.runtime.ddraw.drawdib = std::make_unique<DrawDibPicture>();
  std::fill(g.runtime.ddraw.drawdib->begin(), g.runtime.ddraw.drawdib->end(), uint16_t{0xF800});
  const int before = g_presented.presents;
  engine_clear(0, 1, 0);
  swap();
  EXPECT_EQ(g_presented.presents, before + 2);
  EXPECT_RGB_NEAR(g_presented.at(640, 480), 255, 0, 0, 0);
}

TEST_F(EngineGl, SwapIntervalFollowsWhatSdlTook) {
  start();
  for (uint32_t interval : {1u, 0u}) {
    call("wglSwapIntervalEXT", {interval});
    EXPECT_EQ(g.c.eax, 1u);
    int taken = -1;
    ASSERT_TRUE(sdl<decltype(SDL_GL_GetSwapInterval)>("SDL_GL_GetSwapInterval")(&taken));
    EXPECT_EQ(video_->vsync, interval == 1 && taken == 1) << interval;
  }
}

TEST(EngineGlProcessorRoad, GetsNoContextAndNoGl) {
  setenv("RECOMP_GLIDE", "cpu", 1);
  FakeClock clock;
  const uint8_t no_icon[1] = {};
  std::shared_ptr<VideoState> video =
      open_video_with(clock, "processor road", std::span<const uint8_t>(no_icon, 0), real_sdl());
  unsetenv("RECOMP_GLIDE");
  ASSERT_TRUE(video);
  ASSERT_EQ(video->mode, kModeProcessor);
  TestGuest g;
  g.runtime.opengl.video = gl_video_of(video);
  set_gl_proc_loader(nullptr);
  g.c.esp = 0x6FFF0000;
  g.words(g.c.esp + 4, {32});
  const auto handler = [&](std::string_view name) {
    return g.c.thunks[resolve_opengl32(g.c, name) - kThunkBase].handler;
  };
  const std::string printed = capture_stdout([&] { handler("wglCreateContext")(g.c); });
  EXPECT_EQ(g.c.eax, 0u);
  EXPECT_EQ(printed, "opengl32: no window with OpenGL, so no context\n");
  g.c.esp = 0x6FFF0000;
  EXPECT_STOP(handler("glBegin")(g.c), "\"glBegin\" called before wglCreateContext");
}

TEST_F(EngineGl, HudTexturesAreClampedOnTheDriver) {
  start();
  const auto record = [&](uint32_t texture, const char* name) {
    const uint32_t at = 0xCEFBC8 + (texture - 1024) * 124;
    g.text(at, name);
    g.words(at + 80, {texture});
  };
  record(1030, "TEXTURES\\HUD\\Health.tga");
  record(1031, "textures/world/wall.tga");
  const uint32_t out = g.alloc(4);
  for (const auto& [texture, wrap] : {std::pair{1030u, GL_CLAMP_TO_EDGE}, std::pair{1031u, GL_REPEAT}}) {
    call("glBindTexture", {GL_TEXTURE_2D, texture});
    call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT});
    call("glGetTexParameteriv", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, out});
    EXPECT_EQ(r32(g.c, out), uint32_t(wrap)) << texture;
  }
  call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP});
  call("glGetTexParameteriv", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, out});
  EXPECT_EQ(r32(g.c, out), uint32_t{GL_CLAMP_TO_EDGE});
}

TEST_F(EngineGl, SoftwareRendererKeepsTexturesUnfiltered) {
  start();
  call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR});
  EXPECT_EQ(anisotropy_level().level(), 1.0f);
  EXPECT_EQ(texture_anisotropy(0), 1.0f);
}

// The real driver with its renderer string replaced, so that it counts as hardware.
GlProcLoader g_real_loader = nullptr;
decltype(&::glGetString) g_real_get_string = nullptr;
const GLubyte* hardware_get_string(GLenum name) {
  if (name == GL_RENDERER) return reinterpret_cast<const GLubyte*>("Test hardware renderer");
  return g_real_get_string(name);
}
GlHostFn hardware_loader(const char* name) {
  if (std::string_view(name) == "glGetString") {
    g_real_get_string = reinterpret_cast<decltype(g_real_get_string)>(g_real_loader(name));
    return reinterpret_cast<GlHostFn>(&hardware_get_string);
  }
  return g_real_loader(name);
}

TEST_F(EngineGl, HardwareRendererFiltersMipmapsAtTheDriverMaximum) {
  unsetenv("RECOMP_ANISOTROPY");
  start();
  g_real_loader = gl_proc_loader();
  set_gl_proc_loader(&hardware_loader);
  GLfloat max = 0;
  video_->gl.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max);
  ASSERT_EQ(max, 16.0f) << "llvmpipe offers 16";

  const uint32_t kinds[][2] = {{1, GL_LINEAR_MIPMAP_LINEAR}, {2, GL_LINEAR}, {3, GL_NEAREST_MIPMAP_LINEAR}};
  for (const auto& [texture, filter] : kinds) {
    call("glBindTexture", {GL_TEXTURE_2D, texture});
    call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter});
  }
  EXPECT_EQ(anisotropy_level().level(), 16.0f);
  EXPECT_EQ(texture_anisotropy(1), 16.0f);
  EXPECT_EQ(texture_anisotropy(2), 1.0f);
  EXPECT_EQ(texture_anisotropy(3), 1.0f);
}

TEST_F(EngineGl, UserSettingLowersTheLevel) {
  setenv("RECOMP_ANISOTROPY", "4", 1);
  start();
  g_real_loader = gl_proc_loader();
  set_gl_proc_loader(&hardware_loader);
  call("glBindTexture", {GL_TEXTURE_2D, 1});
  call("glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bits(float{GL_LINEAR_MIPMAP_LINEAR})});
  EXPECT_EQ(texture_anisotropy(1), 4.0f);
  unsetenv("RECOMP_ANISOTROPY");
}

TEST_F(EngineGl, DriverWithoutTheExtensionLeavesNoError) {
  // Mesa reads the override once per process, so the driver is started in a fresh one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("MESA_EXTENSION_OVERRIDE", "-GL_EXT_texture_filter_anisotropic -GL_ARB_texture_filter_anisotropic", 1);
        start();
        g_real_loader = gl_proc_loader();
        set_gl_proc_loader(&hardware_loader);
        call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR});
        const bool level_one = anisotropy_level().level() == 1.0f;
        call("glGetError", {});  // the maximum's query error is drained
        std::exit(level_one && g.c.eax == GL_NO_ERROR && !HasFailure() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace recomp::testing

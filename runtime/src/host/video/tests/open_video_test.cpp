// The window and its context on a real SDL3 and Mesa's software GL (each test is its own process).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "runtime/src/host/video/host_window.h"
#include "runtime/src/host/video/message_box.h"
#include "runtime/src/host/video/tests/video_fixture.h"
#include "runtime/testing/test_guest.h"

namespace recomp::testing {
namespace {

bool gl_ok(const VideoState& video) { return video.mode != kModeProcessor && video.context && video.gl.glViewport; }

// The game thread isn't the main thread, and the launcher may have used SDL video before.
TEST_F(WindowTest, VideoOnASecondThreadAfterTheFirstQuit) {
  std::thread first([] {
    ASSERT_TRUE(sdl<decltype(SDL_Init)>("SDL_Init")(SDL_INIT_VIDEO));
    sdl<decltype(SDL_QuitSubSystem)>("SDL_QuitSubSystem")(SDL_INIT_VIDEO);
  });
  first.join();
  std::unique_ptr<VideoState> video;
  int events = 0;
  std::thread game([&] {
    video = open();
    SDL_Event event;
    while (video && video->sdl.SDL_PollEvent(&event)) ++events;
  });
  game.join();
  ASSERT_TRUE(video);
  EXPECT_TRUE(gl_ok(*video));
}

TEST_F(WindowTest, GlRoad) {
  std::unique_ptr<VideoState> video;
  const std::string out = capture_stdout([&] { video = open(); });
  ASSERT_TRUE(video);
  EXPECT_EQ(video->mode, kModeWindow);
  EXPECT_TRUE(gl_ok(*video));
  EXPECT_TRUE(out.starts_with("OpenGL ")) << out;
  EXPECT_NE(out.find(" on llvmpipe"), std::string::npos) << out;

  const SDL_WindowFlags flags = sdl<decltype(SDL_GetWindowFlags)>("SDL_GetWindowFlags")(video->window);
  EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
  int w = 0, h = 0;
  video->sdl.SDL_GetWindowSize(video->window, &w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 960);
  EXPECT_FALSE(sdl<decltype(SDL_CursorVisible)>("SDL_CursorVisible")());

  GLint major = 0, minor = 0, profile = 0;
  video->gl.glGetIntegerv(GL_MAJOR_VERSION, &major);
  video->gl.glGetIntegerv(GL_MINOR_VERSION, &minor);
  video->gl.glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
  // The engine's fixed-function calls work on this context.
  auto begin = reinterpret_cast<decltype(&::glBegin)>(video->sdl.SDL_GL_GetProcAddress("glBegin"));
  auto end = reinterpret_cast<decltype(&::glEnd)>(video->sdl.SDL_GL_GetProcAddress("glEnd"));
  while (video->gl.glGetError() != GL_NO_ERROR) {
  }
  begin(GL_TRIANGLES);
  end();
  EXPECT_EQ(video->gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One row of the environment table per process.
struct EnvRow {
  const char* name;
  const char* value;
  bool opens;
  bool gl;
  bool fullscreen;
  bool vsync_allowed;
};
void PrintTo(const EnvRow& row, std::ostream* out) { *out << row.name << "=" << row.value; }
class Environment : public WindowTest, public ::testing::WithParamInterface<EnvRow> {};

TEST_P(Environment, ChoosesTheRoad) {
  const EnvRow& row = GetParam();
  setenv(row.name, row.value, 1);
  std::unique_ptr<VideoState> video = open();
  ASSERT_EQ(static_cast<bool>(video), row.opens);
  if (!video) return;
  EXPECT_EQ(gl_ok(*video), row.gl);
  EXPECT_EQ(video->mode, row.gl ? kModeWindow : kModeProcessor);
  if (!row.gl) {
    EXPECT_FALSE(video->context);
  }
  EXPECT_EQ(video->fullscreen, row.fullscreen);
  if (!row.vsync_allowed) {
    EXPECT_FALSE(video->vsync);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Environment,
    ::testing::Values(EnvRow{"RECOMP_GLIDE", "cpu", true, false, false, true},
                      EnvRow{"RECOMP_GLIDE", "CPU", true, true, false, true},
                      EnvRow{"RECOMP_FULLSCREEN", "1", true, true, true, true},
                      EnvRow{"RECOMP_FULLSCREEN", "true", true, true, false, true},
                      EnvRow{"RECOMP_NO_VSYNC", "0", true, true, false, false},
                      EnvRow{"RECOMP_HEADLESS", "", false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name).substr(7) + "_" + std::to_string(info.index); });

int g_icons = 0;
bool count_icon(SDL_Window*, SDL_Surface*) { return ++g_icons, true; }

TEST_F(WindowTest, IconOnlyOfExactlyTheRightSize) {
  const SdlLookup lookup = wrapped_sdl({{"SDL_SetWindowIcon", fn(&count_icon)}});
  std::vector<uint8_t> icon(kIconBytes, 0x80);
  ASSERT_TRUE(open_video_with(clock, "icon", icon, lookup));
  EXPECT_EQ(g_icons, 1);
  icon.pop_back();
  ASSERT_TRUE(open_video_with(clock, "icon", icon, lookup));
  EXPECT_EQ(g_icons, 1);
}

SDL_GLContext no_context(SDL_Window*) { return nullptr; }
decltype(&::SDL_GL_GetProcAddress) g_real_proc = nullptr;
decltype(&::glGetShaderiv) g_real_shaderiv = nullptr;
SDL_FunctionPointer proc_without_blit(const char* name) {
  return std::string_view(name) == "glBlitFramebuffer" ? nullptr : g_real_proc(name);
}
void shader_fails(GLuint shader, GLenum name, GLint* value) {
  g_real_shaderiv(shader, name, value);
  if (name == GL_COMPILE_STATUS) *value = GL_FALSE;
}
SDL_FunctionPointer proc_failing_compile(const char* name) {
  if (std::string_view(name) == "glGetShaderiv") {
    g_real_shaderiv = reinterpret_cast<decltype(g_real_shaderiv)>(g_real_proc(name));
    return reinterpret_cast<SDL_FunctionPointer>(&shader_fails);
  }
  return g_real_proc(name);
}

void expect_processor_road(const VideoState& video) {
  EXPECT_EQ(video.mode, kModeProcessor);
  EXPECT_FALSE(video.context);
  EXPECT_FALSE(video.gl.glViewport);
  EXPECT_EQ(video.picture.program, 0u);
  EXPECT_TRUE(video.renderer);
  EXPECT_TRUE(video.processor_texture);
}

TEST_F(WindowTest, FallbackWithoutAContext) {
  std::unique_ptr<VideoState> video;
  const std::string out =
      capture_stdout([&] { video = open(wrapped_sdl({{"SDL_GL_CreateContext", fn(&no_context)}})); });
  EXPECT_EQ(out, "no OpenGL 3.3 here, so the processor draws\n");
  ASSERT_TRUE(video);
  expect_processor_road(*video);
}

TEST_F(WindowTest, FallbackWithoutAGlFunction) {
  g_real_proc = sdl<decltype(SDL_GL_GetProcAddress)>("SDL_GL_GetProcAddress");
  ::testing::internal::CaptureStderr();
  auto video = open(wrapped_sdl({{"SDL_GL_GetProcAddress", fn(&proc_without_blit)}}));
  // Mesa may add lines of its own.
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("this OpenGL has no glBlitFramebuffer\n"));
  ASSERT_TRUE(video);
  expect_processor_road(*video);
}

TEST_F(WindowTest, FallbackWhenTheProgramDoesNotCompile) {
  g_real_proc = sdl<decltype(SDL_GL_GetProcAddress)>("SDL_GL_GetProcAddress");
  std::unique_ptr<VideoState> video;
  const std::string out =
      capture_stdout([&] { video = open(wrapped_sdl({{"SDL_GL_GetProcAddress", fn(&proc_failing_compile)}})); });
  EXPECT_NE(out.find("OpenGL can't be used, so the processor draws: "), std::string::npos) << out;
  ASSERT_TRUE(video);
  expect_processor_road(*video);
}

TEST_F(WindowTest, NoSdlNoWindow) { EXPECT_FALSE(open(std::nullopt)); }

SDL_DisplayMode g_zero_mode{};
const SDL_DisplayMode* zero_width_mode(SDL_DisplayID) {
  g_zero_mode.h = 600;
  return &g_zero_mode;
}

TEST(HeadlessDesktopMode, AsksNothingOfSdl) {
  setenv("RECOMP_HEADLESS", "1", 1);
  std::vector<std::string> asked;
  EXPECT_FALSE(desktop_mode_with([&](const char* name) -> void* {
    asked.emplace_back(name);
    return real_sdl()(name);
  }));
  unsetenv("RECOMP_HEADLESS");
  EXPECT_TRUE(asked.empty());
}

TEST_F(WindowTest, DesktopMode) {
  auto size = desktop_mode();
  ASSERT_TRUE(size);
  const std::string driver = sdl<decltype(SDL_GetCurrentVideoDriver)>("SDL_GetCurrentVideoDriver")();
  if (driver == "x11") {
    EXPECT_EQ(size->width, 2560);
    EXPECT_EQ(size->height, 1600);
  } else {
    EXPECT_GE(size->width, 1);
    EXPECT_GE(size->height, 1);
  }
  EXPECT_FALSE(desktop_mode_with(wrapped_sdl({{"SDL_GetDesktopDisplayMode", fn(&zero_width_mode)}})));
}

GLenum incomplete(GLenum) { return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT; }

std::pair<int, int> synced_size(VideoState& video) {
  sdl<decltype(SDL_SyncWindow)>("SDL_SyncWindow")(video.window);
  int w = 0, h = 0;
  video.sdl.SDL_GetWindowSize(video.window, &w, &h);
  return {w, h};
}

TEST_F(WindowTest, GameResolution) {
  auto video = open();
  ASSERT_TRUE(video && gl_ok(*video));
  const GlFunctions& gl = video->gl;
  set_game_resolution(*video, 800, 600);
  EXPECT_EQ(synced_size(*video), std::pair(800, 600));
  ASSERT_EQ(video->mode, kModeGammaTarget);
  ASSERT_TRUE(video->gamma);
  EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  GLint bound = 0;
  gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), video->gamma->framebuffer);

  // The same size keeps the target and what the game drew in it.
  gl.glClearColor(0, 1, 0, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  const GLuint framebuffer = video->gamma->framebuffer;
  set_game_resolution(*video, 800, 600);
  EXPECT_EQ(video->gamma->framebuffer, framebuffer);
  uint8_t pixel[4] = {};
  gl.glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[1], 255);

  set_game_resolution(*video, 0, 480);  // nothing at all
  EXPECT_EQ(video->gamma->width, 800);
  set_game_resolution(*video, 640, 480);
  EXPECT_EQ(video->gamma->width, 640);
  EXPECT_EQ(synced_size(*video), std::pair(640, 480));

  video->fullscreen = true;  // the window keeps its size
  set_game_resolution(*video, 1024, 768);
  EXPECT_EQ(video->gamma->width, 1024);
  EXPECT_EQ(synced_size(*video), std::pair(640, 480));
  video->fullscreen = false;

  const std::vector<uint16_t> short_ramp(767, 0);
  EXPECT_FALSE(upload_gamma_ramp(*video, short_ramp));

  video->gl.glCheckFramebufferStatus = &incomplete;
  const std::string out = capture_stdout([&] { set_game_resolution(*video, 800, 600); });
  EXPECT_EQ(out, "no 800x600 frame buffer, so the game draws to the window\n");
  EXPECT_EQ(video->mode, kModeWindow);
  EXPECT_FALSE(video->gamma);
  gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  const std::vector<uint16_t> ramp(768, 0);
  EXPECT_FALSE(upload_gamma_ramp(*video, ramp));
}

TEST(MessageBoxRun, HeadlessReturnsOnItsOwn) {
  setenv("RECOMP_HEADLESS", "1", 1);
  ::testing::internal::CaptureStderr();
  show_message_box("Title", "headless");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "headless\n");
  unsetenv("RECOMP_HEADLESS");  // the later tests' windows
}

}  // namespace
}  // namespace recomp::testing

// Presented frames read back by pixels, on a real window and Mesa's software GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/cpu/cpu.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/ddraw/ddraw_connect.h"
#include "runtime/src/host/ddraw/ddraw_objects.h"
#include "runtime/src/host/user32/minor_dlls.h"
#include "runtime/src/host/video/conversions.h"
#include "runtime/src/host/video/pacing.h"
#include "runtime/src/host/video/tests/video_fixture.h"
#include "runtime/testing/test_guest.h"

namespace recomp::testing {
namespace {

using namespace std::chrono_literals;

// The game's DirectDraw road as a run connects it: objects through their methods, Flip presenting
// an 8-bit primary, then a 320 x 240 one, then a DrawDibDraw picture shown at the next pump
// without any Flip. `at` reads the presented picture at a point of the 640 x 480 picture.
void drive_directdraw(TestGuest& g, const std::function<std::array<int, 3>(int x, int y)>& at) {
  connect_directdraw(g.runtime);
  const uint32_t out = g.alloc(16);
  g.call_std<uint32_t>(g.thunk("ddraw.dll!DirectDrawCreate", resolve_ddraw("DirectDrawCreate")), 0u, out, 0u);
  const uint32_t ddraw = r32(g.c, out);
  auto call = [&](uint32_t object, uint32_t offset, auto... args) {
    return g.call_std<uint32_t>(r32(g.c, r32(g.c, object) + offset), object, args...);
  };
  const uint32_t desc = g.alloc(108);
  auto primary_surface = [&](uint32_t flags) {
    std::fill_n(g.c.memory + desc, 108, 0);
    g.words(desc, {108, flags});
    w32(g.c, desc + 104, 0x200);
    call(ddraw, 24, desc, out, 0u);
    return r32(g.c, out);
  };
  auto lock = [&](uint32_t surface) {
    call(surface, 100, 0u, desc, 0u, 0u);
    return r32(g.c, desc + 36);
  };

  // Four stripes of pure palette colours drawn into the back buffer, then Flip.
  call(ddraw, 84, 640u, 480u, 8u, 0u, 0u);
  const uint32_t primary = primary_surface(0x21);
  const uint32_t table = g.alloc(1024);
  const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (uint32_t i = 0; i < 4; ++i)
    w32(g.c, table + 4 * (i + 1), colours[i][0] | colours[i][1] << 8 | colours[i][2] << 16);
  call(ddraw, 20, 0x44u, table, out, 0u);
  call(primary, 124, r32(g.c, out));
  call(primary, 48, 0u, out);
  const uint32_t back = lock(r32(g.c, out));
  for (uint32_t y = 0; y < 480; ++y)
    for (uint32_t x = 0; x < 640; ++x) w8(g.c, back + x + y * 640, static_cast<uint8_t>(1 + x / 160));
  const int before = g_presented.presents;
  call(primary, 44, 0u, 0u);
  ASSERT_EQ(g_presented.presents, before + 1);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_RGB_NEAR(at(80 + 160 * i, 240), colours[i][0], colours[i][1], colours[i][2], 2);
  }

  // A 320 x 240 primary: the top-left quarter, the rest black.
  call(ddraw, 84, 320u, 240u, 8u, 0u, 0u);
  const uint32_t small = primary_surface(0);
  std::fill_n(g.c.memory + lock(small), 320 * 240, uint8_t{2});
  call(small, 44, 0u, 0u);
  EXPECT_RGB_NEAR(at(150, 100), 0, 255, 0, 2);
  EXPECT_RGB_NEAR(at(450, 100), 0, 0, 0, 2);
  EXPECT_RGB_NEAR(at(150, 360), 0, 0, 0, 2);

  // DrawDibDraw hands over a 24-bit 320 x 240 magenta picture; the next pump shows it.
  const uint32_t header = g.alloc(40 + 320 * 240 * 3);
  std::fill_n(g.c.memory + header, 40, 0);
  g.words(header, {40, 320, 240});
  w16(g.c, header + 12, 1);
  w16(g.c, header + 14, 24);
  for (uint32_t i = 0; i < 320 * 240; ++i) {
    w8(g.c, header + 40 + 3 * i, 255);
    w8(g.c, header + 41 + 3 * i, 0);
    w8(g.c, header + 42 + 3 * i, 255);
  }
  const uint32_t draw_dib = g.thunk("msvfw32.dll!DrawDibDraw", resolve_msvfw32("DrawDibDraw"));
  EXPECT_EQ(g.call_std<uint32_t>(draw_dib, 1u, 2u, 0u, 0u, 320u, 240u, header, 0u, 0u, 0u, 320u, 240u, 0u), 1u);
  pump_video(g.runtime);
  EXPECT_RGB_NEAR(at(150, 100), 255, 0, 255, 2);
  EXPECT_RGB_NEAR(at(450, 360), 0, 0, 0, 2);
  ddraw_frame_hooks() = {};
}

class Presenting : public WindowTest {
 protected:
  void SetUp() override {
    video_ = open();
    ASSERT_TRUE(video_);
    ASSERT_NE(video_->mode, kModeProcessor);
    read_every_present(*video_);
  }
  VideoState& video() { return *video_; }
  static bool offscreen() {
    return std::string_view(sdl<decltype(SDL_GetCurrentVideoDriver)>("SDL_GetCurrentVideoDriver")()) == "offscreen";
  }
  const GlFunctions& gl() { return video_->gl; }
  void resize_window(int width, int height) {
    video_->sdl.SDL_SetWindowSize(video_->window, width, height);
    sdl<decltype(SDL_SyncWindow)>("SDL_SyncWindow")(video_->window);
  }
  // The "game" clears the current framebuffer, optionally only a rectangle.
  void game_clear(float r, float g, float b, std::optional<Box> only = {}) {
    if (only) {
      gl().glEnable(GL_SCISSOR_TEST);
      gl().glScissor(only->x, only->y, only->width, only->height);
    }
    gl().glClearColor(r, g, b, 1);
    gl().glClear(GL_COLOR_BUFFER_BIT);
    gl().glDisable(GL_SCISSOR_TEST);
  }
  std::unique_ptr<VideoState> video_;
};

TEST_F(Presenting, ResolutionChangesLeaveNoGlObjectsBehind) {
  count_gl_objects(video_->gl);
  set_game_resolution(video(), 800, 600);
  ASSERT_EQ(video().mode, kModeGammaTarget);
  const LiveGlObjects first = live_gl_objects();
  EXPECT_EQ(first, (LiveGlObjects{1, 0, 1, 0}));
  for (int i = 0; i < 10; ++i) {
    set_game_resolution(video(), i % 2 ? 800 : 1024, i % 2 ? 600 : 768);
    EXPECT_EQ(live_gl_objects(), first) << i;
  }
}

// The driver's limits as a fake answers them: (texture, renderbuffer).
GLint g_largest[2] = {0, 0};
decltype(&::glGetIntegerv) g_real_get_integer = nullptr;
void limited_get_integer(GLenum pname, GLint* out) {
  if (pname == GL_MAX_TEXTURE_SIZE) *out = g_largest[0];
  else if (pname == GL_MAX_RENDERBUFFER_SIZE) *out = g_largest[1];
  else g_real_get_integer(pname, out);
}

TEST_F(Presenting, ResolutionsPastTheLargestPictureKeepTheTarget) {
  struct Case {
    GLint texture, renderbuffer;
    int32_t width, height;
    const char* refused;  // the line, or nullptr: the target takes the size
  };
  const Case cases[] = {
      {2048, 8192, 4096, 600, "4096x600 is larger than the largest picture this OpenGL draws (2048 a side)"},
      {32768, 4096, 640, 4097, "640x4097 is larger than the largest picture this OpenGL draws (4096 a side)"},
      {32768, 32768, 16385, 480, "16385x480 is larger than the largest picture this OpenGL draws (16384 a side)"},
      {2048, 2048, 2048, 1536, nullptr},
  };
  g_real_get_integer = gl().glGetIntegerv;
  video_->gl.glGetIntegerv = &limited_get_integer;
  for (const Case& k : cases) {
    g_largest[0] = g_largest[1] = 32768;
    set_game_resolution(video(), 800, 600);
    g_largest[0] = k.texture;
    g_largest[1] = k.renderbuffer;
    const std::string out = capture_stdout([&] { set_game_resolution(video(), k.width, k.height); });
    ASSERT_TRUE(video().gamma);
    if (k.refused) {
      EXPECT_EQ(out, std::string("the game's resolution ") + k.refused + ", so the 800x600 picture stays\n");
      EXPECT_EQ(video().gamma->width, 800);
      EXPECT_EQ(video().gamma->height, 600);
    } else {
      EXPECT_EQ(out, "");
      EXPECT_EQ(video().gamma->width, k.width);
      EXPECT_EQ(video().gamma->height, k.height);
    }
  }
  video_->gl.glGetIntegerv = g_real_get_integer;
}

TEST_F(Presenting, GammaRampReachesTheWindow) {
  set_game_resolution(video(), 800, 600);
  resize_window(800, 600);
  ASSERT_EQ(video().mode, kModeGammaTarget);
  game_clear(128 / 255.0f, 64 / 255.0f, 32 / 255.0f);
  present_gl_frame(video());
  EXPECT_RGB_NEAR(g_presented.at(400, 300), 128, 64, 32, 1);

  std::vector<uint16_t> ramp = identity_gamma_ramp();
  for (int i = 0; i < 256; ++i) {
    ramp[i] = static_cast<uint16_t>((255 - i) * 257);  // red inverted
    ramp[256 + i] = static_cast<uint16_t>(i * 257 / 2);  // green halved
  }
  ASSERT_TRUE(upload_gamma_ramp(video(), ramp));
  present_gl_frame(video());
  EXPECT_RGB_NEAR(g_presented.at(400, 300), 127, 32, 32, 1);
}

TEST_F(Presenting, LetterboxAndOrientation) {
  if (offscreen()) GTEST_SKIP() << "the offscreen driver keeps its GL surface at the size it was made";
  set_game_resolution(video(), 800, 600);
  resize_window(1920, 1080);
  game_clear(0, 0, 1);
  game_clear(1, 0, 0, Box{0, 300, 800, 300});  // GL rows count from the bottom: the top half
  present_gl_frame(video());  // GLX takes up the new drawable size at a swap
  present_gl_frame(video());
  ASSERT_EQ(g_presented.picture.width, 1920);
  for (int x : {0, 239, 1680, 1919}) {
    SCOPED_TRACE(x);
    EXPECT_RGB_NEAR(g_presented.at(x, 540), 0, 0, 0, 0);
  }
  EXPECT_RGB_NEAR(g_presented.at(240, 10), 255, 0, 0, 0);
  EXPECT_RGB_NEAR(g_presented.at(1679, 10), 255, 0, 0, 0);
  EXPECT_RGB_NEAR(g_presented.at(960, 1070), 0, 0, 255, 0);

  auto frame = capture_frame_picture(video());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 800);
  EXPECT_EQ(frame->height, 600);
  EXPECT_EQ(frame->rgb[0], 255);  // top-left is red
  EXPECT_EQ(frame->rgb.back(), 255);  // bottom-right is blue
  auto window = capture_window_picture(video());
  ASSERT_TRUE(window);
  EXPECT_EQ(window->width, 1920);
  EXPECT_EQ(window->rgb[(10 * 1920 + 960) * 3], 255);
  EXPECT_EQ(window->rgb[(1070 * 1920 + 960) * 3 + 2], 255);
}

// Panel pixel away from text, bars and marks, on a 640 x 480 window (overlay at 1:1).
constexpr int kPanelX = 150, kPanelY = 50;
int darkened(int value) { return value * (255 - 225) / 255; }

TEST_F(Presenting, OverlayOnGammaTargetFrames) {
  video().clock = &clock;
  set_game_resolution(video(), 640, 480);
  resize_window(640, 480);
  video().stats_shown = true;
  game_clear(200 / 255.0f, 200 / 255.0f, 200 / 255.0f);
  present_gl_frame(video());
  EXPECT_RGB_NEAR(g_presented.at(kPanelX, kPanelY), darkened(200), darkened(200), darkened(200), 2);
  EXPECT_RGB_NEAR(g_presented.at(300, 300), 200, 200, 200, 1);

  // The message: its box at y - 2 .. y + 10, left of the glyph cells' right edge.
  video().stats_shown = false;
  show_overlay_message(video(), "hi");
  present_gl_frame(video());
  EXPECT_RGB_NEAR(g_presented.at(21, 3), darkened(200), darkened(200), darkened(200), 2);
  video().stats_shown = true;
  present_gl_frame(video());
  EXPECT_RGB_NEAR(g_presented.at(21, 85), darkened(200), darkened(200), darkened(200), 2);
  video().stats_shown = false;
  clock.monotonic += 3s;
  present_gl_frame(video());
  EXPECT_RGB_NEAR(g_presented.at(21, 3), 200, 200, 200, 1);
}

TEST_F(Presenting, DrawDibPictureAndOverlayInModeZero) {
  RuntimeState runtime;
  runtime.clock = std::shared_ptr<HostClock>(std::shared_ptr<HostClock>(), &clock);  // not owned
  video().clock = &clock;
  video().stats_shown = true;
  // Mode 0: OpenGL frames get no overlay.
  game_clear(200 / 255.0f, 200 / 255.0f, 200 / 255.0f);
  present_gl_frame(video());
  EXPECT_RGB_NEAR(g_presented.at(2 * kPanelX, 2 * kPanelY), 200, 200, 200, 1);

  // A DrawDib picture: top half magenta (never keyed), bottom half green, in the 4:3 box.
  runtime.ddraw.drawdib = std::make_unique<DrawDibPicture>();
  std::fill_n(runtime.ddraw.drawdib->begin(), 640 * 240, uint16_t{0xF81F});
  std::fill(runtime.ddraw.drawdib->begin() + 640 * 240, runtime.ddraw.drawdib->end(), uint16_t{0x07E0});
  runtime.video = std::shared_ptr<VideoState>(video_.get(), [](VideoState*) {});
  pump_video(runtime);
  ASSERT_EQ(g_presented.picture.width, 1280);
  EXPECT_RGB_NEAR(g_presented.at(600, 400), 255, 0, 255, 0);
  EXPECT_RGB_NEAR(g_presented.at(600, 600), 0, 255, 0, 0);
  EXPECT_RGB_NEAR(g_presented.at(2 * kPanelX, 2 * kPanelY), darkened(255), 0, darkened(255), 2);  // under the panel
}

TEST_F(Presenting, DirectDrawPrimarySurfaces) {
  TestGuest g;
  RuntimeState& runtime = g.runtime;
  runtime.clock = std::shared_ptr<HostClock>(std::shared_ptr<HostClock>(), &clock);  // not owned
  video().clock = &clock;
  runtime.video = std::shared_ptr<VideoState>(video_.get(), [](VideoState*) {});
  DirectDrawState& dd = runtime.ddraw;
  dd.guest = &g.c;

  // An 8-bit primary in four stripes of pure palette colours.
  SurfaceRecord eight{640, 480, g.alloc(640 * 480), 0, 1, 0};
  for (uint32_t y = 0; y < 480; ++y)
    for (uint32_t x = 0; x < 640; ++x) w8(g.c, eight.pixels + x + y * 640, static_cast<uint8_t>(1 + x / 160));
  dd.surfaces[0x100] = eight;
  dd.primary = 0x100;
  dd.palettes[0x200] = DdPalette{};
  const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int i = 0; i < 4; ++i) std::copy_n(colours[i], 3, &dd.palettes[0x200][(i + 1) * 3]);
  dd.attached_palette = 0x200;
  dd.frame_counter++;
  pump_video(runtime);
  ASSERT_EQ(g_presented.picture.width, 1280);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_RGB_NEAR(g_presented.at(2 * (80 + 160 * i), 480), colours[i][0], colours[i][1], colours[i][2], 2);
  }

  // A 16-bit 320 x 240 primary: the top-left quarter, the rest black.
  SurfaceRecord small{320, 240, g.alloc(320 * 240 * 2), 0, 2, 0};
  for (uint32_t i = 0; i < 320 * 240; ++i) w16(g.c, small.pixels + 2 * i, 0x07E0);
  dd.surfaces[0x300] = small;
  dd.primary = 0x300;
  dd.frame_counter++;
  pump_video(runtime);
  EXPECT_RGB_NEAR(g_presented.at(300, 200), 0, 255, 0, 2);
  EXPECT_RGB_NEAR(g_presented.at(900, 200), 0, 0, 0, 2);
  EXPECT_RGB_NEAR(g_presented.at(300, 700), 0, 0, 0, 2);
}

TEST_F(Presenting, DirectDrawFlipAndDrawDibThroughTheRunsHooks) {
  TestGuest g;
  g.runtime.clock = std::shared_ptr<HostClock>(std::shared_ptr<HostClock>(), &clock);  // not owned
  video().clock = &clock;
  g.runtime.video = std::shared_ptr<VideoState>(video_.get(), [](VideoState*) {});
  drive_directdraw(g, [](int x, int y) { return g_presented.at(2 * x, 2 * y); });
}

TEST_F(Presenting, EngineStateIsKept) {
  set_game_resolution(video(), 640, 480);
  const GlFunctions& g = gl();
  GLuint textures[2], buffer = 0;
  g.glGenTextures(2, textures);
  g.glGenBuffers(1, &buffer);
  g.glUseProgram(0);
  g.glActiveTexture(GL_TEXTURE0);
  g.glBindTexture(GL_TEXTURE_2D, textures[0]);
  g.glActiveTexture(GL_TEXTURE1);
  g.glBindTexture(GL_TEXTURE_2D, textures[1]);
  g.glBindBuffer(GL_ARRAY_BUFFER, buffer);
  for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_SCISSOR_TEST, GL_ALPHA_TEST}) g.glEnable(cap);
  g.glViewport(1, 2, 300, 200);
  g.glClearColor(0.25f, 0.5f, 0.75f, 1);
  g.glDepthMask(GL_FALSE);
  g.glPixelStorei(GL_UNPACK_ROW_LENGTH, 37);
  g.glPixelStorei(GL_PACK_ALIGNMENT, 1);

  auto snapshot = [&] {
    std::vector<GLint> s;
    for (GLenum name : {GL_CURRENT_PROGRAM, GL_ACTIVE_TEXTURE, GL_ARRAY_BUFFER_BINDING, GL_UNPACK_ROW_LENGTH,
                        GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT, GL_DEPTH_WRITEMASK, GL_FRAMEBUFFER_BINDING,
                        GL_VERTEX_ARRAY_BINDING}) {
      GLint v = 0;
      g.glGetIntegerv(name, &v);
      s.push_back(v);
    }
    GLint box[4];
    g.glGetIntegerv(GL_VIEWPORT, box);
    s.insert(s.end(), box, box + 4);
    GLfloat clear[4];
    g.glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (float c : clear) s.push_back(static_cast<GLint>(c * 100));
    auto is_enabled = reinterpret_cast<decltype(&::glIsEnabled)>(video().sdl.SDL_GL_GetProcAddress("glIsEnabled"));
    for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_SCISSOR_TEST, GL_ALPHA_TEST}) s.push_back(is_enabled(cap));
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
      GLint active = 0, bound = 0;
      g.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
      g.glActiveTexture(unit);
      g.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
      g.glActiveTexture(static_cast<GLenum>(active));
      s.push_back(bound);
    }
    return s;
  };
  const std::vector<GLint> before = snapshot();
  ASSERT_EQ(before[1], GL_TEXTURE1);
  const std::vector<uint16_t> ramp = identity_gamma_ramp();
  uint32_t pixels[4 * 4] = {};

  compose_gamma_target(video(), *video().gamma, 640, 480, std::nullopt);
  EXPECT_EQ(snapshot(), before) << "compose_gamma_target";
  draw_picture(video(), PictureSource::of_pixels(4, 4, GL_BGRA, GL_UNSIGNED_BYTE, pixels), true);
  EXPECT_EQ(snapshot(), before) << "draw_picture";
  ASSERT_TRUE(upload_gamma_ramp(video(), ramp));
  EXPECT_EQ(snapshot(), before) << "upload_gamma_ramp";
  ASSERT_TRUE(capture_frame_picture(video()));
  EXPECT_EQ(snapshot(), before) << "capture_frame_picture";
  ASSERT_TRUE(capture_window_picture(video()));
  EXPECT_EQ(snapshot(), before) << "capture_window_picture";
}

TEST_F(Presenting, CapturesByMode) {
  resize_window(640, 480);
  game_clear(1, 0, 0);
  auto frame = capture_frame_picture(video());  // mode 0: the window
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 640);
  EXPECT_EQ(frame->rgb[0], 255);
  video().mode = kModeProcessor;
  EXPECT_FALSE(capture_frame_picture(video()));
  EXPECT_FALSE(capture_window_picture(video()));
}

// The processor road's window, its presents recorded.
std::unique_ptr<VideoState> open_processor_road(FakeClock& clock) {
  setenv("RECOMP_GLIDE", "cpu", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  const uint8_t no_icon[1] = {};
  auto video = open_video_with(clock, "processor", std::span<const uint8_t>(no_icon, 0), real_sdl());
  if (video && video->mode == kModeProcessor) read_every_present(*video);
  return video;
}

TEST(ProcessorRoad, DrawDibPictureAndPanel) {
  FakeClock clock;
  auto video = open_processor_road(clock);
  ASSERT_TRUE(video);
  ASSERT_EQ(video->mode, kModeProcessor);
  RuntimeState runtime;
  runtime.clock = std::shared_ptr<HostClock>(std::shared_ptr<HostClock>(), &clock);  // not owned
  runtime.ddraw.drawdib = std::make_unique<DrawDibPicture>();
  std::fill_n(runtime.ddraw.drawdib->begin(), 640 * 240, uint16_t{0xF81F});
  std::fill(runtime.ddraw.drawdib->begin() + 640 * 240, runtime.ddraw.drawdib->end(), uint16_t{0x07E0});
  video->stats_shown = true;
  attach_video(runtime, std::move(video));
  ASSERT_NE(runtime.pump.video_pump, nullptr);
  CpuContext cpu;
  cpu.runtime = &runtime;
  runtime.pump.video_pump(cpu);
  ASSERT_EQ(g_presented.presents, 1);
  const Picture& shown = g_presented.picture;
  const int sx = shown.width / 640, sy = shown.height / 480;
  ASSERT_GE(sx, 1);
  EXPECT_RGB_NEAR(g_presented.at(400 * sx, 100 * sy), 255, 0, 255, 0);
  EXPECT_RGB_NEAR(g_presented.at(400 * sx, 400 * sy), 0, 255, 0, 1);
  EXPECT_RGB_NEAR(g_presented.at(kPanelX * sx, kPanelY * sy), 0, 0, 0, 0);  // the panel, drawn without blending
}

TEST(ProcessorRoad, DirectDrawFlipAndDrawDibThroughTheRunsHooks) {
  FakeClock clock;
  auto video = open_processor_road(clock);
  ASSERT_TRUE(video);
  ASSERT_EQ(video->mode, kModeProcessor);
  TestGuest g;
  g.runtime.clock = std::shared_ptr<HostClock>(std::shared_ptr<HostClock>(), &clock);  // not owned
  attach_video(g.runtime, std::move(video));
  drive_directdraw(g, [](int x, int y) {
    const int sx = std::max(1, g_presented.picture.width / 640), sy = std::max(1, g_presented.picture.height / 480);
    return g_presented.at(x * sx, y * sy);
  });
}

}  // namespace
}  // namespace recomp::testing

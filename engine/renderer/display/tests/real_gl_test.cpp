// The renderer on a real GL context: the runtime's own kernel32, user32, gdi32 and opengl32 behind
// the engine's import slots and a window on Mesa's software GL. InitGL brings the context up, a
// picture written by convert is uploaded by FindImage, and a hand-built command list draws it on
// a quad and presents the frame, which is read back from the window.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/frame_guest.h"
#include "engine/renderer/display/tests/gl_window_test.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/gl/gl.h"
#include "engine/renderer/gl/tests/gl_guest.h"
#include "engine/renderer/images/tests/images_guest.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/mod/import_table.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/host/video/tests/video_fixture.h"
#include "runtime/src/host/video/window_connect.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;

constexpr uint32_t kGlBack = 0x405, kGlTexture2D = 0x0de1, kGlQuads = 7;

// The picture: four flat quarters, so that filtering cannot move a quarter's middle (left to
// right, top to bottom as convert is told).
constexpr std::array<std::array<int, 3>, 4> kQuarters = {{{200, 30, 50}, {40, 180, 90}, {30, 60, 220}, {240, 210, 20}}};

std::string hex_colour(const std::array<int, 3>& rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

class RealGlFrame : public GlWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(open_gl_window());
    connect(g);

    rt::must_run(dir.path(), "convert -size 32x32 xc:'" + hex_colour(kQuarters[0]) + "' xc:'" + hex_colour(kQuarters[1]) +
                                 "' +append \\( -size 32x32 xc:'" + hex_colour(kQuarters[2]) + "' xc:'" +
                                 hex_colour(kQuarters[3]) + "' +append \\) -append quarters.tga");
    const std::vector<uint8_t> tga = rt::read_file(dir.path() / "quarters.tga");
    g.files["pics/quarters.tga"] = std::string(tga.begin(), tga.end());
    // The picture as the file describes it: convert records a bottom-up origin for rows it
    // stores top-first, so its own reading is oriented as the file says.
    rt::must_run(dir.path(), "convert quarters.tga -auto-orient -depth 8 RGB:quarters.rgb");
    const std::vector<uint8_t> rgb = rt::read_file(dir.path() / "quarters.rgb");
    ASSERT_EQ(rgb.size(), 64u * 64u * 3u);
    for (int q = 0; q < 4; ++q) {
      const size_t at = ((16 + 32 * static_cast<size_t>(q / 2)) * 64 + 16 + 32 * static_cast<size_t>(q % 2)) * 3;
      picture_[q] = {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
  }

  // Draw buffer, one view of one self-described surface whose handler draws the picture on the
  // middle half of the view, and the swap.
  uint32_t command_list(uint32_t image) {
    const uint32_t shader = g.alloc(1024);
    std::memset(guest_span(g.c, shader, 1024), 0, 1024);
    w32(g.c, shader + 96, 1);  // shares batches
    w32(g.c, kSortedShaders, shader);
    const uint32_t surface = g.alloc(96);
    std::memset(guest_span(g.c, surface, 96), 0, 96);
    w32(g.c, surface, 14);
    const uint32_t handler = g.stub([image](CpuContext& c) {
      recomp::call_c(c, kBindImage.address, image);
      recomp::call_c(c, kSetRenderState.address, 0x100u);
      call_gl(c, kGlEnableCell, kGlTexture2D);
      call_gl(c, kGlBeginCell, kGlQuads);
      const float corners[4][4] = {{0, 0, -0.5f, 0.5f}, {1, 0, 0.5f, 0.5f}, {1, 1, 0.5f, -0.5f}, {0, 1, -0.5f, -0.5f}};
      for (const auto& k : corners) {
        call_gl(c, kGlTexCoord2fCell, k[0], k[1]);
        call_gl(c, kGlVertex2fCell, k[2], k[3]);
      }
      call_gl(c, kGlEndCell);
      ret(c);
    });
    w32(g.c, 0x4fb260 + 4 * 14, handler);
    const uint32_t entries = g.alloc(8);
    g.words(entries, {0, surface});

    const uint32_t list = g.alloc(2048);
    std::memset(guest_span(g.c, list, 2048), 0, 2048);
    g.words(list, {3, kGlBack});
    const uint32_t view = list + 8;
    w32(g.c, view, 1);
    const uint32_t parameters = view + 484;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t k = 0; k < 16; ++k) {
      g.f32(parameters + 320 + 4 * k, identity[k]);       // projection
      g.f32(parameters + 124 + 60 + 4 * k, identity[k]);  // world orientation
    }
    g.words(parameters + 296, {0, 0, 640, 480});
    g.f32(parameters + 556, 0.0f);
    g.f32(parameters + 560, 0.0f);
    g.f32(parameters + 564, 0.0f);
    g.f32(parameters + 620, 1.0f);  // clear the colour too
    g.words(view + 1124, {entries, 1});
    w32(g.c, view + 1132, 4);
    w32(g.c, view + 1136, 0);
    return list;
  }

  // The presented picture's box of non-black pixels.
  struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  };
  Box drawn() {
    Box b;
    const Picture& p = rt::g_presented.picture;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const auto rgb = rt::g_presented.at(x, y);
        if (rgb[0] + rgb[1] + rgb[2] < 30) continue;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
    return b;
  }
  void expect_picture_at_the_quad(const char* frame) {
    SCOPED_TRACE(frame);
    const Box b = drawn();
    ASSERT_GE(b.right, 0) << "nothing drawn";
    const Picture& p = rt::g_presented.picture;
    // The quad covers the middle half of the frame.
    EXPECT_NEAR(b.left, p.width / 4, 3);
    EXPECT_NEAR(b.right, 3 * p.width / 4, 3);
    EXPECT_NEAR(b.top, p.height / 4, 3);
    EXPECT_NEAR(b.bottom, 3 * p.height / 4, 3);
    const int w = b.right - b.left, h = b.bottom - b.top;
    for (int q = 0; q < 4; ++q) {
      const int x = b.left + w / 4 + (q % 2) * w / 2, y = b.top + h / 4 + (q / 2) * h / 2;
      SCOPED_TRACE("quarter " + std::to_string(q));
      EXPECT_RGB_NEAR(rt::g_presented.at(x, y), picture_[q][0], picture_[q][1], picture_[q][2], 3);
    }
  }

  rt::TempDir dir;
  FrameGuest g;
  std::array<std::array<int, 3>, 4> picture_{};  // the middles of its quarters, top row first
};

TEST_F(RealGlFrame, PictureDrawnPresentedLoggedAndShutDown) {
  g.call_c<void>(kInitGL.address);
  // The window took the game's size; the event half of the pump, absent here, would see it.
  rt::sdl<decltype(SDL_SyncWindow)>("SDL_SyncWindow")(video_->window);
  ASSERT_NE(r32(g.c, kGlRenderContext), 0u);
  ASSERT_NE(r32(g.c, kWglMakeCurrentCell), 0u);
  EXPECT_EQ(r32(g.c, kRenderConfigRecord + RenderConfig::kColorBits), 32u);
  EXPECT_EQ(r32(g.c, kRenderConfigRecord + RenderConfig::kDepthBits), 24u);
  EXPECT_EQ(r32(g.c, kRenderConfigRecord + RenderConfig::kStencilBits), 8u);

  const uint32_t image = g.find("pics/quarters.tga");
  ASSERT_NE(image, 0u);
  EXPECT_EQ(g.field(image, ImageRecord::kWidth), 64);

  const uint32_t list = command_list(image);
  const int presents = rt::g_presented.presents;
  g.call_c<void>(kRunCommandList.address, list);
  ASSERT_EQ(rt::g_presented.presents, presents + 1);
  expect_picture_at_the_quad("plain");

  // The same frame logged: the wrappers pass the calls on and name them in the log.
  g.set_int(kGlLogFramesVariable, 1);
  g.call_c<void>(kSetGLLogging.address, 1);
  g.call_c<void>(kRunCommandList.address, list);
  ASSERT_EQ(rt::g_presented.presents, presents + 2);
  expect_picture_at_the_quad("logged");
  g.call_c<void>(kSetGLLogging.address, 0);
  std::istringstream lines(g.log());
  std::vector<std::string> logged;
  for (std::string line; std::getline(lines, line);) logged.push_back(line);
  const std::vector<std::string> expected = {"glDrawBuffer", "glMatrixMode", "glLoadMatrixf", "glMatrixMode", "Viewport",
                                             "Scissor",      "Clear",        "Enable",       "Begin",
                                             "glTexCoord2f", "glVertex2f",   "glTexCoord2f",  "glVertex2f",   "glTexCoord2f",
                                             "glVertex2f",   "glTexCoord2f", "glVertex2f",    "glEnd",        "swap"};
  size_t at = 0;
  for (const std::string& line : logged)
    if (at < expected.size() && line == expected[at]) ++at;
  EXPECT_EQ(at, expected.size()) << "missing from " << expected[at] << " on in:\n" << g.log();

  g.call_c<void>(kShutdownGL.address);
  for (const GlSlot& s : kGlSlots) EXPECT_EQ(r32(g.c, s.cell), 0u) << s.name;
  for (const auto& w : kWglCells) EXPECT_EQ(r32(g.c, w.cell), 0u) << w.name;
  for (const uint32_t e : kExtensionCells) EXPECT_EQ(r32(g.c, e), 0u) << std::hex << e;
  EXPECT_EQ(r32(g.c, kGlRenderContext), 0u);
  EXPECT_EQ(r32(g.c, kMainWindow), 0u);
}

}  // namespace
}  // namespace recomp::engine::testing

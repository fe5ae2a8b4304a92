// The 2D entries on a real GL context (the runtime's served Windows and GL functions on a window,
// Mesa's software GL): one 2D screen of fills, line loops, a raw image and a scissored fill,
// presented by the swap command and read back from the window.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/backend/draw2d.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/frame_guest.h"
#include "engine/renderer/display/tests/gl_window_test.h"
#include "engine/renderer/gl/cells.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/host/video/tests/video_fixture.h"
#include "runtime/src/host/video/window_connect.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;

constexpr int kWidth = 640, kHeight = 480;

// The raw image: four flat quarters of 32 x 16, so that filtering cannot reach a quarter's middle.
constexpr std::array<std::array<int, 3>, 4> kQuarters = {{{200, 30, 50}, {40, 180, 90}, {30, 60, 220}, {240, 210, 20}}};

class RealGl2D : public GlWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(open_gl_window());
    connect(g);
  }

  void colour(float r, float gr, float b, float a) {
    const uint32_t rgba = g.alloc(16);
    for (uint32_t k = 0; k < 4; ++k) g.f32(rgba + 4 * k, std::array<float, 4>{r, gr, b, a}[k]);
    g.call_c<void>(kSetDrawColor.address, rgba);
  }
  uint32_t loop(const std::vector<float>& xy) {
    const uint32_t points = g.alloc(static_cast<uint32_t>(4 * xy.size()));
    for (uint32_t k = 0; k < xy.size(); ++k) g.f32(points + 4 * k, xy[k]);
    return points;
  }
  static std::array<int, 3> at(int x, int y) { return rt::g_presented.at(x, y); }

  FrameGuest g;
};

TEST_F(RealGl2D, ScreenOfFillsLinesAndARawImage) {
  g.call_c<void>(kInitGL.address);
  rt::sdl<decltype(SDL_SyncWindow)>("SDL_SyncWindow")(video_->window);
  ASSERT_NE(r32(g.c, kGlRenderContext), 0u);
  w32(g.c, kOverbrightScaleByte, 255);
  g.f64(kRoundingAddend, 0.5);  // the raw image's texture-coordinate inset
  const uint32_t scratch = g.create("*scratch", std::vector<uint8_t>(8 * 8 * 4, 128), 8, 8);
  w32(g.c, kScratchImage, scratch);

  g.call_c<void>(kSetUp2DView.address, 0, 0, kWidth, kHeight, 0.0f, static_cast<float>(kWidth),
                 static_cast<float>(kHeight), 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(r32(g.c, kBackEndStateRecord + BackEndState::kProjection2D), 1u);
  call_gl(g.c, kGlClearColorCell, 0.0f, 0.0f, 0.0f, 1.0f);
  call_gl(g.c, kGlClearCell, 0x4000u);

  colour(1, 0, 0, 1);
  g.call_c<void>(kFillRectBlended.address, 20.0f, 20.0f, 100.0f, 50.0f);
  colour(0, 0.5f, 0, 1);
  g.call_c<void>(kFillRectAdditive.address, 60.0f, 40.0f, 100.0f, 50.0f);
  colour(0, 0, 1, 0.5f);
  g.call_c<void>(kFillRectBlended.address, 260.0f, 20.0f, -60.0f, 40.0f);  // mirrored: 200 to 260

  colour(1, 1, 1, 1);
  g.call_c<void>(kDrawStippledLine.address, loop({300, 200, 400, 200, 400, 260, 300, 260}), 4, 0, 0);
  g.call_c<void>(kDrawStippledLine.address, loop({300, 300, 400, 300, 400, 360, 300, 360}), 4, 1, 0x00ff);

  const uint32_t pixels = g.alloc(64 * 32 * 4);
  for (uint32_t row = 0; row < 32; ++row)
    for (uint32_t col = 0; col < 64; ++col) {
      const auto& q = kQuarters[(row / 16) * 2 + col / 32];
      const uint32_t p = pixels + 4 * (row * 64 + col);
      for (uint32_t k = 0; k < 3; ++k) w8(g.c, p + k, static_cast<uint8_t>(q[k]));
      w8(g.c, p + 3, 255);
    }
  g.call_c<void>(kDrawRawImage.address, 450, 300, 64, 32, 64, 32, pixels, 0, 0);
  EXPECT_EQ(g.field(scratch, ImageRecord::kWidth), 64);

  // GL's scissor rectangle counts rows from the bottom: screen rows 100 to 149.
  colour(1, 0, 0, 1);
  g.call_c<void>(kSetScissor.address, 200, kHeight - 150, 50, 50);
  g.call_c<void>(kFillRectBlended.address, 150.0f, 100.0f, 200.0f, 100.0f);

  const uint32_t list = g.alloc(8);
  g.words(list, {4, 0});
  const int presents = rt::g_presented.presents;
  g.call_c<void>(kRunCommandList.address, list);
  ASSERT_EQ(rt::g_presented.presents, presents + 1);
  ASSERT_EQ(rt::g_presented.picture.width, kWidth);
  ASSERT_EQ(rt::g_presented.picture.height, kHeight);

  EXPECT_RGB_NEAR(at(40, 30), 255, 0, 0, 0);     // blended red alone
  EXPECT_RGB_NEAR(at(90, 55), 255, 127, 0, 0);   // green added over it
  EXPECT_RGB_NEAR(at(140, 80), 0, 127, 0, 0);    // green alone
  EXPECT_RGB_NEAR(at(230, 40), 0, 0, 127, 1);    // half-transparent blue over black
  EXPECT_RGB_NEAR(at(190, 40), 0, 0, 0, 0);      // left of the mirrored rectangle
  EXPECT_RGB_NEAR(at(10, 10), 0, 0, 0, 0);

  // The solid loop's top edge lies on row 199 or 200 over its whole length; the stippled one's
  // has gaps.
  auto edge_lit = [](int x, int y) { return at(x, y - 1)[0] == 255 || at(x, y)[0] == 255; };
  int solid = 0, stippled = 0;
  for (int x = 310; x < 390; ++x) {
    solid += edge_lit(x, 200) ? 1 : 0;
    stippled += edge_lit(x, 300) ? 1 : 0;
  }
  EXPECT_EQ(solid, 80);
  EXPECT_GT(stippled, 20);
  EXPECT_LT(stippled, 60);
  EXPECT_RGB_NEAR(at(350, 230), 0, 0, 0, 0);  // inside the loop

  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE("quarter " + std::to_string(q));
    EXPECT_RGB_NEAR(at(450 + 16 + 32 * (q % 2), 300 + 8 + 16 * (q / 2)), kQuarters[q][0], kQuarters[q][1],
                    kQuarters[q][2], 0);
  }

  EXPECT_RGB_NEAR(at(225, 125), 255, 0, 0, 0);  // inside the scissor
  EXPECT_RGB_NEAR(at(175, 125), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(at(225, 175), 0, 0, 0, 0);

  g.call_c<void>(kShutdownGL.address);
}

}  // namespace
}  // namespace recomp::engine::testing

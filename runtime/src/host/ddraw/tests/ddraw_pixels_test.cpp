#include <gtest/gtest.h>

#include <cstring>

#include "runtime/src/host/ddraw/ddraw_pixels.h"
#include "runtime/src/host/glide/glide.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::Stopped;
using testing::TestGuest;

// A surface whose block is followed by 64 marker bytes that no routine may read or write.
SurfaceRecord make_surface(TestGuest& g, uint32_t width, uint32_t height, uint32_t bpp, uint8_t marker = 0xEE) {
  SurfaceRecord s;
  s.width = width;
  s.height = height;
  s.bytes_per_pixel = bpp;
  const uint32_t size = width * height * bpp;
  s.pixels = g.alloc(size + 64);
  std::memset(g.c.memory + s.pixels, 0, size);
  std::memset(g.c.memory + s.pixels + size, marker, 64);
  return s;
}

uint32_t px(TestGuest& g, const SurfaceRecord& s, uint32_t x, uint32_t y) {
  const uint32_t a = s.pixels + s.bytes_per_pixel * (x + y * s.width);
  return s.bytes_per_pixel == 2 ? r16(g.c, a) : r8(g.c, a);
}

void paint(TestGuest& g, const SurfaceRecord& s, uint32_t value) {
  for (uint32_t y = 0; y < s.height; ++y)
    for (uint32_t x = 0; x < s.width; ++x) {
      const uint32_t a = s.pixels + s.bytes_per_pixel * (x + y * s.width);
      if (s.bytes_per_pixel == 2) {
        w16(g.c, a, static_cast<uint16_t>(value));
      } else {
        w8(g.c, a, static_cast<uint8_t>(value));
      }
    }
}

uint32_t count_value(TestGuest& g, const SurfaceRecord& s, uint32_t value) {
  uint32_t n = 0;
  for (uint32_t y = 0; y < s.height; ++y)
    for (uint32_t x = 0; x < s.width; ++x) n += px(g, s, x, y) == value;
  return n;
}

bool marker_intact(TestGuest& g, const SurfaceRecord& s, uint8_t marker = 0xEE) {
  const uint32_t end = s.pixels + s.width * s.height * s.bytes_per_pixel;
  for (uint32_t i = 0; i < 64; ++i)
    if (r8(g.c, end + i) != marker) return false;
  return true;
}

TEST(DdrawBlit, CutAtDestinationRowEnd) {
  TestGuest g;
  auto src = make_surface(g, 100, 100, 2);
  auto dst = make_surface(g, 640, 10, 2);
  paint(g, src, 0x1234);
  blit_surface(g.c, dst, 600, 0, src, {0, 0, 100, 100}, false, 0);
  EXPECT_EQ(count_value(g, dst, 0x1234), 40u * 10u);
  EXPECT_EQ(px(g, dst, 639, 9), 0x1234u);
  EXPECT_EQ(px(g, dst, 599, 0), 0u);
  EXPECT_TRUE(marker_intact(g, dst));
}

TEST(DdrawBlit, RowsCutByBothHeights) {
  struct Case {
    GuestRect rect;
    uint32_t y;
    uint32_t rows;
  };
  const Case cases[] = {
      {{0, 8, 4, 20}, 0, 2},   // source rectangle past the source's bottom
      {{0, 0, 4, 10}, 27, 3},  // destination y near the destination's bottom
      {{0, 5, 4, 10}, 28, 2},  // both
      {{0, 5, 4, 5}, 0, 0},    // bottom <= top
      {{4, 0, 4, 10}, 0, 0},   // left >= right
      {{6, 9, 2, 3}, 0, 0},    // inverted
  };
  for (const Case& k : cases) {
    TestGuest g;
    auto src = make_surface(g, 4, 10, 1);
    auto dst = make_surface(g, 4, 30, 1);
    paint(g, src, 7);
    blit_surface(g.c, dst, 0, k.y, src, k.rect, false, 0);
    EXPECT_EQ(count_value(g, dst, 7), k.rows * 4) << k.rect.top << " " << k.y;
    EXPECT_TRUE(marker_intact(g, dst));
  }
}

TEST(DdrawBlit, CopyRuleByBytesPerPixel) {
  struct Case {
    uint32_t from, to, value, expect;
  };
  const Case cases[] = {{1, 1, 0xAB, 0xAB}, {2, 2, 0xBEEF, 0xBEEF}, {1, 2, 0xC8, 0x00C8}, {2, 1, 0xBEEF, 0xEF}};
  for (const Case& k : cases) {
    TestGuest g;
    auto src = make_surface(g, 3, 2, k.from);
    auto dst = make_surface(g, 3, 2, k.to);
    paint(g, src, k.value);
    blit_surface(g.c, dst, 0, 0, src, {0, 0, 3, 2}, false, 0);
    EXPECT_EQ(count_value(g, dst, k.expect), 6u) << k.from << "->" << k.to;
  }
}

TEST(DdrawBlit, ColourKeySkipsKeyPixels) {
  TestGuest g;
  auto src = make_surface(g, 4, 1, 2);
  auto dst = make_surface(g, 4, 1, 2);
  paint(g, dst, 0x5555);
  w16(g.c, src.pixels, 0xF81F);
  w16(g.c, src.pixels + 2, 0x0001);
  w16(g.c, src.pixels + 4, 0xF81F);
  w16(g.c, src.pixels + 6, 0x00FF);
  blit_surface(g.c, dst, 0, 0, src, {0, 0, 4, 1}, true, 0xF81F);
  EXPECT_EQ(px(g, dst, 0, 0), 0x5555u);
  EXPECT_EQ(px(g, dst, 1, 0), 0x0001u);
  EXPECT_EQ(px(g, dst, 2, 0), 0x5555u);
  EXPECT_EQ(px(g, dst, 3, 0), 0x00FFu);

  auto src8 = make_surface(g, 2, 1, 1);
  auto dst8 = make_surface(g, 2, 1, 1);
  paint(g, src8, 0xFF);
  blit_surface(g.c, dst8, 0, 0, src8, {0, 0, 2, 1}, true, 0x1FF);
  EXPECT_EQ(count_value(g, dst8, 0xFF), 2u);
}

TEST(DdrawFill, CutToSurfaceAndLowBits) {
  TestGuest g;
  auto s8 = make_surface(g, 10, 5, 1);
  fill_surface(g.c, s8, {2, 1, 100, 100}, 0x12345678);
  EXPECT_EQ(count_value(g, s8, 0x78), 8u * 4u);
  EXPECT_EQ(px(g, s8, 1, 1), 0u);
  EXPECT_TRUE(marker_intact(g, s8));

  auto s16 = make_surface(g, 10, 5, 2);
  fill_surface(g.c, s16, {0, 0, 3, 2}, 0x12345678);
  EXPECT_EQ(count_value(g, s16, 0x5678), 6u);
  // A negative left is a huge unsigned column: nothing; an empty range: nothing.
  fill_surface(g.c, s16, {-5, 0, 3, 5}, 0xFFFF);
  fill_surface(g.c, s16, {4, 3, 4, 5}, 0xFFFF);
  EXPECT_EQ(count_value(g, s16, 0xFFFF), 0u);
  EXPECT_TRUE(marker_intact(g, s16));
}

TEST(DdrawSurface, MissingSurfaceStops) {
  TestGuest g;
  try {
    find_surface(g.runtime.ddraw, 0xABCDEF);
    FAIL();
  } catch (const Stopped& s) {
    EXPECT_EQ(s.message, "no surface at 0xabcdef");
  }
}

TEST(DdrawPalette, SetEntriesRanges) {
  TestGuest g;
  DirectDrawState& dd = g.runtime.ddraw;
  dd.palettes[0x100] = DdPalette{};
  const uint32_t table = g.alloc(1024);
  for (uint32_t i = 0; i < 256; ++i) w32(g.c, table + 4 * i, 0xFF000000u | (i + 1) << 16 | i << 8 | 0x40);
  set_palette_entries(dd, g.c, 0x100, 250, 10, table);
  for (int i = 0; i < 250; ++i) EXPECT_EQ(dd.palettes[0x100][i * 3], 0) << i;
  for (int i = 250; i < 256; ++i) {
    EXPECT_EQ(dd.palettes[0x100][i * 3], 0x40);
    EXPECT_EQ(dd.palettes[0x100][i * 3 + 1], i - 250);
    EXPECT_EQ(dd.palettes[0x100][i * 3 + 2], i - 249);
  }
  const DdPalette before = dd.palettes[0x100];
  set_palette_entries(dd, g.c, 0x100, 257, 10, table);
  set_palette_entries(dd, g.c, 0x100, 256, 10, table);
  EXPECT_EQ(dd.palettes[0x100], before);
  set_palette_entries(dd, g.c, 0x200, 0, 256, table);
  EXPECT_EQ(dd.palettes.count(0x200), 0u);
}

TEST(DdrawPalette, ActivePaletteFallsBackToGrey) {
  TestGuest g;
  DirectDrawState& dd = g.runtime.ddraw;
  EXPECT_EQ(active_palette(dd)[77 * 3 + 1], 77);
  dd.attached_palette = 0x300;  // not in the map
  EXPECT_EQ(active_palette(dd)[200 * 3 + 2], 200);
  dd.palettes[0x300] = DdPalette{};
  dd.palettes[0x300][200 * 3] = 9;
  EXPECT_EQ(active_palette(dd)[200 * 3], 9);
  EXPECT_EQ(active_palette(dd)[200 * 3 + 2], 0);
}

class FramePicture : public ::testing::Test {
 protected:
  uint32_t make_primary(uint32_t width, uint32_t height, uint32_t bpp, uint32_t value) {
    SurfaceRecord s = make_surface(g, width, height, bpp, 0x55);  // marker 0x5555 must not appear
    paint(g, s, value);
    const uint32_t object = g.alloc(8);
    g.runtime.ddraw.surfaces[object] = s;
    g.runtime.ddraw.primary = object;
    g.runtime.ddraw.guest = &g.c;
    return object;
  }
  TestGuest g;
};

TEST_F(FramePicture, NothingWithoutPrimaryOrPicture) {
  EXPECT_FALSE(ddraw_frame_pixels(g.runtime));
  g.runtime.ddraw.primary = 0x1234;
  g.runtime.ddraw.guest = &g.c;
  EXPECT_FALSE(ddraw_frame_pixels(g.runtime));
}

TEST_F(FramePicture, DrawDibWinsAndPrimaryInPlace) {
  const uint32_t object = make_primary(640, 480, 2, 0x1234);
  auto p = ddraw_frame_pixels(g.runtime);
  ASSERT_TRUE(p);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(p->pixels), g.c.memory + g.runtime.ddraw.surfaces[object].pixels);
  EXPECT_EQ(p->pitch, 1280);
  g.runtime.ddraw.drawdib = std::make_unique<DrawDibPicture>();
  p = ddraw_frame_pixels(g.runtime);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels, g.runtime.ddraw.drawdib->data());
}

TEST_F(FramePicture, EightBitThroughPaletteOrGrey) {
  make_primary(640, 480, 1, 200);
  auto p = ddraw_frame_pixels(g.runtime);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels[639 + 479 * 640], (200 >> 3) << 11 | (200 >> 2) << 5 | 200 >> 3);
  g.runtime.ddraw.palettes[0x40] = DdPalette{};
  g.runtime.ddraw.palettes[0x40][200 * 3] = 0xFF;
  g.runtime.ddraw.palettes[0x40][200 * 3 + 1] = 0x84;
  g.runtime.ddraw.attached_palette = 0x40;
  p = ddraw_frame_pixels(g.runtime);
  EXPECT_EQ(p->pixels[0], 0xF800 | (0x84 >> 2) << 5);
}

TEST_F(FramePicture, OtherSizesTopLeftRestBlack) {
  struct Case {
    uint32_t width, height, bpp;
  };
  const Case cases[] = {{320, 240, 1}, {320, 240, 2}, {800, 600, 1}, {800, 600, 2}, {0, 0, 1}, {0, 0, 2}};
  for (const Case& k : cases) {
    TestGuest fresh;
    std::swap(g.runtime.ddraw, fresh.runtime.ddraw);
    make_primary(k.width, k.height, k.bpp, 0xFF);
    auto p = ddraw_frame_pixels(g.runtime);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pitch, 1280);
    const uint16_t inside = k.bpp == 2 ? 0x00FF : 0xFFFF;
    const uint32_t w = std::min(k.width, 640u), h = std::min(k.height, 480u);
    uint32_t in = 0, black = 0, marker = 0;
    for (uint32_t y = 0; y < 480; ++y)
      for (uint32_t x = 0; x < 640; ++x) {
        const uint16_t v = p->pixels[x + y * 640];
        marker += v == 0x5555;
        if (x < w && y < h) {
          in += v == inside;
        } else {
          black += v == 0;
        }
      }
    EXPECT_EQ(in, w * h) << k.width << "x" << k.height << "x" << k.bpp;
    EXPECT_EQ(black, 640 * 480 - w * h);
    EXPECT_EQ(marker, 0u);
  }
}

class Dib : public ::testing::Test {
 protected:
  // A BITMAPINFOHEADER at `header`, table of `entries` quads after it.
  uint32_t header(int32_t width, int32_t height, uint16_t bits, uint32_t used = 0) {
    const uint32_t h = g.alloc(40 + 1024);
    g.words(h, {40, static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
    w16(g.c, h + 12, 1);
    w16(g.c, h + 14, bits);
    w32(g.c, h + 32, used);
    return h;
  }
  TestGuest g;
};

TEST_F(Dib, BottomUpAndTopDownEightBit) {
  for (int32_t sign : {1, -1}) {
    const uint32_t h = header(320, 200 * sign, 8);
    w32(g.c, h + 40 + 4 * 1, 0x00FF0000);  // index 1: red
    w32(g.c, h + 40 + 4 * 2, 0x000000FF);  // index 2: blue
    const uint32_t bits = g.alloc(320 * 200);
    std::memset(g.c.memory + bits, 2, 320 * 200);
    // The picture's top row is red.
    const uint32_t top = sign > 0 ? 199u : 0u;
    std::memset(g.c.memory + bits + top * 320, 1, 320);
    const uint64_t before = g.runtime.ddraw.frame_counter;
    ASSERT_TRUE(convert_dib(g.c, h, bits));
    EXPECT_EQ(g.runtime.ddraw.frame_counter, before + 1);
    const auto& p = *g.runtime.ddraw.drawdib;
    EXPECT_EQ(p[0], 0xF800);
    EXPECT_EQ(p[319], 0xF800);
    EXPECT_EQ(p[1 * 640], 0x001F);
    EXPECT_EQ(p[199 * 640 + 319], 0x001F);
    EXPECT_EQ(p[320], 0);
    EXPECT_EQ(p[200 * 640], 0);
  }
}

TEST_F(Dib, TwentyFourBitPaddingTableSizeAndImplicitBits) {
  // 24-bit, width 3: 9 bytes a row, stride 12; bits follow the header (no table).
  uint32_t h = header(3, -2, 24);
  const uint8_t row0[12] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 9, 9, 9};
  const uint8_t row1[12] = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 9, 9, 9};
  std::memcpy(g.c.memory + h + 40, row0, 12);
  std::memcpy(g.c.memory + h + 52, row1, 12);
  ASSERT_TRUE(convert_dib(g.c, h, 0));
  const auto& p = *g.runtime.ddraw.drawdib;
  EXPECT_EQ(p[0], 0x001F);
  EXPECT_EQ(p[1], 0x07E0);
  EXPECT_EQ(p[2], 0xF800);
  EXPECT_EQ(p[3], 0);
  EXPECT_EQ(p[640], 0);
  EXPECT_EQ(p[642], 0xFFFF);

  // 8-bit, width 3 (stride 4), biClrUsed 16: the bits start after 16 quads.
  h = header(3, -2, 8, 16);
  w32(g.c, h + 40 + 4 * 5, 0x0000FF00);
  const uint8_t bits8[8] = {5, 0, 5, 0xAA, 0, 5, 0, 0xAA};
  std::memcpy(g.c.memory + h + 40 + 64, bits8, 8);
  ASSERT_TRUE(convert_dib(g.c, h, 0));
  const auto& q = *g.runtime.ddraw.drawdib;
  EXPECT_EQ(q[0], 0x07E0);
  EXPECT_EQ(q[1], 0);
  EXPECT_EQ(q[2], 0x07E0);
  EXPECT_EQ(q[640], 0);
  EXPECT_EQ(q[641], 0x07E0);
}

TEST_F(Dib, RefusedKeepsPicture) {
  struct Case {
    int32_t width, height;
    uint16_t bits;
  };
  const Case cases[] = {{0, 10, 8}, {4097, 10, 8}, {10, 0, 8}, {10, 4097, 24}, {10, -4097, 8}, {10, 10, 16}};
  g.runtime.ddraw.drawdib = std::make_unique<DrawDibPicture>();
  const uint16_t* kept = g.runtime.ddraw.drawdib->data();
  for (const Case& k : cases) {
    EXPECT_FALSE(convert_dib(g.c, header(k.width, k.height, k.bits), 0x1000));
    EXPECT_EQ(g.runtime.ddraw.drawdib->data(), kept);
    EXPECT_EQ(g.runtime.ddraw.frame_counter, 0u);
  }
}

class Capture : public FramePicture {};

TEST_F(Capture, SourcesInPrecedence) {
  EXPECT_FALSE(capture_source_picture(g.runtime));

  make_primary(3, 2, 1, 7);
  g.runtime.ddraw.palettes[0x40] = DdPalette{};
  g.runtime.ddraw.palettes[0x40][7 * 3] = 10;
  g.runtime.ddraw.palettes[0x40][7 * 3 + 2] = 30;
  g.runtime.ddraw.attached_palette = 0x40;
  auto p = capture_source_picture(g.runtime);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 3);
  EXPECT_EQ(p->height, 2);
  EXPECT_EQ(p->rgb, (std::vector<uint8_t>{10, 0, 30, 10, 0, 30, 10, 0, 30, 10, 0, 30, 10, 0, 30, 10, 0, 30}));

  make_primary(2, 1, 2, 0x8410);
  p = capture_source_picture(g.runtime);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->rgb, (std::vector<uint8_t>{131, 129, 131, 131, 129, 131}));
  w16(g.c, g.runtime.ddraw.surfaces[g.runtime.ddraw.primary].pixels, 0xFFFF);
  EXPECT_EQ(capture_source_picture(g.runtime)->rgb[0], 255);
  EXPECT_EQ(capture_source_picture(g.runtime)->rgb[1], 255);

  // Glide's front buffer (the one not drawn into) wins over the primary; buffers that don't
  // hold the surface fall through to it.
  auto glide = std::make_shared<GlideState>();
  glide->width = 2;
  glide->height = 1;
  g.runtime.glide = glide;
  g.runtime.glide_picture = &glide_front_picture;
  EXPECT_EQ(capture_source_picture(g.runtime)->width, 2);
  EXPECT_EQ(capture_source_picture(g.runtime)->rgb[1], 255);
  glide->colour[0] = {0x00FFFFFF, 0x00FFFFFF};
  glide->colour[1] = {0xAA102030, 0x00405060};
  p = capture_source_picture(g.runtime);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->rgb, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
  glide->back = 1;
  EXPECT_EQ(capture_source_picture(g.runtime)->rgb[0], 0xFF);

  g.runtime.ddraw.drawdib = std::make_unique<DrawDibPicture>();
  g.runtime.ddraw.drawdib->fill(0x8410);
  p = capture_source_picture(g.runtime);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 640);
  EXPECT_EQ(p->rgb.size(), 640u * 480u * 3u);
  EXPECT_EQ(p->rgb[3 * 1000 + 1], 129);

  g.runtime.opengl.captured_frame = GlPicture{1, 1, {1, 2, 3}};
  p = capture_source_picture(g.runtime);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->rgb, (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace recomp

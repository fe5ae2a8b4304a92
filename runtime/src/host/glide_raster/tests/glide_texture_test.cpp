#include "runtime/src/host/glide_raster/glide_texture.h"

#include <gtest/gtest.h>

#include <vector>

namespace recomp {
namespace {

Palette zero_palette() { return Palette{}; }

TEST(GlideTexel, ExamplesOfEveryFormat) {
  Palette pal{};
  pal[7] = 0x00345678;
  struct Case {
    int32_t format;
    uint32_t texel;
    uint32_t argb;
  };
  const Case cases[] = {
      {0, 0x4D, 0xFF486D55},   {1, 0x12, 0xFFFF00FF},   {2, 0x9C, 0x9C000000},   {3, 0x9C, 0xFF9C9C9C},
      {4, 0x5A, 0x55AAAAAA},   {5, 0x07, 0xFF345678},   {6, 0x07, 0xFFFF00FF},   {7, 0x07, 0xFFFF00FF},
      {8, 0x80E3, 0x80FF00FF}, {9, 0x80E3, 0xFFFF00FF}, {10, 0x0841, 0xFF080808}, {11, 0x7C1F, 0x00FF00FF},
      {11, 0x8210, 0xFF008383}, {12, 0x1234, 0x11223344}, {13, 0x7F40, 0x7F404040}, {14, 0xAB07, 0xAB345678},
      {15, 0x1234, 0xFFFF00FF}, {16, 0x1234, 0xFFFF00FF},
  };
  for (const Case& k : cases) EXPECT_EQ(texel_to_argb(k.format, k.texel, pal), k.argb) << k.format;
  for (int32_t f = 0; f <= 16; ++f) EXPECT_EQ(texel_bytes(f), f > 7 ? 2u : 1u);
}

uint32_t ex(uint32_t v, uint32_t bits) { return v * 255 / ((1u << bits) - 1); }

TEST(GlideTexel, SweepMatchesChannelExpansion) {
  const Palette pal = zero_palette();
  for (uint32_t t = 0; t < 256; ++t) {
    ASSERT_EQ(texel_to_argb(0, t, pal), 0xFF000000u | ex(t >> 5, 3) << 16 | ex((t >> 2) & 7, 3) << 8 | ex(t & 3, 2));
    ASSERT_EQ(texel_to_argb(4, t, pal), ex(t >> 4, 4) << 24 | ex(t & 15, 4) * 0x010101u);
  }
  for (uint32_t t = 0; t < 65536; ++t) {
    ASSERT_EQ(texel_to_argb(10, t, pal),
              0xFF000000u | ex(t >> 11, 5) << 16 | ex((t >> 5) & 63, 6) << 8 | ex(t & 31, 5));
    ASSERT_EQ(texel_to_argb(11, t, pal), ((t >> 15) ? 0xFF000000u : 0u) | ex((t >> 10) & 31, 5) << 16 |
                                             ex((t >> 5) & 31, 5) << 8 | ex(t & 31, 5));
    ASSERT_EQ(texel_to_argb(12, t, pal),
              ex(t >> 12, 4) << 24 | ex((t >> 8) & 15, 4) << 16 | ex((t >> 4) & 15, 4) << 8 | ex(t & 15, 4));
    ASSERT_EQ(texel_to_argb(8, t, pal),
              (t >> 8) << 24 | ex((t >> 5) & 7, 3) << 16 | ex((t >> 2) & 7, 3) << 8 | ex(t & 3, 2));
  }
}

TEST(GlideTextureSize, LevelsAndRequiredBytes) {
  EXPECT_EQ(level_width(1, 0), 128u);
  EXPECT_EQ(level_height(1, 0), 16u);
  EXPECT_EQ(level_width(3, 6), 4u);
  EXPECT_EQ(level_height(3, 6), 32u);
  EXPECT_EQ(level_width(8, 0), 1u);
  EXPECT_EQ(level_height(8, 0), 1u);
  struct Case {
    TextureShape shape;
    uint32_t bytes;
  };
  const Case cases[] = {
      {{0, 0, 3, 10}, 131072}, {{8, 0, 3, 10}, 174768}, {{8, 0, 3, 3}, 87384},
      {{3, 1, 0, 5}, 2688},    {{8, 8, 3, 3}, 8},       {{2, 5, 3, 3}, 0},
      // Out-of-range codes are clamped to 0..8: a 2^31-level chain never happens.
      {{0x7FFFFFFF, 0, 3, 3}, 87384},
  };
  for (const Case& k : cases) EXPECT_EQ(texture_memory_required(k.shape), k.bytes);
}

TEST(GlideTextureConvert, LevelsReadBackToBack) {
  // LOD 7..8 at 1:1, intensity 8: a 2 x 2 level then a 1 x 1 level.
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5};
  auto t = convert_texture({8, 7, 3, 3}, data, Palette{});
  ASSERT_EQ(t->levels.size(), 2u);
  EXPECT_EQ(t->levels[0].pixels, (std::vector<uint32_t>{0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404}));
  EXPECT_EQ(t->levels[1].pixels, std::vector<uint32_t>{0xFF050505});
  EXPECT_FLOAT_EQ(t->s_scale, 1.0f);
  // 8:1 at LOD 8 is 1 x 1 (both sides at least 1); 1:4 at LOD 6 is 1 x 4.
  auto tall = convert_texture({6, 6, 5, 3}, std::vector<uint8_t>(4, 9), Palette{});
  EXPECT_EQ(tall->levels[0].width, 1u);
  EXPECT_EQ(tall->levels[0].height, 4u);
  EXPECT_FLOAT_EQ(tall->s_scale, 0.25f);
  EXPECT_FLOAT_EQ(tall->t_scale, 1.0f);
  EXPECT_TRUE(convert_texture({2, 5, 3, 3}, data, Palette{})->levels.empty());
}

TEST(GlideTextureConvert, PaletteOfDownloadTime) {
  Palette pal{};
  pal[1] = 0x12345678 & 0xFFFFFF;
  const std::vector<uint8_t> data = {1};
  auto t = convert_texture({8, 8, 3, 5}, data, pal);
  pal[1] = 0;
  EXPECT_EQ(t->levels[0].pixels[0], 0xFF345678u);
}

}  // namespace
}  // namespace recomp

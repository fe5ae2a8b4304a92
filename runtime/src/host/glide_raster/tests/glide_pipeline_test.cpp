#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/src/host/glide_raster/glide_batch.h"

namespace recomp {
namespace {

struct Small {
  std::vector<uint32_t> colour = std::vector<uint32_t>(64, 0);
  std::vector<float> depth = std::vector<float>(64, 0.0f);
  uint32_t at(int x, int y) const { return colour[static_cast<size_t>(y * 8 + x)]; }
  void draw(DrawBatch& batch) { glide_raster_flush(batch, RasterTarget{colour, depth, nullptr, 8, 8, 1}); }
};

GlideVertex vtx(float x, float y, float c = 255, float a = 255, float oow = 1, float sow = 0, float tow = 0) {
  return GlideVertex{x, y, c, c, c, a, oow, sow, tow};
}

// A triangle covering the whole 8 x 8 surface with constant attributes.
void cover(DrawBatch& batch, const GlideSettings& g, float c = 255, float a = 255, float oow = 1,
           const TextureBook& book = TextureBook{}, float sow = 0, float tow = 0) {
  queue_triangle(batch, book, g, vtx(-10, -10, c, a, oow, sow, tow), vtx(30, -10, c, a, oow, sow, tow),
                 vtx(-10, 30, c, a, oow, sow, tow));
}

int count_drawn(const Small& s) {
  int n = 0;
  for (uint32_t p : s.colour) n += p != 0;
  return n;
}

TEST(GlidePipeline, CoverageAtPixelCentresAndCulling) {
  for (uint32_t cull : {0u, 1u, 2u}) {
    Small s;
    DrawBatch b;
    GlideSettings g;
    g.cull_mode = cull;
    queue_triangle(b, TextureBook{}, g, vtx(0.5f, 0.5f), vtx(4.5f, 0.5f), vtx(0.5f, 4.5f));  // A > 0
    s.draw(b);
    if (cull == 2) {
      EXPECT_EQ(count_drawn(s), 0);
      continue;
    }
    EXPECT_EQ(count_drawn(s), 15);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) EXPECT_EQ(s.at(x, y) != 0, x + y <= 4 && x <= 4 && y <= 4) << x << "," << y;
  }
  Small reversed;
  DrawBatch b;
  GlideSettings g;
  g.cull_mode = 1;
  queue_triangle(b, TextureBook{}, g, vtx(0.5f, 0.5f), vtx(0.5f, 4.5f), vtx(4.5f, 0.5f));  // A < 0
  reversed.draw(b);
  EXPECT_EQ(count_drawn(reversed), 0);
  for (uint32_t cull : {0u, 1u, 2u}) {
    Small s;
    DrawBatch line;
    g.cull_mode = cull;
    queue_triangle(line, TextureBook{}, g, vtx(0, 0), vtx(4, 4), vtx(8, 8));
    s.draw(line);
    EXPECT_EQ(count_drawn(s), 0);
  }
}

TEST(GlidePipeline, SharedEdgeDrawnByBothTriangles) {
  Small s;
  DrawBatch b;
  GlideSettings g;
  g.blend_source = 4;  // one
  g.blend_destination = 4;
  queue_triangle(b, TextureBook{}, g, vtx(0.5f, 0.5f, 16), vtx(4.5f, 0.5f, 16), vtx(0.5f, 4.5f, 16));
  queue_triangle(b, TextureBook{}, g, vtx(4.5f, 0.5f, 16), vtx(4.5f, 4.5f, 16), vtx(0.5f, 4.5f, 16));
  s.draw(b);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(s.at(x, y), (x + y == 4 ? 32u : 16u) * 0x010101u) << x << "," << y;
  EXPECT_EQ(s.at(5, 0), 0u);
}

TEST(GlidePipeline, ClipWindowCutsTheBox) {
  Small s;
  DrawBatch b;
  GlideSettings g;
  g.clip_min_x = 2;
  g.clip_min_y = 1;
  g.clip_max_x = 5;
  g.clip_max_y = 3;
  cover(b, g);
  s.draw(b);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.at(x, y) != 0, x >= 2 && x < 5 && y >= 1 && y < 3);
}

TEST(GlidePipeline, GouraudFromBarycentricWeights) {
  Small s;
  DrawBatch b;
  GlideVertex v0 = vtx(0, 0, 0), v1 = vtx(8, 0, 0), v2 = vtx(0, 8, 0);
  v1.r = 255;  // red weight at (2.5, 1.5) is 2.5 / 8
  v2.g = 255;  // green weight is 1.5 / 8
  queue_triangle(b, TextureBook{}, GlideSettings{}, v0, v1, v2);
  s.draw(b);
  EXPECT_EQ(s.at(2, 1), (79u << 16) | (47u << 8));
}

// Iterated colour 100 and alpha 200; constant colour A 128, channels 80; untextured (white texel).
TEST(GlidePipeline, ColourCombineTable) {
  struct Case {
    CombineUnit unit;
    uint32_t channel;
  };
  const Case cases[] = {
      {{0, 0, 0, 2, false}, 0},    {{1, 0, 0, 2, false}, 100},  {{2, 0, 0, 2, false}, 200},
      {{3, 2, 0, 2, false}, 40},   {{4, 0, 0, 2, false}, 100},  {{5, 1, 0, 2, false}, 231},
      {{6, 8, 0, 2, false}, 0},    {{7, 3, 0, 2, false}, 84},   {{8, 9, 0, 2, false}, 187},
      {{9, 1, 0, 2, false}, 0},    {{16, 9, 0, 2, false}, 39},  {{17, 0, 0, 2, false}, 200},
      {{42, 0, 0, 2, false}, 100}, {{1, 0, 0, 2, true}, 155},   {{1, 0, 1, 0, false}, 80},
      {{3, 1, 0, 1, false}, 100},  {{3, 4, 0, 1, false}, 255},  {{3, 12, 0, 1, false}, 0},
      {{3, 10, 0, 2, false}, 39},  {{3, 11, 0, 0, false}, 21},  {{3, 8, 0, 0, false}, 100},
  };
  for (const Case& k : cases) {
    Small s;
    DrawBatch b;
    GlideSettings g;
    g.constant_colour = 0x80505050;
    g.colour_combine = k.unit;
    cover(b, g, 100, 200);
    s.draw(b);
    EXPECT_EQ(s.at(3, 3), k.channel * 0x010101u) << k.unit.function << " " << k.unit.factor;
  }
}

TEST(GlidePipeline, AlphaCombineAndTest) {
  struct Case {
    CombineUnit unit;
    uint32_t test;
    float reference;
    bool drawn;
  };
  const Case cases[] = {
      {{1, 0, 0, 0, false}, 1, 201, true},  {{1, 0, 0, 0, false}, 1, 200, false},
      {{1, 0, 0, 0, false}, 2, 200, true},  {{1, 0, 1, 0, false}, 2, 128, true},
      {{1, 0, 0, 0, true}, 2, 55, true},    {{3, 4, 0, 2, false}, 2, 128, true},
      {{0, 0, 0, 0, false}, 0, 0, false},   {{1, 0, 0, 0, false}, 3, 200, true},
      {{1, 0, 0, 0, false}, 4, 200, false}, {{1, 0, 0, 0, false}, 5, 200, false},
      {{1, 0, 0, 0, false}, 6, 200, true},  {{1, 0, 0, 0, false}, 9, 999, true},
  };
  for (const Case& k : cases) {
    Small s;
    DrawBatch b;
    GlideSettings g;
    g.constant_colour = 0x80505050;
    g.alpha_combine = k.unit;
    g.alpha_test_function = k.test;
    g.alpha_reference = k.reference;
    cover(b, g, 100, 200);
    s.draw(b);
    EXPECT_EQ(s.at(0, 0) != 0, k.drawn) << k.unit.function << " test " << k.test;
  }
}

TEST(GlidePipeline, DepthFunctionsOnW) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    uint32_t function;
    float stored;
    bool drawn;
  };
  // Pixel w is 1.0.
  const Case cases[] = {{0, 2, false}, {1, 2, true},  {2, 2, false}, {2, 1, true},   {3, 1, true},
                        {4, 2, false}, {4, 0.5f, true}, {5, 1, false}, {5, nan, true}, {6, 2, false},
                        {7, 2, true},  {1, 0, false}, {1, nan, false}};
  for (const Case& k : cases) {
    Small s;
    std::fill(s.depth.begin(), s.depth.end(), k.stored);
    DrawBatch b;
    GlideSettings g;
    g.depth_mode = 1;
    g.depth_function = k.function;
    cover(b, g);
    s.draw(b);
    EXPECT_EQ(s.at(2, 2) != 0, k.drawn) << k.function << " " << k.stored;
  }
  Small s;
  DrawBatch b;
  GlideSettings g;
  g.depth_write = true;
  g.colour_write = false;
  cover(b, g, 255, 255, 0.5f);
  s.draw(b);
  EXPECT_EQ(s.depth[9], 2.0f);
  EXPECT_EQ(s.at(1, 1), 0u);
}

TEST(GlidePipeline, TableAndVertexFog) {
  struct Case {
    uint32_t mode;
    float oow;
    float alpha;
    uint32_t pixel;
  };
  // Table: index 0 -> 0, index 1 -> 255. Fog colour red over white.
  const Case cases[] = {
      {2, 1.0f, 255, 0xFFFFFF},          // w 1: index 0, fraction 0
      {2, 0.875f, 255, 0xFF0000},        // w 8/7: index 1
      {2, 2.0f, 255, 0xFFFFFF},          // w below 1 acts as 1
      {1, 1.0f, 255, 0xFF0000},          // vertex fog from alpha
      {1, 1.0f, 0, 0xFFFFFF},
      {3, 0.875f, 255, 0xFFFFFF},        // mode 3: none
      {6, 0.875f, 255, 0xFF0000},        // only the low two bits count
  };
  for (const Case& k : cases) {
    Small s;
    DrawBatch b;
    GlideSettings g;
    g.fog_mode = k.mode;
    g.fog_colour = 0xFF0000;
    g.fog_table[1] = 255;
    for (size_t i = 2; i < 64; ++i) g.fog_table[i] = 255;
    cover(b, g, 255, k.alpha, k.oow);
    s.draw(b);
    EXPECT_EQ(s.at(4, 4), k.pixel) << k.mode << " " << k.oow;
  }
}

TEST(GlidePipeline, BlendFactors) {
  struct Case {
    uint32_t source, destination;
    uint32_t channel;
  };
  // Source 128 with alpha 51 (As 0.2) over destination 64.
  const Case cases[] = {
      {0, 15, 32}, {0, 2, 32},   {1, 0, 25},  {5, 0, 102}, {2, 0, 32},  {6, 0, 95},
      {0, 1, 12},  {0, 5, 51},   {0, 6, 31},  {0, 7, 0},   {7, 3, 64},  {3, 3, 192},
  };
  for (const Case& k : cases) {
    Small s;
    std::fill(s.colour.begin(), s.colour.end(), 0x404040u);
    DrawBatch b;
    GlideSettings g;
    g.blend_source = k.source;
    g.blend_destination = k.destination;
    cover(b, g, 128, 51);
    s.draw(b);
    EXPECT_EQ(s.at(5, 5), k.channel * 0x010101u) << k.source << " " << k.destination;
  }
}

std::shared_ptr<const GlideTexture> two_by_two(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11) {
  auto t = std::make_shared<GlideTexture>();
  t->levels.push_back(TextureLevel{2, 2, {p00, p10, p01, p11}});
  return t;
}

TEST(GlidePipeline, PointAndBilinearSampling) {
  TextureBook book;
  book.source = 5;
  book.cache[5] = two_by_two(0xFF000000, 0xFFFF0000, 0xFF640000, 0xFFC80000);
  struct Case {
    bool bilinear, clamp;
    float s_texels, t_texels;  // in texels of the 2 x 2 level
    uint32_t red;
  };
  const Case cases[] = {
      {false, false, 0.2f, 0.2f, 0},    {false, false, 1.7f, 0.2f, 255},  {false, false, -0.5f, 0.2f, 255},
      {false, true, -0.5f, 0.2f, 0},    {false, false, 2.2f, 1.2f, 100},  {false, true, 5.0f, 1.2f, 200},
      {true, true, 1.0f, 1.0f, 138},    {true, true, 0.5f, 0.5f, 0},      {true, true, 1.5f, 0.5f, 255},
  };
  for (const Case& k : cases) {
    Small s;
    DrawBatch b;
    GlideSettings g;
    g.bilinear = k.bilinear;
    g.clamp_s = g.clamp_t = k.clamp;
    g.colour_combine = CombineUnit{3, 8, 0, 1, false};
    // Texture coordinates run 0..256 over the two texels.
    cover(b, g, 0, 255, 1, book, k.s_texels * 128, k.t_texels * 128);
    s.draw(b);
    EXPECT_EQ(s.at(1, 1), k.red << 16) << k.bilinear << " " << k.s_texels;
  }
}

TEST(GlidePipeline, ChromaKeyOnTheFilteredTexel) {
  TextureBook book;
  book.source = 5;
  book.cache[5] = two_by_two(0xFF00FF00, 0xFF000000, 0xFF00FF00, 0xFF000000);
  for (bool bilinear : {false, true}) {
    Small s;
    DrawBatch b;
    GlideSettings g;
    g.bilinear = bilinear;
    g.clamp_s = g.clamp_t = true;
    g.chroma_keying = true;
    g.chroma_value = 0xAB00FF00;
    g.colour_combine = CombineUnit{1, 0, 1, 0, false};  // constant white: drawn means not keyed
    cover(b, g, 0, 255, 1, book, 0.5f * 128, 0.5f * 128);
    s.draw(b);
    EXPECT_EQ(s.at(1, 1), 0u) << bilinear;  // exactly on the key texel
    Small between;
    DrawBatch c;
    cover(c, g, 0, 255, 1, book, 1.0f * 128, 0.5f * 128);
    between.draw(c);
    EXPECT_EQ(between.at(1, 1), 0xFFFFFFu) << bilinear;  // black, or green and black averaged
  }
}

TEST(GlidePipeline, PerspectiveCorrectCoordinates) {
  // s/w and 1/w vary linearly; s itself varies with w. Texture 256 x 1 texels per s unit (LOD 0, 8:1).
  auto t = std::make_shared<GlideTexture>();
  TextureLevel level{256, 32, std::vector<uint32_t>(256 * 32)};
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 256; ++x) level.pixels[y * 256 + x] = x << 16;
  t->levels.push_back(level);
  t->t_scale = 0.125f;
  TextureBook book;
  book.source = 1;
  book.cache[1] = t;
  GlideSettings g;
  g.bilinear = false;
  g.colour_combine = CombineUnit{3, 8, 0, 1, false};
  // Vertex 0 at w 1 with s 0, vertices 1 and 2 at w 4 with s 200 (sow 50).
  DrawBatch b;
  queue_triangle(b, book, g, GlideVertex{0, 0, 0, 0, 0, 255, 1.0f, 0, 0}, GlideVertex{8, 0, 0, 0, 0, 255, 0.25f, 50, 0},
                 GlideVertex{0, 8, 0, 0, 0, 255, 0.25f, 0, 0});
  Small s;
  s.draw(b);
  // At (4.5, 0.5): L1 = 4.5/8, L2 = 0.5/8, L0 = 3/8. oow = 0.53125, sow = 28.125, s = 52.94
  // (linear interpolation of s would give 28).
  EXPECT_EQ(s.at(4, 0) >> 16, 52u);
}

TEST(GlidePipeline, LevelChosenFromTexelDensity) {
  auto t = std::make_shared<GlideTexture>();
  for (uint32_t size = 256, k = 0; size >= 1; size /= 2, ++k)
    t->levels.push_back(TextureLevel{size, size, std::vector<uint32_t>(size_t{size} * size, k << 16)});
  TextureBook book;
  book.source = 1;
  book.cache[1] = t;
  GlideSettings g;
  g.bilinear = false;
  g.colour_combine = CombineUnit{3, 8, 0, 1, false};
  struct Case {
    float span;  // texture units across 8 pixels
    uint32_t level;
  };
  // D = (span / 8)^2 texels per pixel: level floor(log2(span / 8)).
  const Case cases[] = {{8, 0}, {16, 1}, {64, 3}, {256, 5}, {255, 4}, {2, 0}};
  for (const Case& k : cases) {
    DrawBatch b;
    queue_triangle(b, book, g, GlideVertex{0, 0, 0, 0, 0, 255, 1, 0, 0}, GlideVertex{8, 0, 0, 0, 0, 255, 1, k.span, 0},
                   GlideVertex{0, 8, 0, 0, 0, 255, 1, 0, k.span});
    Small s;
    s.draw(b);
    EXPECT_EQ(s.at(0, 0) >> 16, k.level) << k.span;
  }
}

}  // namespace
}  // namespace recomp

#include "runtime/src/host/glide_raster/glide_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "runtime/src/host/pool/worker_pool.h"

namespace recomp {
namespace {

GlideVertex vtx(float x, float y, float r = 255, float g = 255, float b = 255, float a = 255, float oow = 1,
                float sow = 0, float tow = 0) {
  return GlideVertex{x, y, r, g, b, a, oow, sow, tow};
}

TEST(GlideBatch, DrawCallsMergeWithTheLastOnly) {
  TextureBook book;
  GlideSettings a, b;
  b.constant_colour = 0x11223344;
  DrawBatch batch;
  const GlideVertex v = vtx(0, 0);
  queue_triangle(batch, book, a, v, v, v);
  queue_triangle(batch, book, a, v, v, v);
  EXPECT_EQ(batch.draw_calls.size(), 1u);
  queue_triangle(batch, book, b, v, v, v);
  queue_triangle(batch, book, a, v, v, v);
  EXPECT_EQ(batch.draw_calls.size(), 3u);
  EXPECT_EQ(batch.triangles[3].draw_call, 2u);

  GlideSettings nan;
  nan.alpha_reference = std::numeric_limits<float>::quiet_NaN();
  DrawBatch other;
  queue_triangle(other, book, nan, v, v, v);
  queue_triangle(other, book, nan, v, v, v);
  EXPECT_EQ(other.draw_calls.size(), 2u);
}

TEST(GlideBatch, LaterDownloadServesOnlyLaterTriangles) {
  TextureBook book;
  book.source = 0x1000;
  DrawBatch batch;
  const GlideVertex v = vtx(0, 0);
  GlideSettings g;
  queue_triangle(batch, book, g, v, v, v);  // no texture under the key yet: untextured
  auto first = convert_texture({8, 8, 3, 3}, std::vector<uint8_t>{1}, book.palette);
  book.cache[0x1000] = first;
  queue_triangle(batch, book, g, v, v, v);
  book.cache[0x1000] = convert_texture({8, 8, 3, 3}, std::vector<uint8_t>{2}, book.palette);
  queue_triangle(batch, book, g, v, v, v);
  ASSERT_EQ(batch.draw_calls.size(), 3u);
  EXPECT_EQ(batch.draw_calls[0].texture, nullptr);
  EXPECT_EQ(batch.draw_calls[1].texture, first);
  EXPECT_NE(batch.draw_calls[2].texture, first);
}

TEST(GlideBatch, SnapBias) {
  EXPECT_EQ(remove_snap_bias(786532.0f), 100.0f);
  EXPECT_EQ(remove_snap_bias(393215.0f), 393215.0f);
  EXPECT_EQ(remove_snap_bias(393216.0f), 393216.0f - 786432.0f);
  EXPECT_TRUE(std::isnan(remove_snap_bias(std::numeric_limits<float>::quiet_NaN())));
}

TEST(GlideBands, Plans) {
  struct Case {
    uint64_t covered, workers, height, threads, rows, bands;
  };
  const Case cases[] = {
      {kThreadedArea - 1, 7, 1440, 1, 360, 4},
      {kThreadedArea, 7, 1440, 8, 45, 32},
      {kThreadedArea, 7, 20, 8, 1, 20},
      {0, 0, 480, 1, 120, 4},
  };
  for (const Case& k : cases) {
    const BandPlan p = plan_bands(k.covered, k.workers, 640, k.height);
    EXPECT_EQ(p.threads, k.threads);
    EXPECT_EQ(p.rows_per_band, k.rows);
    EXPECT_EQ(p.bands, k.bands);
  }
}

// Boxes are clipped to the surface and scaled; a few large triangles outweigh many small ones.
TEST(GlideBands, CoveredAreaDecidesTheThreads) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    GlideVertex a, b, c;
    uint64_t area;  // on 640 x 480 at scale 2 (1280 x 960)
  };
  const Case cases[] = {
      {vtx(0, 0), vtx(10, 0), vtx(0, 5), 20 * 10},
      {vtx(0.5f, 0.5f), vtx(10.2f, 0.5f), vtx(0.5f, 5), 20 * 9},  // x 1 .. ceil(20.4), y 1 .. 10
      {vtx(-100, -100), vtx(1000, 0), vtx(0, 1000), 1280 * 960},   // clipped to the surface
      {vtx(700, 0), vtx(800, 0), vtx(750, 10), 0},                  // wholly off the surface
      {vtx(nan, 0), vtx(10, 0), vtx(0, 5), 0},
  };
  TextureBook book;
  for (const Case& k : cases) {
    DrawBatch batch;
    queue_triangle(batch, book, GlideSettings{}, k.a, k.b, k.c);
    EXPECT_EQ(covered_area(batch, 1280, 960, 2.0), k.area) << k.a.x;
  }
  // Sixteen full-surface triangles are threaded, a hundred two-pixel ones are not.
  DrawBatch large, small;
  for (int i = 0; i < 16; ++i) queue_triangle(large, book, GlideSettings{}, vtx(0, 0), vtx(640, 0), vtx(0, 480));
  for (int i = 0; i < 100; ++i) queue_triangle(small, book, GlideSettings{}, vtx(0, 0), vtx(1, 0), vtx(0, 1));
  EXPECT_EQ(plan_bands(covered_area(large, 640, 480, 1.0), 7, 640, 480).threads, 8u);
  EXPECT_EQ(plan_bands(covered_area(small, 640, 480, 1.0), 7, 640, 480).threads, 1u);
}

struct Surface {
  uint32_t scale, width, height;
  std::vector<uint32_t> colour;
  std::vector<float> depth;
  explicit Surface(uint32_t s, uint32_t w = 640, uint32_t h = 480)
      : scale(s), width(w * s), height(h * s), colour(size_t{w} * s * h * s, 0), depth(colour.size(), 0.0f) {}
  RasterTarget target(WorkerPool* pool) { return RasterTarget{colour, depth, pool, width, height, scale}; }
  uint32_t at(uint32_t x, uint32_t y) const { return colour[size_t{y} * width + x]; }
};

// A seeded scene: mixed textures, states, windings and depth.
DrawBatch make_scene(uint32_t seed, size_t count) {
  std::mt19937 rng(seed);
  // Small triangles across the whole screen, some crossing its edges, keep the test fast.
  std::uniform_real_distribution<float> px(-20.0f, 660.0f), py(-20.0f, 500.0f), off(-30.0f, 30.0f),
      col(0.0f, 255.0f), w(0.05f, 1.0f), st(-300.0f, 300.0f);
  TextureBook book;
  std::vector<uint8_t> data(256 * 256 * 2);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  book.cache[1] = convert_texture({8, 0, 3, 10}, data, book.palette);
  book.cache[2] = convert_texture({4, 2, 2, 12}, data, book.palette);
  DrawBatch batch;
  for (size_t i = 0; i < count; ++i) {
    GlideSettings g;
    const uint32_t r = static_cast<uint32_t>(rng());
    book.source = (r & 3) == 0 ? std::nullopt : std::optional<uint32_t>((r & 1) + 1);
    g.bilinear = (r >> 2) & 1;
    g.clamp_s = (r >> 3) & 1;
    g.depth_mode = (r >> 4) & 1;
    g.depth_write = (r >> 5) & 1;
    g.depth_function = (r >> 6) & 7;
    if ((r >> 9) & 1) {
      g.blend_source = 1;
      g.blend_destination = 5;
    }
    g.colour_combine = (r >> 10) & 1 ? CombineUnit{3, 8, 0, 1, false} : CombineUnit{7, 4, 0, 1, false};
    g.fog_mode = (r >> 11) & 1 ? 2 : 0;
    for (size_t k = 0; k < 64; ++k) g.fog_table[k] = static_cast<uint8_t>(k * 4);
    g.fog_colour = 0x304050;
    g.cull_mode = (r >> 12) & 3;
    GlideVertex v[3];
    const float cx = px(rng), cy = py(rng);
    for (auto& x : v) {
      const float oow = w(rng);
      x = vtx(cx + off(rng), cy + off(rng), col(rng), col(rng), col(rng), col(rng), oow, st(rng) * oow,
              st(rng) * oow);
    }
    queue_triangle(batch, book, g, v[0], v[1], v[2]);
  }
  return batch;
}

TEST(GlideBands, OnePictureWhateverTheThreads) {
  for (uint32_t scale : {1u, 3u}) {
    for (size_t count : {size_t{63}, size_t{64}, size_t{200}}) {
      if (scale == 3 && count != 200) continue;  // the large surface once keeps the test short
      Surface reference(scale);
      DrawBatch first = make_scene(7, count);
      glide_raster_flush(first, reference.target(nullptr));
      EXPECT_TRUE(first.triangles.empty());
      for (size_t threads : {2u, 3u, 8u}) {
        WorkerPool pool(threads);
        Surface s(scale);
        DrawBatch batch = make_scene(7, count);
        glide_raster_flush(batch, s.target(&pool));
        EXPECT_EQ(s.colour, reference.colour) << scale << " " << count << " " << threads;
        EXPECT_EQ(0, std::memcmp(s.depth.data(), reference.depth.data(), s.depth.size() * 4));
      }
    }
  }
}

TEST(GlideBands, FastCaseEqualsGeneralPath) {
  std::mt19937 rng(3);
  for (int round = 0; round < 2; ++round) {
    DrawBatch scene = make_scene(100 + round, 200);
    for (DrawCall& d : scene.draw_calls) {
      d.settings.blend_source = 4;
      d.settings.blend_destination = 0;
      d.settings.colour_combine = CombineUnit{3, 8, 0, 1, false};
      d.settings.fog_mode = rng() & 4;  // bit 2 only: fog off
      d.settings.alpha_test_function = 7;
    }
    DrawBatch copy = scene;
    Surface fast(1), general(1);
    glide_raster_flush(scene, fast.target(nullptr));
    glide_raster_force_general_path(true);
    glide_raster_flush(copy, general.target(nullptr));
    glide_raster_force_general_path(false);
    EXPECT_EQ(fast.colour, general.colour);
  }
}

}  // namespace
}  // namespace recomp

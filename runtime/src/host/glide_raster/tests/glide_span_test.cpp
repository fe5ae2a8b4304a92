// The span routines against the plain per-pixel pipeline they replaced: seeded random triangles
// over every setting the pipeline knows, every pixel and depth compared after each triangle, on
// each lane width.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/src/host/glide_raster/glide_batch.h"
#include "runtime/src/host/glide_raster/tests/glide_reference.h"
#include "runtime/testing/lcg.h"

namespace recomp {
namespace {

using testing::Lcg;

struct Scene {
  std::vector<std::shared_ptr<const GlideTexture>> textures;
  std::vector<DrawCall> calls;
  std::vector<QueuedTriangle> triangles;
};

uint32_t pick(Lcg& rng, std::initializer_list<uint32_t> values) {
  return values.begin()[rng.next() % values.size()];
}

CombineUnit random_unit(Lcg& rng) {
  CombineUnit u;
  u.function = pick(rng, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 42});
  u.factor = pick(rng, {0, 1, 2, 3, 4, 8, 9, 10, 11, 12, 13});
  u.local = rng.next() % 3;
  u.other = rng.next() % 4;
  u.invert = rng.next() % 4 == 0;
  return u;
}

// Now and then a value no sensible game sends: the paths must still agree.
float wild(Lcg& rng, float lo, float hi) {
  switch (rng.next() % 64) {
    case 0: return std::numeric_limits<float>::infinity();
    case 1: return -1.0e30f;
    case 2: return std::numeric_limits<float>::quiet_NaN();
    case 3: return rng.uniform(-600.0f, 900.0f);
    default: return rng.uniform(lo, hi);
  }
}

Scene make_scene(uint32_t seed, size_t count, float extent_x, float extent_y) {
  Lcg rng(seed);
  Scene scene;
  std::vector<uint8_t> data(256 * 256 * 2);
  for (auto& b : data) b = static_cast<uint8_t>(rng.next());
  Palette palette{};
  for (auto& p : palette) p = rng.next();
  scene.textures.push_back(convert_texture({8, 0, 3, 10}, data, palette));   // 256 x 256 chain, RGB 565
  scene.textures.push_back(convert_texture({6, 2, 2, 12}, data, palette));   // 64 x 32, ARGB 4444
  scene.textures.push_back(convert_texture({5, 5, 5, 14}, data, palette));   // 16 x 32, palette with alpha
  auto keyed = std::make_shared<GlideTexture>();                            // two colours, one the key
  keyed->levels.push_back(TextureLevel{4, 4, {}});
  for (int i = 0; i < 16; ++i) keyed->levels[0].pixels.push_back(i % 3 == 0 ? 0x8000FF00u : 0xFF202020u);
  scene.textures.push_back(keyed);
  for (size_t n = 0; n < count; ++n) {
    DrawCall call;
    GlideSettings& g = call.settings;
    const uint32_t r = rng.next();
    if (r % 5 != 0) call.texture = scene.textures[rng.next() % scene.textures.size()];
    g.bilinear = (r >> 3) & 1;
    g.clamp_s = (r >> 4) & 1;
    g.clamp_t = (r >> 5) & 1;
    g.depth_mode = (r >> 6) & 1;
    g.depth_function = rng.next() % 9;
    g.depth_write = (r >> 7) & 1;
    g.colour_write = rng.next() % 8 != 0;
    g.alpha_test_function = (r >> 8) & 1 ? 7 : rng.next() % 9;
    g.alpha_reference = rng.uniform(0, 255);
    g.chroma_keying = rng.next() % 4 == 0;
    g.chroma_value = rng.next() % 2 ? 0x1200FF00u : 0x00202020u;
    g.constant_colour = rng.next();
    g.cull_mode = rng.next() % 4;
    g.fog_mode = rng.next() % 8;
    g.fog_colour = rng.next();
    for (auto& f : g.fog_table) f = static_cast<uint8_t>(rng.next());
    g.blend_source = (r >> 9) & 1 ? 4 : pick(rng, {0, 1, 2, 3, 4, 5, 6, 7, 15});
    g.blend_destination = (r >> 9) & 1 ? 0 : pick(rng, {0, 1, 2, 3, 4, 5, 6, 7, 15});
    if (rng.next() % 3 == 0) {
      // The plain opaque textured state: the fast routines.
      g.colour_combine = CombineUnit{3, 8, 0, 1, false};
      g.alpha_test_function = 7;
      g.chroma_keying = false;
      g.fog_mode &= 4;
      g.blend_source = 4;
      g.blend_destination = 0;
    } else {
      g.colour_combine = random_unit(rng);
      g.alpha_combine = random_unit(rng);
    }
    scene.calls.push_back(call);
    QueuedTriangle t;
    t.draw_call = static_cast<uint32_t>(n);
    const float size = rng.next() % 8 == 0 ? 80.0f : 20.0f;
    const float cx = rng.uniform(-10, extent_x + 10), cy = rng.uniform(-10, extent_y + 10);
    const float oow = rng.uniform(0.002f, 1.5f);
    for (GlideVertex& v : t.v) {
      v.x = cx + rng.uniform(-size, size);
      v.y = cy + rng.uniform(-size, size);
      v.r = wild(rng, 0, 255);
      v.g = rng.uniform(-20, 275);
      v.b = rng.uniform(0, 255);
      v.a = wild(rng, 0, 255);
      const float w = rng.next() % 2 ? oow : rng.uniform(0.002f, 1.5f);  // mostly near one depth
      v.oow = rng.next() % 200 == 0 ? 0.0f : w;
      v.sow = rng.uniform(-300, 600) * v.oow;
      v.tow = rng.uniform(-300, 600) * v.oow;
    }
    scene.triangles.push_back(t);
  }
  return scene;
}

struct Surface {
  uint32_t width, height;
  std::vector<uint32_t> colour;
  std::vector<float> depth;
  Surface(uint32_t w, uint32_t h, uint32_t seed) : width(w), height(h), colour(size_t{w} * h), depth(colour.size()) {
    Lcg rng(seed);
    for (auto& c : colour) c = rng.next() & 0xFFFFFF;
    for (size_t i = 0; i < depth.size(); ++i) {
      const uint32_t k = rng.next() % 16;
      depth[i] = k == 0 ? 0.0f : k == 1 ? std::numeric_limits<float>::infinity()
                                        : k == 2 ? std::numeric_limits<float>::quiet_NaN() : rng.uniform(0.5f, 300.0f);
    }
  }
  // Bands as a flush cuts them, the last one short.
  std::vector<RasterBand> bands(uint32_t scale) {
    const uint64_t rows = 37;
    return cut_frame_bands(colour, depth, width, rows, height, scale, (height + rows - 1) / rows);
  }
};

std::string describe(const DrawCall& call, const QueuedTriangle& t) {
  const GlideSettings& g = call.settings;
  std::string s = "texture " + std::to_string(call.texture != nullptr) + " bilinear " + std::to_string(g.bilinear) +
                  " colour " + std::to_string(g.colour_combine.function) + "/" + std::to_string(g.colour_combine.factor) +
                  "/" + std::to_string(g.colour_combine.local) + "/" + std::to_string(g.colour_combine.other) +
                  " alpha " + std::to_string(g.alpha_combine.function) + "/" + std::to_string(g.alpha_combine.factor) +
                  " fog " + std::to_string(g.fog_mode) + " blend " + std::to_string(g.blend_source) + "," +
                  std::to_string(g.blend_destination) + " depth " + std::to_string(g.depth_mode) + "," +
                  std::to_string(g.depth_function) + " at";
  for (const GlideVertex& v : t.v) s += " (" + std::to_string(v.x) + "," + std::to_string(v.y) + ")";
  return s;
}

void expect_same_pictures(GlideSimd simd, uint32_t seed, uint32_t scale) {
  const uint32_t width = 200 * scale, height = 150 * scale;
  const Scene scene = make_scene(seed, 3000, 200, 150);
  Surface fast(width, height, seed), reference(width, height, seed);
  auto fast_bands = fast.bands(scale);
  auto reference_bands = reference.bands(scale);
  glide_raster_use_simd(simd);
  for (size_t n = 0; n < scene.triangles.size(); ++n) {
    const QueuedTriangle& t = scene.triangles[n];
    const DrawCall& call = scene.calls[t.draw_call];
    for (const RasterBand& band : fast_bands) draw_triangle_in_band(band, t, call);
    for (const RasterBand& band : reference_bands) reference::draw_triangle_in_band(band, t, call);
    const bool same_colour = fast.colour == reference.colour;
    const bool same_depth = std::memcmp(fast.depth.data(), reference.depth.data(), fast.depth.size() * 4) == 0;
    if (!same_colour || !same_depth) {
      size_t i = 0;
      while (i < fast.colour.size() && fast.colour[i] == reference.colour[i] &&
             std::memcmp(&fast.depth[i], &reference.depth[i], 4) == 0)
        ++i;
      ADD_FAILURE() << "triangle " << n << " pixel " << i % width << "," << i / width << ": colour " << std::hex
                    << fast.colour[i] << " vs " << reference.colour[i] << std::dec << ", depth " << fast.depth[i]
                    << " vs " << reference.depth[i] << "; " << describe(call, t);
      break;
    }
  }
  glide_raster_use_simd(GlideSimd::automatic);
}

TEST(GlideSpans, EveryLaneWidthDrawsTheReferencePicture) {
  std::vector<GlideSimd> widths = {GlideSimd::scalar, GlideSimd::sse2};
  if (glide_raster_has_avx2()) widths.push_back(GlideSimd::avx2);
  for (GlideSimd simd : widths) {
    SCOPED_TRACE(static_cast<int>(simd));
    expect_same_pictures(simd, 11, 1);
    expect_same_pictures(simd, 12, 2);
  }
}

}  // namespace
}  // namespace recomp

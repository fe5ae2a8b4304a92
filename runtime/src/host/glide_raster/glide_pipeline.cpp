// The Glide 2 pixel pipeline on the processor: set-up in double per triangle and row, the pixels of
// each span by the draw call's span routine (glide_span.h) in float.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/src/host/glide_raster/glide_batch.h"
#include "runtime/src/host/glide_raster/glide_span.h"

namespace recomp {
namespace {

std::atomic<bool> force_general{false};
std::atomic<GlideSimd> chosen_simd{GlideSimd::automatic};

// The attributes stepped along a span, in the order of glide_span::Run.
constexpr const float GlideVertex::*kFields[7] = {&GlideVertex::r,   &GlideVertex::g,   &GlideVertex::b,  &GlideVertex::a,
                                                  &GlideVertex::oow, &GlideVertex::sow, &GlideVertex::tow};

float fog_ladder(int j) {
  return static_cast<float>(std::ldexp(1.0, 3 + j / 4)) / static_cast<float>(8 - j % 4);
}

// W(j) and W(j + 1) - W(j), computed once.
struct Ladder {
  float at[64];
  float step[64];
  Ladder() {
    for (int j = 0; j < 64; ++j) at[j] = fog_ladder(j);
    for (int j = 0; j < 63; ++j) step[j] = at[j + 1] - at[j];
    step[63] = 0;
  }
};

const Ladder& ladder() {
  static const Ladder table;
  return table;
}

uint32_t all_if(bool b) { return b ? 0xFFFFFFFFu : 0u; }

// Which outcomes of a OP b pass comparison function f (0 never ... 7 and above always).
glide_span::TestMasks test_masks(uint32_t f) {
  glide_span::TestMasks m;
  m.lt = all_if(f == 1 || f == 3 || f == 5 || f >= 7);
  m.eq = all_if(f == 2 || f == 3 || f == 6 || f >= 7);
  m.gt = all_if(f == 4 || f == 5 || f == 6 || f >= 7);
  m.un = all_if(f == 5 || f >= 7);
  return m;
}

// The combine function's shape: (minuend - subtrahend) x f when there is a product, plus the addend.
struct Shape {
  bool other, local, product;
  int addend;  // 0 none, 1 local, 2 local alpha
};

Shape combine_shape(uint32_t function) {
  switch (function) {
    case 0: return {false, false, false, 0};
    case 1: return {false, false, false, 1};
    case 2: return {false, false, false, 2};
    case 3: return {true, false, true, 0};
    case 4: return {true, false, true, 1};
    case 5: return {true, false, true, 2};
    case 6: return {true, true, true, 0};
    case 7: return {true, true, true, 1};
    case 8: return {true, true, true, 2};
    case 9: return {false, true, true, 0};
    case 16: return {false, true, true, 1};
    case 17: return {false, true, true, 2};
    default: return {false, false, false, 1};
  }
}

glide_span::AlphaUnit alpha_unit(const CombineUnit& u) {
  glide_span::AlphaUnit a;
  a.local_constant = all_if(u.local == 1);
  a.other_constant = all_if(u.other == 2);
  a.other_texel = all_if(u.other == 1);
  a.other_iterated = all_if(u.other != 1 && u.other != 2);
  const uint32_t f = u.factor;
  a.factor_local = all_if(f == 1 || f == 3 || f == 9 || f == 11);
  a.factor_other = all_if(f == 2 || f == 10);
  a.factor_texel = all_if(f == 4 || f == 12);
  const bool inverted = f == 9 || f == 10 || f == 11 || f == 12;
  const bool picked = f <= 4 || inverted;
  a.factor_add = inverted || !picked ? 255.0f : 0.0f;
  a.factor_sign = inverted ? -1.0f : 1.0f;
  const Shape shape = combine_shape(u.function);
  a.minuend_other = all_if(shape.other);
  a.subtrahend_local = all_if(shape.local);
  a.product = all_if(shape.product);
  a.addend_local = all_if(shape.addend != 0);  // the alpha unit's local alpha is its local
  a.invert_add = u.invert ? 255.0f : 0.0f;
  a.invert_sign = u.invert ? -1.0f : 1.0f;
  return a;
}

glide_span::ColourUnit colour_unit(const CombineUnit& u) {
  glide_span::ColourUnit c;
  c.local_constant = all_if(u.local == 1);
  c.other_texel = all_if(u.other == 1);
  c.other_constant = all_if(u.other == 2);
  c.other_iterated = all_if(u.other != 1 && u.other != 2);
  const uint32_t f = u.factor;
  c.factor_local = all_if(f == 1 || f == 9);
  c.factor_other_alpha = all_if(f == 2 || f == 10);
  c.factor_local_alpha = all_if(f == 3 || f == 11);
  c.factor_texel_alpha = all_if(f == 4 || f == 12);
  const bool inverted = f == 9 || f == 10 || f == 11 || f == 12;
  const bool picked = f <= 4 || inverted;
  c.factor_add = inverted || !picked ? 255.0f : 0.0f;
  c.factor_sign = inverted ? -1.0f : 1.0f;
  const Shape shape = combine_shape(u.function);
  c.minuend_other = all_if(shape.other);
  c.subtrahend_local = all_if(shape.local);
  c.product = all_if(shape.product);
  c.addend_local = all_if(shape.addend == 1);
  c.addend_local_alpha = all_if(shape.addend == 2);
  c.invert_add = u.invert ? 255.0f : 0.0f;
  c.invert_sign = u.invert ? -1.0f : 1.0f;
  return c;
}

// 0 and 7 zero; 1 alpha; 2 (15 for the destination) the colour / 255; 5 and 6 one minus those; else one.
glide_span::BlendFactor blend_factor(uint32_t code, bool destination) {
  glide_span::BlendFactor b;
  const bool colour = code == 2 || code == 6 || (destination && code == 15);
  b.alpha = all_if(code == 1 || code == 5);
  b.colour = all_if(colour);
  const bool zero = code == 0 || code == 7;
  b.add = zero || code == 1 || (colour && code != 6) ? 0.0f : 1.0f;
  b.sign = code == 5 || code == 6 ? -1.0f : 1.0f;
  return b;
}

// Clamps a double pixel coordinate into [lo, hi] before it becomes an integer.
int64_t to_pixel(double v, int64_t lo, int64_t hi) {
  if (!(v > static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(v);
}

bool fast_case(const DrawCall& call) {
  const GlideSettings& g = call.settings;
  return call.texture && g.blend_source == 4 && g.blend_destination == 0 && g.colour_combine.function == 3 &&
         g.colour_combine.factor == 8 && g.colour_combine.other == 1 && !g.colour_combine.invert &&
         g.alpha_test_function == 7 && !g.chroma_keying && (g.fog_mode & 3) == 0 &&
         !force_general.load(std::memory_order_relaxed);
}

glide_span::Routine pick_routine(const glide_span::Key& key) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  switch (chosen_simd.load(std::memory_order_relaxed)) {
    case GlideSimd::scalar: return glide_span::scalar_routine(key);
    case GlideSimd::sse2: return glide_span::sse2_routine(key);
    case GlideSimd::avx2:
    case GlideSimd::automatic: break;
  }
  return avx2 ? glide_span::avx2_routine(key) : glide_span::sse2_routine(key);
}

}  // namespace

void glide_raster_force_general_path(bool on) { force_general.store(on); }

void glide_raster_use_simd(GlideSimd simd) { chosen_simd.store(simd); }

bool glide_raster_has_avx2() { return __builtin_cpu_supports("avx2"); }

glide_span::Prepared prepare_draw_call(const DrawCall& call) {
  const GlideSettings& g = call.settings;
  glide_span::Prepared p;
  glide_span::Setup& st = p.setup;
  st.depth = g.depth_mode != 0 ? test_masks(g.depth_function) : test_masks(7);
  st.alpha_test = test_masks(g.alpha_test_function);
  st.alpha_reference = g.alpha_reference;
  st.depth_write = all_if(g.depth_write);
  st.colour_write = all_if(g.colour_write);
  st.chroma = all_if(g.chroma_keying);
  st.chroma_key = g.chroma_value & 0xFFFFFF;
  st.constant_a = static_cast<float>(g.constant_colour >> 24);
  st.constant_r = static_cast<float>((g.constant_colour >> 16) & 0xFF);
  st.constant_g = static_cast<float>((g.constant_colour >> 8) & 0xFF);
  st.constant_b = static_cast<float>(g.constant_colour & 0xFF);
  st.fog_r = static_cast<float>((g.fog_colour >> 16) & 0xFF);
  st.fog_g = static_cast<float>((g.fog_colour >> 8) & 0xFF);
  st.fog_b = static_cast<float>(g.fog_colour & 0xFF);
  st.alpha = alpha_unit(g.alpha_combine);
  st.colour = colour_unit(g.colour_combine);
  st.source = blend_factor(g.blend_source, false);
  st.destination = blend_factor(g.blend_destination, true);
  for (size_t i = 0; i < 64; ++i) st.fog_table[i] = static_cast<float>(g.fog_table[i]);
  for (size_t i = 0; i < 63; ++i) st.fog_step[i] = st.fog_table[i + 1] - st.fog_table[i];
  st.ladder = ladder().at;
  st.ladder_step = ladder().step;
  glide_span::Key key;
  key.fast = fast_case(call);
  key.texture = call.texture && !call.texture->levels.empty() ? (g.bilinear ? 2 : 1) : 0;
  key.fog = (g.fog_mode & 3) == 2 ? 2 : ((g.fog_mode & 3) == 1 ? 1 : 0);
  if (!(g.blend_source == 4 && g.blend_destination == 0)) key.blend = st.source.colour | st.destination.colour ? 2 : 1;
  p.routine = pick_routine(key);
  return p;
}

void draw_triangle_in_band(const RasterBand& band, const QueuedTriangle& triangle, const DrawCall& call) {
  draw_prepared_triangle(band, triangle, call, prepare_draw_call(call));
}

void draw_prepared_triangle(const RasterBand& band, const QueuedTriangle& tri, const DrawCall& call,
                            const glide_span::Prepared& prepared) {
  const GlideSettings& g = call.settings;
  const double s = band.scale;
  double x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = double{tri.v[i].x} * s;
    y[i] = double{tri.v[i].y} * s;
  }
  const double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
  if (area == 0.0 || !std::isfinite(area)) return;
  if (g.cull_mode == 1 && area < 0) return;
  if (g.cull_mode == 2 && area > 0) return;

  const int64_t width = static_cast<int64_t>(band.width);
  const int64_t band_end = static_cast<int64_t>(band.first_row + band.rows);
  const double bx0 = std::max({std::floor(std::min({x[0], x[1], x[2]})), static_cast<double>(g.clip_min_x) * s, 0.0});
  const double by0 = std::max({std::floor(std::min({y[0], y[1], y[2]})), static_cast<double>(g.clip_min_y) * s,
                               static_cast<double>(band.first_row)});
  const double bx1 = std::min({std::ceil(std::max({x[0], x[1], x[2]})), static_cast<double>(g.clip_max_x) * s,
                               static_cast<double>(width)});
  const double by1 = std::min({std::ceil(std::max({y[0], y[1], y[2]})), static_cast<double>(g.clip_max_y) * s,
                               static_cast<double>(band_end)});
  if (!(bx0 < bx1) || !(by0 < by1)) return;
  const int64_t box_x0 = to_pixel(bx0, 0, width);
  const int64_t box_x1 = to_pixel(bx1, 0, width);
  const int64_t box_y0 = to_pixel(by0, static_cast<int64_t>(band.first_row), band_end);
  const int64_t box_y1 = to_pixel(by1, static_cast<int64_t>(band.first_row), band_end);

  // Weight i = dx[i] * px + dy[i] * py + c[i], 1 at vertex i, normalised by the area.
  double dx[3], dy[3], cw[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    dx[i] = (y[j] - y[k]) / area;
    dy[i] = (x[k] - x[j]) / area;
    cw[i] = (x[j] * y[k] - y[j] * x[k]) / area;
  }

  // One level for the whole triangle.
  const TextureLevel* level = nullptr;
  float texel_scale_s = 0, texel_scale_t = 0;
  if (call.texture && !call.texture->levels.empty()) {
    const GlideTexture& tex = *call.texture;
    double ss[3], tt[3];
    for (int i = 0; i < 3; ++i) {
      ss[i] = double{tri.v[i].sow} / double{tri.v[i].oow};
      tt[i] = double{tri.v[i].tow} / double{tri.v[i].oow};
    }
    const double d = std::fabs((ss[1] - ss[0]) * (tt[2] - tt[0]) - (tt[1] - tt[0]) * (ss[2] - ss[0])) *
                     double{tex.s_scale} * double{tex.t_scale} / std::fabs(area);
    const double m = std::floor(0.5 * std::log2(std::fmax(d, 1.0)));
    const int64_t last = static_cast<int64_t>(tex.levels.size()) - 1;
    const int64_t chosen = to_pixel(m, 0, last);
    level = &tex.levels[static_cast<size_t>(chosen)];
    const TextureLevel& top = tex.levels.front();
    const double longer = static_cast<double>(std::max(top.width, top.height)) / 256.0;
    texel_scale_s = static_cast<float>(longer * (static_cast<double>(level->width) / static_cast<double>(top.width)));
    texel_scale_t = static_cast<float>(longer * (static_cast<double>(level->height) / static_cast<double>(top.height)));
  }

  glide_span::Texture texture;
  if (level) {
    texture.pixels = level->pixels.data();
    texture.width = level->width;
    texture.s_mask = g.clamp_s ? 0xFFFFFFFFu : level->width - 1;
    texture.t_mask = g.clamp_t ? 0xFFFFFFFFu : level->height - 1;
    texture.s_max = static_cast<int32_t>(level->width) - 1;
    texture.t_max = static_cast<int32_t>(level->height) - 1;
    texture.scale_s = texel_scale_s;
    texture.scale_t = texel_scale_t;
  }

  const GlideVertex* v = tri.v;
  glide_span::Run run;
  for (int f = 0; f < 7; ++f) {
    const float GlideVertex::*field = kFields[f];
    run.step[f] = static_cast<float>(dx[0] * double{v[0].*field} + dx[1] * double{v[1].*field} +
                                     dx[2] * double{v[2].*field});
  }
  const size_t limit = std::min(band.colour.size(), band.depth.size());
  for (int64_t py = box_y0; py < box_y1; ++py) {
    const double cy = static_cast<double>(py) + 0.5;
    int64_t span0 = box_x0, span1 = box_x1;  // half-open
    for (int i = 0; i < 3 && span0 < span1; ++i) {
      const double b = dy[i] * cy + cw[i];
      if (dx[i] == 0.0) {
        if (b < 0.0) span1 = span0;
        continue;
      }
      const double root = -b / dx[i] - 0.5;
      if (dx[i] > 0.0) {
        span0 = std::max(span0, to_pixel(std::ceil(root), box_x0, box_x1));
      } else {
        span1 = std::min(span1, to_pixel(std::floor(root) + 1.0, box_x0, box_x1));
      }
    }
    if (span0 >= span1) continue;
    const size_t first = static_cast<size_t>(py - static_cast<int64_t>(band.first_row)) * band.width +
                         static_cast<size_t>(span0);
    if (first >= limit) continue;  // the band's slice ends here (the last band may be short)
    const double cx = static_cast<double>(span0) + 0.5;
    double w[3];
    for (int i = 0; i < 3; ++i) w[i] = std::max(dx[i] * cx + dy[i] * cy + cw[i], 0.0);
    for (int f = 0; f < 7; ++f) {
      const float GlideVertex::*field = kFields[f];
      run.start[f] = static_cast<float>(w[0] * double{v[0].*field} + w[1] * double{v[1].*field} +
                                        w[2] * double{v[2].*field});
    }
    run.colour = band.colour.data() + first;
    run.depth = band.depth.data() + first;
    run.count = std::min<int64_t>(span1 - span0, static_cast<int64_t>(limit - first));
    prepared.routine(prepared.setup, texture, run);
  }
}

}  // namespace recomp

// The scalar per-pixel pipeline as it stood before the span routines: the reference the fast paths
// are compared with, pixel for pixel. Kept unchanged on purpose.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/src/host/glide_raster/tests/glide_reference.h"

namespace recomp::reference {
namespace {

// Truncation to signed 8.8 without an out-of-range cast; NaN gives 0.
int32_t to_fixed88(float v) {
  const float scaled = v * 256.0f;
  if (!(scaled == scaled)) return 0;
  if (scaled >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
  if (scaled <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(scaled);
}

// Clamp to 0..255 then truncate; NaN gives 0.
uint32_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint32_t>(v);
}

float clamp255(float v) {
  if (!(v > 0.0f)) return 0.0f;
  return std::min(v, 255.0f);
}

int32_t address(int32_t x, uint32_t size, bool clamp) {
  if (clamp) return std::clamp(x, 0, static_cast<int32_t>(size) - 1);
  return static_cast<int32_t>(static_cast<uint32_t>(x) & (size - 1));
}

uint32_t channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

uint32_t sample(const TextureLevel& level, float s, float t, bool clamp_s, bool clamp_t, bool bilinear) {
  if (!bilinear) {
    const int32_t x = address(to_fixed88(s) >> 8, level.width, clamp_s);
    const int32_t y = address(to_fixed88(t) >> 8, level.height, clamp_t);
    return level.pixels[static_cast<size_t>(y) * level.width + static_cast<size_t>(x)];
  }
  const int32_t u = to_fixed88(s - 0.5f);
  const int32_t v = to_fixed88(t - 0.5f);
  const int32_t ux = u >> 8;
  const int32_t vy = v >> 8;
  const uint32_t fx = static_cast<uint32_t>(u) & 255;
  const uint32_t fy = static_cast<uint32_t>(v) & 255;
  const int32_t x0 = address(ux, level.width, clamp_s);
  const int32_t x1 = address(ux == std::numeric_limits<int32_t>::max() ? ux : ux + 1, level.width, clamp_s);
  const int32_t y0 = address(vy, level.height, clamp_t);
  const int32_t y1 = address(vy == std::numeric_limits<int32_t>::max() ? vy : vy + 1, level.height, clamp_t);
  auto at = [&](int32_t x, int32_t y) { return level.pixels[static_cast<size_t>(y) * level.width + static_cast<size_t>(x)]; };
  const uint32_t p00 = at(x0, y0), p10 = at(x1, y0), p01 = at(x0, y1), p11 = at(x1, y1);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t upper = ((channel(p00, shift) * (256 - fx) + channel(p10, shift) * fx) >> 8) & 0xFF;
    const uint32_t lower = ((channel(p01, shift) * (256 - fx) + channel(p11, shift) * fx) >> 8) & 0xFF;
    out |= (((upper * (256 - fy) + lower * fy) >> 8) & 0xFF) << shift;
  }
  return out;
}

float combine(uint32_t function, float local, float local_alpha, float other, float f) {
  switch (function) {
    case 0: return 0.0f;
    case 1: return local;
    case 2: return local_alpha;
    case 3: return other * f;
    case 4: return other * f + local;
    case 5: return other * f + local_alpha;
    case 6: return (other - local) * f;
    case 7: return (other - local) * f + local;
    case 8: return (other - local) * f + local_alpha;
    case 9: return -local * f;
    case 16: return -local * f + local;
    case 17: return -local * f + local_alpha;
    default: return local;
  }
}

float finish(float v, bool invert) {
  const float c = clamp255(v);
  return invert ? 255.0f - c : c;
}

bool compare(uint32_t function, float a, float b) {
  switch (function) {
    case 0: return false;
    case 1: return a < b;
    case 2: return a == b;
    case 3: return a <= b;
    case 4: return a > b;
    case 5: return !(a == b);
    case 6: return a >= b;
    default: return true;
  }
}

float fog_ladder(int j) {
  return static_cast<float>(std::ldexp(1.0, 3 + j / 4)) / static_cast<float>(8 - j % 4);
}

float table_fog(const std::array<uint8_t, 64>& table, float w) {
  const float wp = std::fmax(w, 1.0f);
  int i = 62;
  if (std::isfinite(wp)) {
    int ex = 0;
    const float m = std::frexp(wp, &ex);
    const float q = 2.0f * m;
    const int e = ex - 1;
    const int index = 4 * e + (q >= 8.0f / 7.0f) + (q >= 8.0f / 6.0f) + (q >= 8.0f / 5.0f);
    i = std::min(index, 62);
  }
  const float lo = fog_ladder(i);
  const float hi = fog_ladder(i + 1);
  float k = (wp - lo) / (hi - lo);
  k = k > 0.0f ? std::min(k, 1.0f) : 0.0f;
  return static_cast<float>(table[i]) + (static_cast<float>(table[i + 1]) - static_cast<float>(table[i])) * k;
}

float blend_source_factor(uint32_t code, float as, float dst) {
  switch (code) {
    case 0: case 7: return 0.0f;
    case 1: return as;
    case 2: return dst / 255.0f;
    case 5: return 1.0f - as;
    case 6: return 1.0f - dst / 255.0f;
    default: return 1.0f;
  }
}

float blend_destination_factor(uint32_t code, float as, float src) {
  switch (code) {
    case 0: case 7: return 0.0f;
    case 1: return as;
    case 2: case 15: return src / 255.0f;
    case 5: return 1.0f - as;
    case 6: return 1.0f - src / 255.0f;
    default: return 1.0f;
  }
}

bool fast_case(const DrawCall& call) {
  const GlideSettings& g = call.settings;
  return call.texture && g.blend_source == 4 && g.blend_destination == 0 && g.colour_combine.function == 3 &&
         g.colour_combine.factor == 8 && g.colour_combine.other == 1 && !g.colour_combine.invert &&
         g.alpha_test_function == 7 && !g.chroma_keying && (g.fog_mode & 3) == 0;
}

// Clamps a double pixel coordinate into [lo, hi] before it becomes an integer.
int64_t to_pixel(double v, int64_t lo, int64_t hi) {
  if (!(v > static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(v);
}

struct Shade {
  float r, g, b, a;
};

}  // namespace

void draw_triangle_in_band(const RasterBand& band, const QueuedTriangle& tri, const DrawCall& call) {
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

  const bool fast = fast_case(call);
  auto gradient = [&](auto field) {
    return static_cast<float>(dx[0] * double{field(tri.v[0])} + dx[1] * double{field(tri.v[1])} +
                              dx[2] * double{field(tri.v[2])});
  };
  auto at = [&](auto field, const double w[3]) {
    return static_cast<float>(w[0] * double{field(tri.v[0])} + w[1] * double{field(tri.v[1])} +
                              w[2] * double{field(tri.v[2])});
  };
  const auto fr = [](const GlideVertex& v) { return v.r; };
  const auto fg = [](const GlideVertex& v) { return v.g; };
  const auto fb = [](const GlideVertex& v) { return v.b; };
  const auto fa = [](const GlideVertex& v) { return v.a; };
  const auto foow = [](const GlideVertex& v) { return v.oow; };
  const auto fsow = [](const GlideVertex& v) { return v.sow; };
  const auto ftow = [](const GlideVertex& v) { return v.tow; };
  const float gr = gradient(fr), gg = gradient(fg), gb = gradient(fb), ga = gradient(fa);
  const float goow = gradient(foow), gsow = gradient(fsow), gtow = gradient(ftow);

  const float cc_a = static_cast<float>(g.constant_colour >> 24);
  const float cc[3] = {static_cast<float>((g.constant_colour >> 16) & 0xFF),
                       static_cast<float>((g.constant_colour >> 8) & 0xFF),
                       static_cast<float>(g.constant_colour & 0xFF)};
  const float fog_c[3] = {static_cast<float>((g.fog_colour >> 16) & 0xFF), static_cast<float>((g.fog_colour >> 8) & 0xFF),
                          static_cast<float>(g.fog_colour & 0xFF)};
  const uint32_t key = g.chroma_value & 0xFFFFFF;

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
    const double cx = static_cast<double>(span0) + 0.5;
    double w[3];
    for (int i = 0; i < 3; ++i) w[i] = std::max(dx[i] * cx + dy[i] * cy + cw[i], 0.0);
    float r = at(fr, w), gch = at(fg, w), bch = at(fb, w), a = at(fa, w);
    float oow = at(foow, w), sow = at(fsow, w), tow = at(ftow, w);
    const size_t row = static_cast<size_t>(py - static_cast<int64_t>(band.first_row)) * band.width;
    for (int64_t px = span0; px < span1; ++px, r += gr, gch += gg, bch += gb, a += ga, oow += goow, sow += gsow,
                 tow += gtow) {
      const size_t index = row + static_cast<size_t>(px);
      if (index >= band.colour.size() || index >= band.depth.size()) break;
      const float pw = 1.0f / oow;
      float& stored = band.depth[index];
      if (g.depth_mode != 0 && !compare(g.depth_function, pw, stored)) continue;
      uint32_t texel = 0xFFFFFFFFu;
      if (level) {
        texel = sample(*level, sow * pw * texel_scale_s, tow * pw * texel_scale_t, g.clamp_s, g.clamp_t, g.bilinear);
      }
      if (fast) {
        if (g.colour_write) band.colour[index] = texel & 0xFFFFFF;
        if (g.depth_write) stored = pw;
        continue;
      }
      if (g.chroma_keying && (texel & 0xFFFFFF) == key) continue;
      const float t_a = static_cast<float>(texel >> 24);
      const float t_c[3] = {static_cast<float>((texel >> 16) & 0xFF), static_cast<float>((texel >> 8) & 0xFF),
                            static_cast<float>(texel & 0xFF)};
      // Alpha combine.
      const CombineUnit& au = g.alpha_combine;
      const float a_local = au.local == 1 ? cc_a : a;
      const float a_other = au.other == 2 ? cc_a : (au.other == 1 ? t_a : a);
      float af;
      switch (au.factor) {
        case 0: af = 0.0f; break;
        case 1: case 3: af = a_local; break;
        case 2: af = a_other; break;
        case 4: af = t_a; break;
        case 9: case 11: af = 255.0f - a_local; break;
        case 10: af = 255.0f - a_other; break;
        case 12: af = 255.0f - t_a; break;
        default: af = 255.0f; break;
      }
      const float alpha = finish(combine(au.function, a_local, a_local, a_other, af / 255.0f), au.invert);
      if (!compare(g.alpha_test_function, alpha, g.alpha_reference)) continue;
      // Colour combine.
      const CombineUnit& cu = g.colour_combine;
      const float iter[3] = {r, gch, bch};
      const float local_alpha = cu.local == 1 ? cc_a : a;
      const float other_alpha = cu.other == 1 ? t_a : (cu.other == 2 ? cc_a : a);
      float out[3];
      for (int ch = 0; ch < 3; ++ch) {
        const float local = cu.local == 1 ? cc[ch] : iter[ch];
        const float other = cu.other == 1 ? t_c[ch] : (cu.other == 2 ? cc[ch] : iter[ch]);
        float f;
        switch (cu.factor) {
          case 0: f = 0.0f; break;
          case 1: f = local; break;
          case 2: f = other_alpha; break;
          case 3: f = local_alpha; break;
          case 4: f = t_a; break;
          case 9: f = 255.0f - local; break;
          case 10: f = 255.0f - other_alpha; break;
          case 11: f = 255.0f - local_alpha; break;
          case 12: f = 255.0f - t_a; break;
          default: f = 255.0f; break;
        }
        out[ch] = finish(combine(cu.function, local, local_alpha, other, f / 255.0f), cu.invert);
      }
      // Fog.
      float fog = 0.0f;
      if ((g.fog_mode & 3) == 2) fog = table_fog(g.fog_table, pw);
      if ((g.fog_mode & 3) == 1) fog = a;
      if (fog > 0.0f) {
        for (int ch = 0; ch < 3; ++ch) out[ch] = out[ch] + (fog_c[ch] - out[ch]) * fog / 255.0f;
      }
      if (g.colour_write) {
        uint32_t rgb[3];
        if (g.blend_source == 4 && g.blend_destination == 0) {
          for (int ch = 0; ch < 3; ++ch) rgb[ch] = to_byte(out[ch]);
        } else {
          const uint32_t d = band.colour[index];
          const float dst[3] = {static_cast<float>((d >> 16) & 0xFF), static_cast<float>((d >> 8) & 0xFF),
                                static_cast<float>(d & 0xFF)};
          const float as = alpha / 255.0f;
          for (int ch = 0; ch < 3; ++ch) {
            const float sf = blend_source_factor(g.blend_source, as, dst[ch]);
            const float df = blend_destination_factor(g.blend_destination, as, out[ch]);
            rgb[ch] = to_byte(out[ch] * sf + dst[ch] * df);
          }
        }
        band.colour[index] = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
      }
      if (g.depth_write) stored = pw;
    }
  }
}

}  // namespace recomp::reference

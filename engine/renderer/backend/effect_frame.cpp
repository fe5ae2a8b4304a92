// The effect textures' frame: every texture's elements drawn into its pixels, the pixels faded or
// blurred, and the picture uploaded into its image.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/globals.h"
#include "engine/renderer/backend/effect_common.h"
#include "engine/renderer/backend/effects.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/services.h"

namespace recomp::engine {

namespace effect {
namespace {

constexpr uint32_t kGlTexture2D = 0x0de1;
constexpr uint32_t kGlRgba = 0x1908;
constexpr uint32_t kGlUnsignedByte = 0x1401;
constexpr int32_t kRgbComponents = 3;  // the upload keeps red, green and blue

// The scene time in seconds, as a float.
double scene_seconds(const CpuContext& c) {
  return as_float(as_float(static_cast<int32_t>(r32(c, kSceneTime))) * ldf(c, kMillisecondsToSeconds));
}

// Whether a texture may upload into its image: one released by the image code may hold another
// picture by now, and a texture never attached would overwrite the default image.
bool may_upload(CpuContext& c, uint32_t t) {
  const uint32_t image = r32(c, t + EffectTexture::kImage);
  if (image == 0) {
    note_mended("UpdateEffectTextures", "a texture without an image is not uploaded");
    return false;
  }
  const uint32_t name = fw::string_text(c, t + EffectTexture::kName);
  if (name == 0 || Crt::strncmp(c, image + ImageRecord::kName, name, kImageNameSize) != 0) {
    note_mended("UpdateEffectTextures", "a texture whose image now has another name is not uploaded");
    return false;
  }
  return true;
}

uint32_t pack_rgb(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}
int32_t channel(uint32_t pixel, int32_t k) { return static_cast<int32_t>((pixel >> (8 * k)) & 0xff); }

void bolt_from(CpuContext& c, uint32_t t, uint32_t e) {
  using E = EffectElement;
  const double scale = ldf(c, kRandScale);
  const double low = static_cast<int32_t>(r32(c, e + E::kBoltLengthMin));
  const double high = static_cast<int32_t>(r32(c, e + E::kBoltLengthMax));
  if (ftol(c, low + (high - low) * Crt::rand(c) * scale) == 0) return;
  Local v(c, 12);
  const double angle = ldf(c, e + E::kAngle) + ldf(c, e + E::kAngleSpread) * (Crt::rand(c) - 16383) * scale;
  call_std<uint32_t, kAngleToDirection>(c, v.address(), static_cast<float>(angle));
  const double speed_min = ldf(c, e + E::kSpeedMin);
  const double speed = speed_min + (ldf(c, e + E::kSpeedMax) - speed_min) * Crt::rand(c) * scale;
  call_this<uint32_t, kScaleVector>(c, v.address(), static_cast<float>(speed));
  const double length = call_this<double, kVectorLength>(c, v.address());
  if (length != ldf(c, kFloatZero))
    call_this<uint32_t, kScaleVector>(c, v.address(), static_cast<float>(ldf(c, kFloatOne) / length));
  const double l = ftol(c, low + (high - low) * Crt::rand(c) * scale);
  const Vec3 origin = load_vec(c, e + E::kOrigin), d = load_vec(c, v.address());
  const Vec3 end{origin.x + d.x * l, origin.y + d.y * l, origin.z + d.z * l};
  call_this<void, kDrawBoltSegment>(c, t, vec_arg(origin), vec_arg(end), r32(c, e + E::kStartColor),
                                    static_cast<float>(ldf(c, e + E::kBoltDeviation)), int32_t{0},
                                    static_cast<int32_t>(r32(c, e + E::kBoltDepth)));
}

// Moves, culls and plots the particles of one element, last first so removal keeps the indexes
// still to visit.
void particle_pass(CpuContext& c, uint32_t t, uint32_t e, double now) {
  using P = EffectParticle;
  const uint32_t list = e + EffectElement::kParticles;
  const auto width = static_cast<int32_t>(r32(c, t + EffectTexture::kWidth));
  const auto height = static_cast<int32_t>(r32(c, t + EffectTexture::kHeight));
  const uint32_t pixels = r32(c, t + EffectTexture::kPixels);
  for (int32_t j = count_of(c, list); j >= 1; --j) {
    const uint32_t p = entry_at(c, list, j);
    call_this<void, kUpdateParticle>(c, p, static_cast<float>(now));
    const double x = ldf(c, p + P::kPosition), y = ldf(c, p + P::kPosition + 4), zero = ldf(c, kFloatZero);
    // Every test fails on NaN, so a NaN position or time removes the particle.
    const bool inside = x < as_float(width) && !(x < zero) && !std::isnan(x) && y < as_float(height) &&
                        !(y < zero) && !std::isnan(y) && !(ldf(c, p + P::kDeathTime) < now) &&
                        !std::isnan(ldf(c, p + P::kDeathTime));
    if (inside) {
      w32(c, pixels + 4 * static_cast<uint32_t>(ftol(c, y) * width + ftol(c, x)), r32(c, p + P::kColor));
      continue;
    }
    Crt::operator_delete(c, p);
    const int32_t count = count_of(c, list);
    const uint32_t data = r32(c, list + ObjectArray::kElements);
    for (auto k = static_cast<uint32_t>(j); k < static_cast<uint32_t>(count); ++k)
      w32(c, data + 4 * (k - 1), r32(c, data + 4 * k));
    w32(c, list + ObjectArray::kCount, static_cast<uint32_t>(count - 1));
  }
}

}  // namespace

void UpdateEffectTextures(CpuContext& c, int32_t time) {
  // The time becomes a float before the product.
  stf(c, kShaderTime, as_float(time) * ldf(c, kMillisecondsToSeconds));
  const auto now = static_cast<int32_t>(r32(c, kSceneTime));
  w32(c, kEffectFrameDelta, static_cast<uint32_t>(now - static_cast<int32_t>(r32(c, kEffectLastTime))));
  w32(c, kEffectLastTime, static_cast<uint32_t>(now));
  const int32_t count = count_of(c, kEffectTextureList);
  for (int32_t i = 1; i <= count; ++i) {
    // The list's accessor checks each index against the count as it is now.
    if (i > count_of(c, kEffectTextureList)) report_error(c, "UpdateEffectTextures", 1, kObjectArrayIndexText);
    const uint32_t t = entry_at(c, kEffectTextureList, i);
    call_this<void, kUpdateEffectElements>(c, t);
    call_this<void, kFilterEffectPixels>(c, t);
    if (!may_upload(c, t)) continue;
    call_c<void, kBindImage>(c, r32(c, t + EffectTexture::kImage));
    call_gl(c, kGlTexImage2DCell, kGlTexture2D, int32_t{0}, kRgbComponents, r32(c, t + EffectTexture::kWidth),
            r32(c, t + EffectTexture::kHeight), int32_t{0}, kGlRgba, kGlUnsignedByte,
            r32(c, t + EffectTexture::kPixels));
  }
}

void UpdateEffectElements(CpuContext& c, uint32_t t) {
  using E = EffectElement;
  const double now = scene_seconds(c);
  const uint32_t elements = t + EffectTexture::kElements;
  const int32_t count = count_of(c, elements);
  for (int32_t i = 1; i <= count; ++i) {
    const uint32_t e = entry_at(c, elements, i);
    if (r32(c, e + E::kHalt) != 0) return;
    if (r32(c, e + E::kBolt) != 0) {
      bolt_from(c, t, e);
    } else if (r32(c, e + E::kEmitter) != 0) {
      call_this<void, kEmitParticles>(c, e, static_cast<float>(now));
    } else {
      const int32_t x = ftol(c, ldf(c, e + E::kOrigin)), y = ftol(c, ldf(c, e + E::kOrigin + 4));
      const auto width = static_cast<int32_t>(r32(c, t + EffectTexture::kWidth));
      const auto height = static_cast<int32_t>(r32(c, t + EffectTexture::kHeight));
      if (x >= 0 && x < width && y >= 0 && y < height)
        w32(c, r32(c, t + EffectTexture::kPixels) + 4 * static_cast<uint32_t>(y * width + x),
            r32(c, e + E::kStartColor));
      else
        note_mended("UpdateEffectElements", "a point outside the picture is not drawn");
    }
    particle_pass(c, t, e, now);
  }
}

void FilterEffectPixels(CpuContext& c, uint32_t t) {
  const auto w = static_cast<int32_t>(r32(c, t + EffectTexture::kWidth));
  const auto h = static_cast<int32_t>(r32(c, t + EffectTexture::kHeight));
  if (w <= 0 || h <= 0) {
    // Without rows or columns there is no border, and the guest code cleared words before the buffer.
    note_mended("FilterEffectPixels", "an empty picture has no border to clear");
    return;
  }
  const bool fade = r32(c, t + EffectTexture::kFade) != 0, blur = r32(c, t + EffectTexture::kBlur) != 0;
  const auto fade_amount = static_cast<int32_t>(r32(c, t + EffectTexture::kFadeAmount));
  const auto blur_amount = static_cast<int32_t>(r32(c, t + EffectTexture::kBlurAmount));
  uint8_t* const picture = guest_span(c, r32(c, t + EffectTexture::kPixels),
                                      uint64_t{4} * static_cast<uint32_t>(w) * static_cast<uint32_t>(h));
  const auto get = [&](int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, picture + 4 * (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)), 4);
    return v;
  };
  const auto put = [&](int32_t x, int32_t y, uint32_t v) {
    std::memcpy(picture + 4 * (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)), &v, 4);
  };
  if (fade) {
    for (int32_t y = 1; y < h - 1; ++y)
      for (int32_t x = 1; x < w - 1; ++x) {
        const uint32_t p = get(x, y);
        int32_t v[3];
        for (int32_t k = 0; k < 3; ++k) v[k] = channel(p, k) - fade_amount < 0 ? 0 : channel(p, k) - fade_amount;
        put(x, y, pack_rgb(v[0], v[1], v[2]));
      }
  } else if (blur) {
    // In place: the left neighbour is already blurred, the right and lower ones not yet.
    for (int32_t y = 1; y < h - 1; ++y)
      for (int32_t x = 1; x < w - 1; ++x) {
        const uint32_t left = get(x - 1, y), self = get(x, y), right = get(x + 1, y), below = get(x, y + 1);
        int32_t v[3];
        for (int32_t k = 0; k < 3; ++k) {
          v[k] = (channel(left, k) + channel(self, k) + channel(right, k) + channel(below, k)) / 4 - blur_amount;
          if (v[k] < 0) v[k] = 0;
        }
        const uint32_t result = pack_rgb(v[0], v[1], v[2]);
        if (result != 0) put(x, y, result);
      }
  }
  for (int32_t x = 0; x < w; ++x) put(x, 0, 0);
  for (int32_t y = 0; y < h; ++y) {
    put(0, y, 0);
    put(w - 1, y, 0);
  }
  for (int32_t x = 0; x < w; ++x) put(x, h - 1, 0);
}

uint32_t ScaleVector(CpuContext& c, uint32_t v, float factor) {
  for (uint32_t k = 0; k < 3; ++k) stf(c, v + 4 * k, ldf(c, v + 4 * k) * factor);
  return v;
}

double VectorLength(CpuContext& c, uint32_t v) {
  const double x = ldf(c, v), y = ldf(c, v + 4), z = ldf(c, v + 8);
  return std::sqrt(x * x + y * y + z * z);
}

uint32_t AngleToDirection(CpuContext& c, uint32_t out, float angle) {
  const double r = angle * load<double>(c, kDegreesToRadians);
  store_vec(c, out, {std::cos(r), -std::sin(r), 0});
  return out;
}

}  // namespace effect
}  // namespace recomp::engine

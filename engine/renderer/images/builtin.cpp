#include <cstdint>

#include "engine/globals.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/images/internal.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

using namespace images;
using Crt = crt::api<crt::EngineCrt>;

namespace {

constexpr int32_t kClamp = 0x2900;
constexpr int32_t kRepeat = 0x2901;
constexpr int32_t kRampWidth = 256;
constexpr int32_t kRampHeight = 32;
constexpr uint32_t kRampBytes = kRampWidth * kRampHeight * 4;

uint32_t make_builtin(CpuContext& c, uint32_t global, uint32_t name, uint32_t pixels, int32_t width, int32_t height,
                      int32_t mipmap, int32_t shrink_allowed, int32_t alpha, int32_t wrap) {
  const uint32_t image = call_c<uint32_t, kCreateImageTexture>(c, name, pixels, width, height, mipmap, shrink_allowed,
                                                               int32_t{0}, alpha, wrap);
  w32(c, global, image);
  w32(c, image + ImageRecord::kSequence, 0xffffffffu);
  return image;
}

void fill(CpuContext& c, uint32_t at, uint32_t bytes, uint8_t value) {
  for (uint32_t i = 0; i < bytes; ++i) w8(c, at + i, value);
}

void fill_overbright(CpuContext& c, uint32_t at, uint32_t pixels) {
  const auto level = static_cast<uint8_t>(r32(c, kOverbrightScaleByte));
  for (uint32_t p = 0; p < pixels; ++p) {
    w8(c, at + 4 * p, level);
    w8(c, at + 4 * p + 1, level);
    w8(c, at + 4 * p + 2, level);
    w8(c, at + 4 * p + 3, 255);
  }
}

void build_falloff(CpuContext& c, uint32_t at) {
  const double centre = load<double>(c, kFalloffCentre);
  const double scale = ldf(c, kFalloffScale);
  for (int32_t x = 0; x < 32; ++x) {
    for (int32_t y = 0; y < 32; ++y) {
      const double d = (centre - x) * (centre - x) + (centre - y) * (centre - y);
      auto v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, scale / d))));
      if (v > 255) {
        v = 255;
      } else if (v < 75) {
        v = 0;
      }
      const uint32_t p = at + 4 * static_cast<uint32_t>(y * 32 + x);
      w8(c, p, static_cast<uint8_t>(v));
      w8(c, p + 1, static_cast<uint8_t>(v));
      w8(c, p + 2, static_cast<uint8_t>(v));
      w8(c, p + 3, 255);
    }
  }
}

void build_ramp(CpuContext& c, uint32_t at) {
  const double a = load<double>(c, kRoundingAddend), b = load<double>(c, kRampColumnScale);
  const double e = load<double>(c, kRampColumnOffset), t0 = load<double>(c, kRampRowScale);
  const double t1 = ldf(c, kRampFadeRows), g = load<double>(c, kRampFadeScale), h = ldf(c, kRampScale);
  const double m = load<double>(c, kDoubleOne), r = ldf(c, kFloatOne), z = ldf(c, kFloatZero);
  const double n = ldf(c, kRampIndexScale), w = ldf(c, kRampColumns), u = ldf(c, kRampByteScale);
  const double s255 = ldf(c, kColorByteScale), rows = ldf(c, kRampRows);
  // The loops and the curve index are kept inside the picture and the curve whatever the
  // engine's constants hold.
  bool mended = false;
  for (int32_t x = 0; x < w; ++x) {
    if (x >= kRampWidth) {
      mended = true;
      break;
    }
    for (int32_t y = 0; y < rows; ++y) {
      if (y >= kRampHeight) {
        mended = true;
        break;
      }
      double s = (x + a) * b - e;
      const double t = static_cast<double>(static_cast<float>((y + a) * t0));
      double f;
      if (s < z || t < t0) {
        f = z;
      } else {
        if (t < t1) s = s * (t - b) * g;
        s = s * h;
        if (s > m) s = r;
        auto j = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, s * n))));
        if (j > 0 || j < -255) {
          mended = true;
          j = j > 0 ? 0 : -255;
        }
        f = ldf(c, kRampCurve + 4 * static_cast<uint32_t>(-j));
      }
      const double column = x == 0 ? z : x;
      const double yf = static_cast<double>(static_cast<float>(y));
      const int64_t o = x87_truncate_to_int64(c, (yf * w + column) * u);
      if (o < 0 || o + 4 > static_cast<int64_t>(kRampBytes)) {
        mended = true;
        continue;
      }
      const uint32_t p = at + static_cast<uint32_t>(o);
      w8(c, p, 255);
      w8(c, p + 1, 255);
      w8(c, p + 2, 255);
      w8(c, p + 3, static_cast<uint8_t>(x87_truncate_to_int64(c, f * s255)));
    }
  }
  if (mended) note_mended("CreateBuiltinImages", "alpha ramp kept inside its picture and curve");
}

}  // namespace

void BuildRampCurve(CpuContext& c) {
  const double k = ldf(c, kByteToFraction);
  const double p = load<double>(c, kRoundingAddend);
  for (int32_t i = 0; i < 256; ++i) stf(c, kRampCurve + 4 * static_cast<uint32_t>(i), Crt::pow(c, i * k, p));
}

void CreateBuiltinImages(CpuContext& c) {
  Local small(c, 16 * 16 * 4);
  Local falloff(c, 32 * 32 * 4);
  const uint32_t buffer = small.address();

  fill(c, buffer, 16 * 16 * 4, 32);
  for (uint32_t i = 0; i < 16; ++i) {
    for (const uint32_t p : {i, 15 * 16 + i, i * 16, i * 16 + 15}) fill(c, buffer + 4 * p, 4, 255);
  }
  make_builtin(c, kDefaultImage, kDefaultImageName, buffer, 16, 16, 1, 0, 0, kRepeat);

  fill(c, buffer, 16 * 16 * 4, 255);
  make_builtin(c, kWhiteImage, kWhiteImageName, buffer, 8, 8, 0, 0, 0, kRepeat);

  fill_overbright(c, buffer, 16 * 16);
  make_builtin(c, kOverbrightScaleImage, kOverbrightScaleImageName, buffer, 8, 8, 0, 0, 0, kRepeat);
  fill_overbright(c, buffer, 16 * 16);
  make_builtin(c, kScratchImage, kScratchImageName, buffer, 16, 16, 0, 1, 0, kClamp);

  build_falloff(c, falloff.address());
  make_builtin(c, kLightFalloffImage, kLightFalloffImageName, falloff.address(), 32, 32, 0, 0, 0, kClamp);

  const uint32_t ramp = call_renderer_import<uint32_t>(c, renderer_import::kAllocateFileMemory, kRampBytes);
  build_ramp(c, ramp);
  make_builtin(c, kRampImage, kRampImageName, ramp, kRampWidth, kRampHeight, 0, 0, 1, kClamp);
  call_renderer_import(c, renderer_import::kFreeFileMemory, ramp);
  Local border(c, 16);
  for (uint32_t i = 0; i < 4; ++i) store(c, border.address() + 4 * i, 1.0f);
  call_gl(c, kGlTexParameterfvCell, kGlTexture2D, uint32_t{0x1004}, border.address());
}

void InitImages(CpuContext& c) {
  for (uint32_t i = 0; i < kImageHashChainCount; ++i) w32(c, kImageHashChains + 4 * i, 0);
  for (uint32_t i = 0; i < ImageRecord::kSize * kImageRecordCount; i += 4) w32(c, kImageRecords + i, 0);
  w32(c, kImageCount, 0);
  call_c<void, kBuildLightTables>(c);
  call_c<void, kCreateBuiltinImages>(c);
}

}  // namespace recomp::engine

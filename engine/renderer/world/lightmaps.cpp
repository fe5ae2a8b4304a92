// The lightmap lump: 128 x 128 RGB pictures made into RGBA images, each texel brought to the
// display's overbright set-up, or shown as a false-colour picture of its intensity.
#include "engine/core/variables/console_variable.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/world/load_internal.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace world_load {
namespace {

using Crt = crt::api<crt::EngineCrt>;

int32_t variable_integer(CpuContext& c, uint32_t pointer) {
  return word(c, r32(c, pointer) + ConsoleVariable::kInteger);
}

uint8_t low_byte_of_truncated(CpuContext& c, double v) {
  return static_cast<uint8_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, v)) & 0xff);
}

double as_float(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace
}  // namespace world_load

void ShiftLightingColor(CpuContext& c, uint32_t in, uint32_t out) {
  using namespace world_load;
  const uint32_t shift =
      static_cast<uint32_t>(variable_integer(c, kMapOverbrightVariable) - word(c, kOverbrightBits)) & 31;
  auto shifted = [&](uint32_t k) { return static_cast<int32_t>(static_cast<uint32_t>(r8(c, in + k)) << shift); };
  int32_t r = shifted(0), g = shifted(1), b = shifted(2);
  if ((r | g | b) > 255) {
    // All three are non-negative here and one is above 255, so the divisor is too.
    int32_t most = r > g ? r : g;
    most = most > b ? most : b;
    auto scaled = [most](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 255u) / most; };
    r = scaled(r);
    g = scaled(g);
    b = scaled(b);
  }
  const uint8_t alpha = r8(c, in + 3);
  w8(c, out + 0, static_cast<uint8_t>(r));
  w8(c, out + 1, static_cast<uint8_t>(g));
  w8(c, out + 2, static_cast<uint8_t>(b));
  w8(c, out + 3, alpha);
}

void HsvToRgb(CpuContext& c, float hue, float saturation, float value, uint32_t out) {
  using namespace world_load;
  const double h = as_float(static_cast<double>(hue) * ldf(c, kHueScale));
  const auto i = static_cast<int32_t>(x87_truncate_to_int64(c, Crt::floor(c, h)));
  const double f = as_float(h - i);
  const double one = ldf(c, kFloatOne);
  const double v = value, s = saturation;
  const double p = v * (one - s);
  const double q = v * (one - s * f);
  const double t = v * (one - s * (one - f));
  if (static_cast<uint32_t>(i) > 5) return;
  const double rows[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  for (uint32_t k = 0; k < 3; ++k) stf(c, out + 4 * k, rows[i][k]);
}

namespace world_load {

void load_lightmaps(CpuContext& c, uint32_t lump, uint32_t name, uint32_t image, uint32_t rgb) {
  w32(c, kLightmapCount, 0);
  const int32_t length = lump_length(c, lump);
  if (length == 0) return;
  call_c(c, service::kSubmitCommandList);
  const int32_t count = length / static_cast<int32_t>(kLightmapFileBytes);
  w32(c, kLightmapCount, static_cast<uint32_t>(count));
  if (variable_integer(c, kVertexLightVariable) != 0 || word(c, kHardwareType) == 4) return;

  const uint32_t buffer = lump_buffer(c, lump);
  const double range = ldf(c, kColorByteScale);
  const double to_fraction = ldf(c, kByteToFraction);
  double brightest = 0.0;
  constexpr uint32_t kTexels = kLightmapSide * kLightmapSide;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t source = buffer + kLightmapFileBytes * static_cast<uint32_t>(i);
    if (variable_integer(c, kLightmapDisplayVariable) == 2) {
      const double red = ldf(c, kIntensityWeightRed), blue = ldf(c, kIntensityWeightBlue);
      const double green = load<double>(c, kIntensityWeightGreen);
      for (uint32_t k = 0; k < kTexels; ++k) {
        const uint32_t in = source + 3 * k, out = image + 4 * k;
        const double intensity = r8(c, in + 1) * green + r8(c, in) * red + r8(c, in + 2) * blue;
        const double v = intensity > range ? ldf(c, kFloatOne) : as_float(intensity * to_fraction);
        if (v > brightest) brightest = v;
        call_c<void, kHsvToRgb>(c, static_cast<float>(v), 1.0f, 0.5f, rgb);
        for (uint32_t j = 0; j < 3; ++j) w8(c, out + j, low_byte_of_truncated(c, ldf(c, rgb + 4 * j) * range));
        w8(c, out + 3, 255);
      }
    } else {
      for (uint32_t k = 0; k < kTexels; ++k) {
        call_c<void, kShiftLightingColor>(c, source + 3 * k, image + 4 * k);
        w8(c, image + 4 * k + 3, 255);
      }
    }
    call_c<void, fw::kFormatString<EngineFw>>(c, name, 64, kLightmapNameFormat, i);
    const uint32_t created = call_c<uint32_t, kCreateImageTexture>(c, name, image, int32_t{128}, int32_t{128},
                                                                   0, 0, 0, 0, int32_t{0x2900});
    w32(c, kLightmapImages + 4 * static_cast<uint32_t>(i), created);
  }
  if (variable_integer(c, kLightmapDisplayVariable) == 2)
    renderer_print(c, 0, kBrightestLightmapFormat, static_cast<int32_t>(x87_truncate_to_int64(c, brightest * range)));
}

}  // namespace world_load

}  // namespace recomp::engine

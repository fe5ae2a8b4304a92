#include <cstdint>

#include "engine/globals.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/images/internal.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

using namespace images;

namespace {

constexpr uint32_t kFloatOneBits = 0x3f800000;

bool device_gamma(const CpuContext& c) { return config_word(c, RenderConfig::kGammaRamp) != 0; }

uint32_t intensity_bits(const CpuContext& c) {
  return r32(c, r32(c, kIntensityVariable) + ConsoleVariable::kFloat);
}

}  // namespace

void BuildLightTables(CpuContext& c) {
  int32_t bits = variable_integer(c, kOverbrightBitsVariable);
  if (!device_gamma(c) || config_word(c, RenderConfig::kFullscreen) == 0) bits = 0;
  const int32_t most = config_word(c, RenderConfig::kColorBits) > 16 ? 2 : 1;
  if (bits > most) bits = most;
  if (bits < 0) bits = 0;
  w32(c, kOverbrightBits, static_cast<uint32_t>(bits));

  const double scale = load<double>(c, kDoubleOne) / static_cast<double>(1 << bits);
  stf(c, kOverbrightScale, scale);
  w32(c, kOverbrightScaleByte,
      static_cast<uint32_t>(static_cast<int32_t>(x87_truncate_to_int64(c, scale * ldf(c, kColorByteScale)))));

  const double one = ldf(c, kFloatOne);
  if (variable_float(c, kIntensityVariable) <= one)
    call_renderer_import(c, renderer_import::kSetConsoleVariable, kIntensityVariableName, kOneText);
  const double asked = variable_float(c, kGammaVariable);
  if (asked < ldf(c, kFloatHalf)) {
    call_renderer_import(c, renderer_import::kSetConsoleVariable, kGammaVariableName, kGammaTooLowText);
  } else if (asked > ldf(c, kHighestGamma)) {
    call_renderer_import(c, renderer_import::kSetConsoleVariable, kGammaVariableName, kGammaTooHighText);
  }
  const double g = variable_float(c, kGammaVariable);

  const bool neutral_intensity = intensity_bits(c) == kFloatOneBits;
  const bool active = device_gamma(c) || g == one ? !neutral_intensity : true;
  w32(c, kLightTablesActive, active ? 1 : 0);

  const double fraction = ldf(c, kByteToFraction);
  const double to_byte = load<double>(c, kFractionToByte);
  const double rounding = load<double>(c, kRoundingAddend);
  for (int32_t i = 0; i < 256; ++i) {
    int32_t v = i;
    if (g != one) {
      const double p = crt::api<crt::EngineCrt>::pow(c, i * fraction, one / g);
      v = static_cast<int32_t>(x87_truncate_to_int64(c, p * to_byte + rounding));
    }
    v <<= bits;
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    w8(c, kGammaTable + static_cast<uint32_t>(i), static_cast<uint8_t>(v));
  }
  const double intensity = variable_float(c, kIntensityVariable);
  for (int32_t i = 0; i < 256; ++i) {
    int32_t j = static_cast<int32_t>(x87_truncate_to_int64(c, i * intensity));
    if (j > 255) j = 255;
    w8(c, kIntensityTable + static_cast<uint32_t>(i), static_cast<uint8_t>(j));
  }
  if (device_gamma(c)) call_c(c, service::kSetGammaRamp, kGammaTable, kGammaTable, kGammaTable);
}

void ApplyLightTables(CpuContext& c, uint32_t pixels, int32_t width, int32_t height, int32_t gamma_only) {
  if (r32(c, kLightTablesActive) == 0) return;
  const bool device = device_gamma(c);
  if (gamma_only != 0 && device) return;
  const int32_t count = width * height;
  for (int32_t p = 0; p < count; ++p) {
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t at = pixels + 4 * static_cast<uint32_t>(p) + k;
      uint8_t v = r8(c, at);
      if (gamma_only != 0) {
        v = r8(c, kGammaTable + v);
      } else {
        v = r8(c, kIntensityTable + v);
        if (!device) v = r8(c, kGammaTable + v);
      }
      w8(c, at, v);
    }
  }
}

void ApplyGammaTable(CpuContext& c, uint32_t pixels, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t at = pixels + static_cast<uint32_t>(i);
    w8(c, at, r8(c, kGammaTable + r8(c, at)));
  }
}

}  // namespace recomp::engine

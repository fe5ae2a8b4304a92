#include "engine/utilities/random/random.h"

#include <bit>

#include "engine/globals.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {
namespace {

// The component times the engine's colour scale, truncated toward zero as the C runtime's
// conversion does (out of range: 0x8000000000000000), cut to its low byte.
uint32_t color_byte(const CpuContext& c, float component) {
  const double scaled = static_cast<double>(component) * ldf(c, kColorByteScale);
  return static_cast<uint32_t>(x87_truncate_to_int64(c, scaled)) & 0xFF;
}

}  // namespace

int32_t NextRandom(CpuContext& c, uint32_t seed) {
  const int32_t next = static_cast<int32_t>(r32(c, seed)) * 69069 + 1;
  w32(c, seed, static_cast<uint32_t>(next));
  return next;
}

double RandomFraction(CpuContext& c, uint32_t seed) {
  const int32_t next = call_c<int32_t, kNextRandom>(c, seed);
  return static_cast<double>(next & 0xFFFF) * ldf(c, kRandomFractionScale);
}

void ClampToSignedByte(CpuContext& c, int32_t value) {
  const int32_t clamped = value < -128 ? -128 : (value > 127 ? 127 : value);
  c.eax = (c.eax & ~0xFFu) | (static_cast<uint32_t>(clamped) & 0xFF);
}

// Byte 3 keeps the top byte of r's bit pattern, where the engine's own code leaves it.
uint32_t PackColorBytes3(CpuContext& c, float r, float g, float b) {
  return color_byte(c, r) | color_byte(c, g) << 8 | color_byte(c, b) << 16 | (std::bit_cast<uint32_t>(r) & 0xFF000000u);
}

uint32_t PackColorBytes4(CpuContext& c, float r, float g, float b, float a) {
  return color_byte(c, r) | color_byte(c, g) << 8 | color_byte(c, b) << 16 | color_byte(c, a) << 24;
}

std::vector<DispatchEntry> random_entries() {
  return {kNextRandom, kRandomFraction, kClampToSignedByte, kPackColorBytes4};
}

}  // namespace recomp::engine

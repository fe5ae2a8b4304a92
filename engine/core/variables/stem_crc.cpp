#include <array>
#include <string>

#include "engine/core/variables/access.h"
#include "engine/core/variables/variables.h"

namespace recomp::engine {

using namespace variable_access;

namespace {

constexpr uint32_t kStemSize = 128;

}  // namespace

uint32_t FormatWithVariableStem(CpuContext& c, uint32_t a, uint32_t b) {
  Local stem(c, kStemSize);
  const uint32_t name = field(c, r32(c, kConfigurationFileVariable), V::kText);
  // The guest copies the name whole into its 128-byte buffer; a longer name is cut to fit.
  const uint32_t length = Crt::strlen(c, name);
  if (length >= kStemSize)
    note_mended("FormatWithVariableStem",
                "a configuration name of " + std::to_string(length) + " characters cut to 127");
  Crt::strncpy(c, stem.address(), name, kStemSize - 1);
  w8(c, stem.address() + kStemSize - 1, 0);
  const uint32_t dot = Crt::strchr(c, stem.address(), '.');
  if (dot != 0) w8(c, dot, 0);
  call_c<void, fw::kFormatString<EngineFw>>(c, kStemNameBuffer, static_cast<int32_t>(kStemSize), kStemFormat, kStemPrefix,
         stem.address(), a, b);
  return kStemNameBuffer;
}

void DeleteStemFiles(CpuContext& c, uint32_t name) {
  print_developer(c, kDeleteStemFilesFormat, name);
  for (const uint32_t kind : {kStemKindA, kStemKindB, kStemKindC, kStemKindD})
    call_c(c, service::kDeleteGameFile, call_c<uint32_t, kFormatWithVariableStem>(c, name, kind));
}

void InitCrc16(CpuContext& c, uint32_t crc) { w16(c, crc, 0xffff); }

void ComputeCrc16(CpuContext& c, uint32_t data, int32_t length) {
  Local state(c, 4);
  call_c<void, kInitCrc16>(c, state.address());
  auto crc = r16(c, state.address());
  // A negative count would walk the guest code through the rest of memory; it counts no bytes.
  if (length < 0) {
    note_mended("ComputeCrc16", "a count of " + std::to_string(length) + " taken as 0");
    length = 0;
  }
  if (length > 0) {
    const uint8_t* bytes = guest_span(c, data, static_cast<uint32_t>(length));
    const uint8_t* table = guest_span(c, kCrc16Table, 512);
    for (int32_t i = 0; i < length; ++i) {
      const uint32_t index = (static_cast<uint32_t>(crc) >> 8) ^ bytes[i];
      const auto entry = static_cast<uint16_t>(table[2 * index] | table[2 * index + 1] << 8);
      crc = static_cast<uint16_t>((crc << 8) ^ entry);
    }
  }
  c.eax = (c.eax & 0xffff0000u) | crc;
}

}  // namespace recomp::engine

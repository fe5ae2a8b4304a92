#pragma once
// The MD4 message digest (RFC 1320) and the engine's 32-bit block checksum folded from it. The
// file system condenses the CRC-32 values of an archive's entries with it. Only natives call
// these, so none has an address of its own and none makes an entry.
#include <cstdint>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// RFC 1320's context, 88 bytes.
struct Md4Context {
  static constexpr uint32_t kState = 0;   // uint32[4]
  static constexpr uint32_t kCount = 16;  // uint32[2]: the message length in bits, low word first
  static constexpr uint32_t kBuffer = 24;  // uint8[64]: the bytes of the block not yet transformed
  static constexpr uint32_t kSize = 88;
};
inline constexpr uint32_t kMd4DigestSize = 16;
inline constexpr uint32_t kMd4BlockSize = 64;

// (data, length in bytes) -> the XOR of the digest's four little-endian words.
uint32_t ComputeBlockChecksum(CpuContext& c, uint32_t data, int32_t length);
void Md4Init(CpuContext& c, uint32_t context);
void Md4Update(CpuContext& c, uint32_t context, uint32_t input, uint32_t length);
// Clears the whole context afterwards.
void Md4Final(CpuContext& c, uint32_t digest, uint32_t context);
// (four state words, one 64-byte block)
void Md4Transform(CpuContext& c, uint32_t state, uint32_t block);
// Words to little-endian bytes and back; length in bytes, a multiple of 4.
void Md4Encode(CpuContext& c, uint32_t output, uint32_t input, uint32_t length);
void Md4Decode(CpuContext& c, uint32_t output, uint32_t input, uint32_t length);

inline constexpr DispatchEntry kComputeBlockChecksum = c_entry<0, &ComputeBlockChecksum>;  // BlockChecksum
inline constexpr DispatchEntry kMd4Init = c_entry<0, &Md4Init>;
inline constexpr DispatchEntry kMd4Update = c_entry<0, &Md4Update>;
inline constexpr DispatchEntry kMd4Final = c_entry<0, &Md4Final>;
inline constexpr DispatchEntry kMd4Transform = c_entry<0, &Md4Transform>;
inline constexpr DispatchEntry kMd4Encode = c_entry<0, &Md4Encode>;
inline constexpr DispatchEntry kMd4Decode = c_entry<0, &Md4Decode>;

}  // namespace recomp::engine

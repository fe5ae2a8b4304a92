#pragma once
// Sound files that the engine hands the sound library: RIFF WAVE with 8- or 16-bit PCM, WAVE
// around MPEG layer 3, and bare MP3.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/host/miles/miles_state.h"

namespace recomp {

// A claimed image is cut at the end of guest memory; beyond this size it is refused.
inline constexpr uint64_t kMaxSoundImageBytes = uint64_t{64} << 20;
// Decoding keeps what it has at this many samples (about 12 minutes of 44.1 kHz stereo).
inline constexpr size_t kMaxDecodedSamples = size_t{1} << 26;

// The sound of the image at address (its length given, or taken from the RIFF header), from the
// cache when the same bytes were decoded before. Null when there is none; every failure but a
// zero address or a missing "RIFF" prints "mss32: can't decode a ..." to standard output.
std::shared_ptr<const DecodedSound> decode_guest_sound(CpuContext& c, uint32_t address, bool length_given,
                                                       uint32_t length);

std::optional<DecodedSound> decode_mp3(std::span<const uint8_t> bytes);

// FNV-1a, 64-bit.
uint64_t fnv1a64(std::span<const uint8_t> bytes);

}  // namespace recomp

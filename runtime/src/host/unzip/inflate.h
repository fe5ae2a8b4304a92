#pragma once
// Raw DEFLATE (RFC 1951) decoding into a caller's buffer.
#include <cstdint>
#include <span>
#include <vector>

#include "disc/src/result.h"

namespace recomp {

// Decoding state of one inflate call. Bits leave each byte least significant first.
struct Inflater {
  std::span<const uint8_t> input;
  uint64_t position = 0;
  uint64_t bit_buffer = 0;
  uint32_t bit_count = 0;
};

// Decodes one stream from the start of input and appends it to output. At most max_new bytes
// may be produced; back-references may reach min(history, output.size() at the start, 32768)
// bytes into what output already held. Bytes after the final block are ignored. On failure
// output keeps what was appended so far.
Result<void> inflate(std::span<const uint8_t> input, uint64_t max_new, std::vector<uint8_t>& output,
                     uint64_t history);

}  // namespace recomp

#include "engine/utilities/message/bit_coder.h"

#include <algorithm>

namespace recomp::engine::bits {
namespace {

// The words come from guest memory: bit is 0-7 whenever the coder wrote it, and is masked so that
// a damaged word cannot make a shift undefined.
int32_t bit_of(const MessageWords& m) { return m.bit & 7; }

bool inside(std::span<const uint8_t> data, int64_t index) {
  return index >= 0 && static_cast<uint64_t>(index) < data.size();
}

}  // namespace

BitWrite write_bits(MessageWords& m, std::span<uint8_t> data, int32_t value, int32_t count) {
  // Four free bytes even for one bit; nothing written, cleared or printed otherwise.
  if (int64_t{m.max_size} - m.cur_size < 4) {
    m.overflowed = 1;
    return BitWrite::NoRoom;
  }
  if (count == 0 || count < -31 || count > 32) return BitWrite::BadCount;
  int32_t left = count < 0 ? -count : count;
  int32_t bit = bit_of(m);
  while (left > 0) {
    if (bit == 0) {
      if (inside(data, m.cur_size)) data[static_cast<size_t>(m.cur_size)] = 0;
      ++m.cur_size;
    }
    const int32_t n = std::min(8 - bit, left);
    const int64_t at = int64_t{m.cur_size} - 1;
    if (inside(data, at))
      data[static_cast<size_t>(at)] |= static_cast<uint8_t>((static_cast<uint32_t>(value) & ((1u << n) - 1)) << bit);
    value >>= n;  // arithmetic: a signed field's upper bits stay set
    bit = (bit + n) & 7;
    left -= n;
  }
  m.bit = bit;
  return BitWrite::Written;
}

int32_t read_bits(MessageWords& m, std::span<const uint8_t> data, int32_t count) {
  const bool is_signed = count < 0;
  const int64_t wanted = is_signed ? -int64_t{count} : int64_t{count};
  uint32_t value = 0;
  int64_t got = 0;
  int32_t bit = bit_of(m);
  while (got < wanted) {
    if (bit == 0) ++m.read_count;
    const auto n = static_cast<int32_t>(std::min<int64_t>(8 - bit, wanted - got));
    // Bytes at or past max_size read as 0; inside the buffer, bytes past cur_size as they lie.
    const int64_t at = int64_t{m.read_count} - 1;
    const uint32_t byte = inside(data, at) ? data[static_cast<size_t>(at)] : 0;
    const uint32_t part = (byte >> bit) & ((1u << n) - 1);
    if (got < 32) value |= static_cast<uint32_t>(uint64_t{part} << got);
    got += n;
    bit = (bit + n) & 7;
  }
  m.bit = bit;
  if (is_signed && wanted < 32 && (value >> (wanted - 1) & 1)) value |= ~0u << wanted;
  return static_cast<int32_t>(value);
}

Room make_room(MessageWords& m, int32_t length) {
  if (m.bit != 0) {
    m.bit = 0;
    ++m.cur_size;
  }
  // In 64 bits: a length near 2^31 must not wrap the sum back under max_size.
  if (int64_t{m.cur_size} + length <= m.max_size) return Room::Fits;
  if (m.allow_overflow == 0) return Room::Full;
  if (length > m.max_size) return Room::LongerThanBuffer;
  return Room::Overflow;
}

int32_t take_room(MessageWords& m, int32_t length) {
  const int32_t at = m.cur_size;
  m.cur_size += length;
  return at;
}

void clear(MessageWords& m) {
  m.cur_size = 0;
  m.overflowed = 0;
  m.bit = 0;
}

void align_read(MessageWords& m) {
  if (m.bit != 0) {
    m.bit = 0;
    ++m.read_count;
  }
}

bool bytes_left(const MessageWords& m, int32_t n) { return int64_t{m.read_count} + n <= m.cur_size; }

}  // namespace recomp::engine::bits

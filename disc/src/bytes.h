#pragma once
// Bounds-checked little-endian reads over a byte buffer, in 64-bit arithmetic.
#include <cstdint>
#include <optional>
#include <span>

namespace recomp {

// a + b, or nothing when it wraps.
inline std::optional<uint64_t> checked_add(uint64_t a, uint64_t b) {
  uint64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

// Whether [offset, offset + count) lies inside a buffer of the given size.
inline bool range_fits(uint64_t size, uint64_t offset, uint64_t count) {
  return offset <= size && count <= size - offset;
}

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

  uint64_t size() const { return data_.size(); }
  bool has(uint64_t offset, uint64_t count) const { return range_fits(data_.size(), offset, count); }

  std::optional<uint8_t> u8(uint64_t offset) const { return read<uint8_t, 1>(offset); }
  std::optional<uint16_t> u16(uint64_t offset) const { return read<uint16_t, 2>(offset); }
  std::optional<uint32_t> u32(uint64_t offset) const { return read<uint32_t, 4>(offset); }
  std::optional<uint64_t> u64(uint64_t offset) const { return read<uint64_t, 8>(offset); }

  std::optional<std::span<const uint8_t>> bytes(uint64_t offset, uint64_t count) const {
    if (!has(offset, count)) return std::nullopt;
    return data_.subspan(static_cast<size_t>(offset), static_cast<size_t>(count));
  }

 private:
  template <class T, int N>
  std::optional<T> read(uint64_t offset) const {
    if (!has(offset, N)) return std::nullopt;
    T v = 0;
    for (int i = N - 1; i >= 0; --i) v = static_cast<T>((v << 8) | data_[static_cast<size_t>(offset) + i]);
    return v;
  }

  std::span<const uint8_t> data_;
};

}  // namespace recomp

// The message coder's core on host bytes, without a guest, against an independent packer that
// appends each value bit by bit to a bit string and puts a byte-aligned block after a partly used
// byte one whole byte further on.
#include "engine/utilities/message/bit_coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace recomp::engine::bits {
namespace {

struct Packer {
  std::vector<uint8_t> bytes;  // the buffer's old contents at first
  uint64_t at = 0;             // stream bit

  void value(uint32_t v, int width) {
    for (int i = 0; i < width; ++i, ++at) {
      if (at % 8 == 0) bytes[at / 8] = 0;  // a new byte starts cleared
      if (v >> i & 1) bytes[at / 8] |= static_cast<uint8_t>(1u << (at % 8));
    }
  }
  void block(const std::vector<uint8_t>& data) {
    if (at % 8 != 0) at = (at / 8 + 2) * 8;  // past the partly used byte and one more
    for (uint8_t b : data) {
      bytes[at / 8] = b;
      at += 8;
    }
  }
  int32_t size() const { return static_cast<int32_t>((at + 7) / 8); }
};

struct Op {
  int32_t count = 0;  // 0: a block
  uint32_t value = 0;
  std::vector<uint8_t> block;
};

uint32_t expected_read(const Op& op) {
  const int width = op.count < 0 ? -op.count : op.count;
  if (width == 32) return op.value;
  uint32_t v = op.value & ((1u << width) - 1);
  if (op.count < 0 && (v >> (width - 1) & 1)) v |= ~0u << width;
  return v;
}

TEST(BitCoder, MixedFieldsAndBlocksMatchAnIndependentPackerAndReadBack) {
  std::mt19937 rng(20240611);
  constexpr int32_t kMax = 1400;
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> buffer(kMax);
    for (uint8_t& b : buffer) b = static_cast<uint8_t>(rng());
    Packer packer{buffer};
    MessageWords m{.max_size = kMax};
    std::vector<Op> ops;
    const int n = 1 + static_cast<int>(rng() % 80);
    for (int i = 0; i < n && m.cur_size < kMax - 40; ++i) {
      Op op;
      if (rng() % 5 == 0) {
        op.block.resize(rng() % 13);
        for (uint8_t& b : op.block) b = static_cast<uint8_t>(rng());
        const auto length = static_cast<int32_t>(op.block.size());
        ASSERT_EQ(make_room(m, length), Room::Fits);
        const int32_t to = take_room(m, length);
        std::copy(op.block.begin(), op.block.end(), buffer.begin() + to);
        packer.block(op.block);
      } else {
        do op.count = static_cast<int32_t>(rng() % 64) - 31;
        while (op.count == 0);
        op.value = static_cast<uint32_t>(rng());
        ASSERT_EQ(write_bits(m, buffer, static_cast<int32_t>(op.value), op.count), BitWrite::Written);
        packer.value(op.value, op.count < 0 ? -op.count : op.count);
      }
      ops.push_back(op);
    }
    ASSERT_EQ(m.cur_size, packer.size()) << trial;
    ASSERT_EQ(buffer, packer.bytes) << trial;

    MessageWords r = m;
    r.bit = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
      const Op& op = ops[i];
      if (op.count != 0) {
        EXPECT_EQ(static_cast<uint32_t>(read_bits(r, buffer, op.count)), expected_read(op)) << trial << " " << i;
        continue;
      }
      align_read(r);
      for (uint8_t b : op.block) EXPECT_EQ(read_bits(r, buffer, 8), b) << trial << " " << i;
    }
    EXPECT_EQ(r.read_count, m.cur_size) << trial;
  }
}

TEST(BitCoder, NothingOutsideTheBufferIsReadOrWritten) {
  // The coder sees bytes 4..11 of a larger array; the rest must stay as it is and read as 0.
  std::vector<uint8_t> all(16, 0xEE);
  const std::span<uint8_t> inside(all.data() + 4, 8);

  MessageWords m{.max_size = 8, .cur_size = 7, .read_count = 7};
  EXPECT_EQ(read_bits(m, inside, 32), static_cast<int32_t>(0xEE));  // byte 7, then zeros past max_size
  EXPECT_EQ(m.read_count, 11);
  EXPECT_EQ(read_bits(m, inside, -8), 0);

  // Words that no coder wrote: a negative size and a bit past 7 still write nowhere outside.
  MessageWords damaged{.max_size = 8, .cur_size = -3, .bit = 13};
  EXPECT_EQ(write_bits(damaged, inside, -1, 32), BitWrite::Written);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(all[i], 0xEE) << i;
  for (size_t i = 12; i < 16; ++i) EXPECT_EQ(all[i], 0xEE) << i;

  // Room is counted in 64 bits: a length near 2^31 does not wrap under max_size.
  MessageWords full{.allow_overflow = 1, .max_size = 8, .cur_size = 6};
  EXPECT_EQ(make_room(full, 0x7FFFFFFF), Room::LongerThanBuffer);
  full.allow_overflow = 0;
  EXPECT_EQ(make_room(full, 0x7FFFFFFA), Room::Full);
}

}  // namespace
}  // namespace recomp::engine::bits

#include "engine/utilities/checksum/md4.h"

#include <array>
#include <bit>
#include <cstring>

#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using X = Md4Context;

uint32_t md4_f(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
uint32_t md4_g(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); }
uint32_t md4_h(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }

// The compression of one block of sixteen words into the four state words.
void md4_compress(std::array<uint32_t, 4>& state, const std::array<uint32_t, 16>& x) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  auto round1 = [&](uint32_t& w, uint32_t p, uint32_t q, uint32_t r, uint32_t k, int s) {
    w = std::rotl(w + md4_f(p, q, r) + x[k], s);
  };
  auto round2 = [&](uint32_t& w, uint32_t p, uint32_t q, uint32_t r, uint32_t k, int s) {
    w = std::rotl(w + md4_g(p, q, r) + x[k] + 0x5a827999u, s);
  };
  auto round3 = [&](uint32_t& w, uint32_t p, uint32_t q, uint32_t r, uint32_t k, int s) {
    w = std::rotl(w + md4_h(p, q, r) + x[k] + 0x6ed9eba1u, s);
  };
  for (uint32_t k = 0; k < 16; k += 4) {
    round1(a, b, c, d, k, 3);
    round1(d, a, b, c, k + 1, 7);
    round1(c, d, a, b, k + 2, 11);
    round1(b, c, d, a, k + 3, 19);
  }
  for (uint32_t k = 0; k < 4; ++k) {
    round2(a, b, c, d, k, 3);
    round2(d, a, b, c, k + 4, 5);
    round2(c, d, a, b, k + 8, 9);
    round2(b, c, d, a, k + 12, 13);
  }
  for (uint32_t k : {0u, 2u, 1u, 3u}) {
    round3(a, b, c, d, k, 3);
    round3(d, a, b, c, k + 8, 9);
    round3(c, d, a, b, k + 4, 11);
    round3(b, c, d, a, k + 12, 15);
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void copy_guest(CpuContext& c, uint32_t to, uint32_t from, uint32_t n) {
  if (n == 0) return;
  std::memmove(guest_span(c, to, n), guest_span(c, from, n), n);
}

}  // namespace

uint32_t ComputeBlockChecksum(CpuContext& c, uint32_t data, int32_t length) {
  Local context(c, X::kSize);
  Local digest(c, kMd4DigestSize);
  call_c<void, kMd4Init>(c, context.address());
  call_c<void, kMd4Update>(c, context.address(), data, static_cast<uint32_t>(length));
  call_c<void, kMd4Final>(c, digest.address(), context.address());
  const uint32_t d = digest.address();
  return r32(c, d) ^ r32(c, d + 4) ^ r32(c, d + 8) ^ r32(c, d + 12);
}

void Md4Init(CpuContext& c, uint32_t context) {
  w32(c, context + X::kCount, 0);
  w32(c, context + X::kCount + 4, 0);
  w32(c, context + X::kState, 0x67452301u);
  w32(c, context + X::kState + 4, 0xefcdab89u);
  w32(c, context + X::kState + 8, 0x98badcfeu);
  w32(c, context + X::kState + 12, 0x10325476u);
}

void Md4Update(CpuContext& c, uint32_t context, uint32_t input, uint32_t length) {
  const uint32_t low = r32(c, context + X::kCount);
  const uint32_t index = (low >> 3) & 0x3F;
  const uint32_t bits = length << 3;
  w32(c, context + X::kCount, low + bits);
  uint32_t high = r32(c, context + X::kCount + 4);
  if (low + bits < bits) ++high;
  w32(c, context + X::kCount + 4, high + (length >> 29));

  const uint32_t part = kMd4BlockSize - index;
  uint32_t i = 0, at = index;
  if (length >= part) {
    copy_guest(c, context + X::kBuffer + index, input, part);
    call_c<void, kMd4Transform>(c, context + X::kState, context + X::kBuffer);
    for (i = part; i + 63 < length; i += kMd4BlockSize) call_c<void, kMd4Transform>(c, context + X::kState, input + i);
    at = 0;
  }
  copy_guest(c, context + X::kBuffer + at, input + i, length - i);
}

void Md4Final(CpuContext& c, uint32_t digest, uint32_t context) {
  Local bits(c, 8);
  Local padding(c, kMd4BlockSize);
  uint8_t* pad = guest_span(c, padding.address(), kMd4BlockSize);
  std::memset(pad, 0, kMd4BlockSize);
  pad[0] = 0x80;

  call_c<void, kMd4Encode>(c, bits.address(), context + X::kCount, 8u);
  const uint32_t index = (r32(c, context + X::kCount) >> 3) & 0x3F;
  const uint32_t pad_length = index < 56 ? 56 - index : 120 - index;
  call_c<void, kMd4Update>(c, context, padding.address(), pad_length);
  call_c<void, kMd4Update>(c, context, bits.address(), 8u);
  call_c<void, kMd4Encode>(c, digest, context + X::kState, kMd4DigestSize);
  std::memset(guest_span(c, context, X::kSize), 0, X::kSize);
}

void Md4Transform(CpuContext& c, uint32_t state, uint32_t block) {
  Local words(c, kMd4BlockSize);
  call_c<void, kMd4Decode>(c, words.address(), block, kMd4BlockSize);
  std::array<uint32_t, 16> x{};
  for (uint32_t k = 0; k < 16; ++k) x[k] = r32(c, words.address() + 4 * k);
  std::array<uint32_t, 4> s{};
  for (uint32_t k = 0; k < 4; ++k) s[k] = r32(c, state + 4 * k);
  md4_compress(s, x);
  for (uint32_t k = 0; k < 4; ++k) w32(c, state + 4 * k, s[k]);
}

void Md4Encode(CpuContext& c, uint32_t output, uint32_t input, uint32_t length) {
  for (uint32_t j = 0; j < length; j += 4) {
    const uint32_t word = r32(c, input + j);
    for (uint32_t b = 0; b < 4; ++b) w8(c, output + j + b, static_cast<uint8_t>(word >> (8 * b)));
  }
}

void Md4Decode(CpuContext& c, uint32_t output, uint32_t input, uint32_t length) {
  for (uint32_t j = 0; j < length; j += 4) {
    uint32_t word = 0;
    for (uint32_t b = 0; b < 4; ++b) word |= uint32_t{r8(c, input + j + b)} << (8 * b);
    w32(c, output + j, word);
  }
}

}  // namespace recomp::engine

#include "runtime/src/host/unzip/inflate.h"

#include <algorithm>
#include <array>

namespace recomp {
namespace {

constexpr int kMaxBits = 15;

// Canonical code: how many codes of each length, and the symbols in code order.
struct Code {
  std::array<uint16_t, kMaxBits + 1> count{};
  std::array<uint16_t, 320> symbol{};
};

using Err = const char*;  // nullptr: go on

constexpr Err kEndsEarly = "deflate data ends early";

bool bits(Inflater& s, uint32_t need, uint32_t& value) {
  uint64_t val = s.bit_buffer;
  while (s.bit_count < need) {
    if (s.position >= s.input.size()) return false;
    val |= static_cast<uint64_t>(s.input[s.position++]) << s.bit_count;
    s.bit_count += 8;
  }
  s.bit_buffer = static_cast<uint32_t>(val >> need);
  s.bit_count -= need;
  value = static_cast<uint32_t>(val & ((uint64_t{1} << need) - 1));
  return true;
}

#define RECOMP_BITS(var, n)                        \
  uint32_t var;                                    \
  if (!bits(s, (n), var)) return kEndsEarly

// Builds a code from lengths; an over-subscribed set is refused, an incomplete one accepted.
Err build(Code& c, const uint16_t* lengths, int n) {
  c.count.fill(0);
  for (int i = 0; i < n; ++i) c.count[lengths[i]]++;
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    left <<= 1;
    left -= c.count[len];
    if (left < 0) return "bad deflate code table";
  }
  std::array<uint16_t, kMaxBits + 1> offs{};
  for (int len = 1; len < kMaxBits; ++len) offs[len + 1] = offs[len] + c.count[len];
  for (int i = 0; i < n; ++i)
    if (lengths[i] != 0) c.symbol[offs[lengths[i]]++] = static_cast<uint16_t>(i);
  return nullptr;
}

// One bit at a time against the count of codes of each length.
Err decode(Inflater& s, const Code& c, int& symbol) {
  int code = 0, first = 0, index = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    RECOMP_BITS(bit, 1);
    code |= static_cast<int>(bit);
    const int count = c.count[len];
    if (code - count < first) {
      symbol = c.symbol[index + (code - first)];
      return nullptr;
    }
    index += count;
    first += count;
    first <<= 1;
    code <<= 1;
  }
  return "bad deflate code";
}

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr Err kTooLong = "deflate data is longer than it says";

struct Run {
  Inflater s;
  std::vector<uint8_t>& out;
  uint64_t start;  // output length when the call began
  uint64_t max_new;
  uint64_t reach;  // history bytes back-references may use

  uint64_t produced() const { return out.size() - start; }

  Err stored() {
    s.bit_buffer = 0;
    s.bit_count = 0;
    if (s.input.size() - s.position < 4) return kEndsEarly;
    const uint8_t* p = s.input.data() + s.position;
    const uint32_t len = p[0] | (p[1] << 8);
    const uint32_t nlen = p[2] | (p[3] << 8);
    s.position += 4;
    if (len != (~nlen & 0xFFFF)) return "bad stored block";
    if (s.input.size() - s.position < len) return "stored block ends early";
    if (len > max_new - produced()) return kTooLong;
    out.insert(out.end(), s.input.begin() + static_cast<ptrdiff_t>(s.position),
               s.input.begin() + static_cast<ptrdiff_t>(s.position + len));
    s.position += len;
    return nullptr;
  }

  Err codes(const Code& lencode, const Code& distcode) {
    for (;;) {
      int sym;
      if (Err e = decode(s, lencode, sym)) return e;
      if (sym < 256) {
        if (produced() >= max_new) return kTooLong;
        out.push_back(static_cast<uint8_t>(sym));
      } else if (sym == 256) {
        return nullptr;
      } else {
        const int li = sym - 257;
        if (li >= 29) return "bad length";
        RECOMP_BITS(extra, kLengthExtra[li]);
        const uint64_t length = kLengthBase[li] + extra;
        int ds;
        if (Err e = decode(s, distcode, ds)) return e;
        if (ds >= 30) return "bad distance";
        RECOMP_BITS(dextra, kDistExtra[ds]);
        const uint64_t dist = kDistBase[ds] + dextra;
        if (dist > produced() + reach) return "deflate distance too far";
        if (length > max_new - produced()) return kTooLong;
        // Byte by byte: the copy may overlap what it produces.
        uint64_t from = out.size() - dist;
        for (uint64_t i = 0; i < length; ++i) {
          const uint8_t b = out[from++];
          out.push_back(b);
        }
      }
    }
  }

  Err fixed() {
    static const std::pair<Code, Code> tables = [] {
      std::pair<Code, Code> t;
      uint16_t lengths[288];
      int i = 0;
      for (; i < 144; ++i) lengths[i] = 8;
      for (; i < 256; ++i) lengths[i] = 9;
      for (; i < 280; ++i) lengths[i] = 7;
      for (; i < 288; ++i) lengths[i] = 8;
      build(t.first, lengths, 288);
      for (i = 0; i < 30; ++i) lengths[i] = 5;
      build(t.second, lengths, 30);
      return t;
    }();
    return codes(tables.first, tables.second);
  }

  Err dynamic() {
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    RECOMP_BITS(hlit, 5);
    RECOMP_BITS(hdist, 5);
    RECOMP_BITS(hclen, 4);
    const int nlen = static_cast<int>(hlit) + 257;
    const int ndist = static_cast<int>(hdist) + 1;
    const int ncode = static_cast<int>(hclen) + 4;
    uint16_t lengths[288 + 32] = {};
    for (int i = 0; i < ncode; ++i) {
      RECOMP_BITS(len, 3);
      lengths[kOrder[i]] = static_cast<uint16_t>(len);
    }
    Code lencode, distcode;
    if (Err e = build(lencode, lengths, 19)) return e;
    int index = 0;
    while (index < nlen + ndist) {
      int sym;
      if (Err e = decode(s, lencode, sym)) return e;
      if (sym < 16) {
        lengths[index++] = static_cast<uint16_t>(sym);
        continue;
      }
      uint16_t len = 0;
      int repeat;
      if (sym == 16) {
        if (index == 0) return "repeat with nothing before";
        len = lengths[index - 1];
        RECOMP_BITS(r, 2);
        repeat = 3 + static_cast<int>(r);
      } else if (sym == 17) {
        RECOMP_BITS(r, 3);
        repeat = 3 + static_cast<int>(r);
      } else {
        RECOMP_BITS(r, 7);
        repeat = 11 + static_cast<int>(r);
      }
      if (index + repeat > nlen + ndist) return "too many code lengths";
      while (repeat--) lengths[index++] = len;
    }
    if (Err e = build(lencode, lengths, nlen)) return e;
    if (Err e = build(distcode, lengths + nlen, ndist)) return e;
    return codes(lencode, distcode);
  }

  Err all() {
    for (;;) {
      RECOMP_BITS(last, 1);
      RECOMP_BITS(type, 2);
      Err e;
      switch (type) {
        case 0: e = stored(); break;
        case 1: e = fixed(); break;
        case 2: e = dynamic(); break;
        default: return "bad deflate block";
      }
      if (e) return e;
      if (last) return nullptr;
    }
  }
};

#undef RECOMP_BITS

}  // namespace

Result<void> inflate(std::span<const uint8_t> input, uint64_t max_new, std::vector<uint8_t>& output,
                     uint64_t history) {
  Run run{Inflater{input}, output, output.size(), max_new,
          std::min<uint64_t>({history, output.size(), 32768})};
  if (Err e = run.all()) return fail(e);
  return {};
}

}  // namespace recomp

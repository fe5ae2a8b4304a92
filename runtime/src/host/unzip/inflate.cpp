#include "runtime/src/host/unzip/inflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace recomp {
namespace {

constexpr int kMaxBits = 15;
constexpr uint32_t kMaxMatch = 258;
// Bytes a wide match copy may write past its end; the output keeps that much scratch room.
constexpr size_t kSlack = 16;
// How far the output grows at a time: small enough that its zero fill stays in cache.
constexpr uint64_t kChunk = 32768;

// A decoding table entry: bits 0-5 how many bits the entry takes, its code and the extra bits
// after it together (for a subtable link: the subtable's index bits), 6-9 the code's own length,
// 10-15 the kind, 16-31 the value (literal byte, length or distance base, code-length symbol, or
// the subtable's offset).
constexpr uint32_t kLiteral = 1u << 10;
constexpr uint32_t kBase = 1u << 11;  // a length or a distance: value plus the extra bits
constexpr uint32_t kEnd = 1u << 12;
constexpr uint32_t kLink = 1u << 13;
constexpr uint32_t kNoCode = 1u << 14;
constexpr uint32_t kBadSymbol = 1u << 15;

constexpr uint32_t entry(uint32_t value, uint32_t kind, uint32_t extra = 0) { return value << 16 | kind | extra; }
constexpr uint32_t with_code(uint32_t e, uint32_t length) { return (e + length) | length << 6; }
constexpr uint32_t total_bits(uint32_t e) { return e & 63; }
constexpr uint32_t code_bits(uint32_t e) { return (e >> 6) & 15; }
constexpr uint32_t value_of(uint32_t e) { return e >> 16; }
// A pattern that is no code is only known as such once all 15 bits are there, as when the
// code is read bit by bit: with fewer left, the data ends early.
constexpr uint32_t kNoCodeEntry = with_code(kNoCode, kMaxBits);

constexpr uint64_t low_bits(uint64_t v, uint32_t n) { return v & ((uint64_t{1} << n) - 1); }

// First-level index bits; longer codes continue in a subtable of their prefix.
constexpr int kLitBits = 11;
constexpr int kDistBits = 8;
constexpr int kLengthCodeBits = 7;  // code-length codes are at most 7 bits: no subtables
// Each symbol with a code longer than the first level has at most one subtable.
constexpr size_t kLitEntries = (size_t{1} << kLitBits) + 288 * (size_t{1} << (kMaxBits - kLitBits));
constexpr size_t kDistEntries = (size_t{1} << kDistBits) + 32 * (size_t{1} << (kMaxBits - kDistBits));

using Err = const char*;  // nullptr: go on

constexpr Err kEndsEarly = "deflate data ends early";
constexpr Err kTooLong = "deflate data is longer than it says";
constexpr Err kBadCode = "bad deflate code";
constexpr Err kBadLength = "bad length";
constexpr Err kBadDistance = "bad distance";
constexpr Err kTooFar = "deflate distance too far";

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

uint32_t lit_entry(int symbol) {
  if (symbol < 256) return entry(static_cast<uint32_t>(symbol), kLiteral);
  if (symbol == 256) return kEnd;
  if (symbol >= 286) return kBadSymbol;
  return entry(kLengthBase[symbol - 257], kBase, kLengthExtra[symbol - 257]);
}

uint32_t dist_entry(int symbol) {
  if (symbol >= 30) return kBadSymbol;
  return entry(kDistBase[symbol], kBase, kDistExtra[symbol]);
}

uint32_t length_code_entry(int symbol) { return entry(static_cast<uint32_t>(symbol), kLiteral); }

// Fills a first-level table of 2^index_bits entries (indexed by the next bits, least significant
// first) and the subtables after it from code lengths. An over-subscribed set is refused; an
// incomplete one is accepted, its missing patterns left as kNoCodeEntry.
Err build(uint32_t* table, int index_bits, const uint16_t* lengths, int n, uint32_t (*make)(int)) {
  std::array<uint16_t, kMaxBits + 1> count{};
  for (int i = 0; i < n; ++i) count[lengths[i]]++;
  count[0] = 0;
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    left <<= 1;
    left -= count[len];
    if (left < 0) return "bad deflate code table";
  }
  // Canonical codes: first code of each length, then the symbols in code order.
  std::array<uint32_t, kMaxBits + 1> next{};
  for (int len = 1; len <= kMaxBits; ++len) next[len] = (next[len - 1] + count[len - 1]) << 1;
  const size_t size = size_t{1} << index_bits;
  std::fill(table, table + size, kNoCodeEntry);
  std::array<uint8_t, size_t{1} << kLitBits> longest{};  // per first-level index: longest code there
  struct Coded {
    uint32_t reversed;
    uint16_t symbol, length;
  };
  std::array<Coded, 320> codes;
  int coded = 0;
  for (int s = 0; s < n; ++s) {
    const uint32_t len = lengths[s];
    if (len == 0) continue;
    const uint32_t code = next[len]++;
    // Codes are sent most significant bit first; the table is indexed by bits as they arrive.
    uint32_t reversed = 0;
    for (uint32_t b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
    codes[coded++] = {reversed, static_cast<uint16_t>(s), static_cast<uint16_t>(len)};
    if (len > static_cast<uint32_t>(index_bits)) {
      uint8_t& l = longest[reversed & (size - 1)];
      l = std::max<uint8_t>(l, static_cast<uint8_t>(len));
    }
  }
  size_t offset = size;
  for (int i = 0; i < coded; ++i) {
    const Coded& c = codes[i];
    const uint32_t e = with_code(make(c.symbol), c.length);
    if (c.length <= index_bits) {
      for (uint32_t at = c.reversed; at < size; at += 1u << c.length) table[at] = e;
      continue;
    }
    const uint32_t prefix = c.reversed & (size - 1);
    if (!(table[prefix] & kLink)) {
      const uint32_t sub_bits = longest[prefix] - static_cast<uint32_t>(index_bits);
      table[prefix] = entry(static_cast<uint32_t>(offset), kLink, sub_bits);
      std::fill(table + offset, table + offset + (size_t{1} << sub_bits), kNoCodeEntry);
      offset += size_t{1} << sub_bits;
    }
    const uint32_t link = table[prefix];
    const uint32_t sub_size = 1u << total_bits(link);
    const uint32_t step = 1u << (c.length - index_bits);
    for (uint32_t at = c.reversed >> index_bits; at < sub_size; at += step) table[value_of(link) + at] = e;
  }
  return nullptr;
}

// The entry of the code at the start of bits (which must hold at least 15 bits, real or not).
inline uint32_t lookup(const uint32_t* table, int index_bits, uint64_t bits) {
  uint32_t e = table[low_bits(bits, static_cast<uint32_t>(index_bits))];
  if (e & kLink) e = table[value_of(e) + low_bits(bits >> index_bits, total_bits(e))];
  return e;
}

struct Tables {
  std::array<uint32_t, kLitEntries> lit;
  std::array<uint32_t, kDistEntries> dist;
};

inline uint64_t load_le64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Copies a match that may overlap what it produces; with a distance of 8 or more, whole words
// (which may write up to kSlack - 1 bytes past the end).
inline void copy_match(uint8_t* dst, size_t dist, size_t length) {
  const uint8_t* src = dst - dist;
  uint8_t* const end = dst + length;
  if (dist >= 16) {
    do {
      std::memcpy(dst, src, 16);
      dst += 16;
      src += 16;
    } while (dst < end);
  } else if (dist >= 8) {
    do {
      std::memcpy(dst, src, 8);
      dst += 8;
      src += 8;
    } while (dst < end);
  } else if (dist == 1) {
    std::memset(dst, *src, length);
  } else {
    while (dst < end) *dst++ = *src++;
  }
}

enum class Step { kGoOn, kEnded, kFailed };

struct Run {
  Inflater& s;
  std::vector<uint8_t>& out;
  size_t start;     // output length when the call began
  uint64_t max_new;
  uint64_t reach;   // history bytes back-references may use
  size_t pos;       // end of what this call produced; out beyond it is scratch room
  size_t fast_end;  // the fast loop may write up to here
  Err err = nullptr;

  uint64_t produced() const { return pos - start; }

  // Invariant of the bit buffer: bits at and above bit_count are zero or the input's next bits.
  void refill() {
    const uint8_t* in = s.input.data();
    const size_t size = s.input.size();
    if (size - s.position >= 8) {
      s.bit_buffer |= load_le64(in + s.position) << s.bit_count;
      s.position += (63 - s.bit_count) >> 3;
      s.bit_count |= 56;
      return;
    }
    while (s.bit_count <= 56 && s.position < size) {
      s.bit_buffer |= uint64_t{in[s.position++]} << s.bit_count;
      s.bit_count += 8;
    }
  }

  bool have(uint32_t n) {
    if (s.bit_count < n) refill();
    return s.bit_count >= n;
  }

  uint32_t take(uint32_t n) {
    const uint32_t v = static_cast<uint32_t>(low_bits(s.bit_buffer, n));
    s.bit_buffer >>= n;
    s.bit_count -= n;
    return v;
  }

  Step fail(Err e) {
    err = e;
    return Step::kFailed;
  }

  // Grows the room so that the next symbol fits (the careful step copies exactly), and the
  // fast loop, whose copies may write kSlack - 1 bytes further, has a stretch to run.
  void room() {
    const uint64_t left = max_new - produced();
    const size_t need = pos + static_cast<size_t>(std::min<uint64_t>(left, kMaxMatch));
    if (out.size() < need + kSlack) {
      size_t grow = pos + kSlack + static_cast<size_t>(std::min(left, kChunk));
      // Scratch room alone never moves a buffer the caller reserved for the whole output.
      if (grow > out.capacity()) grow = std::max(need, out.capacity());
      if (out.size() < grow) out.resize(grow);
    }
    const size_t stretch = out.size() - pos >= kSlack ? out.size() - kSlack - pos : 0;
    fast_end = pos + static_cast<size_t>(std::min<uint64_t>(left, stretch));
  }

  Err stored() {
    // The rest of the current byte is dropped; whole bytes still in the buffer go back.
    s.position -= s.bit_count >> 3;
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
    // Appended rather than copied into zero-filled room: stored data is copied at memory speed.
    out.resize(pos);
    const auto from = s.input.begin() + static_cast<ptrdiff_t>(s.position);
    out.insert(out.end(), from, from + len);
    pos += len;
    s.position += len;
    return nullptr;
  }

  // Symbols while at least 8 input bytes and room for a whole match remain: after each 8-byte
  // refill the buffer holds 56 bits or more, enough for a length and a distance with their
  // extra bits, and no allowance or bounds check is needed inside.
  Step fast(const Tables& t) {
    const uint8_t* const in_begin = s.input.data();
    const uint8_t* in = in_begin + s.position;
    const uint8_t* const in_end = in_begin + s.input.size();
    uint64_t bitbuf = s.bit_buffer;
    uint32_t bitsleft = s.bit_count;
    uint8_t* const o = out.data();
    size_t p = pos;
    const size_t end = fast_end;
    const size_t lowest = start - static_cast<size_t>(reach);  // the earliest byte a match may copy
    const uint32_t* const lit = t.lit.data();
    const uint32_t* const dist = t.dist.data();
    Step step = Step::kGoOn;
    const auto consume = [&](uint32_t n) {
      bitbuf >>= n;
      bitsleft -= n;
    };
    while (in_end - in >= 8 && end - p >= kMaxMatch) {
      bitbuf |= load_le64(in) << bitsleft;
      in += (63 - bitsleft) >> 3;
      bitsleft |= 56;
      uint32_t e = lookup(lit, kLitBits, bitbuf);
      if (e & kLiteral) {
        // Up to three literals per refill: each takes at most 15 of the 56 bits.
        o[p++] = static_cast<uint8_t>(value_of(e));
        consume(total_bits(e));
        e = lookup(lit, kLitBits, bitbuf);
        if (!(e & kLiteral)) continue;
        o[p++] = static_cast<uint8_t>(value_of(e));
        consume(total_bits(e));
        e = lookup(lit, kLitBits, bitbuf);
        if (!(e & kLiteral)) continue;
        o[p++] = static_cast<uint8_t>(value_of(e));
        consume(total_bits(e));
        continue;
      }
      if (e & kBase) {
        const size_t length = value_of(e) + (low_bits(bitbuf, total_bits(e)) >> code_bits(e));
        consume(total_bits(e));
        const uint32_t d = lookup(dist, kDistBits, bitbuf);
        if (!(d & kBase)) {
          step = fail(d & kBadSymbol ? kBadDistance : kBadCode);
          break;
        }
        const size_t distance = value_of(d) + (low_bits(bitbuf, total_bits(d)) >> code_bits(d));
        consume(total_bits(d));
        if (distance > p - lowest) {
          step = fail(kTooFar);
          break;
        }
        copy_match(o + p, distance, length);
        p += length;
        continue;
      }
      if (e & kEnd) {
        consume(code_bits(e));
        step = Step::kEnded;
        break;
      }
      step = fail(e & kBadSymbol ? kBadLength : kBadCode);
      break;
    }
    s.position = static_cast<uint64_t>(in - in_begin);
    s.bit_buffer = bitbuf;
    s.bit_count = bitsleft;
    pos = p;
    return step;
  }

  // One symbol near the end of the input or of the allowance, every bound checked.
  Step careful(const Tables& t) {
    refill();
    const uint32_t e = lookup(t.lit.data(), kLitBits, s.bit_buffer);
    if (code_bits(e) > s.bit_count) return fail(kEndsEarly);
    if (e & kLiteral) {
      if (produced() >= max_new) return fail(kTooLong);
      out[pos++] = static_cast<uint8_t>(value_of(e));
      take(code_bits(e));
      return Step::kGoOn;
    }
    if (e & kEnd) {
      take(code_bits(e));
      return Step::kEnded;
    }
    if (!(e & kBase)) return fail(e & kBadSymbol ? kBadLength : kBadCode);
    if (total_bits(e) > s.bit_count) return fail(kEndsEarly);
    take(code_bits(e));
    const uint64_t length = value_of(e) + take(total_bits(e) - code_bits(e));
    refill();
    const uint32_t d = lookup(t.dist.data(), kDistBits, s.bit_buffer);
    if (code_bits(d) > s.bit_count) return fail(kEndsEarly);
    if (!(d & kBase)) return fail(d & kBadSymbol ? kBadDistance : kBadCode);
    if (total_bits(d) > s.bit_count) return fail(kEndsEarly);
    take(code_bits(d));
    const uint64_t dist = value_of(d) + take(total_bits(d) - code_bits(d));
    if (dist > produced() + reach) return fail(kTooFar);
    if (length > max_new - produced()) return fail(kTooLong);
    // Byte by byte: the copy may overlap what it produces, and room() made room for exactly it.
    for (uint64_t i = 0; i < length; ++i, ++pos) out[pos] = out[pos - dist];
    return Step::kGoOn;
  }

  Err codes(const Tables& t) {
    for (;;) {
      room();
      Step step = fast(t);
      if (step == Step::kGoOn) {
        room();
        step = careful(t);
      }
      if (step == Step::kEnded) return nullptr;
      if (step == Step::kFailed) return err;
    }
  }

  Err fixed() {
    static const Tables* const tables = [] {
      static Tables t;
      uint16_t lengths[288];
      int i = 0;
      for (; i < 144; ++i) lengths[i] = 8;
      for (; i < 256; ++i) lengths[i] = 9;
      for (; i < 280; ++i) lengths[i] = 7;
      for (; i < 288; ++i) lengths[i] = 8;
      build(t.lit.data(), kLitBits, lengths, 288, lit_entry);
      for (i = 0; i < 30; ++i) lengths[i] = 5;
      build(t.dist.data(), kDistBits, lengths, 30, dist_entry);
      return &t;
    }();
    return codes(*tables);
  }

#define RECOMP_BITS(var, n)          \
  if (!have(n)) return kEndsEarly;   \
  const uint32_t var = take(n)

  Err dynamic(Tables& t) {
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
    std::array<uint32_t, size_t{1} << kLengthCodeBits> lencode;
    if (Err e = build(lencode.data(), kLengthCodeBits, lengths, 19, length_code_entry)) return e;
    int index = 0;
    while (index < nlen + ndist) {
      refill();
      const uint32_t e = lencode[low_bits(s.bit_buffer, kLengthCodeBits)];
      if (code_bits(e) > s.bit_count) return kEndsEarly;
      if (e & kNoCode) return kBadCode;
      take(code_bits(e));
      const uint32_t sym = value_of(e);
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
    if (Err e = build(t.lit.data(), kLitBits, lengths, nlen, lit_entry)) return e;
    if (Err e = build(t.dist.data(), kDistBits, lengths + nlen, ndist, dist_entry)) return e;
    return codes(t);
  }

  Err all() {
    Tables dynamic_tables;  // filled per dynamic block
    for (;;) {
      RECOMP_BITS(last, 1);
      RECOMP_BITS(type, 2);
      Err e;
      switch (type) {
        case 0: e = stored(); break;
        case 1: e = fixed(); break;
        case 2: e = dynamic(dynamic_tables); break;
        default: return "bad deflate block";
      }
      if (e) return e;
      if (last) return nullptr;
    }
  }

#undef RECOMP_BITS
};

}  // namespace

Result<void> inflate(std::span<const uint8_t> input, uint64_t max_new, std::vector<uint8_t>& output,
                     uint64_t history) {
  Inflater state{input};
  const size_t start = output.size();
  Run run{state, output, start, max_new, std::min<uint64_t>({history, start, 32768}), start, start};
  const Err e = run.all();
  output.resize(run.pos);  // drops the scratch room
  if (e) return fail(e);
  return {};
}

}  // namespace recomp

#include "runtime/src/host/unzip/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "disc/testing/fixture_tools.h"

namespace recomp {
namespace {

using namespace recomp::testing;

// Bit writer for hand-made streams: fields least significant bit first, Huffman codes most significant first.
struct Bits {
  std::vector<uint8_t> bytes;
  int used = 8;
  void put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used == 8) {
        bytes.push_back(0);
        used = 0;
      }
      bytes.back() |= static_cast<uint8_t>(((value >> i) & 1) << used++);
    }
  }
  void code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) put((code >> i) & 1, 1);
  }
};

// Canonical codes of a set of lengths (RFC 1951 3.2.2).
struct Canonical {
  std::vector<int> length;
  std::vector<uint32_t> code;
  explicit Canonical(std::vector<int> lengths) : length(std::move(lengths)), code(length.size()) {
    int count[16] = {};
    for (int l : length) count[l]++;
    count[0] = 0;
    uint32_t next[16] = {};
    uint32_t c = 0;
    for (int bits = 1; bits < 16; ++bits) {
      c = (c + count[bits - 1]) << 1;
      next[bits] = c;
    }
    for (size_t s = 0; s < length.size(); ++s)
      if (length[s]) code[s] = next[length[s]]++;
  }
  void emit(Bits& w, int symbol) const { w.code(code[symbol], length[symbol]); }
};

Canonical fixed_litlen() {
  std::vector<int> l(288);
  for (int i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  return Canonical(l);
}
Canonical fixed_dist() { return Canonical(std::vector<int>(30, 5)); }

constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A dynamic block header: literal/length 0-255 in 9 bits and 256-287 in 6 (complete), 32 distance codes of 5.
// The code-length code gives 0-15 five bits and 16, 17 two bits (complete). Lengths are sent literally.
struct Dynamic {
  Canonical cl{[] {
    std::vector<int> l(19, 0);
    for (int i = 0; i < 16; ++i) l[i] = 5;
    l[16] = l[17] = 2;
    return l;
  }()};
  Canonical litlen{[] {
    std::vector<int> l(288, 9);
    for (int i = 256; i < 288; ++i) l[i] = 6;
    return l;
  }()};
  Canonical dist{std::vector<int>(32, 5)};

  void header(Bits& w, std::vector<int> cl_lengths = {}) const {
    if (cl_lengths.empty()) cl_lengths = cl.length;
    w.put(1, 1);
    w.put(2, 2);
    w.put(288 - 257, 5);
    w.put(32 - 1, 5);
    w.put(19 - 4, 4);
    for (int i = 0; i < 19; ++i) w.put(static_cast<uint32_t>(cl_lengths[kOrder[i]]), 3);
  }
  void lengths(Bits& w) const {
    for (int l : litlen.length) cl.emit(w, l);
    for (int l : dist.length) cl.emit(w, l);
  }
};

std::string run(const std::vector<uint8_t>& in, uint64_t allowance, std::vector<uint8_t>& out, uint64_t history = 0) {
  auto r = inflate(in, allowance, out, history);
  return r ? "ok" : r.message();
}

std::string as_text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(Inflate, DecodesEveryEncoderOutput) {
  TempDir dir;
  must_run(dir.path(), python() + " " + quoted(source_file("runtime/src/host/unzip/tests/make_deflate.py")) + " .");
  const auto plain = read_file(dir / "plain.bin");
  for (const char* name : {"stored", "fixed", "default", "huffman", "rle", "fullflush", "best"}) {
    std::vector<uint8_t> out;
    EXPECT_EQ(run(read_file(dir / (std::string(name) + ".raw")), plain.size(), out), "ok") << name;
    EXPECT_TRUE(out == plain) << name;
  }
  // Other encoders: zopfli, libdeflate and 7-Zip, gzip framing taken off.
  write_file(dir / "p", plain);
  must_run(dir.path(), "zopfli --i5 --deflate -c p > zopfli.raw && libdeflate-gzip -12 -c p > ld.gz && 7z a -tgzip -mx=9 7z.gz p");
  const auto gunwrap = [](std::vector<uint8_t> gz) {
    size_t pos = 10;
    const uint8_t flags = gz[3];
    if (flags & 4) pos += 2 + (gz[10] | gz[11] << 8);
    if (flags & 8) while (gz[pos++] != 0) {}
    if (flags & 16) while (gz[pos++] != 0) {}
    if (flags & 2) pos += 2;
    return std::vector<uint8_t>(gz.begin() + static_cast<ptrdiff_t>(pos), gz.end() - 8);
  };
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> others = {
      {"zopfli", read_file(dir / "zopfli.raw")},
      {"libdeflate", gunwrap(read_file(dir / "ld.gz"))},
      {"7z", gunwrap(read_file(dir / "7z.gz"))}};
  for (const auto& [name, raw] : others) {
    std::vector<uint8_t> out;
    EXPECT_EQ(run(raw, plain.size(), out), "ok") << name;
    EXPECT_TRUE(out == plain) << name;
  }
  // A stream that reaches into earlier output, with and without that reach allowed.
  std::vector<uint8_t> out = read_file(dir / "dict.bin");
  const size_t history = out.size();
  EXPECT_EQ(run(read_file(dir / "dict.raw"), plain.size(), out, 32768), "ok");
  EXPECT_TRUE(std::vector<uint8_t>(out.begin() + static_cast<ptrdiff_t>(history), out.end()) == plain);
  // One byte less than the stream holds is refused.
  std::vector<uint8_t> none;
  EXPECT_EQ(run(read_file(dir / "default.raw"), plain.size() - 1, none), "deflate data is longer than it says");
}

std::vector<uint8_t> fixed_abc_copy(int length_symbol, int dist_symbol, bool end = true) {
  Bits w;
  w.put(1, 1);
  w.put(1, 2);
  const auto lit = fixed_litlen();
  for (char c : std::string("abc")) lit.emit(w, static_cast<uint8_t>(c));
  lit.emit(w, length_symbol);
  if (dist_symbol >= 0) fixed_dist().emit(w, dist_symbol);
  if (end) lit.emit(w, 256);
  return w.bytes;
}

TEST(Inflate, HandMadeStreams) {
  std::vector<uint8_t> out;
  EXPECT_EQ(run({0x01, 0x00, 0x00, 0xFF, 0xFF}, 100, out), "ok");
  EXPECT_TRUE(out.empty());

  // "abc", then length 3 (symbol 257) at distance 3 (symbol 2).
  EXPECT_EQ(run(fixed_abc_copy(257, 2), 6, out), "ok");
  EXPECT_EQ(as_text(out), "abcabc");
  out.clear();
  EXPECT_EQ(run(fixed_abc_copy(257, 2), 5, out), "deflate data is longer than it says");
  // Trailing bytes after the final block are ignored.
  out.clear();
  auto trailing = fixed_abc_copy(257, 2);
  trailing.insert(trailing.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  EXPECT_EQ(run(trailing, 6, out), "ok");
  EXPECT_EQ(as_text(out), "abcabc");

  // One literal, then length 10 (symbol 264) at distance 1: eleven bytes.
  {
    Bits w;
    w.put(1, 1);
    w.put(1, 2);
    const auto lit = fixed_litlen();
    lit.emit(w, 'z');
    lit.emit(w, 264);
    fixed_dist().emit(w, 0);
    lit.emit(w, 256);
    out.clear();
    EXPECT_EQ(run(w.bytes, 1000, out), "ok");
    EXPECT_EQ(as_text(out), std::string(11, 'z'));
  }
  // Ten bytes back into 100 bytes of history: distance 10 is symbol 6 with extra bit 1.
  {
    Bits w;
    w.put(1, 1);
    w.put(1, 2);
    const auto lit = fixed_litlen();
    lit.emit(w, 264);
    fixed_dist().emit(w, 6);
    w.put(1, 2);
    lit.emit(w, 256);
    std::vector<uint8_t> history(100);
    for (int i = 0; i < 100; ++i) history[i] = static_cast<uint8_t>(i);
    out = history;
    EXPECT_EQ(run(w.bytes, 32768, out, 32768), "ok");
    ASSERT_EQ(out.size(), 110u);
    EXPECT_EQ(out[100], 90);
    EXPECT_EQ(out[109], 99);
    out = history;
    EXPECT_EQ(run(w.bytes, 32768, out, 0), "deflate distance too far");
    out = history;
    EXPECT_EQ(run(w.bytes, 32768, out, 9), "deflate distance too far");
  }
}

TEST(Inflate, EveryMessage) {
  const Dynamic dyn;
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    const char* message;
  };
  std::vector<Case> cases;
  {
    Bits w;
    w.put(1, 1);
    w.put(3, 2);
    cases.push_back({"block type 3", w.bytes, "bad deflate block"});
  }
  cases.push_back({"LEN/NLEN mismatch", {0x01, 0x05, 0x00, 0x00, 0x00}, "bad stored block"});
  cases.push_back({"stored data past the end", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a'}, "stored block ends early"});
  cases.push_back({"stored lengths missing", {0x01, 0x05}, "deflate data ends early"});
  cases.push_back({"input ends inside a block", [] {
                     auto s = fixed_abc_copy(257, 2, false);
                     s.pop_back();
                     return s;
                   }(),
                   "deflate data ends early"});
  {
    Bits w;
    dyn.header(w);
    dyn.cl.emit(w, 16);
    w.put(0, 2);
    cases.push_back({"repeat first", w.bytes, "repeat with nothing before"});
  }
  {
    Bits w;
    dyn.header(w);
    for (int i = 0; i < 288 + 32 - 2; ++i) dyn.cl.emit(w, 5);
    dyn.cl.emit(w, 16);
    w.put(0, 2);  // three more: one past the end
    cases.push_back({"repeat past HLIT + HDIST", w.bytes, "too many code lengths"});
  }
  {
    Bits w;
    dyn.header(w, std::vector<int>(19, 1));
    cases.push_back({"over-subscribed table", w.bytes, "bad deflate code table"});
  }
  {
    // Fixed distance codes 30 and 31 exist as patterns but name no code.
    cases.push_back({"pattern matching no code", [&] {
                       Bits b;
                       b.put(1, 1);
                       b.put(1, 2);
                       const auto lit = fixed_litlen();
                       lit.emit(b, 'a');
                       lit.emit(b, 257);
                       b.code(0b11111, 5);
                       b.put(0, 16);
                       return b.bytes;
                     }(),
                     "bad deflate code"});
  }
  {
    Bits w;
    w.put(1, 1);
    w.put(1, 2);
    fixed_litlen().emit(w, 286);
    w.put(0, 16);
    cases.push_back({"length symbol 286", w.bytes, "bad length"});
  }
  {
    Bits w;
    dyn.header(w);
    dyn.lengths(w);
    dyn.litlen.emit(w, 'a');
    dyn.litlen.emit(w, 257);
    dyn.dist.emit(w, 30);
    w.put(0, 16);
    cases.push_back({"distance symbol 30", w.bytes, "bad distance"});
  }
  {
    // The dynamic tables themselves are sound: the same header decodes a literal and the end.
    Bits w;
    dyn.header(w);
    dyn.lengths(w);
    dyn.litlen.emit(w, 'q');
    dyn.litlen.emit(w, 256);
    cases.push_back({"dynamic control", w.bytes, "ok"});
  }
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(run(c.stream, 1000, out), c.message) << c.what;
  }
}

// Inputs of the kinds installers pack: words, noise, long runs, and a mix with far matches.
std::vector<uint8_t> sample(int kind, size_t size, std::mt19937& rng) {
  static const char* words[] = {"setup ", "disc ", "data ", "folder ", "cabinet ", "\r\n", "\0\0\0\0"};
  std::vector<uint8_t> v;
  while (v.size() < size) {
    switch (kind) {
      case 0:
        for (const char* w = words[rng() % 7]; *w; ++w) v.push_back(static_cast<uint8_t>(*w));
        break;
      case 1: v.push_back(static_cast<uint8_t>(rng())); break;
      case 2: v.insert(v.end(), 1 + rng() % 300, static_cast<uint8_t>(rng() % 4)); break;
      default:
        if (v.size() > 64 && rng() % 3 == 0) {
          // A copy of earlier bytes at every distance class, short runs included.
          const size_t dist = 1 + rng() % std::min<size_t>(v.size(), rng() % 2 ? 16 : 40000);
          const size_t len = 3 + rng() % 300;
          for (size_t i = 0; i < len; ++i) v.push_back(v[v.size() - dist]);
        } else {
          v.insert(v.end(), rng() % 20, static_cast<uint8_t>(rng()));
        }
    }
  }
  v.resize(size);
  return v;
}

std::vector<uint8_t> zlib_deflate(const std::vector<uint8_t>& plain, int level, int strategy, int mem_level) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, mem_level, strategy), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, plain.size()));
  z.next_in = const_cast<Bytef*>(plain.data());
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<uint8_t> zlib_inflate(const std::vector<uint8_t>& packed, size_t size) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::vector<uint8_t> out(size);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

TEST(Inflate, SameBytesAsZlibAtEveryLevelAndStrategy) {
  std::mt19937 rng(23);
  for (int kind = 0; kind < 4; ++kind) {
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
      for (int level = 0; level <= 9; ++level) {
        SCOPED_TRACE("kind " + std::to_string(kind) + " strategy " + std::to_string(strategy) + " level " +
                     std::to_string(level));
        const auto plain = sample(kind, 1 + rng() % 200000, rng);
        // A small memory level makes many short blocks.
        const auto packed = zlib_deflate(plain, level, strategy, 1 + static_cast<int>(rng() % 9));
        const auto theirs = zlib_inflate(packed, plain.size());
        std::vector<uint8_t> ours;
        ASSERT_EQ(run(packed, plain.size(), ours), "ok");
        ASSERT_TRUE(ours == theirs);
        ASSERT_TRUE(ours == plain);
      }
    }
  }
}

// Every way of running out, of input or of allowance, anywhere in a stream: the call fails and
// what it appended is the start of the right output.
TEST(Inflate, EveryCutOfInputOrAllowanceFailsWithAPrefix) {
  std::mt19937 rng(7);
  const auto plain = sample(3, 3000, rng);
  for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY}) {
    const auto packed = zlib_deflate(plain, 6, strategy, 8);
    for (size_t cut = 0; cut < packed.size(); ++cut) {
      std::vector<uint8_t> out(5, 'h');
      EXPECT_EQ(run(std::vector<uint8_t>(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(cut)),
                    plain.size(), out),
                "deflate data ends early")
          << cut;
      ASSERT_LE(out.size(), plain.size() + 5);
      EXPECT_TRUE(std::equal(out.begin() + 5, out.end(), plain.begin())) << cut;
    }
    for (size_t allowance = 0; allowance < plain.size(); allowance += 1 + allowance / 8) {
      std::vector<uint8_t> out;
      EXPECT_EQ(run(packed, allowance, out), "deflate data is longer than it says") << allowance;
      EXPECT_LE(out.size(), allowance);
      EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin())) << allowance;
    }
  }
}

}  // namespace
}  // namespace recomp

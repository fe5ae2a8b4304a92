// MD4 against RFC 1320's own test vectors, and the block checksum against OpenSSL's MD4.
#include "engine/utilities/checksum/md4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;

std::string hex(const uint8_t* bytes, size_t n) {
  std::string s;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    s += two;
  }
  return s;
}

struct Md4Guest : EngineGuest {
  uint32_t bytes(const std::string& s) {
    const uint32_t a = alloc(static_cast<uint32_t>(s.size()) + 1);
    text(a, s);
    return a;
  }
  // The digest of message fed to Md4Update in chunks of the given sizes (the rest in one last chunk).
  std::string digest(const std::string& message, const std::vector<uint32_t>& chunks = {}) {
    const uint32_t context = alloc(Md4Context::kSize);
    const uint32_t out = alloc(kMd4DigestSize);
    const uint32_t data = bytes(message);
    recomp::call_c<void, kMd4Init>(c, context);
    uint32_t at = 0;
    for (uint32_t n : chunks) {
      recomp::call_c<void, kMd4Update>(c, context, data + at, n);
      at += n;
    }
    recomp::call_c<void, kMd4Update>(c, context, data + at, static_cast<uint32_t>(message.size()) - at);
    recomp::call_c<void, kMd4Final>(c, out, context);
    const uint8_t* ctx = guest_span(c, context, Md4Context::kSize);
    for (uint32_t i = 0; i < Md4Context::kSize; ++i) EXPECT_EQ(ctx[i], 0) << "the final step clears the context";
    return hex(guest_span(c, out, kMd4DigestSize), kMd4DigestSize);
  }
};

TEST(EngineMd4, TheRfcTestSuiteDigests) {
  const struct {
    std::string message, digest;
  } cases[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", "d9130a8164549fe818874806e1c7014b"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  Md4Guest g;
  for (const auto& k : cases) EXPECT_EQ(g.digest(k.message), k.digest) << '"' << k.message << '"';
}

// Chunks that end inside a block, exactly on a block, span several blocks, or are empty.
TEST(EngineMd4, AnySplitIntoUpdatesGivesTheSameDigest) {
  const auto bytes = rt::seeded_bytes(300, 7, true);
  const std::string message(bytes.begin(), bytes.end());
  Md4Guest g;
  const std::string whole = g.digest(message);
  const std::vector<std::vector<uint32_t>> splits = {
      {1}, {63}, {64}, {65}, {0, 0, 10}, {55, 1, 8}, {56}, {63, 2, 64, 128}, {1, 1, 1, 1, 1, 200}, {299}, {300}};
  for (const auto& split : splits) {
    std::string label;
    for (uint32_t n : split) label += std::to_string(n) + " ";
    EXPECT_EQ(g.digest(message, split), whole) << "chunks " << label;
  }
}

// What OpenSSL makes of the same bytes, folded as the engine folds its digest.
uint32_t openssl_fold(const std::vector<uint8_t>& data) {
  rt::TempDir dir;
  rt::write_file(dir / "in.bin", data);
  rt::must_run(dir.path(), "openssl dgst -md4 -binary -provider legacy -provider default in.bin > out.bin");
  const auto d = rt::read_file(dir / "out.bin");
  EXPECT_EQ(d.size(), 16u);
  uint32_t fold = 0;
  for (size_t i = 0; i + 3 < d.size(); i += 4)
    fold ^= uint32_t{d[i]} | uint32_t{d[i + 1]} << 8 | uint32_t{d[i + 2]} << 16 | uint32_t{d[i + 3]} << 24;
  return fold;
}

uint32_t block_checksum(EngineGuest& g, uint32_t data, uint32_t size) {
  return recomp::call_c<uint32_t, kComputeBlockChecksum>(g.c, data, static_cast<int32_t>(size));
}

TEST(EngineMd4, TheBlockChecksumFoldsTheStandardDigest) {
  Md4Guest g;
  // Sizes around the padding boundary (55, 56, 64) and a block of CRC words of a large archive.
  for (uint32_t size : {0u, 4u, 55u, 56u, 64u, 120u, 4096u, 40000u}) {
    const auto data = rt::seeded_bytes(size, size + 3);
    const uint32_t at = g.alloc(size + 1);
    if (size != 0) std::memcpy(guest_span(g.c, at, size), data.data(), size);
    EXPECT_EQ(block_checksum(g, at, size), openssl_fold(data)) << size << " bytes";
  }
}

TEST(EngineMd4, AnEmptyBlockGivesTheFoldOfTheEmptyDigest) {
  Md4Guest g;
  // 31d6cfe0 d16ae931 b73c59d7 e0c089c0, as little-endian words.
  const uint32_t fold = 0xe0cfd631u ^ 0x31e96ad1u ^ 0xd7593cb7u ^ 0xc089c0e0u;
  EXPECT_EQ(block_checksum(g, g.alloc(4), 0), fold);
}

}  // namespace
}  // namespace recomp::engine::testing

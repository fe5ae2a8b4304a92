#include "runtime/src/sys/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::vector<uint8_t> read_all(const fs::path& path) {
  std::vector<uint8_t> bytes(fs::file_size(path));
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A PNG read back with zlib, which nobody here wrote: chunk CRCs checked by zlib's crc32, the
// image stream inflated by zlib (which checks the Adler-32).
struct Decoded {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> ihdr_tail;       // depth, colour type, compression, filter, interlace
  std::vector<size_t> block_lengths;    // of the stored deflate blocks, in order
  std::vector<uint8_t> filters;         // one per row
  std::vector<uint8_t> pixels;
};

Decoded decode(const std::vector<uint8_t>& file) {
  Decoded d;
  const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_TRUE(file.size() >= 8 && std::equal(signature.begin(), signature.end(), file.begin()));
  std::vector<std::string> types;
  std::vector<uint8_t> idat;
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t len = be32(file, at);
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    const uint32_t crc = static_cast<uint32_t>(::crc32(0, file.data() + at + 4, 4 + len));
    EXPECT_EQ(be32(file, at + 8 + len), crc) << type;
    std::vector<uint8_t> data(file.begin() + at + 8, file.begin() + at + 8 + len);
    if (type == "IHDR") {
      d.width = be32(data, 0);
      d.height = be32(data, 4);
      d.ihdr_tail.assign(data.begin() + 8, data.end());
    } else if (type == "IDAT") {
      idat = data;
    }
    types.push_back(type);
    at += 12 + len;
  }
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

  // The stored blocks, walked by their headers.
  size_t p = 2;
  for (;;) {
    const uint8_t head = idat.at(p);
    const size_t len = idat.at(p + 1) | idat.at(p + 2) << 8;
    EXPECT_EQ(len ^ 0xFFFF, static_cast<size_t>(idat.at(p + 3) | idat.at(p + 4) << 8));
    d.block_lengths.push_back(len);
    p += 5 + len;
    if (head & 1) break;
    EXPECT_EQ(head, 0);
  }
  EXPECT_EQ(p + 4, idat.size());

  const size_t raw_size = size_t{d.height} * (1 + 3 * size_t{d.width});
  std::vector<uint8_t> raw(raw_size + 1);
  uLongf out = raw.size();
  EXPECT_EQ(::uncompress(raw.data(), &out, idat.data(), idat.size()), Z_OK);
  EXPECT_EQ(out, raw_size);
  d.pixels.reserve(size_t{d.height} * 3 * d.width);
  for (size_t y = 0; y < d.height; ++y) {
    const uint8_t* row = raw.data() + y * (1 + 3 * size_t{d.width});
    d.filters.push_back(row[0]);
    d.pixels.insert(d.pixels.end(), row + 1, row + 1 + 3 * size_t{d.width});
  }
  return d;
}

class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("png_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes random pixels and reads them back; blocks: the expected stored-block lengths, or
  // empty for "as many as the raw image needs".
  void round_trip(uint32_t w, uint32_t h, const std::vector<size_t>& blocks) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    std::vector<uint8_t> pixels(size_t{3} * w * h);
    uint32_t state = 7;  // xorshift: random enough for pixels, and quick under the sanitizers
    for (size_t i = 0; i < pixels.size(); i += 4) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      std::memcpy(pixels.data() + i, &state, std::min<size_t>(4, pixels.size() - i));
    }
    const fs::path path = dir_ / "shot.png";
    EXPECT_EQ(testing::capture_stdout([&] { write_png(path.string(), w, h, pixels); }), "");

    const Decoded d = decode(read_all(path));
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    EXPECT_EQ(d.ihdr_tail, (std::vector<uint8_t>{8, 2, 0, 0, 0}));
    EXPECT_EQ(d.filters, std::vector<uint8_t>(h, 0));
    EXPECT_TRUE(d.pixels == pixels);
    if (!blocks.empty()) {
      EXPECT_EQ(d.block_lengths, blocks);
    }
    const size_t raw = size_t{h} * (1 + 3 * size_t{w});
    EXPECT_EQ(d.block_lengths.size(), (raw + 65534) / 65535);
  }

  fs::path dir_;
};

TEST_F(PngTest, PicturesDecodeToTheirPixelsWithTheBlockSplitOfTheFormat) {
  round_trip(1, 1, {4});
  round_trip(28, 771, {65535});    // raw image exactly 65,535 bytes
  round_trip(85, 256, {65535, 1});  // 65,536
}

TEST_F(PngTest, AFullScreenPictureDecodesExactly) { round_trip(1920, 1080, {}); }

TEST_F(PngTest, AnExistingFileIsReplacedWhole) {
  const fs::path path = dir_ / "shot.png";
  std::ofstream(path) << std::string(100000, 'x');
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
  write_png(path.string(), 2, 1, pixels);
  EXPECT_EQ(decode(read_all(path)).pixels, pixels);
}

TEST_F(PngTest, FailuresAreReportedAndTheRunGoesOn) {
  const std::vector<uint8_t> pixels(12);
  const std::string missing = (dir_ / "no such folder" / "shot.png").string();
  EXPECT_EQ(testing::capture_stdout([&] { write_png(missing, 2, 2, pixels); }),
            "couldn't write " + missing + ": No such file or directory\n");

  const std::string path = (dir_ / "shot.png").string();
  const std::string mismatch = "couldn't write " + path + ": the picture's size doesn't match its pixels\n";
  EXPECT_EQ(testing::capture_stdout([&] { write_png(path, 2, 2, std::span(pixels).first(11)); }), mismatch);
  EXPECT_EQ(testing::capture_stdout([&] { write_png(path, 2, 3, pixels); }), mismatch);
  EXPECT_EQ(testing::capture_stdout([&] { write_png(path, 4, 0, {}); }), mismatch);
  // 3 * w * h wraps to 0 in 32 bits; the check is made in 64.
  EXPECT_EQ(testing::capture_stdout([&] { write_png(path, 0x80000000u, 0x80000000u, {}); }), mismatch);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(PngTest, WidthZeroIsAStop) {
  testing::TestGuest g;  // turns the stop into an exception
  EXPECT_STOP(write_png((dir_ / "shot.png").string(), 0, 1, {}), "chunk size must be non-zero");
}

}  // namespace
}  // namespace recomp

#include "runtime/src/sys/png.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

uint32_t crc32_update(uint32_t crc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t adler32(const std::vector<uint8_t>& bytes) {
  constexpr uint32_t kMod = 65521;
  // 5552 is the longest run whose sums can't overflow 32 bits before the reduction.
  uint32_t a = 1, b = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t end = std::min(bytes.size(), i + 5552);
    for (; i < end; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= kMod;
    b %= kMod;
  }
  return b << 16 | a;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, ~crc32_update(0xFFFFFFFFu, out.data() + start, out.size() - start));
}

void report(const std::string& path, const std::string& reason) {
  std::printf("couldn't write %s: %s\n", path.c_str(), reason.c_str());
}

// One write loop over a file opened with truncation; the reason of the first failure, or "".
std::string write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string reason = std::strerror(errno);
      ::close(fd);
      return reason;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return std::strerror(errno);
  return "";
}

}  // namespace

void write_png(const std::string& path, uint32_t width, uint32_t height, std::span<const uint8_t> pixels) {
  if (width == 0) stop("chunk size must be non-zero");
  // Rows are only cut from a buffer that holds the whole picture: anything else would give a
  // file that disagrees with its header, and height 0 no deflate block at all.
  const uint64_t row = 3ull * width;
  uint64_t expected = 0;
  if (height == 0 || __builtin_mul_overflow(row, uint64_t{height}, &expected) || expected != pixels.size()) {
    report(path, "the picture's size doesn't match its pixels");
    return;
  }

  const uint64_t raw_size = (row + 1) * height;
  const uint64_t blocks = (raw_size + 65534) / 65535;
  const uint64_t idat_size = 2 + raw_size + 5 * blocks + 4;
  // A chunk length is 31 bits.
  if (idat_size > 0x7FFFFFFFu) {
    report(path, "the picture is too large");
    return;
  }

  std::vector<uint8_t> raw;
  raw.reserve(raw_size);
  for (uint64_t y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint8_t* p = pixels.data() + y * row;
    raw.insert(raw.end(), p, p + row);
  }

  std::vector<uint8_t> idat;
  idat.reserve(idat_size);
  idat.push_back(0x78);
  idat.push_back(0x01);
  for (size_t at = 0; at < raw.size();) {
    const size_t len = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + len == raw.size();
    idat.push_back(last ? 1 : 0);
    idat.push_back(static_cast<uint8_t>(len));
    idat.push_back(static_cast<uint8_t>(len >> 8));
    idat.push_back(static_cast<uint8_t>(~len));
    idat.push_back(static_cast<uint8_t>(~len >> 8));
    idat.insert(idat.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + len));
    at += len;
  }
  put32(idat, adler32(raw));

  std::vector<uint8_t> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});

  std::vector<uint8_t> file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  file.reserve(8 + 25 + 12 + idat.size() + 12);
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", idat);
  put_chunk(file, "IEND", {});

  const std::string reason = write_file(path, file);
  if (!reason.empty()) report(path, reason);
}

}  // namespace recomp

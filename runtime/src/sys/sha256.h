#pragma once
// SHA-256 of memory and of files, streamed so that a large file is never read whole.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace recomp {

using Sha256 = std::array<uint8_t, 32>;

Sha256 sha256_digest(std::span<const uint8_t> bytes);

struct FileDigest {
  uint64_t size = 0;
  Sha256 digest{};
};

// A file that can't be opened or read to its end counts as empty: size 0, the digest of nothing.
FileDigest sha256_file(const std::filesystem::path& path);

// 64 lower-case hexadecimal characters.
std::string sha256_hex(const Sha256& digest);

}  // namespace recomp

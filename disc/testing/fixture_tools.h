#pragma once
// Test helpers: scratch folders, running the tools that make real fixtures, file bytes.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recomp::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Runs a shell command in folder; its output goes to the test log only on failure. Answers the exit status.
int run_in(const fs::path& folder, const std::string& command);
// Runs a command and expects exit status 0 (a fixture fault, never a reader fault).
void must_run(const fs::path& folder, const std::string& command);
std::string quoted(const fs::path& path);
// The python3 that has the distribution's modules.
std::string python();
// A file of the source tree.
fs::path source_file(std::string_view relative);

std::vector<uint8_t> read_file(const fs::path& path);
void write_file(const fs::path& path, const std::vector<uint8_t>& bytes);
void write_file(const fs::path& path, std::string_view text);
// Seeded bytes: compressible text-like or random.
std::vector<uint8_t> seeded_bytes(size_t size, uint32_t seed, bool text = false);

inline std::span<const uint8_t> span_of(const std::vector<uint8_t>& v) { return v; }

}  // namespace recomp::testing

#include "disc/testing/fixture_tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace recomp::testing {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "recomp-disc-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind.
  std::system(("chmod -R u+rwx " + quoted(path_) + " 2>/dev/null").c_str());
  fs::remove_all(path_, ec);
}

std::string quoted(const fs::path& path) {
  std::string out = "'";
  for (char c : path.native()) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

int run_in(const fs::path& folder, const std::string& command) {
  const fs::path log = fs::temp_directory_path() / ("recomp-run-" + std::to_string(::getpid()) + ".log");
  const std::string full = "cd " + quoted(folder) + " && ( " + command + " ) >" + quoted(log) + " 2>&1";
  const int status = std::system(full.c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  if (code != 0) {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::cerr << "command: " << command << "\nexit " << code << "\n" << text << "\n";
  }
  std::error_code ec;
  fs::remove(log, ec);
  return code;
}

void must_run(const fs::path& folder, const std::string& command) {
  ASSERT_EQ(run_in(folder, command), 0) << command;
}

std::string python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

fs::path source_file(std::string_view relative) {
  const char* root = std::getenv("RECOMP_SOURCE_DIR");
  return fs::path(root ? root : RECOMP_SOURCE_ROOT) / relative;
}

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::vector<uint8_t> seeded_bytes(size_t size, uint32_t seed, bool text) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  static constexpr char kWords[] = "the disc holds files and folders of the game ";
  for (size_t i = 0; i < size; ++i) {
    if (text) {
      out[i] = static_cast<uint8_t>((rng() % 8 == 0) ? 'a' + rng() % 26 : kWords[i % (sizeof kWords - 1)]);
    } else {
      out[i] = static_cast<uint8_t>(rng());
    }
  }
  return out;
}

}  // namespace recomp::testing

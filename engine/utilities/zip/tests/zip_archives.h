#pragma once
// Archives made at test time by Info-ZIP's zip and Python's zipfile, and what unzip and zipinfo
// say of them: the reader's tests compare against tools nobody here wrote.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disc/testing/fixture_tools.h"

namespace recomp::engine::testing {

namespace fs = std::filesystem;

// One entry as zipinfo -v and zipinfo -T describe it.
struct ToolEntry {
  std::string name;
  uint32_t method = 0, crc = 0, compressed = 0, uncompressed = 0, name_length = 0, extra_length = 0,
           comment_length = 0, local_offset = 0;
  bool data_descriptor = false;
  std::string date;  // yyyymmdd.hhmmss
};

// Info-ZIP's archives, made in folder from a tree it writes there (under tree/):
//   stored.arc (-0), deflated.arc (-9 -r, one entry above 64 KiB compressed), commented.arc (-z),
//   streamed.arc (a pipe: flag bit 3, sizes and CRC only in the descriptor), bzip2.arc (-Z bzip2
//   for one entry, stored for the other), stub.arc (1,000 bytes in front), stub_adjusted.arc (the
//   same after zip -A).
void make_info_zip_archives(const fs::path& folder);
// One deflated entry, large/big.txt, of size text-like bytes.
void make_large_archive(const fs::path& folder, const std::string& name, size_t size);
inline const std::vector<std::string> kInfoZipArchives = {"stored.arc",   "deflated.arc", "commented.arc",
                                                          "streamed.arc", "stub.arc",     "stub_adjusted.arc"};

// A test suite over Info-ZIP's archives, made once per suite in a temporary folder.
class InfoZipSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new recomp::testing::TempDir;
    make_info_zip_archives(folder_->path());
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static fs::path at(const std::string& name) { return *folder_ / name; }
  static inline recomp::testing::TempDir* folder_ = nullptr;
};

// A Python zipfile script run in folder (the script gets `zipfile`, `struct` and `os`).
void run_python(const fs::path& folder, const std::string& script);

std::vector<ToolEntry> zipinfo_entries(const fs::path& archive);
// The entry's bytes as unzip -p gives them.
std::string unzip_bytes(const fs::path& archive, const std::string& name);

// Byte places of an archive's records, found by their signatures (no reader of ours involved).
struct RecordPlaces {
  std::vector<uint32_t> directory;  // each central-directory entry
  std::vector<uint32_t> local;      // each entry's local header, from the directory's offsets
};
RecordPlaces record_places(const std::vector<uint8_t>& bytes, uint32_t bytes_before = 0);

void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t v);
uint32_t get_u32(const std::vector<uint8_t>& bytes, size_t at);

}  // namespace recomp::engine::testing

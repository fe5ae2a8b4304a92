#pragma once
// Whole-disc operations: unpack an image, or copy a mounted disc, into a folder.
#include <cstdint>
#include <filesystem>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "disc/src/result.h"

namespace recomp {

// Bytes done, bytes in all; called on the working thread after each file.
using Progress = std::function<void(uint64_t done, uint64_t total)>;

Result<void> unpack_disc_image_into(const std::filesystem::path& image, const std::filesystem::path& destination,
                                    const Progress& progress);
Result<void> copy_mounted_disc_into(const std::filesystem::path& source, const std::filesystem::path& destination,
                                    const Progress& progress);

struct CollectedFile {
  std::filesystem::path full;      // under the source folder
  std::filesystem::path relative;  // built during the walk; only this is joined to the staging folder
  uint64_t size = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// Appends every regular file under folder, down to 16 folder levels; links and special files are passed over.
// Errors are system error texts.
Result<void> collect_files(const std::filesystem::path& folder, unsigned depth, std::vector<CollectedFile>& list);

}  // namespace recomp

#pragma once
// A staging folder beside a destination: made by us, marked, and moved into place with one rename.
#include <filesystem>
#include <string>

#include "disc/src/result.h"

namespace recomp {

inline constexpr const char* kStagingMarker = ".recomp-staging";

class StagingFolder {
 public:
  // Clears a staging folder a previous run left; anything else there is refused with
  // "<folder> is in the way: it holds other files. Move or delete it."
  static Result<StagingFolder> prepare(std::filesystem::path folder);

  const std::filesystem::path& path() const { return folder_; }
  // Makes the folder and its marker the first time; errors are system error texts.
  Result<void> create();
  // Renames the folder to destination and drops the marker; errors are system error texts.
  Result<void> finish(const std::filesystem::path& destination);

 private:
  explicit StagingFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
  bool created_ = false;
};

}  // namespace recomp

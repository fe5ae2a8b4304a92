#pragma once
// The launcher's status line about the chosen game location, and its duplicate-name warning.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/src/loader/game_description.h"

namespace recomp {

struct GameFilesStatus {
  std::string text;
  bool good = false;
};

GameFilesStatus game_files_status(const GameDescription& description, const std::string& folder,
                                  const std::string& patch);
// None when the folder is not a CD of the game; answered from the last call's result while the
// folder and patch texts stay the same.
std::optional<GameFilesStatus> cd_patch_status_text(const GameDescription& description, const std::string& folder,
                                                    const std::string& patch);
// Files whose names differ only in letter case; the walk stays on the folder's file system.
std::optional<LauncherWarning> duplicate_name_warning(const std::string& folder);
// Keeps the end of a text: "..." and its last characters, max_chars characters in all.
std::string shorten_from_left(std::string_view text, size_t max_chars);

inline constexpr unsigned kDuplicateWalkDepth = 8;
inline constexpr size_t kDuplicateWalkEntries = 20000;

}  // namespace recomp

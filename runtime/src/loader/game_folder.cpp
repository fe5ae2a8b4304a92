#include "runtime/src/loader/game_folder.h"

#include <vector>

#include "runtime/src/loader/folder_check.h"
#include "runtime/src/sys/stop.h"

namespace recomp {

namespace fs = std::filesystem;

std::optional<fs::path> executable_folder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || !program.has_parent_path()) return std::nullopt;
  return program.parent_path();
}

std::string find_game_folder(const GameDescription& description, const std::optional<fs::path>& base_folder) {
  if (description.modules.empty()) stop("the game description has no modules");
  const std::optional<fs::path> beside_executable = executable_folder();
  std::vector<fs::path> candidates{"game"};
  if (beside_executable) candidates.push_back(*beside_executable / "game");
  if (base_folder) candidates.push_back(*base_folder / "game");
  candidates.emplace_back(".");
  if (beside_executable) candidates.push_back(*beside_executable);
  for (const fs::path& candidate : candidates) {
    if (find_file_ignoring_case(candidate, description.modules.front().file)) return candidate.native();
  }
  return "game";
}

}  // namespace recomp

#include "runtime/src/host/launcher/game_status.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "disc/src/disc_image.h"
#include "disc/src/text.h"
#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/loader/folder_check.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/host/launcher/text_case.h"

namespace recomp {
namespace {

struct CdStatusCache {
  std::mutex mutex;
  bool filled = false;
  std::string folder;
  std::string patch;
  std::optional<GameFilesStatus> result;
};

CdStatusCache& cd_cache() {
  static CdStatusCache* cache = new CdStatusCache;
  return *cache;
}

size_t count_names(std::string_view list) {
  size_t n = 1;
  for (size_t at = list.find(", "); at != std::string_view::npos; at = list.find(", ", at + 2)) ++n;
  return n;
}

}  // namespace

GameFilesStatus game_files_status(const GameDescription& description, const std::string& folder,
                                  const std::string& patch) {
  const std::string_view label = description.modules.empty() ? "" : description.modules[0].label;
  if (check_game_folder(description, folder)) {
    if (std::optional<GameFilesStatus> cd = cd_patch_status_text(description, folder, patch)) return *cd;
  }
  if (is_disc_source(folder)) {
    Result<std::string> image = check_disc_image(description, folder);
    if (!image) return {image.message(), false};
    return {label.empty() ? "Disc image found, unpacked at start" : "Found: " + std::string(label) + ", disc image",
            true};
  }
  const std::optional<std::string> report = check_game_folder(description, folder);
  if (!report) {
    const bool writable = folder_is_writable(folder);
    if (label.empty()) return {writable ? "Game files found" : "Game found on disc, copied at start", true};
    return {"Found: " + std::string(label) + (writable ? "" : ", on disc"), true};
  }
  std::string_view rest = *report;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (line.starts_with("Missing") || line.starts_with("From a different")) {
      const size_t colon = line.find(": ");
      if (colon != std::string_view::npos && count_names(line.substr(colon + 2)) >= 3)
        return {line.starts_with("Missing") ? "Game files are missing" : "Game files are from a different version",
                false};
      return {std::string(line), false};
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return {"Game files not found", false};
}

std::optional<GameFilesStatus> cd_patch_status_text(const GameDescription& description, const std::string& folder,
                                                    const std::string& patch) {
  CdStatusCache& cache = cd_cache();
  std::lock_guard lock(cache.mutex);
  if (cache.filled && cache.folder == folder && cache.patch == patch) return cache.result;
  using Kind = CdInstallStatus::Kind;
  const CdInstallStatus status = cd_install_status(description, folder, patch);
  std::optional<GameFilesStatus> result;
  switch (status.kind) {
    case Kind::NotTheGameCd:
      break;
    case Kind::Problem:
      log_line("launcher: the CD can't be used: " + status.text);
      result = GameFilesStatus{"CD can't be used: see recomp.log", false};
      break;
    case Kind::PatchProblem:
      log_line("launcher: the patch can't be used: " + status.text);
      result = GameFilesStatus{"That file isn't the UK patch 1.02", false};
      break;
    case Kind::AlreadyInstalled: {
      const std::string_view label = description.modules.empty() ? "" : description.modules[0].label;
      result = GameFilesStatus{"Found: " + std::string(label.empty() ? "CD" : label) + ", installed", true};
      break;
    }
    case Kind::Ready:
      if (status.needs_patch) {
        result = GameFilesStatus{"CD found, needs patch 1.02", false};
      } else if (!patch.empty()) {
        result = GameFilesStatus{"CD + patch: installed at start", true};
      } else {
        result = GameFilesStatus{"CD found: installed at start", true};
      }
      break;
  }
  cache.filled = true;
  cache.folder = folder;
  cache.patch = patch;
  cache.result = result;
  return result;
}

std::optional<LauncherWarning> duplicate_name_warning(const std::string& folder) {
  struct stat root {};
  if (::stat(folder.c_str(), &root) != 0) return std::nullopt;
  // Picking "/" or a home folder must not freeze the launcher: one file system, bounded depth and size.
  std::vector<std::pair<std::string, unsigned>> stack = {{folder, 0}};
  size_t walked = 0, removed = 0;
  while (!stack.empty() && walked < kDuplicateWalkEntries) {
    auto [path, depth] = std::move(stack.back());
    stack.pop_back();
    DIR* dir = ::opendir(path.c_str());
    if (!dir) continue;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (walked++ >= kDuplicateWalkEntries) break;
      names.push_back(text_lower(lossy_utf8(name)));
      const std::string child = path + "/" + std::string(name);
      struct stat info {};
      if (depth + 1 < kDuplicateWalkDepth && ::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
          info.st_dev == root.st_dev)
        stack.emplace_back(child, depth + 1);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    const size_t before = names.size();
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.size() != before) {
      std::fprintf(stderr, "launcher: %s has names that differ only in case\n", lossy_utf8(path).c_str());
      removed += before - names.size();
    }
  }
  if (removed == 0) return std::nullopt;
  if (removed == 1) return LauncherWarning{"Warning: 1 file is there twice", "Patch not copied over the old one?"};
  return LauncherWarning{"Warning: " + std::to_string(removed) + " files are there twice",
                         "Patch not copied over the old ones?"};
}

std::string shorten_from_left(std::string_view text, size_t max_chars) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= max_chars) return std::string(text);
  const size_t drop = starts.size() - max_chars + 3;
  return "..." + std::string(text.substr(drop < starts.size() ? starts[drop] : text.size()));
}

}  // namespace recomp

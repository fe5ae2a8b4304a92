#include "runtime/src/host/launcher/path_choices.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include "disc/src/disc_image.h"
#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/host/language_pack/language_pack.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/loader/folder_check.h"
#include "runtime/src/sys/display_text.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool opens_as_disc(const fs::path& path) { return open_disc_image(path).ok(); }

struct DiscLanguageCache {
  std::mutex mutex;
  std::optional<std::string> path;
  std::vector<std::string> codes;
};

DiscLanguageCache& disc_language_cache() {
  static DiscLanguageCache* cache = new DiscLanguageCache;
  return *cache;
}

}  // namespace

std::string dialog_start_location(std::string_view path) {
  // SDL takes a C string: a NUL inside would name another folder.
  if (path.find('\0') != std::string_view::npos) return "";
  std::error_code error;
  const fs::path p(path);
  std::string text;
  const fs::file_status status = fs::status(p, error);
  std::optional<fs::path> folder;
  if (fs::is_directory(status)) {
    folder = p;
  } else if (fs::is_regular_file(status) && p.has_parent_path()) {
    folder = p.parent_path();
  }
  if (folder) {
    text = folder_text_for_saving(folder->native());
  } else if (std::optional<fs::path> beside = folder_beside_program()) {
    text = beside->native();
  }
  if (text.empty() || !text.ends_with('/')) text += '/';
  if (text.find('\0') != std::string::npos) return "";
  return text;
}

std::string game_location_of_pick(const GameDescription& description, const std::string& pick) {
  const fs::path path(pick);
  if (is_folder(path)) {
    if (!check_game_folder(description, pick)) return pick;
    if (!folder_is_writable(path)) {
      if (std::optional<fs::path> device = disc_device_at(path)) {
        const CdInstallStatus status = cd_install_status(description, *device, "");
        if (status.kind == CdInstallStatus::Kind::AlreadyInstalled || status.kind == CdInstallStatus::Kind::Ready)
          return display_text(*device);
      }
    }
    if (std::optional<fs::path> image = find_disc_image_in(path)) {
      if (opens_as_disc(*image)) return display_text(*image);
    }
    return pick;
  }
  if (is_disc_source(path) && opens_as_disc(path)) return pick;
  if (!path.has_parent_path()) return pick;
  return display_text(path.parent_path());
}

std::string folder_of_pick(const std::string& pick) {
  const fs::path path(pick);
  if (is_folder(path) || is_disc_source(path)) return pick;
  if (!path.has_parent_path()) return pick;
  return display_text(path.parent_path());
}

std::vector<std::string> disc_language_choices(const std::string& disc) {
  DiscLanguageCache& cache = disc_language_cache();
  std::lock_guard lock(cache.mutex);
  if (!cache.path || *cache.path != disc) {
    cache.codes.clear();
    for (const Language& language : languages_on_disc(disc)) cache.codes.emplace_back(language.code);
    cache.path = disc;
  }
  std::vector<std::string> out{""};
  out.insert(out.end(), cache.codes.begin(), cache.codes.end());
  return out;
}

}  // namespace recomp

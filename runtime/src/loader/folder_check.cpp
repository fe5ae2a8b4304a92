#include "runtime/src/loader/folder_check.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "runtime/src/sys/display_text.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/sha256.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace

bool digest_accepted(std::string_view accepted, std::string_view digest) {
  if (accepted.empty()) return true;
  while (!accepted.empty()) {
    const size_t blank = accepted.find(' ');
    if (accepted.substr(0, blank) == digest) return true;
    if (blank == std::string_view::npos) break;
    accepted.remove_prefix(blank + 1);
  }
  return false;
}

std::optional<fs::path> find_entry_ignoring_case(const fs::path& folder, std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::optional<std::string> best;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    const std::string entry = it->path().filename().native();
    if (entry == name) return folder / entry;
    if (equals_ignoring_ascii_case(entry, name) && (!best || entry < *best)) best = entry;
  }
  if (error || !best) return std::nullopt;
  return folder / *best;
}

std::optional<fs::path> find_file_ignoring_case(const fs::path& folder, std::string_view relative) {
  fs::path current = folder;
  for (;;) {
    const size_t slash = relative.find('/');
    std::optional<fs::path> next = find_entry_ignoring_case(current, relative.substr(0, slash));
    if (!next) return std::nullopt;
    current = std::move(*next);
    if (slash == std::string_view::npos) return current;
    relative.remove_prefix(slash + 1);
  }
}

void log_module_check(const ModuleSpec& module, std::string_view path, uint64_t size, std::string_view digest) {
  static std::mutex mutex;
  static std::set<std::string>* logged = new std::set<std::string>;
  std::string key = std::string(path) + " " + std::string(digest);
  std::lock_guard lock(mutex);
  if (logged->count(key)) return;
  const char* verdict = module.sha256.empty()                     ? "not verified: no accepted digests known"
                        : digest_accepted(module.sha256, digest) ? "supported"
                                                                 : "different version";
  log_line("checked " + std::string(module.file) + " (" + std::string(path) + "): " + std::to_string(size) +
           " bytes, sha256 " + std::string(digest) + ", " + verdict);
  logged->insert(std::move(key));
}

std::optional<std::string> check_game_folder(const GameDescription& description, const std::string& folder) {
  std::vector<std::string_view> missing, different;
  for (const ModuleSpec& module : description.modules) {
    const std::optional<fs::path> found = find_file_ignoring_case(folder, module.file);
    if (!found) {
      missing.push_back(module.file);
      continue;
    }
    const FileDigest file = sha256_file(*found);
    const std::string digest = sha256_hex(file.digest);
    log_module_check(module, display_text(*found), file.size, digest);
    if (!digest_accepted(module.sha256, digest)) different.push_back(module.file);
  }
  if (missing.empty() && different.empty()) return std::nullopt;

  // Absolute either way, so the report says where it looked whatever folder the user started in.
  std::error_code error;
  fs::path absolute = fs::canonical(folder, error);
  if (error) {
    absolute = fs::absolute(folder, error).lexically_normal();
    if (!absolute.has_filename() && absolute != absolute.root_path()) absolute = absolute.parent_path();
  }
  const std::string shown = display_text(error ? fs::path(folder) : absolute);
  const std::string title(description.title);
  std::string report = title + " can't start, because of the files in this folder:\n" + shown + "\n";
  if (!missing.empty()) report += "\nMissing: " + joined(missing) + "\n";
  if (!different.empty()) report += "\nFrom a different version: " + joined(different) + "\n";
  report += "\n" + title + " needs " + std::string(description.requirement) +
            ".\n\nPut this program in the game's folder, or put the game's files in a folder named game beside it, "
            "or start it with the folder as its argument.";
  return report;
}

void cabinet_name_lookup(std::span<const fs::path> listed, uint32_t n, std::vector<fs::path>& out) {
  const std::string wanted = "data" + std::to_string(n) + ".cab";
  for (const fs::path& file : listed) {
    if (equals_ignoring_ascii_case(file.filename().native(), wanted)) {
      out.push_back(file);
      return;
    }
  }
  out.emplace_back();
}

std::optional<std::string> disc_entry_prefix(std::string_view wanted_name, std::string_view wanted_suffix,
                                             std::string_view entry) {
  if (entry == wanted_name) return std::string();
  if (entry.size() >= wanted_suffix.size() && entry.substr(entry.size() - wanted_suffix.size()) == wanted_suffix) {
    return std::string(entry.substr(0, entry.size() - wanted_suffix.size())) + "/";
  }
  return std::nullopt;
}

}  // namespace recomp

#include "runtime/src/host/kernel32/guest_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/kernel32/beneath.h"
#include "runtime/src/host/kernel32/guest_text.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/kernel32/support.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {
namespace {

using kernel32::join_path;

std::mutex warned_lock;
std::set<std::string> warned;  // one key per set of same-named files already reported

std::mutex refused_lock;
std::set<std::string> refused;  // guest paths already logged as refused

bool skipped_component(std::string_view part) {
  return part.empty() || part == "." || part.back() == ':';
}

std::vector<std::string_view> split_slashes(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('/', start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Host names in the folder that equal the component regardless of ASCII letter case.
std::vector<std::string> candidates(const std::string& folder, std::string_view component) {
  std::vector<std::string> found;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return found;  // an unlistable folder counts as empty
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (equals_ignoring_ascii_case(lossy_utf8(name), component)) found.emplace_back(name);
  }
  closedir(dir);
  return found;
}

std::string choose(const std::string& folder, std::string_view component) {
  std::vector<std::string> names = candidates(folder, component);
  if (names.empty()) return std::string(component);
  if (names.size() == 1) return names.front();
  std::sort(names.begin(), names.end());
  {
    const std::string key = join_path(folder, ascii_lower(names.front()));
    std::lock_guard lock(warned_lock);
    if (warned.insert(key).second) {
      std::string list;
      for (const std::string& n : names) list += (list.empty() ? "" : ", ") + lossy_utf8(n);
      std::fprintf(stderr, "warning: %s has files that differ only in case: %s; keep one of them\n",
                   lossy_utf8(folder).c_str(), list.c_str());
      std::fflush(stderr);
    }
  }
  for (const std::string& n : names)
    if (n == component) return n;
  return names.front();
}

// The host-cased form of relative under root, as a relative path.
std::string walk_ignoring_case(std::string_view root, std::string_view relative) {
  std::string current(root);
  std::string out;
  for (std::string_view part : split_slashes(relative)) {
    if (skipped_component(part)) continue;
    const std::string name = choose(current, part);
    current = join_path(current, name);
    out = join_path(out, name);
  }
  return out;
}

bool exists(const std::string& host) {
  struct stat info {};
  return stat(host.c_str(), &info) == 0;
}

std::string parent_folder(const std::string& folder) {
  std::string trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return std::filesystem::path(trimmed).parent_path().native();
}

void log_refused(std::string_view guest) {
  std::lock_guard lock(refused_lock);
  if (refused.insert(std::string(guest)).second) kernel32::log_note("refused guest path " + std::string(guest));
}

}  // namespace

std::string find_path_ignoring_case(std::string_view root, std::string_view relative) {
  return join_path(root, walk_ignoring_case(root, relative));
}

GuestPath resolve_guest_path(RuntimeState& runtime, std::string_view guest, PathIntent intent) {
  std::string text(guest);
  std::replace(text.begin(), text.end(), '\\', '/');
  const std::string lower = ascii_lower(text);
  std::string_view rest = text;
  if (lower.starts_with("c:/game/"))
    rest.remove_prefix(8);
  else if (lower.starts_with("c:/game"))
    rest.remove_prefix(7);
  else if (lower.starts_with("./"))
    rest.remove_prefix(2);
  while (rest.starts_with('/')) rest.remove_prefix(1);

  GuestPath out;
  for (std::string_view part : split_slashes(rest)) {
    if (part == "..") {
      log_refused(guest);
      return out;
    }
  }
  if (auto pack = language_pack_path_for(rest)) {
    out.kind = GuestPath::Kind::Redirect;
    out.host = std::move(*pack);
    return out;
  }
  if (auto pad = redirect_pad_cfg(rest)) {
    out.kind = GuestPath::Kind::Redirect;
    out.host = std::move(*pad);
    return out;
  }
  out.kind = GuestPath::Kind::Inside;
  out.relative = walk_ignoring_case(runtime.folder, rest);
  out.host = join_path(runtime.folder, out.relative);
  if (intent == PathIntent::Read && lower.starts_with("d:") && !runtime.short_name.empty() && !exists(out.host)) {
    const std::string parent = parent_folder(runtime.folder);
    if (!parent.empty()) {
      std::string beside = find_path_ignoring_case(parent, rest);
      if (exists(beside)) {
        out.kind = GuestPath::Kind::Fallback;
        out.host = std::move(beside);
        out.relative.clear();
      }
    }
  }
  return out;
}

}  // namespace recomp

namespace recomp::kernel32 {
namespace {

constexpr std::string_view kCurrentFolder = "C:\\GAME";
constexpr std::string_view kSystemFolder = "C:\\WINDOWS\\SYSTEM";

GuestPath path_argument(CpuContext& c, uint32_t name, PathIntent intent) {
  return resolve_guest_path(*c.runtime, read_guest_string(c, name), intent);
}

}  // namespace

HostFd open_for_change(RuntimeState& runtime, const GuestPath& path, int flags, unsigned mode) {
  if (path.kind == GuestPath::Kind::Redirect) return HostFd(open(path.host.c_str(), flags | O_CLOEXEC, mode));
  if (path.kind != GuestPath::Kind::Inside) {
    errno = ENOENT;
    return HostFd(-1);
  }
  const HostFd folder = open_folder(runtime.folder);
  if (folder.get() < 0) return HostFd(-1);
  return open_beneath(folder.get(), path.relative, flags, mode);
}

ParentAndLeaf parent_for_change(RuntimeState& runtime, const GuestPath& path) {
  if (path.kind == GuestPath::Kind::Redirect) {
    const std::filesystem::path host(path.host);
    ParentAndLeaf out;
    out.parent = HostFd(open(host.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    out.leaf = host.filename().native();
    return out;
  }
  if (path.kind != GuestPath::Kind::Inside) {
    errno = ENOENT;
    return ParentAndLeaf{HostFd(-1), ""};
  }
  const HostFd folder = open_folder(runtime.folder);
  if (folder.get() < 0) return ParentAndLeaf{HostFd(-1), ""};
  return open_parent_beneath(folder.get(), path.relative);
}

uint32_t GetCurrentDirectoryA(CpuContext& c, uint32_t, uint32_t buffer) {
  put_guest_text(c, buffer, kCurrentFolder);
  return static_cast<uint32_t>(kCurrentFolder.size());
}

uint32_t GetSystemDirectoryA(CpuContext& c, uint32_t buffer, uint32_t size) {
  if (size > kSystemFolder.size()) put_guest_text(c, buffer, kSystemFolder);
  return static_cast<uint32_t>(kSystemFolder.size());
}

uint32_t GetFullPathNameA(CpuContext& c, uint32_t name, uint32_t length, uint32_t buffer, uint32_t file_part) {
  const std::string text = read_guest_bytes(c, name);
  const std::string full =
      text.find(':') != std::string::npos ? text : std::string(kCurrentFolder) + "\\" + text;
  const auto size = static_cast<uint32_t>(full.size());
  if (size < length) put_guest_text(c, buffer, full);
  if (file_part != 0) {
    const size_t slash = full.rfind('\\');
    w32(c, file_part, buffer + (slash == std::string::npos ? 0u : static_cast<uint32_t>(slash + 1)));
  }
  return size;
}

uint32_t GetDiskFreeSpaceA(CpuContext& c, uint32_t, uint32_t sectors_per_cluster, uint32_t bytes_per_sector,
                           uint32_t free_clusters, uint32_t total_clusters) {
  w32(c, sectors_per_cluster, 8);
  w32(c, bytes_per_sector, 512);
  w32(c, free_clusters, 0x40000);
  w32(c, total_clusters, 0x80000);
  return 1;
}

uint32_t GetDriveTypeA(CpuContext& c, uint32_t root) {
  constexpr uint32_t kNoRoot = 1, kFixed = 3, kCdRom = 5;
  if (root == 0 || r8(c, root + 1) != ':') return kNoRoot;
  switch (r8(c, root)) {
    case 'C':
    case 'c':
      return kFixed;
    case 'D':
    case 'd':
      return kCdRom;
    default:
      return kNoRoot;
  }
}

uint32_t GetFileAttributesA(CpuContext& c, uint32_t name) {
  const GuestPath path = path_argument(c, name, PathIntent::Read);
  struct stat info {};
  if (path.kind == GuestPath::Kind::Refused || stat(path.host.c_str(), &info) != 0) {
    c.runtime->last_error = 2;
    return 0xFFFFFFFFu;
  }
  return S_ISDIR(info.st_mode) ? 0x10u : 0x20u;
}

uint32_t DeleteFileA(CpuContext& c, uint32_t name) {
  const ParentAndLeaf place = parent_for_change(*c.runtime, path_argument(c, name, PathIntent::Write));
  if (place.parent.get() < 0) return 0;
  return unlinkat(place.parent.get(), place.leaf.c_str(), 0) == 0 ? 1u : 0u;
}

uint32_t MoveFileA(CpuContext& c, uint32_t from, uint32_t to) {
  const ParentAndLeaf source = parent_for_change(*c.runtime, path_argument(c, from, PathIntent::Write));
  const ParentAndLeaf target = parent_for_change(*c.runtime, path_argument(c, to, PathIntent::Write));
  if (source.parent.get() < 0 || target.parent.get() < 0) return 0;
  int result = renameat2(source.parent.get(), source.leaf.c_str(), target.parent.get(), target.leaf.c_str(),
                         RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL) {
    // A file system without RENAME_NOREPLACE; the game is the only writer of its folder.
    struct stat info {};
    if (fstatat(target.parent.get(), target.leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
    } else {
      result = renameat(source.parent.get(), source.leaf.c_str(), target.parent.get(), target.leaf.c_str());
    }
  }
  if (result == 0) return 1;
  if (errno == EEXIST) c.runtime->last_error = 183;
  return 0;
}

uint32_t CopyFileA(CpuContext& c, uint32_t from, uint32_t to, uint32_t fail_if_exists) {
  const GuestPath source_path = path_argument(c, from, PathIntent::Read);
  if (source_path.kind == GuestPath::Kind::Refused) return 0;
  const HostFd source(open(source_path.host.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (source.get() < 0 || fstat(source.get(), &info) != 0) return 0;
  // Opened uncut: a target that is the source itself (another spelling of its name) must be
  // recognised before anything is cut.
  const int create = fail_if_exists != 0 ? O_CREAT | O_EXCL : O_CREAT;
  const HostFd target =
      open_for_change(*c.runtime, path_argument(c, to, PathIntent::Write), O_WRONLY | create, 0666);
  if (target.get() < 0) {
    if (errno == EEXIST) c.runtime->last_error = 80;
    return 0;
  }
  struct stat target_info {};
  if (fstat(target.get(), &target_info) != 0) return 0;
  if (target_info.st_dev == info.st_dev && target_info.st_ino == info.st_ino) return 1;
  if (ftruncate(target.get(), 0) != 0) return 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(source.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(target.get(), buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return 0;
      }
      done += w;
    }
  }
  // Permission bits only: a copy never gains set-user-id or set-group-id.
  return fchmod(target.get(), info.st_mode & 0777) == 0 ? 1u : 0u;
}

uint32_t CreateDirectoryA(CpuContext& c, uint32_t name, uint32_t) {
  const ParentAndLeaf place = parent_for_change(*c.runtime, path_argument(c, name, PathIntent::Write));
  if (place.parent.get() < 0) return 0;
  return mkdirat(place.parent.get(), place.leaf.c_str(), 0777) == 0 ? 1u : 0u;
}

uint32_t RemoveDirectoryA(CpuContext& c, uint32_t name) {
  const ParentAndLeaf place = parent_for_change(*c.runtime, path_argument(c, name, PathIntent::Write));
  if (place.parent.get() < 0) return 0;
  return unlinkat(place.parent.get(), place.leaf.c_str(), AT_REMOVEDIR) == 0 ? 1u : 0u;
}

}  // namespace recomp::kernel32

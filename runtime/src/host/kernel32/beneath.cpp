#include "runtime/src/host/kernel32/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace recomp::kernel32 {
namespace {

std::atomic<bool> walk_forced{false};
// Set once openat2 turned out to be missing (before Linux 5.6, or filtered out).
std::atomic<bool> openat2_missing{false};

std::vector<std::string_view> components(std::string_view relative) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    if (end > start) parts.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Without openat2: every folder on the way is opened without following a link, and so is the
// last component, so any link on the write path refuses the operation.
HostFd walk_open(int folder_fd, std::string_view relative, int flags, unsigned mode) {
  const std::vector<std::string_view> parts = components(relative);
  if (parts.empty()) {
    errno = ENOENT;
    return HostFd(-1);
  }
  HostFd current(fcntl(folder_fd, F_DUPFD_CLOEXEC, 0));
  if (current.get() < 0) return HostFd(-1);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string name(parts[i]);
    HostFd next(openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return HostFd(-1);
    current = std::move(next);
  }
  const std::string last(parts.back());
  return HostFd(openat(current.get(), last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

}  // namespace

HostFd open_folder(const std::string& folder) {
  return HostFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

HostFd open_beneath(int folder_fd, std::string_view relative, int flags, unsigned mode) {
  if (components(relative).empty()) {
    errno = ENOENT;
    return HostFd(-1);
  }
  if (!walk_forced && !openat2_missing) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const std::string path(relative);
    const long fd = syscall(SYS_openat2, folder_fd, path.c_str(), &how, sizeof how);
    if (fd >= 0) return HostFd(static_cast<int>(fd));
    if (errno != ENOSYS && errno != EPERM) {
      // A resolution that leaves the folder reads as "not found" to the guest.
      if (errno == EXDEV) errno = ENOENT;
      return HostFd(-1);
    }
    openat2_missing = true;
  }
  return walk_open(folder_fd, relative, flags, mode);
}

ParentAndLeaf open_parent_beneath(int folder_fd, std::string_view relative) {
  const std::vector<std::string_view> parts = components(relative);
  ParentAndLeaf out;
  if (parts.empty()) {
    errno = ENOENT;
    return out;
  }
  out.leaf = std::string(parts.back());
  if (parts.size() == 1) {
    out.parent = HostFd(fcntl(folder_fd, F_DUPFD_CLOEXEC, 0));
    return out;
  }
  const std::string_view parent = relative.substr(0, static_cast<size_t>(parts.back().data() - relative.data()));
  out.parent = open_beneath(folder_fd, parent, O_PATH | O_DIRECTORY);
  return out;
}

void force_component_walk(bool on) { walk_forced = on; }

}  // namespace recomp::kernel32

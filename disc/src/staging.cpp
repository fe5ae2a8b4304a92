#include "disc/src/staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "disc/src/text.h"

namespace recomp {

namespace fs = std::filesystem;

Result<StagingFolder> StagingFolder::prepare(fs::path folder) {
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) return StagingFolder(std::move(folder));
  struct stat marker;
  const bool ours = S_ISDIR(st.st_mode) && ::lstat((folder / kStagingMarker).c_str(), &marker) == 0 &&
                    S_ISREG(marker.st_mode);
  if (!ours) return fail(display_path(folder) + " is in the way: it holds other files. Move or delete it.");
  // remove_all removes links themselves, never what they point at. A failure is left to create().
  std::error_code ec;
  fs::remove_all(folder, ec);
  return StagingFolder(std::move(folder));
}

Result<void> StagingFolder::create() {
  if (created_) return {};
  std::error_code ec;
  const fs::path parent = folder_.parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) return fail(os_error_text(ec.value()));
  if (::mkdir(folder_.c_str(), 0777) != 0) return fail(os_error_text(errno));
  const int fd = ::open((folder_ / kStagingMarker).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_error_text(errno));
  ::close(fd);
  created_ = true;
  return {};
}

Result<void> StagingFolder::finish(const fs::path& destination) {
  if (::rename(folder_.c_str(), destination.c_str()) != 0) return fail(os_error_text(errno));
  ::unlink((destination / kStagingMarker).c_str());
  return {};
}

}  // namespace recomp

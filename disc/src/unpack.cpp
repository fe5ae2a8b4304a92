#include "disc/src/unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>

#include "disc/src/disc_image.h"
#include "disc/src/staging.h"
#include "disc/src/text.h"

namespace recomp {
namespace {

constexpr size_t kPiece = 1 << 20;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

Result<void> write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (n == 0) return fail(std::string(kShortWrite));
    data += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

Result<void> make_parent(const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return fail(os_error_text(ec.value()));
  return {};
}

int create_target(const fs::path& target, mode_t mode) {
  return ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
}

using Seen = std::set<std::pair<dev_t, ino_t>>;

Result<void> collect(const fs::path& folder, const fs::path& relative, unsigned depth, std::vector<CollectedFile>& list,
                     Seen& seen) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(os_error_text(ec.value()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(os_error_text(ec.value()));
    const fs::path full = it->path();
    const fs::path rel = relative / full.filename();
    struct stat st;
    // Links are never followed: a link to "/" or a loop can't widen the copy.
    if (::lstat(full.c_str(), &st) != 0) return fail(os_error_text(errno));
    if (S_ISREG(st.st_mode)) {
      list.push_back(CollectedFile{full, rel, static_cast<uint64_t>(st.st_size), st.st_dev, st.st_ino});
    } else if (S_ISDIR(st.st_mode) && depth < 16 && seen.insert({st.st_dev, st.st_ino}).second) {
      if (auto r = collect(full, rel, depth + 1, list, seen); !r) return r;
    }
  }
  if (ec) return fail(os_error_text(ec.value()));
  return {};
}

// Copies one listed file; the source must still be the regular file that was listed.
Result<void> copy_one(const CollectedFile& file, const fs::path& target, std::vector<uint8_t>& buffer) {
  Fd in(::open(file.full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!in.ok()) return fail(os_error_text(errno));
  struct stat st;
  if (::fstat(in.get(), &st) != 0) return fail(os_error_text(errno));
  if (!S_ISREG(st.st_mode) || st.st_dev != file.device || st.st_ino != file.inode)
    return fail("it changed while it was being copied");
  const mode_t mode = st.st_mode & 0777;
  Fd out(create_target(target, 0600));
  if (!out.ok()) return fail(os_error_text(errno));
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (n == 0) break;
    if (auto w = write_all(out.get(), buffer.data(), static_cast<size_t>(n)); !w) return w;
  }
  // The source's permission bits without set-id or sticky bits, writable by everyone who may read.
  ::fchmod(out.get(), mode | 0222);
  return {};
}

}  // namespace

Result<void> collect_files(const fs::path& folder, unsigned depth, std::vector<CollectedFile>& list) {
  Seen seen;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) seen.insert({st.st_dev, st.st_ino});
  return collect(folder, fs::path(), depth, list, seen);
}

Result<void> unpack_disc_image_into(const fs::path& image_path, const fs::path& destination, const Progress& progress) {
  auto opened = open_disc_image(image_path);
  if (!opened) return opened.failure();
  DiscImage image = std::move(*opened);
  const std::vector<IsoFile> files = read_iso_root(image);
  uint64_t total = 0;
  for (const auto& f : files) total += f.size;  // at most 100,000 sizes below 2^32

  const std::string unpack_error = "The disc couldn't be unpacked into " + display_path(destination) + ": ";
  auto staging = StagingFolder::prepare(with_extension(destination, "unpacking"));
  if (!staging) return staging.failure();

  std::vector<uint8_t> buffer(kPiece);
  uint64_t done = 0;
  for (const IsoFile& file : files) {
    // Names from the disc never hold "/", "\" or ":" and are never "." or "..": the target stays inside.
    const fs::path target = staging->path() / file.path;
    if (auto r = staging->create(); !r) return fail(unpack_error + r.message());
    if (auto r = make_parent(target); !r) return fail(unpack_error + r.message());
    Fd out(create_target(target, 0666));
    if (!out.ok()) return fail(unpack_error + os_error_text(errno));
    IsoFileReader reader = open_iso_file(std::move(image), file);
    Result<void> status;
    for (;;) {
      size_t filled = 0;
      bool end = false;
      while (filled < buffer.size()) {
        auto n = reader.read(std::span<uint8_t>(buffer.data() + filled, buffer.size() - filled));
        if (!n) {
          status = fail("The image ends early or can't be read at " + file.path + ": " + n.message());
          break;
        }
        if (*n == 0) {
          end = true;
          break;
        }
        filled += *n;
      }
      if (!status) break;
      if (filled > 0) {
        if (auto w = write_all(out.get(), buffer.data(), filled); !w) {
          status = fail(unpack_error + w.message());
          break;
        }
      }
      if (end) break;
    }
    image = std::move(reader).release();
    if (!status) return status;
    done += file.size;
    if (progress) progress(done, total);
  }
  if (auto r = staging->finish(destination); !r) return fail(unpack_error + r.message());
  return {};
}

Result<void> copy_mounted_disc_into(const fs::path& source, const fs::path& destination, const Progress& progress) {
  std::vector<CollectedFile> files;
  if (auto r = collect_files(source, 0, files); !r) return fail(display_path(source) + " can't be read: " + r.message());
  uint64_t total = 0;
  for (const auto& f : files) total += f.size;

  const std::string copy_error = "The game couldn't be copied into " + display_path(destination) + ": ";
  auto staging = StagingFolder::prepare(with_extension(destination, "copying"));
  if (!staging) return staging.failure();

  std::vector<uint8_t> buffer(kPiece);
  uint64_t done = 0;
  for (const CollectedFile& file : files) {
    const fs::path target = staging->path() / file.relative;
    if (auto r = staging->create(); !r) return fail(copy_error + r.message());
    if (auto r = make_parent(target); !r) return fail(copy_error + r.message());
    if (auto r = copy_one(file, target, buffer); !r)
      return fail(display_path(file.full) + " can't be read: " + r.message());
    done += file.size;
    if (progress) progress(done, total);
  }
  if (auto r = staging->finish(destination); !r) return fail(copy_error + r.message());
  return {};
}

}  // namespace recomp

#include "runtime/src/host/kernel32/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/kernel32/guest_paths.h"
#include "runtime/src/host/kernel32/support.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/guest_memory.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {
namespace {

constexpr uint32_t kInvalid = 0xFFFFFFFFu;
constexpr uint32_t kWriteAccess = 0x40000000u;

// The descriptor behind a guest handle; -1 when the handle isn't an open host file.
int descriptor(CpuContext& c, uint32_t handle) {
  const auto it = c.runtime->files.find(handle);
  if (it == c.runtime->files.end()) return -1;
  const HostFd* fd = std::get_if<HostFd>(&it->second.file);
  return fd ? fd->get() : -1;
}

bool known(CpuContext& c, uint32_t handle) { return c.runtime->files.contains(handle); }

// How much of [address, address + count) lies inside guest memory.
uint32_t clamp_to_memory(uint32_t address, uint32_t count) {
  return static_cast<uint32_t>(std::min<uint64_t>(count, kGuestSpace - address));
}

// The Windows error of a failed write.
uint32_t write_error(int error) {
  switch (error) {
    case ENOSPC: case EFBIG: case EDQUOT: return 112;    // ERROR_DISK_FULL
    case EBADF: case EACCES: case EPERM: case EROFS: return 5;  // ERROR_ACCESS_DENIED
    case EPIPE: return 232;                               // ERROR_NO_DATA: the reader is gone
    default: return 29;                                   // ERROR_WRITE_FAULT
  }
}

uint64_t file_size(int fd) {
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

// method 0: from the start (negative fails), 1: from the current position, else from the end.
uint32_t move_pointer(CpuContext& c, uint32_t handle, int32_t distance, uint32_t method) {
  const int fd = descriptor(c, handle);
  if (fd < 0) return kInvalid;
  int64_t origin = 0;
  if (method == 1) {
    origin = lseek(fd, 0, SEEK_CUR);
    if (origin < 0) return kInvalid;
  } else if (method != 0) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return kInvalid;
    origin = info.st_size;
  }
  const int64_t target = origin + distance;
  if (target < 0 || lseek(fd, target, SEEK_SET) < 0) return kInvalid;
  return static_cast<uint32_t>(target);
}

}  // namespace

uint32_t open_guest_file(CpuContext& c, const std::string& name, uint32_t access, uint32_t disposition) {
  RuntimeState& runtime = *c.runtime;
  bool write = (access & kWriteAccess) != 0, create = false, exclusive = false, truncate = false;
  switch (disposition) {
    case 1:  // CREATE_NEW fails on an existing file, as on Windows
      write = create = exclusive = true;
      break;
    case 2:
      write = create = truncate = true;
      break;
    case 4:
      write = create = true;
      break;
    case 5:
      truncate = true;
      break;
    default:
      break;
  }
  const bool changes = write || create || truncate;
  const GuestPath path = resolve_guest_path(runtime, name, changes ? PathIntent::Write : PathIntent::Read);
  if (c.import_log && path.kind != GuestPath::Kind::Refused) {
    struct stat info {};
    const bool present = stat(path.host.c_str(), &info) == 0;
    std::printf("  opening %s as %s %s\n", kernel32::terminal_text(name).c_str(),
                kernel32::terminal_text(path.host).c_str(), present ? "true" : "false");
  }
  HostFd fd;
  // A cut without write access is refused, as the host's own open options refuse it.
  if (path.kind != GuestPath::Kind::Refused && !(truncate && !write)) {
    const int flags = (write ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0) | (exclusive ? O_EXCL : 0) |
                      (truncate ? O_TRUNC : 0);
    fd = changes ? kernel32::open_for_change(runtime, path, flags, 0666)
                 : HostFd(open(path.host.c_str(), flags | O_CLOEXEC));
  } else {
    errno = ENOENT;
  }
  if (fd.get() < 0) {
    runtime.last_error = exclusive && errno == EEXIST ? 80 : 2;
    return kInvalid;
  }
  const uint32_t handle = HandleCounter(runtime);
  runtime.files.emplace(handle, GuestFile{path.host, HostFile(std::move(fd))});
  return handle;
}

uint32_t read_guest_file(CpuContext& c, uint32_t handle, uint32_t buffer, uint32_t count) {
  count = clamp_to_memory(buffer, count);
  // Touch every page of the destination first, as the guest's own reads would have.
  if (count > 0) {
    const uint64_t end = uint64_t{buffer} + count;
    for (uint64_t at = buffer; at < end; at = (at | 0xFFF) + 1) {
      uint8_t* byte = guest_span(c, static_cast<uint32_t>(at), 1);
      *static_cast<volatile uint8_t*>(byte) = *static_cast<volatile uint8_t*>(byte);
    }
  }
  const int fd = descriptor(c, handle);
  if (fd < 0) return 0;
  uint8_t* out = guest_span(c, buffer, count);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

}  // namespace recomp

namespace recomp::kernel32 {

uint32_t CreateFileA(CpuContext& c, uint32_t name, uint32_t access, uint32_t, uint32_t, uint32_t disposition,
                     uint32_t, uint32_t) {
  return open_guest_file(c, read_guest_string(c, name), access, disposition);
}

uint32_t CreateFileW(CpuContext& c, uint32_t name, uint32_t access, uint32_t, uint32_t, uint32_t disposition,
                     uint32_t, uint32_t) {
  return open_guest_file(c, read_guest_wide_string(c, name), access, disposition);
}

uint32_t OpenFile(CpuContext& c, uint32_t name, uint32_t, uint32_t style) {
  const uint32_t handle = open_guest_file(c, read_guest_string(c, name), 0, 3);
  if ((style & 0x4000) != 0 && handle != kInvalid) {
    c.runtime->files.erase(handle);
    return 1;
  }
  return handle;
}

uint32_t ReadFile(CpuContext& c, uint32_t file, uint32_t buffer, uint32_t count, uint32_t read, uint32_t) {
  const uint32_t n = read_guest_file(c, file, buffer, count);
  if (read != 0) w32(c, read, n);
  return 1;
}

uint32_t lread(CpuContext& c, uint32_t file, uint32_t buffer, uint32_t count) {
  return read_guest_file(c, file, buffer, count);
}

uint32_t WriteFile(CpuContext& c, uint32_t file, uint32_t buffer, uint32_t count, uint32_t written, uint32_t) {
  count = clamp_to_memory(buffer, count);
  const uint8_t* bytes = guest_span(c, buffer, count);
  if (!known(c, file)) {
    const std::string text = terminal_text(std::string_view(reinterpret_cast<const char*>(bytes), count));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (written != 0) w32(c, written, count);
    return 1;
  }
  // The game checks the count it gets back: only what reached the file is answered.
  const int fd = descriptor(c, file);
  uint32_t done = 0;
  int failure = fd < 0 ? EBADF : 0;
  while (!failure && done < count) {
    const ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    if (n == 0) failure = ENOSPC;
    if (n > 0) done += static_cast<uint32_t>(n);
  }
  if (written != 0) w32(c, written, done);
  if (!failure) return 1;
  c.runtime->last_error = write_error(failure);
  return 0;
}

uint32_t SetFilePointer(CpuContext& c, uint32_t file, uint32_t distance, uint32_t, uint32_t method) {
  return move_pointer(c, file, static_cast<int32_t>(distance), method);
}

uint32_t llseek(CpuContext& c, uint32_t file, uint32_t offset, uint32_t origin) {
  return move_pointer(c, file, static_cast<int32_t>(offset), origin);
}

uint32_t GetFileSize(CpuContext& c, uint32_t file, uint32_t high) {
  if (high != 0) w32(c, high, 0);
  if (!known(c, file)) return kInvalid;
  return static_cast<uint32_t>(file_size(descriptor(c, file)));
}

uint32_t GetFileInformationByHandle(CpuContext& c, uint32_t file, uint32_t information) {
  const uint64_t size = known(c, file) ? file_size(descriptor(c, file)) : 0;
  uint8_t* record = guest_span(c, information, 52);
  std::memset(record, 0, 52);
  w32(c, information + 0, 0x20);
  w32(c, information + 32, static_cast<uint32_t>(size >> 32));
  w32(c, information + 36, static_cast<uint32_t>(size));
  return 1;
}

uint32_t GetFileType(CpuContext& c, uint32_t file) { return known(c, file) ? 1u : 2u; }

uint32_t SetEndOfFile(CpuContext& c, uint32_t file) {
  const int fd = descriptor(c, file);
  if (fd < 0) return 1;
  const off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0) return 1;
  const int ignored = ftruncate(fd, position);
  (void)ignored;
  return 1;
}

uint32_t CloseHandle(CpuContext& c, uint32_t object) {
  c.runtime->files.erase(object);
  return 1;
}

uint32_t lclose(CpuContext& c, uint32_t file) {
  c.runtime->files.erase(file);
  return 0;
}

}  // namespace recomp::kernel32

#pragma once
// The host object behind an open guest file: bytes in memory or an open host file.
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace recomp {

// Owns an open file descriptor.
class HostFd {
 public:
  explicit HostFd(int fd = -1) : fd_(fd) {}
  HostFd(HostFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HostFd& operator=(HostFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;
  ~HostFd() { reset(); }

  int get() const { return fd_; }

 private:
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_;
};

using HostFile = std::variant<std::vector<uint8_t>, HostFd>;

// The buffer's length, or the file's size as the file system reports it (0 when it can't).
uint64_t guest_file_size(const HostFile& file);

// Cuts or extends with zero bytes; a host file's failure is ignored.
void guest_file_set_end(HostFile& file, uint64_t length);

}  // namespace recomp

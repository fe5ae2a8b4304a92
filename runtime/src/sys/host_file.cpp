#include "runtime/src/sys/host_file.h"

#include <sys/stat.h>

#include <cstdint>

namespace recomp {

uint64_t guest_file_size(const HostFile& file) {
  if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&file)) return bytes->size();
  struct stat info {};
  if (fstat(std::get<HostFd>(file).get(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

void guest_file_set_end(HostFile& file, uint64_t length) {
  if (auto* bytes = std::get_if<std::vector<uint8_t>>(&file)) {
    bytes->resize(length, 0);
    return;
  }
  if (length > static_cast<uint64_t>(INT64_MAX)) return;
  const int ignored = ftruncate(std::get<HostFd>(file).get(), static_cast<off_t>(length));
  (void)ignored;
}

}  // namespace recomp

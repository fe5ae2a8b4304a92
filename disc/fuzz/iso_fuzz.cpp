// The input is an image held in a memory file; every listed file is read through the reader, up to a cap.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disc/src/disc_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("iso-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  auto image = recomp::open_disc_image("/proc/self/fd/" + std::to_string(fd));
  close(fd);
  if (!image) return 0;
  const auto files = recomp::read_iso_root(*image);
  std::vector<uint8_t> buffer(4096);
  recomp::DiscImage current = std::move(*image);
  for (const auto& file : files) {
    recomp::IsoFileReader reader = recomp::open_iso_file(std::move(current), file);
    uint64_t got = 0;
    for (int i = 0; i < 64; ++i) {
      auto n = reader.read(buffer);
      if (!n || *n == 0) break;
      if (*n > 2048) __builtin_trap();
      got += *n;
    }
    if (got > file.size) __builtin_trap();
    current = std::move(reader).release();
  }
  return 0;
}

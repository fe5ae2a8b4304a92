#include "runtime/src/sys/guest_memory.h"

#include <sys/mman.h>

#include <utility>

#include "runtime/src/sys/stop.h"

namespace recomp {

GuestMemory::GuestMemory(GuestMemory&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), mapped_(std::exchange(other.mapped_, 0)) {}

GuestMemory& GuestMemory::operator=(GuestMemory&& other) noexcept {
  if (this != &other) {
    if (base_) munmap(base_, mapped_);
    base_ = std::exchange(other.base_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

GuestMemory::~GuestMemory() {
  if (base_) munmap(base_, mapped_);
}

GuestMemory reserve_guest_memory() {
  const size_t usable = kGuestSpace + kGuardTail;
  size_t total = usable + kNoAccessTail;
  // Claim the whole range without access first, then open the guest part over it.
  void* region = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) {
    // The no-access tail is a safety net; fall back to the guest part alone.
    total = usable;
    region = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) stop("couldn't reserve the game's memory");
  }
  void* guest = mmap(region, usable, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED,
                     -1, 0);
  if (guest == MAP_FAILED) {
    munmap(region, total);
    stop("couldn't reserve the game's memory");
  }
  GuestMemory memory;
  memory.base_ = static_cast<uint8_t*>(region);
  memory.mapped_ = total;
  return memory;
}

}  // namespace recomp

#pragma once
// The flat 4 GiB guest address space: guest address a is the byte at base + a.
#include <cstddef>
#include <cstdint>

namespace recomp {

inline constexpr uint64_t kGuestSpace = 1ull << 32;
// Accesses that straddle 0xFFFFFFFF land here instead of faulting.
inline constexpr uint64_t kGuardTail = 64 * 1024;
// Address space past the guard with no access: a host library reading past a guest range
// faults into the crash report instead of reading host memory.
inline constexpr uint64_t kNoAccessTail = 1ull << 40;

class GuestMemory {
 public:
  GuestMemory() = default;
  GuestMemory(GuestMemory&& other) noexcept;
  GuestMemory& operator=(GuestMemory&& other) noexcept;
  GuestMemory(const GuestMemory&) = delete;
  GuestMemory& operator=(const GuestMemory&) = delete;
  ~GuestMemory();

  uint8_t* base() const { return base_; }

 private:
  friend GuestMemory reserve_guest_memory();
  uint8_t* base_ = nullptr;
  size_t mapped_ = 0;
};

// Reserves zeroed, uncommitted memory; stops the run with "couldn't reserve the game's memory".
GuestMemory reserve_guest_memory();

}  // namespace recomp

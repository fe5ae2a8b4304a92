#pragma once
// Guest function address -> native. Built once, immutable afterwards; a flat open-addressing
// table because dispatch_indirect does one lookup on every indirect call of the game.
#include <cstdint>
#include <vector>

namespace recomp {

struct CpuContext;
using GuestFn = void (*)(CpuContext&);

// One native (or override, or handler) at a guest address.
struct DispatchEntry {
  uint64_t address;
  GuestFn fn;
};

class DispatchMap {
 public:
  DispatchMap() = default;
  explicit DispatchMap(const std::vector<DispatchEntry>& entries);

  GuestFn find(uint32_t address) const {
    if (slots_.empty()) return nullptr;
    for (uint32_t i = hash(address);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.fn == nullptr) return nullptr;
      if (s.address == address) return s.fn;
    }
  }
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }

 private:
  struct Slot {
    uint32_t address = 0;
    GuestFn fn = nullptr;
  };
  uint32_t hash(uint32_t address) const {
    return static_cast<uint32_t>((uint64_t{address} * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  std::vector<Slot> slots_;
  uint32_t mask_ = 0;
  uint32_t shift_ = 63;
  size_t count_ = 0;
};

// Inserted in list order with the low 32 bits of each address as key; a later duplicate
// replaces an earlier one.
DispatchMap build_dispatch_map(const std::vector<DispatchEntry>& entries);

}  // namespace recomp

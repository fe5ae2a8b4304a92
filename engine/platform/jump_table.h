#pragma once
// Switch tables of the engine image are data: entry k of a table holds the code address of one
// branch of the routine that owns it. A native reads the entry at run time and maps the address
// to the branch it stands for; an address it has no branch for (an image that differs from the
// one the code was written for) stops the run rather than take a guessed branch.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/sys/stop.h"

namespace recomp::engine {

template <class Branch>
struct JumpBranch {
  uint32_t target;
  Branch branch;
};

// The branch of entry `index` of the `count`-entry table at `table`.
template <class Branch>
Branch jump_branch(const CpuContext& c, uint32_t table, uint32_t count, uint32_t index,
                   std::span<const JumpBranch<Branch>> branches) {
  char text[160];
  if (index >= count) {
    std::snprintf(text, sizeof text, "the jump table at 0x%08x has %u entries, not an entry %u", table, count, index);
    stop(text);
  }
  const uint32_t target = r32(c, table + 4 * index);
  for (const JumpBranch<Branch>& b : branches)
    if (b.target == target) return b.branch;
  std::snprintf(text, sizeof text, "the jump table at 0x%08x leads to 0x%08x (entry %u), which is no branch known here",
                table, target, index);
  stop(text);
}

}  // namespace recomp::engine

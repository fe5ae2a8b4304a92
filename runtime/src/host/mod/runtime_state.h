#pragma once
// The per-run host state of the served interfaces, reached through CpuContext::runtime.
#include "runtime/src/host/mod/guest_heap.h"

namespace recomp {

struct RuntimeState {
  GuestHeap heap;
};

}  // namespace recomp

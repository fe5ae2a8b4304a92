#pragma once
// The per-run host state of the served interfaces, reached through CpuContext::runtime.
#include <memory>

#include "runtime/src/host/mod/guest_heap.h"

namespace recomp {

namespace crt {
struct CrtRuntime;
}

struct RuntimeState {
  GuestHeap heap;
  // The guest C runtime of the three modules (modules/crt), created on first use.
  std::shared_ptr<crt::CrtRuntime> crt;
};

}  // namespace recomp

#include "src/overrides/error_recovery.h"

#include <cstdio>

#include "runtime/src/cpu/guest.h"
#include "src/overrides/runtime_links.h"

namespace recomp::overrides {

thread_local uint32_t error_recovery_depth = 0;

namespace {

struct DepthGuard {
  DepthGuard() { ++error_recovery_depth; }
  ~DepthGuard() { --error_recovery_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace

void run_frame_with_error_recovery(CpuContext& c) {
  const uint32_t esp = c.esp, ebx = c.ebx, ebp = c.ebp, esi = c.esi, edi = c.edi, top = c.top;
  const uint16_t control = c.fpu_control;
  const uint32_t chain_address = c.fs_base;
  const uint32_t chain = r32(c, chain_address);
  try {
    DepthGuard depth;
    call_replaced(c, kRunFrame);
  } catch (const FrameUnwind& unwind) {
    if (unwind.payload != kFrameJumpBuffer) throw;
    std::fputs("Com_Error: back to the main loop\n", stdout);
    c.esp = esp + 4;  // the return address popped, as a RET would
    c.ebx = ebx;
    c.ebp = ebp;
    c.esi = esi;
    c.edi = edi;
    c.top = top;
    c.fpu_control = control;
    w32(c, chain_address, chain);
    c.eax = 0;
  }
}

void longjmp_unwind(CpuContext& c) {
  if (arg(c, 1) == kFrameJumpBuffer && error_recovery_depth > 0) throw FrameUnwind{kFrameJumpBuffer};
  call_replaced(c, kGuestLongjmp);
}

}  // namespace recomp::overrides

#include "src/overrides/runtime_links.h"

#include <cstdio>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/sys/stop.h"

namespace recomp::overrides {
namespace {

const MergedDispatch* merged_dispatch = nullptr;

}  // namespace

void use_merged_dispatch(const MergedDispatch& merged) { merged_dispatch = &merged; }

void call_replaced(CpuContext& c, uint32_t address) {
  GuestFn body = merged_dispatch ? replaced_body(*merged_dispatch, address) : nullptr;
  if (!body) {
    char text[112];
    std::snprintf(text, sizeof text, "no recompiled code at 0x%08x, called from 0x%x: discovery missed it", address,
                  r32(c, c.esp));
    stop(text);
  }
  body(c);
}

}  // namespace recomp::overrides

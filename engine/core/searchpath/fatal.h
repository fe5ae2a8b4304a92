#pragma once
// The search path's fatal reports (code 0): ReportError does not come back.
#include <cstdint>

#include "engine/core/printing/printing.h"
#include "engine/framework/profile.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

template <class... A>
[[noreturn]] void report_fatal(CpuContext& c, const char* routine, uint32_t format, const A&... args) {
  call_c<void, kReportError>(c, int32_t{0}, format, args...);
  fw::returned(EngineFw::kName, routine);
}

}  // namespace recomp::engine

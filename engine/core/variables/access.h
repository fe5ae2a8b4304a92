#pragma once
// Small readers of the variable records and the text services the variable code shares.
#include <cstdint>

#include "engine/core/text/text.h"
#include "engine/core/variables/console_variable.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine::variable_access {

using V = ConsoleVariable;
using Crt = crt::api<crt::EngineCrt>;

inline uint32_t field(const CpuContext& c, uint32_t record, uint32_t offset) { return r32(c, record + offset); }
inline int32_t integer_of(const CpuContext& c, uint32_t record) {
  return static_cast<int32_t>(r32(c, record + V::kInteger));
}

// The developer variable is created after the start-up lines have set variables; until then it
// reads as 0.
inline int32_t developer_level(const CpuContext& c) {
  const uint32_t developer = r32(c, kDeveloperVariable);
  return developer == 0 ? 0 : integer_of(c, developer);
}

// Values are compared byte for byte.
inline bool same_text(CpuContext& c, uint32_t a, uint32_t b) { return Crt::strcmp(c, a, b) == 0; }
inline bool is_empty(const CpuContext& c, uint32_t text) { return r8(c, text) == 0; }

inline uint32_t copy_string(CpuContext& c, uint32_t text) { return call_c<uint32_t>(c, service::kCopyString, text); }
inline void free_text(CpuContext& c, uint32_t text) { call_c<void, kFreeMemory>(c, text); }

inline int32_t arg_count(CpuContext& c) { return call_c<int32_t>(c, service::kGetCommandArgCount); }
inline uint32_t arg_text(CpuContext& c, int32_t index) { return call_c<uint32_t>(c, service::kGetCommandArg, index); }

}  // namespace recomp::engine::variable_access

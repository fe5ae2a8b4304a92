#pragma once
// The engine recovers from an error by a longjmp back into its frame function. Native code
// can't jump back into a host frame that was already left, so the frame function runs inside a
// catch and the longjmp to its buffer becomes a host unwind.
#include <cstdint>

#include "runtime/src/cpu/cpu.h"

namespace recomp::overrides {

inline constexpr uint32_t kRunFrame = 0x42E850;
inline constexpr uint32_t kGuestLongjmp = 0x4C3264;
// The frame function's jump buffer; also the payload of the unwind.
inline constexpr uint32_t kFrameJumpBuffer = 0xAD6560;

// The host unwind standing for the engine's longjmp to its frame.
struct FrameUnwind {
  uint32_t payload;
};

// Frame overrides in progress on this thread.
extern thread_local uint32_t error_recovery_depth;

// At kRunFrame: one frame; an error during it returns EAX 0 with the frame's entry registers.
void run_frame_with_error_recovery(CpuContext& c);
// At kGuestLongjmp: (buffer, value).
void longjmp_unwind(CpuContext& c);

}  // namespace recomp::overrides

#pragma once
// Synchronisation for a guest that runs on one host thread: handles without objects, plain
// read-modify-write, and sleeps measured into the waiting total.
#include <cstdint>

namespace recomp {
struct CpuContext;
}

namespace recomp::kernel32 {

uint32_t CreateMutexA(CpuContext& c, uint32_t attributes, uint32_t initial_owner, uint32_t name);
uint32_t CreateEventA(CpuContext& c, uint32_t attributes, uint32_t manual_reset, uint32_t initial_state,
                      uint32_t name);
uint32_t InterlockedIncrement(CpuContext& c, uint32_t addend);
uint32_t InterlockedDecrement(CpuContext& c, uint32_t addend);
uint32_t Sleep(CpuContext& c, uint32_t milliseconds);

}  // namespace recomp::kernel32

#pragma once
// The emulated 32-bit x86 processor of the game thread, the one argument of every native,
// override and import handler.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/src/cpu/dispatch_map.h"

namespace recomp {

struct RuntimeState;

// Thunk i is what the guest reaches at 0xF0000000 + i.
struct ImportThunk {
  std::string name;
  GuestFn handler = nullptr;  // none: the runtime doesn't serve it
};

inline constexpr uint32_t kThunkBase = 0xF0000000u;

struct CpuContext {
  std::vector<ImportThunk> thunks;
  std::optional<std::string> import_filter;
  std::optional<uint32_t> watched_function;
  DispatchMap dispatch;
  RuntimeState* runtime = nullptr;
  std::unordered_map<uint32_t, std::string> watch;
  std::unordered_map<uint32_t, uint32_t> watch_counts;
  std::unordered_map<uint32_t, uint64_t> entry_counts;
  double st[8] = {};
  uint32_t top = 0;  // only the value modulo 8 counts
  uint8_t* memory = nullptr;
  uint32_t eax = 0, ecx = 0, edx = 0, ebx = 0, esp = 0, ebp = 0, esi = 0, edi = 0;
  uint32_t fs_base = 0;
  uint16_t fpu_control = 0x27F;
  uint8_t cf = 0, zf = 0, sf = 0, of = 0, df = 0;
  uint8_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  uint8_t import_log = 0;
  uint8_t profile = 0;
  uint8_t parity_source = 1;  // PF is 1 when this byte has an even number of 1 bits
};

// Start values of the game thread.
inline constexpr uint32_t kInitialEsp = 0x6FFFFF00u;
inline constexpr uint32_t kThreadBlock = 0x7FFD0000u;
inline constexpr uint32_t kStackLimit = 0x6FC00000u;
inline constexpr uint32_t kStackBase = 0x70000000u;

// Transfers control to the code at target (a native, an override or an import thunk).
void dispatch_indirect(CpuContext& c, uint32_t target);

// Counts one entry of a native; reports it when it is the watched function.
void trace_entry(CpuContext& c, uint32_t address);

// Per thunk index: (calls, total nanoseconds). Owned by the game thread.
struct ImportTime {
  uint64_t calls = 0;
  uint64_t nanoseconds = 0;
};
extern thread_local std::unordered_map<uint64_t, ImportTime> import_times;
void record_import_time(uint64_t thunk_index, uint64_t nanoseconds);

// The clock read by the profile path; tests replace it to count reads.
using MonotonicClock = uint64_t (*)();
MonotonicClock set_import_clock(MonotonicClock clock);

}  // namespace recomp

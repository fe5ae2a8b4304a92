#pragma once
// Engine routines that the utilities call but that other folders build: printing, errors, the
// clock, commands, text routines and files. Until a routine's native lands it is called by
// address (tests put stand-ins there); then its callers switch to the direct call.
#include <cstdint>
#include <string>
#include <string_view>

#include "modules/crt/profile.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/abi.h"
#include "runtime/src/sys/stop.h"

namespace recomp::engine {

namespace service {
inline constexpr uint32_t kPrintMessage = 0x42d110;           // (format, ...)
inline constexpr uint32_t kPrintDeveloperMessage = 0x42d2a0;  // (format, ...): only with developer set
inline constexpr uint32_t kReportError = 0x42d340;            // (code, format, ...): does not return
inline constexpr uint32_t kGetCommandArgCount = 0x42cb50;     // () -> int32, the command's name counted
inline constexpr uint32_t kAddCommand = 0x42cd30;             // (name, handler)
inline constexpr uint32_t kRemoveCommand = 0x42cdd0;          // (name)
inline constexpr uint32_t kGetVariableValue = 0x42ed60;       // (name) -> ST0: float value, 0 when absent
inline constexpr uint32_t kGetConsoleVariable = 0x42ee00;     // (name, default text, flags) -> ConsoleVariable*
inline constexpr uint32_t kSetConsoleVariable = 0x42f2a0;     // (name, text): forced
inline constexpr uint32_t kReadWholeFile = 0x430df0;          // (name, out, quiet) -> length: overridden
inline constexpr uint32_t kFreeFile = 0x431090;               // (buffer)
inline constexpr uint32_t kCopyStringBounded = 0x43dd10;      // (destination, source, size)
inline constexpr uint32_t kCompareNoCase = 0x43de00;          // (a, b) -> -1, 0, 1
inline constexpr uint32_t kFormatString = 0x43de20;           // (destination, size, format, ...)
inline constexpr uint32_t kQueueSystemEvent = 0x4589a0;       // (time, type, value, value 2, length, data)
inline constexpr uint32_t kConfigureNetworkSockets = 0x45a3d0;  // (enabled)
inline constexpr uint32_t kGetMilliseconds = 0x45a670;        // () -> int32
}  // namespace service

template <class... A>
void print_message(CpuContext& c, uint32_t format, const A&... args) {
  call_c(c, service::kPrintMessage, format, args...);
}

template <class... A>
void print_developer(CpuContext& c, uint32_t format, const A&... args) {
  call_c(c, service::kPrintDeveloperMessage, format, args...);
}

// A Windows function through the engine's import slot: the slot holds the import's thunk.
template <class R = void, class... A>
R call_import(CpuContext& c, uint32_t slot, const A&... args) {
  return call_std<R>(c, r32(c, slot), args...);
}

// A mended fault's path ran: one line under RECOMP_TRACE.
inline void note_mended(const char* routine, std::string_view what) {
  trace_note("  " + std::string(crt::EngineCrt::kProfile.name) + ": " + routine + ": " + std::string(what));
}

// ReportError: code 0 ends the process, code 1 abandons the frame; neither comes back here.
template <class... A>
[[noreturn]] void report_error(CpuContext& c, const char* routine, int32_t code, uint32_t format, const A&... args) {
  call_c(c, service::kReportError, code, format, args...);
  fw::returned(crt::EngineCrt::kProfile.name, routine);
}

}  // namespace recomp::engine

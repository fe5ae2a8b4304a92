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
inline constexpr uint32_t kClearKeyStates = 0x41fef0;         // (): a release for every key down
inline constexpr uint32_t kAppendCommandText = 0x42c460;      // (text)
inline constexpr uint32_t kExecuteCommandText = 0x42c540;     // (mode, text)
inline constexpr uint32_t kPrintMessage = 0x42d110;           // (format, ...)
inline constexpr uint32_t kPrintDeveloperMessage = 0x42d2a0;  // (format, ...): only with developer set
inline constexpr uint32_t kReportError = 0x42d340;            // (code, format, ...): does not return
inline constexpr uint32_t kGetCommandArgCount = 0x42cb50;     // () -> int32, the command's name counted
inline constexpr uint32_t kAddCommand = 0x42cd30;             // (name, handler)
inline constexpr uint32_t kQuit = 0x42d4e0;                   // (): does not return
inline constexpr uint32_t kCopyString = 0x42d740;             // (text) -> a tracked-heap copy
inline constexpr uint32_t kGetVariableString = 0x42ed80;      // (name) -> text
inline constexpr uint32_t kGetConsoleVariable = 0x42ee00;     // (name, default text, flags) -> ConsoleVariable*
inline constexpr uint32_t kSetConsoleVariable = 0x42f2a0;     // (name, value text)
inline constexpr uint32_t kSetVariableNumber = 0x42f2c0;      // (name, float)
inline constexpr uint32_t kReadWholeFile = 0x430df0;          // (name, out, quiet) -> length: overridden
inline constexpr uint32_t kFreeFile = 0x431090;               // (buffer)
inline constexpr uint32_t kFormatToStaticBuffer = 0x43d610;   // (format, ...) -> text
inline constexpr uint32_t kCopyStringBounded = 0x43dd10;      // (destination, source, size)
inline constexpr uint32_t kCompareNoCase = 0x43de00;          // (a, b) -> -1, 0, 1
inline constexpr uint32_t kFormatString = 0x43de20;           // (destination, size, format, ...)
inline constexpr uint32_t kMouseButtonEvent = 0x457490;       // (button mask): overridden
inline constexpr uint32_t kShutdownInput = 0x4575c0;          // ()
inline constexpr uint32_t kSetInputActive = 0x4576b0;         // (active)
inline constexpr uint32_t kReceivePacket = 0x4597c0;          // (sender, message) -> 1 when a packet came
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

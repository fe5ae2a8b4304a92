#pragma once
// The engine's voice and its emergency exit: PrintMessage (redirect, consoles, log file), the
// developer and debugger prints, ReportError with its unwind to the frame, Quit, and four small
// text routines of the same object (a heap copy, the key/value printer, substring search and
// the wildcard match).
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The natives, in their own namespace, apart from engine/services.h's print_message and
// report_error (the by-address calls the utilities make).
namespace printing {

void PrintMessage(CpuContext& c, uint32_t format, VaArgs args);
void PrintDeveloperMessage(CpuContext& c, uint32_t format, VaArgs args);
void PrintDebuggerMessage(CpuContext& c, uint32_t format, VaArgs args);
void ReportError(CpuContext& c, int32_t code, uint32_t format, VaArgs args);
void Quit(CpuContext& c);
uint32_t CopyString(CpuContext& c, uint32_t text);
void PrintInfoText(CpuContext& c, uint32_t text);
uint32_t FindSubstring(CpuContext& c, uint32_t text, uint32_t part, int32_t case_sensitive);
uint32_t MatchWildcard(CpuContext& c, uint32_t filter, uint32_t name, int32_t case_sensitive);

}  // namespace printing

// The longest text the message buffers hold (4,096 bytes with the terminator).
inline constexpr uint32_t kPrintBufferSize = 4096;

inline constexpr DispatchEntry kPrintMessage = c_entry<0x42d110, &printing::PrintMessage>;
inline constexpr DispatchEntry kPrintDeveloperMessage = c_entry<0x42d2a0, &printing::PrintDeveloperMessage>;
inline constexpr DispatchEntry kPrintDebuggerMessage = c_entry<0x42d2f0, &printing::PrintDebuggerMessage>;
inline constexpr DispatchEntry kReportError = c_entry<0x42d340, &printing::ReportError>;
inline constexpr DispatchEntry kQuit = c_entry<0x42d4e0, &printing::Quit>;  // its platform end 0x457fe0 is in it
inline constexpr DispatchEntry kCopyString = c_entry<0x42d740, &printing::CopyString>;
inline constexpr DispatchEntry kPrintInfoText = c_entry<0x42d790, &printing::PrintInfoText>;
inline constexpr DispatchEntry kFindSubstring = c_entry<0x42d880, &printing::FindSubstring>;
inline constexpr DispatchEntry kMatchWildcard = c_entry<0x42d950, &printing::MatchWildcard>;

std::vector<DispatchEntry> printing_entries();

}  // namespace recomp::engine

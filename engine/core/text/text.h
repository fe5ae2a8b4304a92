#pragma once
// The engine's own text routines: skipping a line or a braced section, bounded appending, case
// and slash changes, printable-text cleaning and the key/value text ("\key\value" pairs) that
// carries variables between client and server. The routines whose steps the other module copies
// share (ParseToken, ParseTokenWithBraces, SkipWhitespace, SkipToken, FormatToStaticBuffer,
// FormatString, CopyStringBounded, CompareStringsNoCase, CompareNoCase, GetInfoValue) run the
// framework's bodies at the engine's addresses (EngineFw::kText, kTokenizer).
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

inline constexpr uint32_t kInfoTextLimit = 1024;  // a key/value text this long is refused
inline constexpr uint32_t kInfoSegmentSize = 512;  // the key and value areas of a search

void SkipRestOfLine(CpuContext& c, uint32_t position);
void SkipBracedSection(CpuContext& c, uint32_t position);
void AppendStringBounded(CpuContext& c, uint32_t destination, int32_t size, uint32_t source);
uint32_t LowercaseString(CpuContext& c, uint32_t text);
void ConvertBackslashesToSlashes(CpuContext& c, uint32_t text);
uint32_t CleanPrintableText(CpuContext& c, uint32_t text);
void RemoveInfoKey(CpuContext& c, uint32_t info, uint32_t key);
void SetInfoValue(CpuContext& c, uint32_t info, uint32_t key, uint32_t value);
void NextInfoPair(CpuContext& c, uint32_t cursor, uint32_t key, uint32_t value);

inline constexpr DispatchEntry kSkipRestOfLine = c_entry<0x43d8d0, &SkipRestOfLine>;
inline constexpr DispatchEntry kSkipBracedSection = c_entry<0x43d920, &SkipBracedSection>;
inline constexpr DispatchEntry kAppendStringBounded = c_entry<0x43dc70, &AppendStringBounded>;
inline constexpr DispatchEntry kLowercaseString = c_entry<0x43dcd0, &LowercaseString>;
inline constexpr DispatchEntry kConvertBackslashesToSlashes = c_entry<0x43deb0, &ConvertBackslashesToSlashes>;
inline constexpr DispatchEntry kCleanPrintableText = c_entry<0x43df10, &CleanPrintableText>;
inline constexpr DispatchEntry kRemoveInfoKey = c_entry<0x43e1b0, &RemoveInfoKey>;
inline constexpr DispatchEntry kSetInfoValue = c_entry<0x43e3d0, &SetInfoValue>;
inline constexpr DispatchEntry kNextInfoPair = c_entry<0x43e570, &NextInfoPair>;

std::vector<DispatchEntry> text_entries();

}  // namespace recomp::engine

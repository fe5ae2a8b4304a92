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

void skip_rest_of_line(CpuContext& c, uint32_t position);
void skip_braced_section(CpuContext& c, uint32_t position);
void append_string_bounded(CpuContext& c, uint32_t destination, int32_t size, uint32_t source);
uint32_t lowercase_string(CpuContext& c, uint32_t text);
void convert_backslashes_to_slashes(CpuContext& c, uint32_t text);
uint32_t clean_printable_text(CpuContext& c, uint32_t text);
void remove_info_key(CpuContext& c, uint32_t info, uint32_t key);
void set_info_value(CpuContext& c, uint32_t info, uint32_t key, uint32_t value);
void next_info_pair(CpuContext& c, uint32_t cursor, uint32_t key, uint32_t value);

inline constexpr DispatchEntry kSkipRestOfLine = c_entry<0x43d8d0, &skip_rest_of_line>;
inline constexpr DispatchEntry kSkipBracedSection = c_entry<0x43d920, &skip_braced_section>;
inline constexpr DispatchEntry kAppendStringBounded = c_entry<0x43dc70, &append_string_bounded>;
inline constexpr DispatchEntry kLowercaseString = c_entry<0x43dcd0, &lowercase_string>;
inline constexpr DispatchEntry kConvertBackslashesToSlashes = c_entry<0x43deb0, &convert_backslashes_to_slashes>;
inline constexpr DispatchEntry kCleanPrintableText = c_entry<0x43df10, &clean_printable_text>;
inline constexpr DispatchEntry kRemoveInfoKey = c_entry<0x43e1b0, &remove_info_key>;
inline constexpr DispatchEntry kSetInfoValue = c_entry<0x43e3d0, &set_info_value>;
inline constexpr DispatchEntry kNextInfoPair = c_entry<0x43e570, &next_info_pair>;

std::vector<DispatchEntry> text_entries();

}  // namespace recomp::engine

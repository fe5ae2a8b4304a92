#pragma once
// Text routines: comparisons without case, bounded copies and formatting, key/value texts, name tables, written once for every module copy that has them.
#include <array>
#include <cstdint>
#include <vector>

#include "modules/framework/module.h"

namespace recomp::fw {

// A fixed table of names, 16 bytes an entry (at most 15 characters and a zero). Where its place
// in the image is not known, locate answers the address of the copy that the module supplies.
struct NameTable {
  uint32_t address = 0;
  int32_t count = 0;
  uint32_t (*locate)(CpuContext&) = nullptr;
};

// Where one module keeps its copy (P::kText); an address of 0: this copy has no such routine.
struct TextProfile {
  uint32_t compare_no_case_n = 0;
  uint32_t compare_no_case = 0;
  uint32_t format_to_static = 0;
  uint32_t format_string = 0;
  uint32_t copy_bounded = 0;
  uint32_t copy_name_without_extension = 0;
  uint32_t find_value = 0;
  uint32_t find_short_name_index = 0;
  uint32_t lookup_short_name = 0;
  uint32_t find_named_index = 0;
  uint32_t named_table_entry = 0;

  // Module data.
  uint32_t empty_text = 0;
  std::array<uint32_t, 2> format_buffers{};  // 16,384 bytes each, used in turn
  uint32_t format_counter = 0;               // its lowest bit picks the buffer
  std::array<uint32_t, 2> value_buffers{};   // 512 bytes each
  uint32_t value_selector = 0;               // 0 or 1: the buffer of the last search
  NameTable short_names{};
  NameTable named{};

  // Reports: the error routine (code, format, values...) never returns; the warning routine
  // (format, values...) prints and returns.
  uint32_t report_error = 0;
  const char* report_error_name = "";
  uint32_t print_warning = 0;
  // The module's texts handed to them. A text of 0 is one whose place in the image is unknown:
  // the routine then passes its own wording from the stack.
  uint32_t copy_null_source_text = 0;
  uint32_t copy_size_below_one_text = 0;
  uint32_t format_too_long_text = 0;  // formats the length and the size
  uint32_t key_text_too_long_text = 0;

  // FormatString leaves its destination in EAX (the engine's callers use it); the other copies
  // answer nothing.
  bool format_string_answers = false;

  // Every routine address above, checked against the module's code at compile time.
  constexpr std::array<uint32_t, 11> routines() const {
    return {compare_no_case_n, compare_no_case,     format_to_static,      format_string,
            copy_bounded,      copy_name_without_extension, find_value,    find_short_name_index,
            lookup_short_name, find_named_index,    named_table_entry};
  }
};

template <class P>
struct Text {
  static_assert(all_in_code<typename P::Crt>(P::kText), "a routine address lies outside the module's code");

  static constexpr uint32_t kFormatBufferSize = 16384;
  static constexpr uint32_t kFormatWorkSize = 65536;
  static constexpr uint32_t kSegmentSize = 512;      // key and value areas of a search
  static constexpr uint32_t kKeyTextLimit = 1024;    // a key/value text this long is an error
  static constexpr uint32_t kNameEntrySize = 16;

  static int32_t CompareTextNoCaseN(CpuContext& c, uint32_t a, uint32_t b, int32_t count);
  static int32_t CompareTextNoCase(CpuContext& c, uint32_t a, uint32_t b);
  static uint32_t FormatToStaticBuffer(CpuContext& c, uint32_t format, VaArgs values);
  static void FormatString(CpuContext& c, uint32_t destination, int32_t size, uint32_t format, VaArgs values);
  static uint32_t FormatStringAnswering(CpuContext& c, uint32_t destination, int32_t size, uint32_t format,
                                        VaArgs values);
  static void CopyStringBounded(CpuContext& c, uint32_t destination, uint32_t source, int32_t size);
  static void CopyNameWithoutExtension(CpuContext& c, uint32_t in, uint32_t out);
  static uint32_t FindValueInKeyText(CpuContext& c, uint32_t text, uint32_t key);
  static int32_t FindShortNameIndex(CpuContext& c, uint32_t name);
  static uint32_t LookupShortName(CpuContext& c, int32_t index);
  static int32_t FindNamedTableIndex(CpuContext& c, uint32_t name);
  static uint32_t NamedTableEntry(CpuContext& c, int32_t index);

  static std::vector<DispatchEntry> entries();

 private:
  static int32_t find_in(CpuContext& c, NameTable table, uint32_t name);
  static uint32_t entry_of(CpuContext& c, NameTable table, int32_t index);
  static uint32_t base_of(CpuContext& c, NameTable table) { return table.locate ? table.locate(c) : table.address; }
};

// Entries for direct calls. Other names in use: CompareTextNoCaseN is the engine's
// CompareStringsNoCase, CompareTextNoCase its CompareNoCase, FindValueInKeyText its GetInfoValue; FormatString is also called FormatIntoBuffer, ReportFormattedError and
// FormatBounded; FindShortNameIndex FindNameIndexInTable16, LookupShortName NameInTable16At,
// FindNamedTableIndex FindNameIndexInTable26.
template <class P>
inline constexpr DispatchEntry kCompareTextNoCaseN = c_at<P::kText.compare_no_case_n, &Text<P>::CompareTextNoCaseN>;
template <class P>
inline constexpr DispatchEntry kCompareTextNoCase = c_at<P::kText.compare_no_case, &Text<P>::CompareTextNoCase>;
template <class P>
inline constexpr DispatchEntry kFormatToStaticBuffer = c_at<P::kText.format_to_static, &Text<P>::FormatToStaticBuffer>;
template <class P>
inline constexpr DispatchEntry kFormatString = [] {
  if constexpr (P::kText.format_string_answers)
    return c_at<P::kText.format_string, &Text<P>::FormatStringAnswering>;
  else
    return c_at<P::kText.format_string, &Text<P>::FormatString>;
}();
template <class P>
inline constexpr DispatchEntry kCopyStringBounded = c_at<P::kText.copy_bounded, &Text<P>::CopyStringBounded>;
template <class P>
inline constexpr DispatchEntry kCopyNameWithoutExtension =
    c_at<P::kText.copy_name_without_extension, &Text<P>::CopyNameWithoutExtension>;
template <class P>
inline constexpr DispatchEntry kFindValueInKeyText = c_at<P::kText.find_value, &Text<P>::FindValueInKeyText>;
template <class P>
inline constexpr DispatchEntry kFindShortNameIndex =
    c_at<P::kText.find_short_name_index, &Text<P>::FindShortNameIndex>;
template <class P>
inline constexpr DispatchEntry kLookupShortName = c_at<P::kText.lookup_short_name, &Text<P>::LookupShortName>;
template <class P>
inline constexpr DispatchEntry kFindNamedTableIndex = c_at<P::kText.find_named_index, &Text<P>::FindNamedTableIndex>;
template <class P>
inline constexpr DispatchEntry kNamedTableEntry = c_at<P::kText.named_table_entry, &Text<P>::NamedTableEntry>;

// FormatToStaticBuffer (format, values...) as the other areas call it: directly where this copy's
// text area builds it, else at Address, the calling area's profile field (the engine's routine).
template <class P, uint32_t Address, class... V>
uint32_t format_to_static(CpuContext& c, uint32_t format, const V&... values) {
  if constexpr (requires { P::kText.format_to_static; }) {
    static_assert(Address == 0 || Address == P::kText.format_to_static, "two FormatToStaticBuffer addresses");
    return call_c<uint32_t, kFormatToStaticBuffer<P>>(c, format, values...);
  } else {
    return call_c<uint32_t>(c, Address, format, values...);
  }
}

}  // namespace recomp::fw

#pragma once
// Bodies of text.h, included only where a module instantiates them.
#include <string>
#include <string_view>

#include "modules/framework/string.h"
#include "modules/framework/text.h"

namespace recomp::fw {

namespace text_detail {

// Runs fn with a module text, or, where the text's place in the image is unknown (0), with the
// routine's own wording put on the stack for the length of the call.
template <class F>
void with_text(CpuContext& c, uint32_t text, std::string_view wording, F&& fn) {
  Local own(c, text == 0 ? static_cast<uint32_t>(wording.size()) + 1 : 0);
  if (text == 0) {
    text = own.address();
    for (uint32_t i = 0; i < wording.size(); ++i) w8(c, text + i, static_cast<uint8_t>(wording[i]));
    w8(c, text + static_cast<uint32_t>(wording.size()), 0);
  }
  fn(text);
}

template <class P>
[[noreturn]] void report_error(CpuContext& c, int32_t code, uint32_t text, std::string_view wording) {
  with_text(c, text, wording, [&](uint32_t t) { call_c<void>(c, P::kText.report_error, code, t); });
  returned(P::kName, P::kText.report_error_name);
}

inline std::string note(const char* module, const char* routine, const std::string& what) {
  return std::string("  ") + module + ": " + routine + ": " + what;
}

// Copies the bytes up to a backslash or the terminator into a 512-byte area and terminates the
// copy; returns the position of the byte that ended it. The guest code copies without a bound;
// a segment of more than 511 characters is cut (the whole segment is still read).
inline uint32_t copy_segment(CpuContext& c, uint32_t from, uint32_t area, uint32_t area_size, bool& cut) {
  uint32_t n = 0;
  for (uint8_t ch = r8(c, from); ch != 0 && ch != '\\'; ch = r8(c, ++from)) {
    if (n + 1 < area_size)
      w8(c, area + n++, ch);
    else
      cut = true;
  }
  w8(c, area + n, 0);
  return from;
}

}  // namespace text_detail

// Folds only a-z, to upper case, and compares signed bytes: 0x80-0xFF order before ASCII. This
// differs from the runtime's stricmp (lower case, unsigned). A negative count sets no limit.
template <class P>
int32_t Text<P>::CompareTextNoCaseN(CpuContext& c, uint32_t a, uint32_t b, int32_t count) {
  return string_detail::compare_texts<true, true>(c, a, b, count);
}

template <class P>
int32_t Text<P>::CompareTextNoCase(CpuContext& c, uint32_t a, uint32_t b) {
  // Explicit instantiation builds this body for every copy; one without the N form makes no entry for it.
  if constexpr (P::kText.compare_no_case_n != 0)
    return call_c<int32_t, kCompareTextNoCaseN<P>>(c, a, b, int32_t{99999});
  else
    stop(std::string(P::kName) + ": CompareTextNoCase without CompareTextNoCaseN");
}

template <class P>
uint32_t Text<P>::FormatToStaticBuffer(CpuContext& c, uint32_t format, VaArgs values) {
  const uint32_t count = r32(c, P::kText.format_counter);
  const uint32_t buffer = P::kText.format_buffers[count & 1];
  w32(c, P::kText.format_counter, count + 1);
  // The guest code formats without a bound into the 16 KiB buffer; a longer text is cut.
  const int32_t length = crt::api<typename P::Crt>::format_cut(c, buffer, kFormatBufferSize, format, values);
  if (length >= static_cast<int32_t>(kFormatBufferSize))
    trace_note(text_detail::note(P::kName, "FormatToStaticBuffer",
                                 "a text of " + std::to_string(length) + " characters cut to 16383"));
  return buffer;
}

template <class P>
void Text<P>::FormatString(CpuContext& c, uint32_t destination, int32_t size, uint32_t format, VaArgs values) {
  using Api = crt::api<typename P::Crt>;
  Local work(c, kFormatWorkSize);
  // The guest code formats without a bound into its 64 KiB work area; a longer text is cut.
  const int32_t length = Api::format_cut(c, work.address(), kFormatWorkSize, format, values);
  if (length >= static_cast<int32_t>(kFormatWorkSize))
    trace_note(text_detail::note(P::kName, "FormatString",
                                 "a text of " + std::to_string(length) + " characters cut to 65535"));
  if (length >= size)
    text_detail::with_text(c, P::kText.format_too_long_text, "text of %i characters does not fit in %i bytes\n",
                           [&](uint32_t t) { call_c<void>(c, P::kText.print_warning, t, length, size); });
  // The guest code copies size - 1 characters, 0xFFFFFFFF for a size of 0, and writes before the
  // buffer: a destination without room gets nothing.
  if (size < 1) {
    trace_note(text_detail::note(P::kName, "FormatString", "size " + std::to_string(size) + ", nothing written"));
    return;
  }
  Api::strncpy(c, destination, work.address(), static_cast<uint32_t>(size - 1));
  w8(c, destination + static_cast<uint32_t>(size - 1), 0);
}

template <class P>
uint32_t Text<P>::FormatStringAnswering(CpuContext& c, uint32_t destination, int32_t size, uint32_t format,
                                        VaArgs values) {
  FormatString(c, destination, size, format, values);
  return destination;
}

template <class P>
void Text<P>::CopyStringBounded(CpuContext& c, uint32_t destination, uint32_t source, int32_t size) {
  if (source == 0) text_detail::report_error<P>(c, 0, P::kText.copy_null_source_text, "CopyStringBounded: null source");
  if (size < 1) text_detail::report_error<P>(c, 0, P::kText.copy_size_below_one_text, "CopyStringBounded: size < 1");
  crt::api<typename P::Crt>::strncpy(c, destination, source, static_cast<uint32_t>(size - 1));
  w8(c, destination + static_cast<uint32_t>(size - 1), 0);
}

// Cuts at the first '.' anywhere, a folder name's too. Unbounded, as the callers' buffers hold
// the whole name.
template <class P>
void Text<P>::CopyNameWithoutExtension(CpuContext& c, uint32_t in, uint32_t out) {
  for (uint8_t ch = r8(c, in); ch != 0 && ch != '.'; ch = r8(c, ++in)) w8(c, out++, ch);
  w8(c, out, 0);
}

template <class P>
uint32_t Text<P>::FindValueInKeyText(CpuContext& c, uint32_t text, uint32_t key) {
  using Api = crt::api<typename P::Crt>;
  const uint32_t empty = P::kText.empty_text;
  if (text == 0 || key == 0) return empty;
  if (Api::strlen(c, text) >= kKeyTextLimit)
    text_detail::report_error<P>(c, 1, P::kText.key_text_too_long_text,
                                 "FindValueInKeyText: the key/value text is too long");
  const uint32_t selector = r32(c, P::kText.value_selector) ^ 1u;
  w32(c, P::kText.value_selector, selector);
  const uint32_t value = P::kText.value_buffers[selector == 0 ? 0 : 1];

  Local key_area(c, kSegmentSize);
  bool cut = false;
  uint32_t at = text;
  if (r8(c, at) == '\\') ++at;
  uint32_t result = empty;
  for (;;) {
    at = text_detail::copy_segment(c, at, key_area.address(), kSegmentSize, cut);
    if (r8(c, at) == 0) break;
    at = text_detail::copy_segment(c, at + 1, value, kSegmentSize, cut);
    if (Api::strcmp(c, key, key_area.address()) == 0) {
      result = value;
      break;
    }
    if (r8(c, at) == 0) break;
    ++at;
  }
  if (cut) trace_note(text_detail::note(P::kName, "FindValueInKeyText", "a key or value cut to 511 characters"));
  return result;
}

template <class P>
int32_t Text<P>::FindShortNameIndex(CpuContext& c, uint32_t name) {
  return find_in(c, P::kText.short_names, name);
}
template <class P>
uint32_t Text<P>::LookupShortName(CpuContext& c, int32_t index) {
  return entry_of(c, P::kText.short_names, index);
}
template <class P>
int32_t Text<P>::FindNamedTableIndex(CpuContext& c, uint32_t name) {
  return find_in(c, P::kText.named, name);
}
template <class P>
uint32_t Text<P>::NamedTableEntry(CpuContext& c, int32_t index) {
  return entry_of(c, P::kText.named, index);
}

// The name tables compare with the runtime's stricmp, unlike CompareTextNoCase.
template <class P>
int32_t Text<P>::find_in(CpuContext& c, NameTable table, uint32_t name) {
  if (name == 0) return -1;
  const uint32_t base = base_of(c, table);
  for (int32_t i = 0; i < table.count; ++i)
    if (crt::api<typename P::Crt>::stricmp(c, base + kNameEntrySize * static_cast<uint32_t>(i), name) == 0) return i;
  return -1;
}
template <class P>
uint32_t Text<P>::entry_of(CpuContext& c, NameTable table, int32_t index) {
  if (index < 0 || index >= table.count) return P::kText.empty_text;
  return base_of(c, table) + kNameEntrySize * static_cast<uint32_t>(index);
}

template <class P>
std::vector<DispatchEntry> Text<P>::entries() {
  constexpr const TextProfile& t = P::kText;
  std::vector<DispatchEntry> out;
  add_c<t.compare_no_case_n, &CompareTextNoCaseN>(out);
  add_c<t.compare_no_case, &CompareTextNoCase>(out);
  add_c<t.format_to_static, &FormatToStaticBuffer>(out);
  if constexpr (t.format_string_answers)
    add_c<t.format_string, &FormatStringAnswering>(out);
  else
    add_c<t.format_string, &FormatString>(out);
  add_c<t.copy_bounded, &CopyStringBounded>(out);
  add_c<t.copy_name_without_extension, &CopyNameWithoutExtension>(out);
  add_c<t.find_value, &FindValueInKeyText>(out);
  add_c<t.find_short_name_index, &FindShortNameIndex>(out);
  add_c<t.lookup_short_name, &LookupShortName>(out);
  add_c<t.find_named_index, &FindNamedTableIndex>(out);
  add_c<t.named_table_entry, &NamedTableEntry>(out);
  return out;
}

}  // namespace recomp::fw

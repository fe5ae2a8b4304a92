#pragma once
// Bodies of formats.h, included only where a module instantiates them.
#include <string>

#include "modules/framework/array.h"
#include "modules/framework/events.h"
#include "modules/framework/formats.h"
#include "modules/framework/string.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::fw {

namespace formats_detail {

using Record = fw::EventArgumentFormat;
using List = ObjectArray;

// The working buffers of the parse: 255 characters and the terminator.
inline constexpr uint32_t kBuffer = 256;

template <class P>
struct Guest {
  static constexpr const FormatsProfile& F = P::kFormats;
  using Crt = crt::api<typename P::Crt>;

  static uint32_t text_of(const CpuContext& c, uint32_t string) { return r32(c, r32(c, string) + StringRep::kData); }

  // Counted storage of n constructed records; the first record's address.
  static uint32_t new_records(CpuContext& c, int32_t n) {
    // 68 × n + 4 wrapped in 32 bits for large n and gave a short block.
    const uint32_t block =
        new_block<P>(c, uint64_t{Record::kSize} * static_cast<uint32_t>(n) + 4, "argument format records");
    w32(c, block, static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i)
      call_this<uint32_t, kConstructFormat<P>>(c, block + 4 + static_cast<uint32_t>(i) * Record::kSize);
    return block + 4;
  }

  // Appends a copy of a text to a String array: first 10 strings, then doubling.
  static void append_word(CpuContext& c, uint32_t words, uint32_t text) {
    if (r32(c, words + List::kElements) == 0)
      call_this(c, F.string_array_resize, words, 10);
    else if (r32(c, words + List::kCount) == r32(c, words + List::kCapacity))
      call_this(c, F.string_array_resize, words, static_cast<int32_t>(r32(c, words + List::kCapacity)) * 2);
    const uint32_t count = r32(c, words + List::kCount);
    call_this<uint32_t, kAssignText<P>>(c, r32(c, words + List::kElements) + count * String::kSize, text);
    w32(c, words + List::kCount, count + 1);
  }

  // A copy of at most kBuffer - 1 characters of text, terminated.
  static void copy_cut(CpuContext& c, uint32_t buffer, uint32_t text, uint32_t length, const char* what) {
    if (length >= kBuffer) {
      trace_note(std::string("  ") + P::kName + " argument formats: " + what + " of " + std::to_string(length) +
                 " characters cut to 255");
      length = kBuffer - 1;
    }
    if (length != 0) Crt::memcpy(c, buffer, text, length);
    w8(c, buffer + length, 0);
  }

  static void write(CpuContext& c, uint32_t file, uint32_t format) { call_c(c, F.write_listing_text, file, format); }
  template <class... A>
  static void write(CpuContext& c, uint32_t file, uint32_t format, const A&... values) {
    call_c(c, F.write_listing_text, file, format, values...);
  }
};

}  // namespace formats_detail

// ---- the parse and the release ----

template <class P>
void Formats<P>::ParseFormatSpecs(CpuContext& c, uint32_t self) {
  using G = formats_detail::Guest<P>;
  using List = formats_detail::List;
  using Crt = typename G::Crt;
  constexpr const FormatsProfile& F = P::kFormats;
  const uint32_t format = r32(c, self + Event::kFormat);
  const uint32_t names = r32(c, self + Event::kArgumentNames);
  if (format == 0 || names == 0) return;
  const uint32_t event_name = r32(c, self + Event::kName);

  // The item's type text, its bracket text and its name; the reused scratch record; the names.
  Local strings(c, 3 * String::kSize);
  const uint32_t type = strings.address(), brackets = type + 4, name = type + 8;
  for (uint32_t s : {type, brackets, name}) call_this<uint32_t, kStringConstruct<P>>(c, s);
  Local scratch(c, formats_detail::Record::kSize);
  call_this<uint32_t, kConstructFormat<P>>(c, scratch.address());
  Local words(c, List::kSize);
  zero_array(c, words.address());

  // The runtime's tokenizer keeps one position per module: nothing between these calls uses it.
  {
    Local buffer(c, formats_detail::kBuffer);
    G::copy_cut(c, buffer.address(), names, Crt::strlen(c, names), "a names text");
    for (uint32_t word = Crt::strtok(c, buffer.address(), F.delimiters); word != 0;
         word = Crt::strtok(c, 0, F.delimiters))
      G::append_word(c, words.address(), word);
  }
  const auto count = static_cast<int32_t>(r32(c, words.address() + List::kCount));

  const uint32_t list = new_block<P>(c, List::kSize, "an argument format list");
  zero_array(c, list);
  w32(c, self + Event::kFormats, list);
  if (count > 0) {
    // Room for every name: the appends below never grow it.
    w32(c, list + List::kCapacity, static_cast<uint32_t>(count));
    w32(c, list + List::kElements, G::new_records(c, count));
  }

  // Items: one character, then every bracket group right behind it (a blank is an item too).
  uint32_t p = format;
  uint32_t left = Crt::strlen(c, format);
  int32_t i = 0;
  while (left > 0) {
    call_this<uint32_t, kAssignText<P>>(c, type, F.empty_text);
    call_this<uint32_t, kAssignText<P>>(c, brackets, F.empty_text);
    call_this<uint32_t, kAppendChar<P>>(c, type, uint32_t{r8(c, p)});
    ++p;
    --left;
    while (r8(c, p) == '[') {
      do {
        call_this<uint32_t, kAppendChar<P>>(c, brackets, uint32_t{r8(c, p)});
        ++p;
        --left;
      } while (left > 0 && r8(c, p) != ']');
      if (left > 0) {
        call_this<uint32_t, kAppendChar<P>>(c, brackets, uint32_t{r8(c, p)});
        ++p;
        --left;
      }
    }
    if (i < count) {
      call_this<uint32_t, kAssignString<P>>(c, name, call_this<uint32_t>(c, F.element_at, words.address(), i + 1));
      call_this<void, kParseFormat<P>>(c, scratch.address(), event_name, G::text_of(c, name), G::text_of(c, type),
                                       G::text_of(c, brackets));
      call_this<void, kAppendFormat<P>>(c, list, scratch.address());
    } else {
      call_c(c, F.report_argument_error, self, F.nameless_format, event_name);
    }
    ++i;
  }
  if (i < count) call_c(c, F.report_argument_error, self, F.leftover_format, event_name);

  call_this(c, F.string_array_free, words.address());
  call_this(c, F.destructor(), scratch.address());
  for (uint32_t s : {name, brackets, type}) call_this<void, kStringDestroy<P>>(c, s);
}

template <class P>
void Formats<P>::ReleaseFormatSpecs(CpuContext& c, uint32_t self) {
  using List = formats_detail::List;
  // A definition without both texts keeps whatever the parse left it.
  if (r32(c, self + Event::kFormat) == 0 || r32(c, self + Event::kArgumentNames) == 0) return;
  const uint32_t list = r32(c, self + Event::kFormats);
  if (list == 0) return;
  const uint32_t elements = r32(c, list + List::kElements);
  if (elements != 0) call_virtual<uint32_t>(c, elements, 1, 3u);
  zero_array(c, list);
  crt::api<typename P::Crt>::free(c, list);
  w32(c, self + Event::kFormats, 0);
}

// ---- the record ----

template <class P>
uint32_t Formats<P>::EventArgumentFormat(CpuContext& c, uint32_t self) {
  using Record = formats_detail::Record;
  constexpr const FormatsProfile& F = P::kFormats;
  w32(c, self + Record::kVtable, F.root_vtable);
  w32(c, self + Record::kWeakRefs, 0);
  call_this<uint32_t, kStringConstruct<P>>(c, self + Record::kName);
  w32(c, self + Record::kVtable, F.vtable);
  w32(c, self + Record::kKind, 3);
  w32(c, self + Record::kUpperCaseLetter, 0);
  return self;
}

template <class P>
void Formats<P>::EventArgumentFormatDestructor(CpuContext& c, uint32_t self) {
  using Record = formats_detail::Record;
  call_this<void, kStringDestroy<P>>(c, self + Record::kName);
  w32(c, self + Record::kVtable, P::kFormats.root_vtable);
  call_this(c, P::kFormats.class_root_destroy, self);
}

template <class P>
uint32_t Formats<P>::DeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags) {
  using Record = formats_detail::Record;
  constexpr const FormatsProfile& F = P::kFormats;
  if (flags & 2) {
    const uint32_t block = self - 4;
    for (uint32_t i = r32(c, block); i-- > 0;) call_this(c, F.destructor(), self + i * Record::kSize);
    if (flags & 1) crt::api<typename P::Crt>::operator_delete(c, block);
    return block;
  }
  call_this(c, F.destructor(), self);
  if (flags & 1) call_c(c, F.free_object, self);
  return self;
}

template <class P>
void Formats<P>::Parse(CpuContext& c, uint32_t self, uint32_t event_name, uint32_t argument_name,
                       uint32_t type_text, uint32_t bracket_text) {
  using G = formats_detail::Guest<P>;
  using Record = formats_detail::Record;
  using Crt = typename G::Crt;
  constexpr const FormatsProfile& F = P::kFormats;
  call_this<uint32_t, kAssignText<P>>(c, self + Record::kName, argument_name);
  const auto letter = static_cast<int32_t>(static_cast<int8_t>(r8(c, type_text)));
  w32(c, self + Record::kUpperCaseLetter, Crt::isupper(c, letter) != 0 ? 1 : 0);
  for (uint32_t k = 0; k < Record::kComponents; ++k) {
    stf(c, self + Record::kMin + 4 * k, 0.0);
    w32(c, self + Record::kNoMin + 4 * k, Record::kUnset);
    stf(c, self + Record::kMax + 4 * k, 0.0);
    w32(c, self + Record::kNoMax + 4 * k, Record::kUnset);
  }

  if (bracket_text != 0 && r8(c, bracket_text) != 0) {
    Local buffer(c, formats_detail::kBuffer);
    const uint32_t b = buffer.address();
    uint32_t q = bracket_text;
    for (uint32_t g = 0;; ++g) {
      const uint32_t open = Crt::strchr(c, q, '[');
      if (open == 0) break;
      // The record has three components; the guest code wrote a fourth group's bounds over the
      // unset flags and past the record.
      if (g == Record::kComponents) {
        trace_note(std::string("  ") + P::kName + " argument formats: bracket groups after the third ignored");
        break;
      }
      const uint32_t close = Crt::strchr(c, open, ']');
      if (close == 0) {
        call_c(c, route_target(c, F.unclosed_print), F.unclosed_format, G::text_of(c, self + Record::kName),
               event_name);
        break;
      }
      G::copy_cut(c, b, open + 1, close - open - 1, "a bracket group");
      q = close;
      const uint32_t comma = Crt::strchr(c, b, ',');
      if (comma == 0) {
        stf(c, self + Record::kMin + 4 * g, Crt::atof(c, b));
        w32(c, self + Record::kNoMin + 4 * g, 0);
      } else if (comma == b) {
        stf(c, self + Record::kMax + 4 * g, Crt::atof(c, b + 1));
        w32(c, self + Record::kNoMax + 4 * g, 0);
      } else {
        w8(c, comma, 0);
        stf(c, self + Record::kMin + 4 * g, Crt::atof(c, b));
        w32(c, self + Record::kNoMin + 4 * g, 0);
        if (r8(c, comma + 1) != 0) {
          stf(c, self + Record::kMax + 4 * g, Crt::atof(c, comma + 1));
          w32(c, self + Record::kNoMax + 4 * g, 0);
        }
      }
    }
  }

  // Any other letter keeps the kind: the scratch record carries the previous item's.
  switch (Crt::tolower(c, letter)) {
    case 'b': w32(c, self + Record::kKind, 2); break;
    case 'e': w32(c, self + Record::kKind, 5); break;
    case 'f': w32(c, self + Record::kKind, 4); break;
    case 'i': w32(c, self + Record::kKind, 3); break;
    case 's': w32(c, self + Record::kKind, 0); break;
    case 'v': w32(c, self + Record::kKind, 1); break;
    default: break;
  }
}

template <class P>
void Formats<P>::PrintRanges(CpuContext& c, uint32_t self, uint32_t file) {
  using G = formats_detail::Guest<P>;
  using Record = formats_detail::Record;
  constexpr const FormatsProfile& F = P::kFormats;
  const auto kind = static_cast<int32_t>(r32(c, self + Record::kKind));
  const uint32_t components = kind == 1 ? 3 : 1;
  const bool real = kind == 1 || kind == 4;
  // Integers as _ftol makes them (truncated, low 32 bits); floats widened to double.
  auto integer = [&](uint32_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, ldf(c, at)))));
  };
  for (uint32_t k = 0; k < components; ++k) {
    const uint32_t min = self + Record::kMin + 4 * k, max = self + Record::kMax + 4 * k;
    const bool has_min = r32(c, self + Record::kNoMin + 4 * k) == 0;
    const bool has_max = r32(c, self + Record::kNoMax + 4 * k) == 0;
    if (kind == 0) {
      if (has_min) G::write(c, file, F.text_value, integer(min));
    } else if (has_min && has_max) {
      if (real)
        G::write(c, file, F.both_float, ldf(c, min), ldf(c, max));
      else
        G::write(c, file, F.both_integer, integer(min), integer(max));
    } else if (has_min) {
      if (real)
        G::write(c, file, F.min_float, ldf(c, min));
      else
        G::write(c, file, F.min_integer, integer(min));
    } else if (has_max) {
      if (real)
        G::write(c, file, F.max_float, ldf(c, max));
      else
        G::write(c, file, F.max_integer, integer(max));
    }
  }
}

template <class P>
void Formats<P>::PrintDescription(CpuContext& c, uint32_t self, uint32_t file) {
  using G = formats_detail::Guest<P>;
  using Record = formats_detail::Record;
  constexpr const FormatsProfile& F = P::kFormats;
  const bool upper = r32(c, self + Record::kUpperCaseLetter) != 0;
  if (upper) G::write(c, file, F.optional_prefix);
  const uint32_t kind = r32(c, self + Record::kKind);
  if (kind < F.kind_names.size()) G::write(c, file, F.kind_names[kind]);
  G::write(c, file, F.name_format, G::text_of(c, self + Record::kName));
  call_this<void, kPrintFormatRanges<P>>(c, self, file);
  if (upper) G::write(c, file, F.optional_suffix);
}

template <class P>
uint32_t Formats<P>::Assign(CpuContext& c, uint32_t self, uint32_t source) {
  using Record = formats_detail::Record;
  w32(c, self + Record::kWeakRefs, r32(c, source + Record::kWeakRefs));
  w32(c, self + Record::kKind, r32(c, source + Record::kKind));
  call_this<uint32_t, kAssignString<P>>(c, self + Record::kName, source + Record::kName);
  for (uint32_t at = Record::kMin; at < Record::kSize; at += 4) w32(c, self + at, r32(c, source + at));
  return self;
}

// ---- the list ----

template <class P>
void Formats<P>::Append(CpuContext& c, uint32_t self, uint32_t source) {
  using List = formats_detail::List;
  if (r32(c, self + List::kElements) == 0)
    call_this<void, kResizeFormats<P>>(c, self, 10);
  else if (r32(c, self + List::kCount) == r32(c, self + List::kCapacity))
    call_this<void, kResizeFormats<P>>(c, self, static_cast<int32_t>(r32(c, self + List::kCapacity)) * 2);
  const uint32_t count = r32(c, self + List::kCount);
  call_this<uint32_t, kAssignFormat<P>>(c, r32(c, self + List::kElements) + count * formats_detail::Record::kSize,
                                        source);
  w32(c, self + List::kCount, count + 1);
}

template <class P>
void Formats<P>::Resize(CpuContext& c, uint32_t self, int32_t capacity) {
  using G = formats_detail::Guest<P>;
  using List = formats_detail::List;
  const uint32_t old = r32(c, self + List::kElements);
  if (capacity <= 0) {
    if (old != 0) call_virtual<uint32_t>(c, old, 1, 3u);
    zero_array(c, self);
    return;
  }
  if (old == 0) {
    w32(c, self + List::kCapacity, static_cast<uint32_t>(capacity));
    w32(c, self + List::kElements, G::new_records(c, capacity));
    return;
  }
  const auto count = static_cast<int32_t>(r32(c, self + List::kCount));
  if (capacity < count) capacity = count;
  w32(c, self + List::kCapacity, static_cast<uint32_t>(capacity));
  const uint32_t records = G::new_records(c, capacity);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t at = static_cast<uint32_t>(i) * formats_detail::Record::kSize;
    call_this<uint32_t, kAssignFormat<P>>(c, records + at, old + at);
  }
  call_virtual<uint32_t>(c, old, 1, 3u);
  w32(c, self + List::kElements, records);
}

template <class P>
void Formats<P>::DestroyStrings(CpuContext& c, uint32_t self) {
  using List = formats_detail::List;
  const uint32_t elements = r32(c, self + List::kElements);
  if (elements != 0) {
    for (uint32_t i = r32(c, elements - 4); i-- > 0;)
      call_this<void, kStringDestroy<P>>(c, elements + i * String::kSize);
    crt::api<typename P::Crt>::operator_delete(c, elements - 4);
  }
  zero_array(c, self);
}

template <class P>
std::vector<DispatchEntry> Formats<P>::entries() {
  constexpr const FormatsProfile& F = P::kFormats;
  std::vector<DispatchEntry> out;
  add_this<F.parse_format_specs, &ParseFormatSpecs, 0>(out);
  add_this<F.release_format_specs, &ReleaseFormatSpecs, 0>(out);
  add_this<F.construct, &EventArgumentFormat, 0>(out);
  add_this<F.destroy, &EventArgumentFormatDestructor, 0>(out);
  add_this<F.deleting_destructor, &DeletingDestructor, 4>(out);
  add_this<F.parse, &Parse, 16>(out);
  add_this<F.print_ranges, &PrintRanges, 4>(out);
  add_this<F.print_description, &PrintDescription, 4>(out);
  add_this<F.assign, &Assign, 4>(out);
  add_this<F.append, &Append, 4>(out);
  add_this<F.resize, &Resize, 4>(out);
  add_this<F.destroy_strings, &DestroyStrings, 0>(out);
  return out;
}

}  // namespace recomp::fw

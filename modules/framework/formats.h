#pragma once
// Argument formats: the parsed description of each argument of a documented event definition
// (one 68-byte record per argument in a list the definition owns at +36), the parse of the
// definition's format and argument-names texts, the release, and the two printers the event
// documentation uses. Written once for the three copies.
// Other names in use: EventArgumentFormat = ArgumentSpec, Parse = Setup, PrintDescription = Print,
// PrintRanges = PrintRange, upperCaseLetter = optional, noMin = minimumUnset.
#include <array>
#include <cstdint>
#include <vector>

#include "modules/framework/module.h"
#include "modules/framework/registry.h"

namespace recomp::fw {

// EventArgumentFormat, 68 bytes; the first 8 are ClassRoot's.
struct EventArgumentFormat {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kWeakRefs = 4;
  static constexpr uint32_t kKind = 8;   // int32: the EventArgument type codes, 0 to 5
  static constexpr uint32_t kName = 12;  // String
  static constexpr uint32_t kMin = 16;   // 3 floats, one per component
  static constexpr uint32_t kNoMin = 28;  // 3 int32: non-zero while the component has no minimum
  static constexpr uint32_t kMax = 40;
  static constexpr uint32_t kNoMax = 52;
  static constexpr uint32_t kUpperCaseLetter = 64;  // int32: the type letter was upper case
  static constexpr uint32_t kSize = 68;

  static constexpr uint32_t kComponents = 3;
  static constexpr uint32_t kUnset = 0x01010101;  // every byte 1
};

// Where one module keeps its copy (P::kFormats); an address of 0: this copy has no such routine.
struct FormatsProfile {
  // Routines built here.
  uint32_t parse_format_specs = 0, release_format_specs = 0;  // Event members
  uint32_t construct = 0, destroy = 0, deleting_destructor = 0, parse = 0, print_ranges = 0,
           print_description = 0, assign = 0;  // assign: operator=
  uint32_t append = 0, resize = 0;              // the list's
  uint32_t destroy_strings = 0;                 // ObjectArray::DestroyStrings (engine)

  // Routines of other areas, called by address.
  uint32_t shared_destroy = 0;  // the destructor where another area registers it (the argument destructor's body)
  uint32_t report_argument_error = 0;  // Event::ReportArgumentError (event, format, ...)
  uint32_t write_listing_text = 0;     // (file or 0, format, ...)
  uint32_t element_at = 0;             // ObjectArray::ElementAt of 4-byte elements
  uint32_t string_array_resize = 0;    // a String array's resize with constructed strings
  uint32_t string_array_free = 0;      // a String array's release
  uint32_t free_object = 0;            // FreeObject (C)
  uint32_t class_root_destroy = 0;     // ClassRoot::~ClassRoot
  Route unclosed_print{};              // the unclosed-group message (format, name, event name)

  // Module data.
  uint32_t vtable = 0, root_vtable = 0;
  uint32_t delimiters = 0, empty_text = 0;
  uint32_t nameless_format = 0, leftover_format = 0, unclosed_format = 0;
  uint32_t optional_prefix = 0, optional_suffix = 0, name_format = 0;
  std::array<uint32_t, 6> kind_names{};  // by kind
  uint32_t both_integer = 0, both_float = 0, min_integer = 0, min_float = 0, max_integer = 0, max_float = 0;
  uint32_t text_value = 0;  // the minimum of a text argument

  // The destructor every copy calls.
  constexpr uint32_t destructor() const { return destroy != 0 ? destroy : shared_destroy; }

  constexpr std::array<uint32_t, 12> routines() const {
    return {parse_format_specs, release_format_specs, construct, destroy, deleting_destructor, parse,
            print_ranges, print_description, assign, append, resize, destroy_strings};
  }
};

template <class P>
struct Formats {
  static_assert(all_in_code<typename P::Crt>(P::kFormats), "a routine address lies outside the module's code");
  static_assert(P::kFormats.destructor() != 0, "a copy without a format destructor");

  // Event members: build and free the definition's list at +36.
  static void ParseFormatSpecs(CpuContext& c, uint32_t self);
  static void ReleaseFormatSpecs(CpuContext& c, uint32_t self);

  // The record.
  static uint32_t EventArgumentFormat(CpuContext& c, uint32_t self);
  static void EventArgumentFormatDestructor(CpuContext& c, uint32_t self);
  static uint32_t DeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags);
  static void Parse(CpuContext& c, uint32_t self, uint32_t event_name, uint32_t argument_name, uint32_t type_text,
                    uint32_t bracket_text);
  static void PrintRanges(CpuContext& c, uint32_t self, uint32_t file);
  static void PrintDescription(CpuContext& c, uint32_t self, uint32_t file);
  static uint32_t Assign(CpuContext& c, uint32_t self, uint32_t source);  // operator=

  // EventArgumentFormatList, an ObjectArray of records in counted storage.
  static void Append(CpuContext& c, uint32_t self, uint32_t source);
  static void Resize(CpuContext& c, uint32_t self, int32_t capacity);

  static void DestroyStrings(CpuContext& c, uint32_t self);

  static std::vector<DispatchEntry> entries();
};

// Direct calls.
template <class P>
inline constexpr DispatchEntry kParseFormatSpecs =
    this_at<P::kFormats.parse_format_specs, &Formats<P>::ParseFormatSpecs, 0>;
template <class P>
inline constexpr DispatchEntry kReleaseFormatSpecs =
    this_at<P::kFormats.release_format_specs, &Formats<P>::ReleaseFormatSpecs, 0>;
template <class P>
inline constexpr DispatchEntry kConstructFormat = this_at<P::kFormats.construct, &Formats<P>::EventArgumentFormat, 0>;
template <class P>
inline constexpr DispatchEntry kParseFormat = this_at<P::kFormats.parse, &Formats<P>::Parse, 16>;
template <class P>
inline constexpr DispatchEntry kPrintFormatRanges = this_at<P::kFormats.print_ranges, &Formats<P>::PrintRanges, 4>;
template <class P>
inline constexpr DispatchEntry kPrintFormatDescription =
    this_at<P::kFormats.print_description, &Formats<P>::PrintDescription, 4>;
template <class P>
inline constexpr DispatchEntry kAssignFormat = this_at<P::kFormats.assign, &Formats<P>::Assign, 4>;
template <class P>
inline constexpr DispatchEntry kAppendFormat = this_at<P::kFormats.append, &Formats<P>::Append, 4>;
template <class P>
inline constexpr DispatchEntry kResizeFormats = this_at<P::kFormats.resize, &Formats<P>::Resize, 4>;

}  // namespace recomp::fw

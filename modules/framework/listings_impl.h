#pragma once
// Bodies of listings.h, included only where a module instantiates them.
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/variables/console_variable.h"
#include "modules/framework/array.h"
#include "modules/framework/events_impl.h"
#include "modules/framework/listings.h"
#include "modules/framework/string.h"
#include "modules/framework/text.h"
#include "runtime/src/host/mod/guest_strings.h"

namespace recomp::fw {

namespace listings_detail {

constexpr uint32_t kTextBytes = 1024;      // the expanded documentation text
constexpr int32_t kChainLevels = 64;       // class names PrintClassEvents keeps
constexpr int32_t kReferenceNames = 1024;  // class names the class reference collects

// A module text, or, where its place in the image is unknown (0), the routine's own wording put on
// the stack for as long as this lives.
class TextAt {
 public:
  TextAt(CpuContext& c, uint32_t text, std::string_view own)
      : local_(c, text == 0 ? static_cast<uint32_t>(own.size()) + 1 : 0), address_(text) {
    if (text != 0) return;
    address_ = local_.address();
    for (uint32_t i = 0; i < own.size(); ++i) w8(c, address_ + i, static_cast<uint8_t>(own[i]));
    w8(c, address_ + static_cast<uint32_t>(own.size()), 0);
  }
  uint32_t address() const { return address_; }

 private:
  Local local_;
  uint32_t address_;
};

// The wording of the class listings' texts where the module's are not known. Arguments as the
// module's texts take them.
namespace own {
constexpr std::string_view kEventsRule = "========================================\n";
constexpr std::string_view kEventsHeading = "Events of class %s\n";
constexpr std::string_view kEventsSeparator = "\n";
constexpr std::string_view kLevelRule = "----------------------------------------\n";
constexpr std::string_view kLevelHeading = "%s\n";
constexpr std::string_view kEventsWritten = "Wrote %s\n";
constexpr std::string_view kSectionOpen = "\n";
constexpr std::string_view kClassHeadingSecond = "<h2 id=\"%s\">%s (%s)</h2>\n";
constexpr std::string_view kClassHeading = "<h2 id=\"%s\">%s</h2>\n";
constexpr std::string_view kSuperclassLine = "from <a href=\"#%s\">%s</a>\n";
constexpr std::string_view kAfterSuperclasses = "<p>\n";
constexpr std::string_view kBeforeEvents = "<dl>\n";
constexpr std::string_view kSectionClose = "</dl>\n";
constexpr std::string_view kReferenceFileName = "classes.html";
constexpr std::string_view kReferenceTitle = "Classes";
constexpr std::array<std::string_view, 18> kReferenceHeader{
    "<html>\n",
    "<head>\n",
    "<title>%s</title>\n",
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n",
    "</head>\n",
    "<body>\n",
    "<h1>%s</h1>\n",
    "<p>\n",
    "One section for each registered class, in the order of the class names.\n",
    "A section names the class and the classes it derives from, then lists the events\n",
    "that its own response table answers, with their arguments and documentation.\n",
    "</p>\n",
    "<p>\n",
    "An event that a class inherits is listed under the class that answers it.\n",
    "</p>\n",
    "<hr>\n",
    "<div>\n",
    "\n",
};
constexpr std::string_view kReferenceFooterRule = "</div>\n";
constexpr std::string_view kReferenceTotals = "%d classes in %s, %d events in %s\n";
constexpr std::array<std::string_view, 3> kReferenceClosing{"<hr>\n", "</body>\n", "</html>\n"};
constexpr std::string_view kReferenceWritten = "Classes written to %s\n";
}  // namespace own

template <class P>
struct Guest {
  static constexpr const ListingsProfile& L = P::kListings;
  static constexpr const EventsProfile& E = P::kEvents;
  using Crt = typename P::Crt;

  // ---- services ----

  template <class... T>
  static void print(CpuContext& c, Route route, uint32_t format, const T&... values) {
    call_c(c, route_target(c, route), format, values...);
  }

  // Event texts: WriteEventListingText (the client game's PrintToStream with the console).
  template <class... T>
  static void event_text(CpuContext& c, uint32_t stream, uint32_t format, const T&... values) {
    call_c(c, L.event_text, stream, format, values...);
  }
  // Class texts: PrintToFileOrConsole, the developer console when the stream is 0.
  template <class... T>
  static void class_text(CpuContext& c, uint32_t stream, uint32_t format, const T&... values) {
    if constexpr (L.print_to_file_or_console != 0)
      call_c<void, kPrintToFileOrConsole<P>>(c, stream, format, values...);
    else
      call_c(c, L.class_text, stream, format, values...);
  }

  // CompareTextNoCaseN, directly where this copy's text area has it.
  static int32_t compare_prefix(CpuContext& c, uint32_t name, uint32_t prefix, int32_t length) {
    if constexpr (requires { P::kText; }) {
      if constexpr (P::kText.compare_no_case_n == L.compare_prefix)
        return call_c<int32_t, kCompareTextNoCaseN<P>>(c, name, prefix, length);
    }
    return call_c<int32_t>(c, L.compare_prefix, name, prefix, length);
  }
  // With a null prefix everything matches; otherwise names that begin with it, without case.
  static bool matches(CpuContext& c, uint32_t name, uint32_t prefix, int32_t length) {
    return prefix == 0 || compare_prefix(c, name, prefix, length) == 0;
  }
  static int32_t measure(CpuContext& c, uint32_t prefix) {
    return prefix == 0 ? 0 : static_cast<int32_t>(crt::api<Crt>::strlen(c, prefix));
  }

  // The hidden-count line's switch. A variable that was never obtained counts as 0.
  static bool gate_open(const CpuContext& c) {
    const uint32_t variable = r32(c, L.hidden_gate);
    return variable != 0 && r32(c, variable + engine::ConsoleVariable::kInteger) != 0;
  }

  // ---- arrays: the event tables' own access and list-index test ----

  using Tables = events_detail::Guest<P>;
  static int32_t count(const CpuContext& c, uint32_t array) { return Tables::count(c, array); }
  // Element i (1-based) of a table of words.
  static uint32_t element(CpuContext& c, uint32_t array, int32_t i, const char* where) {
    return r32(c, Tables::element(c, array, i, where));
  }
  // ObjectArray::ElementAt where the copy has it, else the same test inline.
  static uint32_t element_at(CpuContext& c, uint32_t array, int32_t i, const char* where) {
    if constexpr (E.element_at != 0)
      return r32(c, call_this<uint32_t, kEventElementAt<P>>(c, array, i));
    else
      return element(c, array, i, where);
  }

  // A zeroed block of the C runtime heap for a per-listing table. The guest sized it in 32 bits
  // and used it unchecked; a size past 32 bits or one the heap cannot give is a stop.
  static uint32_t zeroed(CpuContext& c, uint64_t bytes, const char* what) {
    const uint32_t block = new_block<P>(c, bytes, what);
    std::memset(guest_span(c, block, bytes), 0, bytes);
    return block;
  }
  static uint32_t words_for(int32_t n) { return n > 0 ? static_cast<uint32_t>(n) : 0; }

  // ---- strings ----

  static void construct(CpuContext& c, uint32_t string) { call_this<uint32_t, kStringConstruct<P>>(c, string); }
  static void destroy(CpuContext& c, uint32_t string) { call_this<void, kStringDestroy<P>>(c, string); }
  static void assign(CpuContext& c, uint32_t string, uint32_t text) {
    call_this<uint32_t, kAssignText<P>>(c, string, text);
  }
  // A file name: a String of the name (the empty text for none) followed by the suffix, into
  // result, which holds no String yet.
  static void file_name(CpuContext& c, uint32_t result, uint32_t name) {
    Local left(c, String::kSize);
    construct(c, left.address());
    assign(c, left.address(), name != 0 ? name : P::kClass.empty_text);
    call_c<uint32_t, kConcatenateText<P>>(c, result, left.address(), L.file_suffix);
    destroy(c, left.address());
  }

  // The marks: the template copied into the private String marks, then '*' for flag 1, 'C' for
  // flag 2 and '%' for flag 8 packed from the left, each written through the writable character
  // access, so a position outside the text writes the spare character.
  static void build_marks(CpuContext& c, uint32_t marks, uint32_t flags) {
    assign(c, marks, L.marks_template);
    int32_t p = 0;
    if ((flags & 1) != 0) w8(c, call_this<uint32_t, kCharAt<P>>(c, marks, p++), '*');
    if ((flags & 2) != 0) w8(c, call_this<uint32_t, kCharAt<P>>(c, marks, p++), 'C');
    if ((flags & 8) != 0) w8(c, call_this<uint32_t, kCharAt<P>>(c, marks, p), '%');
  }

  // ---- classes ----

  static uint32_t head(const CpuContext& c) { return r32(c, P::kClass.registry_head); }
  static uint32_t look_up(CpuContext& c, uint32_t name) { return call_c<uint32_t, kLookUpClassByName<P>>(c, name); }
  static int32_t defined_events(CpuContext& c) { return call_c<int32_t>(c, E.count_defined); }
  static uint32_t number_at_sorted(CpuContext& c, int32_t position) {
    return call_c<uint32_t>(c, E.number_at_sorted, position);
  }
  // The event number of a response pair's definition, or -1 (noted) for one outside the tables,
  // which the listings' per-number tables could not hold.
  static int32_t pair_number(CpuContext& c, uint32_t definition, int32_t n, const char* where) {
    const auto k = static_cast<int32_t>(r32(c, definition + Event::kNumber));
    if (k >= 0 && k < n) return k;
    trace_note(std::string("  ") + P::kName + " " + where + ": event number " + std::to_string(k) +
               " of a response table lies outside the " + std::to_string(n) + " defined events, left out");
    return -1;
  }
};

}  // namespace listings_detail

// ---- event listings and documentation ----

template <class P>
void Listings<P>::ListEvents(CpuContext& c, uint32_t prefix) {
  using G = listings_detail::Guest<P>;
  constexpr const ListingsProfile& L = P::kListings;
  constexpr const EventsProfile& E = P::kEvents;
  Local strings(c, 2 * String::kSize);
  const uint32_t name = strings.address(), marks = name + String::kSize;
  G::construct(c, name);
  G::construct(c, marks);
  if (r32(c, E.name_table) == 0) {
    G::print(c, L.missing_tables_print, L.missing_tables_text);
    G::destroy(c, marks);
    G::destroy(c, name);
    return;
  }
  if (r32(c, E.unsorted) != 0) call_c<void, kSortEventNames<P>>(c);
  const int32_t length = G::measure(c, prefix);
  const int32_t total = G::count(c, r32(c, E.sorted_numbers));
  int32_t printed = 0, hidden = 0;
  for (int32_t i = 1; i <= total; ++i) {
    const uint32_t n = G::element(c, r32(c, E.sorted_numbers), i, "EventTables::ListEvents");
    const uint32_t string = G::element(c, r32(c, E.name_table), static_cast<int32_t>(n), "EventTables::ListEvents");
    G::assign(c, name, string == 0 ? 0 : string_text(c, string));
    const uint32_t flags = G::element(c, r32(c, E.flag_table), static_cast<int32_t>(n), "EventTables::ListEvents");
    if ((flags & 4) != 0) {
      ++hidden;
      continue;
    }
    if (!G::matches(c, string_text(c, name), prefix, length)) continue;
    ++printed;
    G::build_marks(c, marks, flags);
    G::print(c, L.print, L.name_line_format, n, string_text(c, marks), string_text(c, name));
  }
  G::print(c, L.print, L.summary_format, printed, total - hidden);
  if (G::gate_open(c) && hidden != 0) G::print(c, L.print, L.hidden_format, hidden);
  G::destroy(c, marks);
  G::destroy(c, name);
}

template <class P>
void Listings<P>::ListPending(CpuContext& c, uint32_t prefix) {
  using G = listings_detail::Guest<P>;
  constexpr const ListingsProfile& L = P::kListings;
  constexpr const EventsProfile& E = P::kEvents;
  const int32_t length = G::measure(c, prefix);
  int32_t listed = 0;
  // In fire-time order; the trace line changes no link, the next one is read after it.
  for (uint32_t e = r32(c, r32(c, E.queue) + Event::kNext); e != r32(c, E.queue); e = r32(c, e + Event::kNext)) {
    if (prefix != 0) {
      Local name(c, String::kSize);
      call_this<uint32_t, kEventNameString<P>>(c, e, name.address());
      const bool match = G::matches(c, string_text(c, name.address()), prefix, length);
      G::destroy(c, name.address());
      if (!match) continue;
    }
    ++listed;
    call_c(c, L.trace_line, e);
  }
  G::print(c, L.print, L.pending_format, listed, G::Tables::event_time(c));
}

template <class P>
void Listings<P>::WriteDocumentation(CpuContext& c, uint32_t self, uint32_t stream, int32_t html) {
  using G = listings_detail::Guest<P>;
  using listings_detail::kTextBytes;
  constexpr const ListingsProfile& L = P::kListings;
  Local marks(c, String::kSize);
  G::construct(c, marks.address());
  const uint32_t name = r32(c, self + Event::kName);
  if (html != 0) {
    G::event_text(c, stream, L.html_header_format, name);
  } else {
    // The marks come from the low byte of the definition's +68, in every copy (the client game's
    // own description leaves the source open). No framework routine writes that byte of a static
    // definition, so it normally shows the template unchanged.
    G::build_marks(c, marks.address(), r8(c, self + Event::kTag));
    const uint8_t first = r8(c, call_this<uint32_t, kCharAt<P>>(c, marks.address(), 0));
    G::event_text(c, stream, first == ' ' ? L.plain_header_format : L.plain_header_marked_format,
                  string_text(c, marks.address()), name);
  }

  if (r32(c, self + Event::kFormats) == 0) {
    G::event_text(c, stream, html != 0 ? L.no_formats_html : L.no_formats_plain);
  } else {
    G::event_text(c, stream, html != 0 ? L.formats_open_html : L.formats_open_plain);
    // The list and its count are read again for every record: a printer could change them.
    for (int32_t i = 1; i <= G::count(c, r32(c, self + Event::kFormats)); ++i) {
      const uint32_t list = r32(c, self + Event::kFormats);
      if (i > G::count(c, list)) G::Tables::report(c, G::E.list_index_text, "Event::WriteDocumentation");
      const uint32_t record =
          r32(c, list + ObjectArray::kElements) + static_cast<uint32_t>(i - 1) * EventArgumentFormat::kSize;
      call_this(c, L.print_format, record, stream);
      if (i < G::count(c, r32(c, self + Event::kFormats))) G::event_text(c, stream, L.formats_separator);
    }
    G::event_text(c, stream, html != 0 ? L.formats_close_html : L.formats_close_plain);
  }

  const uint32_t documentation = r32(c, self + Event::kDocumentation);
  if (documentation != 0) {
    // Each line feed grows the text by 4 (HTML) or 2 (plain); the module's code expanded into its
    // 1,024-byte buffer without a check. The expansion is cut at 1,023 characters.
    const std::string_view line_feed = html != 0 ? std::string_view("<BR>\n") : std::string_view("\n\t\t");
    Local text(c, kTextBytes);
    uint32_t out = 0;
    bool cut = false;
    for (uint32_t at = documentation; r8(c, at) != 0 && !cut; ++at) {
      const uint8_t ch = r8(c, at);
      const std::string_view piece = ch == '\n' ? line_feed : std::string_view(reinterpret_cast<const char*>(&ch), 1);
      for (const char p : piece) {
        if (out + 1 >= kTextBytes) {
          cut = true;
          break;
        }
        w8(c, text.address() + out++, static_cast<uint8_t>(p));
      }
    }
    w8(c, text.address() + out, 0);
    if (cut)
      trace_note(std::string("  ") + P::kName + " Event::WriteDocumentation: the documentation of " +
                 (name != 0 ? read_guest_bytes(c, name) : std::string("an unnamed event")) +
                 " cut at 1,023 characters");
    G::event_text(c, stream, html != 0 ? L.documentation_html_format : L.documentation_plain_format, text.address());
  }
  G::destroy(c, marks.address());
}

template <class P>
void Listings<P>::WriteDocumentationUnlessHidden(CpuContext& c, uint32_t definition, uint32_t stream, int32_t html) {
  // Flag bit 2 of the definition (bit 6 of its flag word) hides it, as does a leading underscore.
  if ((r32(c, definition + Event::kFlags) & 0x40) != 0) return;
  const uint32_t name = r32(c, definition + Event::kName);
  if (name != 0 && r8(c, name) == '_') return;
  call_this<void, kWriteDocumentation<P>>(c, definition, stream, html);
}

template <class P>
void Listings<P>::WriteAllDocumentation(CpuContext& c, uint32_t prefix, int32_t to_file) {
  using G = listings_detail::Guest<P>;
  using Crt = typename P::Crt;
  constexpr const ListingsProfile& L = P::kListings;
  constexpr const EventsProfile& E = P::kEvents;
  Local file(c, String::kSize);
  G::construct(c, file.address());
  if (r32(c, E.documented) == 0) {
    G::print(c, L.missing_tables_print, L.missing_tables_text);
    G::destroy(c, file.address());
    return;
  }
  uint32_t stream = 0;
  if (to_file != 0) {
    if (prefix != 0 && r8(c, prefix) != 0) {
      Local joined(c, String::kSize);
      G::file_name(c, joined.address(), prefix);
      call_this<uint32_t, kAssignString<P>>(c, file.address(), joined.address());
      G::destroy(c, joined.address());
    } else {
      G::assign(c, file.address(), L.default_file_name);
    }
    stream = crt::api<Crt>::fopen(c, string_text(c, file.address()), L.file_mode);
    if (stream == 0) {
      G::destroy(c, file.address());
      return;
    }
  }
  // The prefix filters the definitions also when it names the file.
  const int32_t length = G::measure(c, prefix);
  G::event_text(c, stream, L.listing_header_a);
  G::event_text(c, stream, L.listing_header_b);
  const int32_t total = G::count(c, r32(c, E.documented));
  int32_t printed = 0, hidden = 0;
  for (int32_t i = 1; i <= total; ++i) {
    const uint32_t d = G::element_at(c, r32(c, E.documented), i, "EventTables::WriteAllDocumentation");
    const uint32_t flags = (r32(c, d + Event::kFlags) >> 4) & 0x1FF;
    Local name(c, String::kSize);
    call_this<uint32_t, kEventNameString<P>>(c, d, name.address());
    if ((flags & 4) != 0) {
      ++hidden;
    } else if (G::matches(c, string_text(c, name.address()), prefix, length)) {
      ++printed;
      // The documentation listing always uses the plain form.
      call_this<void, kWriteDocumentation<P>>(c, d, stream, 0);
    }
    G::destroy(c, name.address());
  }
  G::event_text(c, stream, L.summary_format, printed, total - hidden);
  if (G::gate_open(c) && hidden != 0) G::event_text(c, stream, L.hidden_format, hidden);
  if (stream != 0) {
    G::print(c, L.print, L.file_written_format, string_text(c, file.address()));
    crt::api<Crt>::fclose(c, stream);
  }
  G::destroy(c, file.address());
}

// ---- class listings ----

template <class P>
void Listings<P>::PrintClassList(CpuContext& c) {
  using G = listings_detail::Guest<P>;
  constexpr const ListingsProfile& L = P::kListings;
  if (G::head(c) == 0) return;  // nothing registered yet: no ring to walk
  // Most recent registration first; the head pointer is read again after every step.
  for (uint32_t r = r32(c, G::head(c) + ClassRecord::kNext); r != G::head(c); r = r32(c, r + ClassRecord::kNext))
    G::print(c, L.developer_print, L.one_name_format, r32(c, r + ClassRecord::kName));
}

template <class P>
void Listings<P>::PrintClassAncestry(CpuContext& c, uint32_t name) {
  using G = listings_detail::Guest<P>;
  constexpr const ListingsProfile& L = P::kListings;
  const uint32_t record = G::look_up(c, name);
  if (record == 0) {
    G::print(c, L.developer_print, L.unknown_class_format, name);
    return;
  }
  for (uint32_t r = record; r != 0; r = r32(c, r + ClassRecord::kSuper))
    G::print(c, L.developer_print, L.one_name_format, r32(c, r + ClassRecord::kName));
}

template <class P>
void Listings<P>::PrintClassEvents(CpuContext& c, uint32_t name, int32_t to_file) {
  using G = listings_detail::Guest<P>;
  using listings_detail::TextAt;
  namespace own = listings_detail::own;
  using Crt = typename P::Crt;
  constexpr const ListingsProfile& L = P::kListings;
  const uint32_t record = G::look_up(c, name);
  if (record == 0) {
    G::print(c, L.developer_print, L.unknown_class_format, name);
    return;
  }
  Local file(c, String::kSize);
  uint32_t stream = 0;
  if (to_file != 0) {
    G::file_name(c, file.address(), name);
    stream = crt::api<Crt>::fopen(c, string_text(c, file.address()), L.file_mode);
    if (stream == 0) {
      G::destroy(c, file.address());
      return;
    }
  }

  const int32_t n = G::defined_events(c);
  const uint64_t words = G::words_for(n);
  const uint32_t seen = G::zeroed(c, words * 4, "the events seen by PrintClassEvents");
  const uint32_t definitions = G::zeroed(c, words * 4, "the definitions of PrintClassEvents");
  const uint32_t levels = G::zeroed(c, words, "the levels of PrintClassEvents");

  // The chain from the class up, at most 64 levels; the nearest pair of a number decides, and a
  // pair without a handler hides the ones above it (as the handler tables are built). The names
  // of the levels are the records' static texts.
  Local names(c, listings_detail::kChainLevels * 4);
  int32_t depth = 0;
  uint32_t r = record;
  for (; r != 0 && depth < listings_detail::kChainLevels; r = r32(c, r + ClassRecord::kSuper), ++depth) {
    const uint32_t class_name = r32(c, r + ClassRecord::kName);
    w32(c, names.address() + 4 * static_cast<uint32_t>(depth), class_name != 0 ? class_name : P::kClass.empty_text);
    const uint32_t responses = r32(c, r + ClassRecord::kResponses);
    for (uint32_t pair = responses; responses != 0 && r32(c, pair + ResponsePair::kDefinition) != 0;
         pair += ResponsePair::kSize) {
      const uint32_t definition = r32(c, pair + ResponsePair::kDefinition);
      const int32_t k = G::pair_number(c, definition, n, "PrintClassEvents");
      if (k < 0) continue;
      const uint32_t at = 4 * static_cast<uint32_t>(k);
      if (r32(c, seen + at) != 0) continue;
      w32(c, seen + at, 1);
      if (r32(c, pair + ResponsePair::kHandler) != 0) {
        w32(c, definitions + at, definition);
        w8(c, levels + static_cast<uint32_t>(k), static_cast<uint8_t>(depth));
      }
    }
  }
  if (r != 0)
    trace_note(std::string("  ") + P::kName + " PrintClassEvents: a chain of more than 64 levels, its first 64 listed");

  const TextAt rule(c, L.events_rule, own::kEventsRule);
  const TextAt heading(c, L.events_heading, own::kEventsHeading);
  const TextAt separator(c, L.events_separator, own::kEventsSeparator);
  const TextAt level_rule(c, L.level_rule, own::kLevelRule);
  const TextAt level_heading(c, L.level_heading, own::kLevelHeading);
  G::class_text(c, stream, rule.address());
  G::class_text(c, stream, rule.address());
  G::class_text(c, stream, heading.address(), name);
  G::class_text(c, stream, rule.address());
  G::class_text(c, stream, separator.address());
  for (int32_t d = depth - 1; d >= 0; --d) {
    G::class_text(c, stream, level_rule.address());
    G::class_text(c, stream, level_heading.address(), r32(c, names.address() + 4 * static_cast<uint32_t>(d)));
    G::class_text(c, stream, separator.address());
    for (int32_t i = 1; i < n; ++i) {
      const uint32_t k = G::number_at_sorted(c, i);
      if (k >= static_cast<uint32_t>(n)) continue;  // every sorted number lies below the count
      const uint32_t definition = r32(c, definitions + 4 * k);
      if (definition != 0 && r8(c, levels + k) == static_cast<uint8_t>(d))
        call_c<void, kWriteDocumentationUnlessHidden<P>>(c, definition, stream, 0);
    }
  }
  if (stream != 0) {
    const TextAt written(c, L.events_written_format, own::kEventsWritten);
    G::print(c, L.developer_print, written.address(), string_text(c, file.address()));
    crt::api<Crt>::fclose(c, stream);
  }
  crt::api<Crt>::operator_delete(c, seen);
  crt::api<Crt>::operator_delete(c, definitions);
  crt::api<Crt>::operator_delete(c, levels);
  if (stream != 0) G::destroy(c, file.address());
}

template <class P>
void Listings<P>::WriteClassSection(CpuContext& c, uint32_t stream, uint32_t name) {
  using G = listings_detail::Guest<P>;
  using listings_detail::TextAt;
  namespace own = listings_detail::own;
  constexpr const ListingsProfile& L = P::kListings;
  const uint32_t record = G::look_up(c, name);
  if (record == 0) return;
  const int32_t n = G::defined_events(c);
  const uint32_t definitions = G::zeroed(c, uint64_t{G::words_for(n)} * 4, "the definitions of WriteClassSection");
  // Only the class's own table; a later pair of a number replaces an earlier one.
  const uint32_t responses = r32(c, record + ClassRecord::kResponses);
  for (uint32_t pair = responses; responses != 0 && r32(c, pair + ResponsePair::kDefinition) != 0;
       pair += ResponsePair::kSize) {
    if (r32(c, pair + ResponsePair::kHandler) == 0) continue;
    const uint32_t definition = r32(c, pair + ResponsePair::kDefinition);
    const int32_t k = G::pair_number(c, definition, n, "WriteClassSection");
    if (k >= 0) w32(c, definitions + 4 * static_cast<uint32_t>(k), definition);
  }

  const uint32_t class_name = r32(c, record + ClassRecord::kName);
  const uint32_t second = r32(c, record + ClassRecord::kSecondName);
  {
    const TextAt open(c, L.section_open, own::kSectionOpen);
    G::class_text(c, stream, open.address());
  }
  if (second != 0 && r8(c, second) != 0) {
    const TextAt heading(c, L.class_heading_second, own::kClassHeadingSecond);
    G::class_text(c, stream, heading.address(), class_name, class_name, second);
  } else {
    const TextAt heading(c, L.class_heading, own::kClassHeading);
    G::class_text(c, stream, heading.address(), class_name, class_name);
  }
  {
    const TextAt line(c, L.superclass_line, own::kSuperclassLine);
    for (uint32_t s = r32(c, record + ClassRecord::kSuper); s != 0; s = r32(c, s + ClassRecord::kSuper))
      G::class_text(c, stream, line.address(), r32(c, s + ClassRecord::kName), r32(c, s + ClassRecord::kName));
  }
  {
    const TextAt after(c, L.after_superclasses, own::kAfterSuperclasses);
    G::class_text(c, stream, after.address());
  }
  w32(c, L.class_count, r32(c, L.class_count) + 1);
  {
    const TextAt before(c, L.before_events, own::kBeforeEvents);
    G::class_text(c, stream, before.address());
  }
  for (int32_t i = 1; i < n; ++i) {
    const uint32_t k = G::number_at_sorted(c, i);
    if (k >= static_cast<uint32_t>(n)) continue;
    const uint32_t definition = r32(c, definitions + 4 * k);
    if (definition == 0) continue;
    call_c<void, kWriteDocumentationUnlessHidden<P>>(c, definition, stream, 1);
    // Counted also when the documentation hides the event.
    w32(c, L.event_count, r32(c, L.event_count) + 1);
  }
  {
    const TextAt close(c, L.section_close, own::kSectionClose);
    G::class_text(c, stream, close.address());
  }
  crt::api<typename P::Crt>::operator_delete(c, definitions);
}

template <class P>
void Listings<P>::PrintClassDetails(CpuContext& c) {
  using G = listings_detail::Guest<P>;
  using listings_detail::TextAt;
  namespace own = listings_detail::own;
  using Crt = typename P::Crt;
  constexpr const ListingsProfile& L = P::kListings;
  const TextAt file(c, L.reference_file_name, own::kReferenceFileName);
  const TextAt title(c, L.reference_title, own::kReferenceTitle);
  const uint32_t stream = crt::api<Crt>::fopen(c, file.address(), L.file_mode);
  if (stream == 0) return;

  for (uint32_t i = 0; i < L.reference_header_lines; ++i) {
    const TextAt line(c, L.reference_header[i], own::kReferenceHeader[i]);
    if (i == 2 || i == 6)
      G::class_text(c, stream, line.address(), title.address());
    else
      G::class_text(c, stream, line.address());
  }
  w32(c, L.class_count, 0);
  w32(c, L.event_count, 0);

  // The class names in ring order, at most 1,024; they are the records' static texts, so a word
  // each does what the module's array of Strings did.
  Local names(c, listings_detail::kReferenceNames * 4);
  int32_t collected = 0;
  if (G::head(c) != 0) {
    for (uint32_t r = r32(c, G::head(c) + ClassRecord::kNext);
         r != G::head(c) && collected < listings_detail::kReferenceNames; r = r32(c, r + ClassRecord::kNext)) {
      const uint32_t class_name = r32(c, r + ClassRecord::kName);
      w32(c, names.address() + 4 * static_cast<uint32_t>(collected++),
          class_name != 0 ? class_name : P::kClass.empty_text);
    }
  }
  // Selection by name without case: the first of equal names wins (strict replacement); names
  // shorter than two characters never count. A written name becomes the empty text.
  for (int32_t round = 0; round < collected; ++round) {
    int32_t pick = -1;
    for (int32_t j = 0; j < collected; ++j) {
      const uint32_t candidate = r32(c, names.address() + 4 * static_cast<uint32_t>(j));
      if (r8(c, candidate) == 0 || r8(c, candidate + 1) == 0) continue;
      if (pick < 0 || call_c<int32_t, kCompareNoCase<P>>(c, candidate,
                                                         r32(c, names.address() + 4 * static_cast<uint32_t>(pick))) < 0)
        pick = j;
    }
    if (pick < 0) break;
    call_c<void, kWriteClassSection<P>>(c, stream, r32(c, names.address() + 4 * static_cast<uint32_t>(pick)));
    w32(c, names.address() + 4 * static_cast<uint32_t>(pick), P::kClass.empty_text);
  }

  {
    const TextAt rule(c, L.reference_footer_rule, own::kReferenceFooterRule);
    G::class_text(c, stream, rule.address());
  }
  {
    const TextAt totals(c, L.reference_totals, own::kReferenceTotals);
    G::class_text(c, stream, totals.address(), r32(c, L.class_count), title.address(), r32(c, L.event_count),
                  title.address());
  }
  for (uint32_t i = 0; i < L.reference_closing.size(); ++i) {
    const TextAt line(c, L.reference_closing[i], own::kReferenceClosing[i]);
    G::class_text(c, stream, line.address());
  }
  {
    const TextAt written(c, L.reference_written_format, own::kReferenceWritten);
    G::print(c, L.developer_print, written.address(), file.address());
  }
  crt::api<Crt>::fclose(c, stream);
}

// ---- the engine's console commands ----

namespace listings_detail {
// Argument 1 of the current command line, or 0 when it has fewer than two words.
template <class P>
uint32_t first_argument(CpuContext& c) {
  if (static_cast<int32_t>(r32(c, P::kListings.command_arg_count)) < 2) return 0;
  return call_c<uint32_t>(c, P::kListings.get_command_arg, 1);
}
// Runs a class command with argument 1, or prints its usage text when there is none.
template <class P, class F>
void with_class_name(CpuContext& c, uint32_t usage, F&& run) {
  if (static_cast<int32_t>(r32(c, P::kListings.command_arg_count)) < 2) {
    Guest<P>::print(c, P::kListings.print, usage);
    return;
  }
  run(call_c<uint32_t>(c, P::kListings.get_command_arg, 1));
}
}  // namespace listings_detail

template <class P>
void Listings<P>::ListEventsCommand(CpuContext& c) {
  call_c<void, kListEvents<P>>(c, listings_detail::first_argument<P>(c));
}

template <class P>
void Listings<P>::PrintEventDocsCommand(CpuContext& c) {
  call_c<void, kWriteAllDocumentation<P>>(c, listings_detail::first_argument<P>(c), 0);
}

template <class P>
void Listings<P>::WriteEventDocsCommand(CpuContext& c) {
  call_c<void, kWriteAllDocumentation<P>>(c, listings_detail::first_argument<P>(c), 1);
}

template <class P>
void Listings<P>::ListPendingEventsCommand(CpuContext& c) {
  call_c<void, kListPending<P>>(c, listings_detail::first_argument<P>(c));
}

template <class P>
void Listings<P>::PrintClassTreeCommand(CpuContext& c) {
  listings_detail::with_class_name<P>(c, P::kListings.usage_class_tree,
                                      [&](uint32_t name) { call_c<void, kPrintClassAncestry<P>>(c, name); });
}

template <class P>
void Listings<P>::PrintClassEventsCommand(CpuContext& c) {
  listings_detail::with_class_name<P>(c, P::kListings.usage_class_events,
                                      [&](uint32_t name) { call_c<void, kPrintClassEvents<P>>(c, name, 0); });
}

template <class P>
void Listings<P>::WriteClassEventsCommand(CpuContext& c) {
  listings_detail::with_class_name<P>(c, P::kListings.usage_write_class_events,
                                      [&](uint32_t name) { call_c<void, kPrintClassEvents<P>>(c, name, 1); });
}

template <class P>
std::vector<DispatchEntry> Listings<P>::entries() {
  constexpr const ListingsProfile& L = P::kListings;
  std::vector<DispatchEntry> out;
  add_c<L.list_events, &ListEvents>(out);
  add_c<L.list_pending, &ListPending>(out);
  add_this<L.write_documentation, &WriteDocumentation, 8>(out);
  add_c<L.write_documentation_unless_hidden, &WriteDocumentationUnlessHidden>(out);
  add_c<L.write_all_documentation, &WriteAllDocumentation>(out);
  // PrintToFileOrConsole (WriteListingText): PrintToStream's body on the developer console.
  add_c<L.print_to_file_or_console, &Objects<P>::template PrintToStream<L.listing_console>>(out);
  // The class list and the class reference also at the command handlers that carry them.
  add_c<L.print_class_list, &PrintClassList>(out);
  add_c<L.print_class_ancestry, &PrintClassAncestry>(out);
  add_c<L.print_class_events, &PrintClassEvents>(out);
  add_c<L.write_class_section, &WriteClassSection>(out);
  add_c<L.print_class_details, &PrintClassDetails>(out);
  add_c<L.list_events_command, &ListEventsCommand>(out);
  add_c<L.print_event_docs_command, &PrintEventDocsCommand>(out);
  add_c<L.write_event_docs_command, &WriteEventDocsCommand>(out);
  add_c<L.list_pending_events_command, &ListPendingEventsCommand>(out);
  add_c<L.list_classes_command, &PrintClassList>(out);
  add_c<L.print_class_tree_command, &PrintClassTreeCommand>(out);
  add_c<L.print_class_events_command, &PrintClassEventsCommand>(out);
  add_c<L.write_class_events_command, &WriteClassEventsCommand>(out);
  add_c<L.write_all_class_docs_command, &PrintClassDetails>(out);
  return out;
}

}  // namespace recomp::fw

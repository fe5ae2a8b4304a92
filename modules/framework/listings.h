#pragma once
// The console listings of the framework, written once for every module copy: the defined event
// names with their marks, the pending events, the documentation of event definitions (console or
// file), the class list, a class's ancestry and the events it answers, the class reference file,
// and the engine's nine console commands that reach them.
#include <array>
#include <cstdint>
#include <vector>

#include "modules/framework/events.h"
#include "modules/framework/formats.h"
#include "modules/framework/module.h"
#include "modules/framework/object.h"
#include "modules/framework/registry.h"

namespace recomp::fw {

// Where one module keeps its copy (P::kListings); an address of 0: this copy has no such routine.
// A text of 0 in the class listings is one whose place in the image is unknown: the routine then
// passes its own wording from the stack.
struct ListingsProfile {
  // Event listings and documentation. Other names: ListEvents = ListDefinedEvents, ListPending =
  // ListPendingEvents, WriteDocumentation = PrintDocumentation, WriteDocumentationUnlessHidden =
  // PrintDocumentationIfVisible, WriteAllDocumentation = DumpDocumentation.
  uint32_t list_events = 0, list_pending = 0, write_documentation = 0, write_documentation_unless_hidden = 0,
           write_all_documentation = 0;
  // PrintToFileOrConsole (WriteListingText); 0 where the class area registered the copy's
  // PrintToStream, which class_text then names.
  uint32_t print_to_file_or_console = 0;
  // Class listings. Other names: PrintClassAncestry = PrintClassChain, PrintClassEvents =
  // ListClassEvents, WriteClassSection = PrintClassEntry = DocumentClass, PrintClassDetails =
  // WriteAllClassDocumentation.
  uint32_t print_class_list = 0, print_class_ancestry = 0, print_class_events = 0, write_class_section = 0,
           print_class_details = 0;
  // The engine's console commands (no arguments; they read the command line).
  uint32_t list_events_command = 0, print_event_docs_command = 0, write_event_docs_command = 0,
           list_pending_events_command = 0, list_classes_command = 0, print_class_tree_command = 0,
           print_class_events_command = 0, write_class_events_command = 0, write_all_class_docs_command = 0;

  // Routines of other areas, called by address.
  uint32_t compare_prefix = 0;   // CompareTextNoCaseN (a, b, count), C
  uint32_t event_text = 0;       // WriteEventListingText (stream, format, ...), C
  uint32_t class_text = 0;       // the copy's PrintToStream where print_to_file_or_console is 0
  uint32_t print_format = 0;     // EventArgumentFormat::PrintDescription, member (stream)
  uint32_t trace_line = 0;       // Event::PrintTraceLine (event), C
  uint32_t get_command_arg = 0;  // GetCommandArg (index), C

  // Services.
  Route print{};                 // PrintMessage
  Route developer_print{};       // PrintDeveloperMessage
  Route missing_tables_print{};  // where "no event tables" goes
  Route listing_console{};       // PrintToFileOrConsole's console when the stream is 0

  // Globals.
  uint32_t hidden_gate = 0;        // ConsoleVariable*: the hidden-count line while its integer is non-zero
  uint32_t class_count = 0;        // int32: classes the class reference wrote
  uint32_t event_count = 0;        // int32: events the class reference handed to the documentation
  uint32_t command_arg_count = 0;  // int32: words of the current command line

  // Module data of the event listings.
  uint32_t missing_tables_text = 0, marks_template = 0, name_line_format = 0, summary_format = 0, hidden_format = 0,
           pending_format = 0;
  uint32_t html_header_format = 0, plain_header_format = 0, plain_header_marked_format = 0;
  uint32_t formats_open_html = 0, formats_open_plain = 0, formats_separator = 0, formats_close_html = 0,
           formats_close_plain = 0, no_formats_html = 0, no_formats_plain = 0;
  uint32_t documentation_html_format = 0, documentation_plain_format = 0;
  uint32_t listing_header_a = 0, listing_header_b = 0, default_file_name = 0, file_written_format = 0;
  uint32_t file_suffix = 0, file_mode = 0;  // also the class listings' files

  // Module data of the class listings.
  uint32_t one_name_format = 0, unknown_class_format = 0;
  uint32_t events_rule = 0, events_heading = 0, events_separator = 0, level_rule = 0, level_heading = 0,
           events_written_format = 0;
  uint32_t section_open = 0, class_heading_second = 0, class_heading = 0, superclass_line = 0, after_superclasses = 0,
           before_events = 0, section_close = 0;
  uint32_t reference_file_name = 0, reference_title = 0;
  std::array<uint32_t, 18> reference_header{};  // the third and the seventh line take the title
  uint32_t reference_header_lines = 0;
  uint32_t reference_footer_rule = 0, reference_totals = 0;
  std::array<uint32_t, 3> reference_closing{};
  uint32_t reference_written_format = 0;
  // The engine commands' usage texts.
  uint32_t usage_class_tree = 0, usage_class_events = 0, usage_write_class_events = 0;

  constexpr std::array<uint32_t, 20> routines() const {
    return {list_events,
            list_pending,
            write_documentation,
            write_documentation_unless_hidden,
            write_all_documentation,
            print_to_file_or_console,
            print_class_list,
            print_class_ancestry,
            print_class_events,
            write_class_section,
            print_class_details,
            list_events_command,
            print_event_docs_command,
            write_event_docs_command,
            list_pending_events_command,
            list_classes_command,
            print_class_tree_command,
            print_class_events_command,
            write_class_events_command,
            write_all_class_docs_command};
  }
};

template <class P>
struct Listings {
  static_assert(all_in_code<typename P::Crt>(P::kListings), "a routine address lies outside the module's code");

  // Event listings and documentation.
  static void ListEvents(CpuContext& c, uint32_t prefix);
  static void ListPending(CpuContext& c, uint32_t prefix);
  static void WriteDocumentation(CpuContext& c, uint32_t self, uint32_t stream, int32_t html);
  static void WriteDocumentationUnlessHidden(CpuContext& c, uint32_t definition, uint32_t stream, int32_t html);
  static void WriteAllDocumentation(CpuContext& c, uint32_t prefix, int32_t to_file);

  // Class listings.
  static void PrintClassList(CpuContext& c);
  static void PrintClassAncestry(CpuContext& c, uint32_t name);
  static void PrintClassEvents(CpuContext& c, uint32_t name, int32_t to_file);
  static void WriteClassSection(CpuContext& c, uint32_t stream, uint32_t name);
  static void PrintClassDetails(CpuContext& c);

  // The engine's console commands.
  static void ListEventsCommand(CpuContext& c);
  static void PrintEventDocsCommand(CpuContext& c);
  static void WriteEventDocsCommand(CpuContext& c);
  static void ListPendingEventsCommand(CpuContext& c);
  static void PrintClassTreeCommand(CpuContext& c);
  static void PrintClassEventsCommand(CpuContext& c);
  static void WriteClassEventsCommand(CpuContext& c);

  static std::vector<DispatchEntry> entries();
};

// Direct calls.
template <class P>
inline constexpr DispatchEntry kListEvents = c_at<P::kListings.list_events, &Listings<P>::ListEvents>;
template <class P>
inline constexpr DispatchEntry kListPending = c_at<P::kListings.list_pending, &Listings<P>::ListPending>;
template <class P>
inline constexpr DispatchEntry kWriteDocumentation =
    this_at<P::kListings.write_documentation, &Listings<P>::WriteDocumentation, 8>;
template <class P>
inline constexpr DispatchEntry kWriteDocumentationUnlessHidden =
    c_at<P::kListings.write_documentation_unless_hidden, &Listings<P>::WriteDocumentationUnlessHidden>;
template <class P>
inline constexpr DispatchEntry kWriteAllDocumentation =
    c_at<P::kListings.write_all_documentation, &Listings<P>::WriteAllDocumentation>;
// PrintToStream's body with the copy's developer console: the name the class area gave it.
template <class P>
inline constexpr DispatchEntry kPrintToFileOrConsole =
    c_at<P::kListings.print_to_file_or_console, &Objects<P>::template PrintToStream<P::kListings.listing_console>>;
template <class P>
inline constexpr DispatchEntry kPrintClassList = c_at<P::kListings.print_class_list, &Listings<P>::PrintClassList>;
template <class P>
inline constexpr DispatchEntry kPrintClassAncestry =
    c_at<P::kListings.print_class_ancestry, &Listings<P>::PrintClassAncestry>;
template <class P>
inline constexpr DispatchEntry kPrintClassEvents =
    c_at<P::kListings.print_class_events, &Listings<P>::PrintClassEvents>;
template <class P>
inline constexpr DispatchEntry kWriteClassSection =
    c_at<P::kListings.write_class_section, &Listings<P>::WriteClassSection>;
template <class P>
inline constexpr DispatchEntry kPrintClassDetails =
    c_at<P::kListings.print_class_details, &Listings<P>::PrintClassDetails>;

}  // namespace recomp::fw

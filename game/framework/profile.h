#pragma once
// The game module's copy of the object framework: where each shared routine and its data lie.
#include <array>
#include <cstdint>
#include <vector>

#include "game/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/string.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"
#include "modules/framework/math.h"
#include "modules/framework/registry.h"
#include "modules/framework/events.h"
#include "modules/framework/listings.h"

namespace recomp::game {

struct GameFw {
  using Crt = crt::GameCrt;
  static constexpr const char* kName = Crt::kProfile.name;
  static constexpr uint32_t kServiceTable = kEngineImports;

  static constexpr fw::StringProfile kString{
      .to_lower_text = 0x11116730,
      .to_upper_text = 0x11116760,
      .compare_no_case_n = 0x11116790,
      .compare_no_case = 0x11116800,
      .compare_n = 0x11116850,
      .compare = 0x111168a0,
      .is_number_text = 0x111168e0,
      .append_float = 0x11116a70,
      .append_number = 0x11116b10,
      .append_number_b = 0x11116bb0,
      .truncate = 0x11116c50,
      .detach = 0x11116c90,
      .reserve = 0x11116d20,
      .backslashes_to_slashes = 0x11116df0,
      .format_into_buffer = 0x11116e20,
      .concatenate_number = 0x11116940,
      .rep_release = 0x11006d80,
      .construct = 0x11001880,
      .destroy = 0x11001840,
      .assign_string = 0x110021e0,
      .assign_text = 0x110022a0,
      .append_text = 0x11001fb0,
      .append_char = 0x110027b0,
      .char_at = 0x11002150,
      .concatenate_text = 0x1100e900,
      .number_format = kStringNumberFormat,
      .number_format_b = kStringNumberFormatB,
      .float_format = kStringFloatFormat,
      .spare_char = kStringSpareChar,
      .empty_text = kEmptyText,
  };

  static constexpr fw::TextProfile kText{
      .compare_no_case_n = 0x110de6f0,
      .compare_no_case = 0x110de790,
      .format_to_static = 0x110de100,
      .format_string = 0x110de7b0,
      .copy_bounded = 0x110de6a0,
      .copy_name_without_extension = 0x110de0c0,
      .find_value = 0x110de840,
      .find_short_name_index = 0x110ddfa0,
      .lookup_short_name = 0x110de000,
      .find_named_index = 0x110de030,
      .named_table_entry = 0x110de090,
      .empty_text = kEmptyText,
      .format_buffers = {kStaticFormatBufferA, kStaticFormatBufferB},
      .format_counter = kStaticFormatCounter,
      .value_buffers = {kKeyValueBufferA, kKeyValueBufferB},
      .value_selector = kKeyValueSelector,
      .short_names = {kShortNameTable, 16},
      .named = {kNamedTable, 26},
      .report_error = 0x11084b10,  // ReportModuleError
      .report_error_name = "ReportModuleError",
      .print_warning = 0x11084b60,  // ReportEngineError: developer output
      .copy_null_source_text = kCopyNullSourceText,
      .copy_size_below_one_text = kCopySizeBelowOneText,
      .format_too_long_text = kFormatTooLongText,
      .key_text_too_long_text = 0,  // its place in the image is not known
  };

  static constexpr fw::TokenizerProfile kTokenizer{
      .text_tokenizer = 0x110de150,
      .read_text_token = 0x110de680,
      .parse_text_token = 0x110de3c0,
      .skip_text_blanks = 0x110de630,
      .token_buffer = kTokenBuffer,
      .empty_text = kEmptyText,
  };

  static constexpr fw::MathProfile kMath{
      .wrap_angle_to_360 = 0x110dd540,
      .wrap_angle_to_half_turn = 0x110dd570,
      .wrap_angle_to_half_turn_single = 0x110dd7e0,
      .wrapped_angle_between = 0x110dd5a0,
      .wrapped_angle_gap = 0x110dd4a0,
      .euler_gap3 = 0x110dd4f0,
      .interpolate_angle = 0x110dd400,
      .wrap_angle_near_reference = 0x110dd450,
      .direction_to_euler = 0x110dd1c0,
      .direction_to_heading = 0x110dd2d0,
      .euler_to_axis_vectors = 0x110ddca0,
      .euler_to_direction_vectors = 0x110dddd0,
      .mat3_to_euler = 0x110dd940,
      .mat3_to_quaternion = 0x110dda40,
      .euler_to_quaternion = 0x110ddb60,
      .vec3_magnitude = 0x110dd770,
      .vec3_make_unit = 0x110dd670,
      .vec3_unit_into = 0x110dd6c0,
      .vec3_cross = 0x110dd730,
      .vec3_distance_between = 0x110dd7a0,
      .vec3_perpendicular = 0x110ddf20,
      .vec3_project_onto_plane = 0x110dd350,
      .float_absolute = 0x110dd3e0,
      .direction_to_table_index = 0x110dcfb0,
      .vec3_rotate_about_axis = 0x110dd010,
      .mat3_apply_to_vec3 = 0x110dd8e0,
      .mat3_product = 0x110ddbb0,
      .mat3_copy = 0x110dda00,
      .reset_bounds = 0x110dd5c0,
      .extend_bounds_by_point = 0x110dd5f0,
      .rotate_bounds = 0x110dd810,
      .direction_table = kDirectionTable,
      // Both conversions keep their sines and cosines in one block.
      .axis_scratch = fw::scratch_block(kAngleSines),
      .direction_scratch = fw::scratch_block(kAngleSines),
      .to_radians = fw::double_at(kAngleToRadians),
      // Separates |s| = 1 from every other single-precision sine.
      .pitch_threshold = fw::value_of(1e-6),
  };

  // Class registry, ClassRoot, object allocation and weak references (registry.h, object.h).
  static constexpr fw::ClassProfile kClass{
      .initialise_head = 0x11065670,
      .construct_record = 0x110656a0,
      .destroy_record = 0x11065790,
      .build_handler_table = 0x11065800,
      .build_all_handler_tables = 0x110658e0,
      .look_up_by_second_name = 0x11065930,
      .look_up_by_name = 0x11065970,
      .is_class_or_subclass = 0x11065a20,
      .is_class_or_subclass_by_name = 0x11065a40,
      .create = 0x11065b60,
      .get_class_record = 0x11065bc0,
      .allocate_object = 0x11065bd0,
      .free_object = 0x11065c10,
      .print_object_counts = 0x11065c40,
      .root_construct = 0x11065c60,
      .root_deleting_destructor = 0x11065c70,
      .root_destruct = 0x11065c90,
      .clear_weak_references = 0x11065ca0,
      .print_class_message = 0x11065cf0,
      .raise_class_error = 0x11065d70,
      .is_of_class_named = 0x11065df0,
      .get_class_name = 0x11065e40,
      .get_second_name = 0x11065e50,
      .weak_set = 0x11006e90,
      .registry_head = kClassRegistryHead,
      .live_bytes = kObjectBytes,
      .live_count = kObjectCount,
      .root_vtable = 0x11154078,
      .weak_vtable_live = 0x111555cc,
      .weak_vtable_dead = 0x111531f8,
      .empty_text = 0x1118fd24,
      .summary_format = 0x11172b70,
      .unknown_class_format = 0x11172bd8,
      .class_message_format = 0x11172c10,
      .object_count_format = 0x11172bec,
      .root = {.initialiser = 0x11065af0,
               .registration = 0x11065b00,
               .exit = 0x11065b40,
               .record = kClassRootRecord,
               .guard = kClassRootGuard,
               .name = 0x1116ee5c,
               .super_name = 0x1116e2b4,
               .responses = kClassRootResponses,
               .factory = 0x11065b60,
               .size = 8},
      .compare_names = 0x110de790,         // CompareTextNoCase
      .count_defined_events = 0x1109ea60,  // CountDefinedEvents
      .object_alloc = fw::table_slot(kServiceTable, 5),  // AllocateGameMemory: tag 4
      .object_free = fw::table_slot(kServiceTable, 6),
      .developer_print = fw::table_slot(kServiceTable, 1),
      .console_print = fw::table_slot(kServiceTable, 0),
      .error_report = fw::table_slot(kServiceTable, 3),
      .message_name = fw::MessageName::SecondUnlessNull,
      .message_bounded = true,
  };

  static constexpr fw::EventsProfile kEvents{
      .label = "game",
      .define = 0x110a0880,
      .construct_default = 0x110a0190,
      .destroy = 0x110a1010,
      .deleting_destructor = 0x110a01d0,
      .get_class_record = 0x1109e7f0,
      .create_instance = 0x1109e790,
      .create_tables = 0x1109ff70,  // also called EventTables::AddEntry
      .count_defined = 0x1109ea60,
      .sort_names = 0x1109eaf0,
      .compare_names = 0x1109ea80,
      .number_at_sorted = 0x1109eb50,
      .find_by_name = 0x1109eb90,
      .element_at = 0x110a35c0,
      .get_name_string = 0x1100fc50,
      .allocate_from_pool = 0x1109e800,
      .allocate_node = 0x1109e880,
      .return_to_pool = 0x1109e8a0,
      .pool_initialise = 0x1109e900,
      .pool_release = 0x1109e990,
      .free_node = 0x1109ea40,
      .construct_from_definition = 0x110a01f0,
      .construct_variant = 0x110a0530,
      .construct_by_name = 0x110a0c90,
      .construct_by_name_variant = 0x110a0ee0,
      .event_class = {.initialiser = 0x1109e720, .registration = 0x1109e730, .exit = 0x1109e770,
                      .record = kEventClassRecord, .guard = kEventClassGuard, .name = 0x11179ee0,
                      .super_name = 0x1116ee5c, .responses = 0x111a88b0},
      .class_record_ctor = 0x110656a0,
      .class_record_dtor = 0x11065790,
      .class_root_dtor = 0x11065ca0,
      .weak_set = 0x11006e90,
      .grow_pointers = 0x11065390,
      .string_reserve = 0x11116d20,
      .string_assign = 0x110021e0,
      .argument_ctor = 0x1100d6a0,
      .report_error = {.slot = 3},
      .unknown_name_print = {.slot = 1},  // developer print
      .name_table = kEventNameTable,
      .flag_table = kEventFlagTable,
      .sorted_numbers = kEventSortedNumbers,
      .documented = kDocumentedEvents,
      .unsorted = kEventNamesUnsorted,
      .cache = kEventLookupCache,
      .lookup_count = kEventLookupCount,
      .compare_count = kEventCompareCount,
      .cache_hits = kEventCacheHitCount,
      .placeholder_number = kEventPlaceholderNumber,
      .free_list = kFreeEventList,
      .queue = kEventQueue,
      .live_list = kLiveEventList,
      .free_count = kFreeEventCount,
      .queue_count = kEventQueueCount,
      .level_time = kLevelTime,
      .pool_nodes = 4500,
      .event_vtable = 0x111555c0,
      .root_vtable = 0x11154078,
      .live_ref_vtable = 0x111555cc,
      .dead_ref_vtable = 0x111531f8,
      .placeholder_text = 0x1116e2b4,
      .list_index_text = 0x1116e104,
      .null_source_text = 0x1117a0d8,
      .unknown_name_format = 0x1117a0e4,
  };
  // Initialiser, constructor routine, destructor routine, object; name, flags, format, argument
  // names, documentation.
  static constexpr std::array<fw::EventStatic, 15> kEventStatics{{
      fw::event_definition(0x1109cc20, 0x1109cc30, 0x1109cc60, 0x111a8320, 0x11175d44, -1, 0, 0, 0x11179ba8),
      fw::event_definition(0x1109cc70, 0x1109cc80, 0x1109ccb0, 0x111a85d0, 0x1116f9dc, -1, 0, 0, 0x1118fd24),
      fw::event_definition(0x1109ccc0, 0x1109ccd0, 0x1109cd00, 0x111a8370, 0x11179bc8, 4, 0, 0, 0x1118fd24),
      fw::event_definition(0x1109cd10, 0x1109cd20, 0x1109cd50, 0x111a8580, 0x11179bc8, 4, 0, 0, 0x1118fd24),
      fw::event_definition(0x1109cd60, 0x1109cd70, 0x1109cda0, 0x111a83c0, 0x11179bd0, 4, 0, 0, 0x1118fd24),
      fw::event_definition(0x1109cdb0, 0x1109cdc0, 0x1109cdf0, 0x111a84e0, 0x11179bdc, 4, 0, 0, 0x1118fd24),
      fw::event_definition(0x1109ce00, 0x1109ce10, 0x1109ce40, 0x111a8530, 0x11179bf4, 4, 0, 0, 0x1118fd24),
      fw::event_definition(0x1109ce50, 0x1109ce60, 0x1109ce90, 0x111a8490, 0x11179c04, 4, 0, 0, 0x1118fd24),
      fw::event_definition(0x1109cea0, 0x1109ceb0, 0x1109cee0, 0x111a8410, 0x11179c14, 4, 0, 0, 0x1118fd24),
      fw::event_definition(0x1109d070, 0x1109d080, 0x1109d0b0, 0x111a8750, 0x11179c50, -1, 0, 0, 0x11179c60),
      fw::event_definition(0x1109d0c0, 0x1109d0d0, 0x1109d100, 0x111a86d0, 0x11179c84, -1, 0, 0, 0x11179c8c),
      fw::default_event(0x1109d110, 0x1109d120, 0x1109d140, 0x111a87a0),
      fw::default_event(0x1109d150, 0x1109d160, 0x1109d180, 0x111a8828),
      fw::default_event(0x1109d190, 0x1109d1a0, 0x1109d1c0, 0x111a8628),
      fw::default_event(0x1109d1d0, 0x1109d1e0, 0x1109d200, 0x111a8678),
  }};

  // Console listings of events and classes (listings.h).
  static constexpr fw::ListingsProfile kListings{
      .list_events = 0x1109ecf0,
      .list_pending = 0x1109f540,
      .write_documentation = 0x1109f630,
      .write_documentation_unless_hidden = 0x1109faa0,
      .write_all_documentation = 0x1109fad0,
      .print_to_file_or_console = 0x11065a90,
      .print_class_list = 0x110659b0,
      .print_class_ancestry = 0x110659e0,
      .print_class_events = 0x11065e60,
      .write_class_section = 0x11066430,
      .print_class_details = 0x11066580,
      .compare_prefix = 0x110de6f0,  // CompareTextNoCaseN
      .event_text = 0x1109d210,      // WriteEventListingText
      .print_format = 0x1109e670,    // EventArgumentFormat::PrintDescription
      .trace_line = 0x1109f0f0,      // Event::PrintTraceLine
      .print = fw::table_slot(kServiceTable, 0),
      .developer_print = fw::table_slot(kServiceTable, 1),
      .missing_tables_print = fw::table_slot(kServiceTable, 1),
      .listing_console = fw::table_slot(kServiceTable, 1),
      .hidden_gate = kGameDiagnosticsVariable,
      .class_count = kReferenceClassCount,
      .event_count = kReferenceEventCount,
      .missing_tables_text = 0x11179f74,
      .marks_template = 0x11179f70,
      .name_line_format = 0x11179f64,
      .summary_format = 0x11179f04,
      .hidden_format = 0x11179ee8,
      .pending_format = 0x11179fec,
      .html_header_format = 0x1117a068,
      .plain_header_format = 0x1117a058,
      .plain_header_marked_format = 0x1117a060,
      .formats_open_html = 0x1117a050,
      .formats_open_plain = 0x1117a04c,
      .formats_separator = 0x1117a048,
      .formats_close_html = 0x1117a034,
      .formats_close_plain = 0x1117a030,
      .no_formats_html = 0x1117a024,
      .no_formats_plain = 0x1116e858,
      .documentation_html_format = 0x1117a014,
      .documentation_plain_format = 0x1117a00c,
      .listing_header_a = 0x1117a0c0,
      .listing_header_b = 0x1117a0a8,
      .default_file_name = 0x1117a09c,
      .file_written_format = 0x1117a07c,
      // The engine's and the client game's copies name their class files with the suffix and mode
      // of the documentation file; this copy is taken to do the same.
      .file_suffix = 0x11172d24,
      .file_mode = 0x11172d20,
      .one_name_format = 0x1116f3e0,
      .unknown_class_format = kClass.unknown_class_format,
      // The other class-listing texts' places are not known (0): the routines' own wording.
      .reference_header_lines = 18,
  };

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::game

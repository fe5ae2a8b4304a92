#pragma once
// The engine module's copy of the object framework: where each shared routine and its data lie.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/assigned_addresses.h"
#include "engine/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/args.h"
#include "modules/framework/array.h"
#include "modules/framework/byteorder.h"
#include "modules/framework/math.h"
#include "modules/framework/registry.h"
#include "modules/framework/string.h"
#include "modules/framework/events.h"
#include "modules/framework/formats.h"
#include "modules/framework/delivery.h"
#include "modules/framework/listings.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"

namespace recomp::engine {

struct EngineFw {
  using Crt = crt::EngineCrt;
  static constexpr const char* kName = Crt::kProfile.name;

  static constexpr fw::StringProfile kString{
      .to_lower_text = 0x441840,
      .to_upper_text = 0x441870,
      .compare_no_case_n = 0x4418a0,
      .compare_no_case = 0x441910,
      .compare_n = 0x441960,
      .compare = 0x4419b0,
      .is_number_text = 0x4419f0,
      .append_float = 0x441a50,
      .append_number = 0x441af0,
      .append_number_b = 0x441b90,
      .truncate = 0x441c30,
      .detach = 0x441c70,
      .reserve = 0x441d00,
      .backslashes_to_slashes = 0x441dd0,
      .format_into_buffer = 0x441e00,
      .string_equals_text = 0x441e50,
      .rep_release = 0x4053c0,
      .construct = 0x4add40,
      .destroy = 0x49a0c0,
      .assign_string = 0x406cc0,
      .assign_text = 0x406d20,
      .append_text = 0x406790,
      .append_char = 0x4076a0,
      .char_at = 0x4069d0,
      .concatenate_text = 0x407100,
      .number_format = kStringNumberFormat,
      .number_format_b = kStringNumberFormatB,
      .float_format = kStringFloatFormat,
      .spare_char = kStringSpareChar,
      .empty_text = kEmptyText,
  };

  // The text routines whose steps the other copies share (text.h and tokenizer.h give their
  // engine names); the engine's own text routines are in engine/core/text.
  static constexpr fw::TextProfile kText{
      .compare_no_case_n = 0x43dd60,
      .compare_no_case = 0x43de00,
      .format_to_static = 0x43d610,
      .format_string = 0x43de20,
      .copy_bounded = 0x43dd10,
      .find_value = 0x43dfa0,
      .empty_text = kEmptyText,
      .format_buffers = {kStaticFormatBufferA, kStaticFormatBufferB},
      .format_counter = kStaticFormatCounter,
      .value_buffers = {kInfoValueBufferA, kInfoValueBufferB},
      .value_selector = kInfoValueSelector,
      .report_error = 0x42d340,  // ReportError
      .report_error_name = "ReportError",
      .print_warning = 0x42d110,  // PrintMessage
      .copy_null_source_text = kCopyNullSourceText,
      .copy_size_below_one_text = kCopySizeBelowOneText,
      .format_too_long_text = kFormatTooLongText,
      .key_text_too_long_text = kInfoGetTooLongText,
      .format_string_answers = true,
  };

  static constexpr fw::TokenizerProfile kTokenizer{
      .text_tokenizer = 0x43d660,
      .read_text_token = 0x43dc50,
      .parse_text_token = 0x43d990,
      .skip_text_blanks = 0x43dc00,
      .token_buffer = kParseTokenBuffer,
      .empty_text = kEmptyText,
  };

  static constexpr fw::ArrayProfile kArray{
      .grow_arguments = 0x407450,     // EventArgumentList::Resize
      .release_arguments = 0x407a80,  // ObjectArray::ReleaseElements
      .assign_argument = 0x40f510,
      .grow_strings = 0x416de0,  // ObjectArray::Resize
      .grow_pointers = 0x4bee60,
      .element_at = 0x418a60,
      .argument_construct = 0x4079a0,
      .list_index_text = 0x4df314,
  };

  // Class registry, ClassRoot, object allocation and weak references (registry.h, object.h).
  // AllocateObject does not count here: the words at 0x504240 and 0x504244 stay 0 (nothing reads
  // them), and the client's shutdown frees every object of tag 6 at once.
  static constexpr fw::ClassProfile kClass{
      .initialise_head = 0x424290,
      .construct_record = 0x4242c0,
      .destroy_record = 0x4243d0,
      .build_handler_table = 0x424440,
      .build_all_handler_tables = 0x424520,
      .look_up_by_name = 0x424570,
      .is_class_or_subclass = 0x424620,
      .free_handler_table = 0x4243b0,
      .free_all_handler_tables = 0x425610,
      .create = 0x424710,
      .get_class_record = 0x424770,
      .allocate_object = 0x424780,
      .free_object = 0x4247c0,
      .root_construct = 0x4247f0,
      .root_deleting_destructor = 0x424800,
      .root_destruct = 0x424820,
      .clear_weak_references = 0x424830,
      .print_class_message = 0x424880,
      .raise_class_error = 0x424900,
      .get_class_name = 0x424980,
      .get_second_name = 0x424990,
      .weak_set = 0x40a610,
      .registry_head = kClassRegistryHead,
      .root_vtable = 0x4d56dc,
      .weak_vtable_live = 0x4d5678,
      .weak_vtable_dead = 0x4d5344,
      .empty_text = 0x500a98,
      .summary_format = 0x4e373c,
      .class_message_format = 0x4e37c0,
      .root = {.initialiser = 0x4246a0,
               .registration = 0x4246b0,
               .exit = 0x4246f0,
               .record = kClassRootRecord,
               .guard = kClassRootGuard,
               .name = 0x4e0cd4,
               .super_name = 0x4e37b8,
               .responses = kClassRootResponses,
               .factory = 0x424710,
               .size = 8},
      .compare_names = 0x43de00,         // CompareNoCase
      .count_defined_events = 0x434440,  // CountDefinedEvents
      .object_alloc = fw::routine_at(0x438eb0),  // AllocateMemory (size, tag)
      .object_free = fw::routine_at(0x438de0),   // FreeMemory
      .object_tag = 6,
      .developer_print = fw::routine_at(0x42d2a0),  // PrintDeveloperMessage
      .error_report = fw::routine_at(0x42d340),     // ReportError
      .message_name = fw::MessageName::SecondUnlessEmpty,
  };

  static constexpr fw::EventsProfile kEvents{
      .label = "engine",
      .define = 0x4360b0,
      .construct_default = 0x4359c0,
      .destroy = 0x436830,
      .deleting_destructor = 0x435a00,
      .get_class_record = 0x4341d0,
      .create_instance = 0x434170,
      .create_tables = 0x4357a0,
      .count_defined = 0x434440,
      .sort_names = 0x4344d0,
      .compare_names = 0x434460,
      .number_at_sorted = 0x434530,
      .find_by_name = 0x434570,
      .element_at = 0x438340,
      .append_pointer = 0x438280,
      .get_name_string = 0x437820,
      .allocate_from_pool = 0x4341e0,
      .allocate_node = 0x434260,
      .return_to_pool = 0x434280,
      .pool_initialise = 0x4342e0,
      .pool_release = 0x434370,
      .free_node = 0x434420,
      .construct_from_definition = 0x435a20,
      .construct_variant = 0x435d60,
      .construct_by_name = 0x4364c0,
      .construct_by_name_variant = 0x436700,
      .event_class = {.initialiser = 0x434100, .registration = 0x434110, .exit = 0x434150,
                      .record = kEventClassRecord, .guard = kEventClassGuard, .name = 0x4e59c8,
                      .super_name = 0x4e0cd4, .responses = 0x6630f0},
      .class_record_ctor = 0x4242c0,
      .class_record_dtor = 0x4243d0,
      .class_root_dtor = 0x424830,
      .weak_set = 0x40a610,
      .string_reserve = 0x441d00,
      .string_assign = 0x406cc0,
      .argument_ctor = 0x4079a0,
      .report_error = fw::routine_at(0x42d340),        // ReportError
      .unknown_name_print = fw::routine_at(0x42d110),  // PrintMessage: shown in every mode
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
      .clock_ms = kClientTime,
      .clock_factor = 0x4d5740,  // float
      .pool_nodes = 192,
      .event_vtable = 0x4d5758,
      .root_vtable = 0x4d56dc,
      .live_ref_vtable = 0x4d5678,
      .dead_ref_vtable = 0x4d5344,
      .placeholder_text = 0x4e37b8,
      .list_index_text = 0x4df314,
      .null_source_text = 0x4e5bc0,
      .unknown_name_format = 0x4e5bcc,
      .empty_name_text = 0x4e37b8,
  };
  static constexpr std::array<fw::EventStatic, 6> kEventStatics{{
      fw::event_definition(0x4330a0, 0x4330b0, 0x4330e0, 0x662f90, 0x4e5838, -1, 0, 0, 0x4e5848),
      fw::event_definition(0x4330f0, 0x433100, 0x433130, 0x662f10, 0x4e586c, -1, 0, 0, 0x4e5874),
      fw::default_event(0x433140, 0x433150, 0x433170, 0x662fe0),
      fw::default_event(0x433180, 0x433190, 0x4331b0, 0x663068),
      fw::default_event(0x4331c0, 0x4331d0, 0x4331f0, 0x662e68),
      fw::default_event(0x433200, 0x433210, 0x433230, 0x662eb8),
  }};
  // Event arguments: text constructors and plain readers; argument errors always on the console (args.h).
  static constexpr fw::ArgsProfile kArgs{
      .construct_default = 0x4079a0,
      .construct_from_text = 0x4332a0,
      .construct_from_string = 0x4333f0,
      .as_text = 0x433730,  // the one the front-ends call
      .as_text_second = 0x4334b0,
      .as_int = 0x4339b0,
      .as_float = 0x433a10,
      .as_vector = 0x433a80,
      .report_argument_error = 0x436fd0,
      .write_listing_text = 0x433240,
      .readers_take_owner = true,
      .format_to_static = 0x43d610,
      .console_print = fw::routine_at(0x42d110),  // PrintMessage
      .error_report = fw::routine_at(0x42d340),   // ReportError
      .argument_vtable = 0x4d533c,
      .root_vtable = 0x4d56dc,
      .empty_text = kEmptyText,
      .vector_format = 0x4e58b4,
      .integer_format = kStringNumberFormat,
      .float_format = kStringFloatFormat,
      .entity_format = 0x4e58b0,
      .scan_format = 0x4df804,
      .zero_vector = 0x500ba0,  // the vector kinds 3-5 read as
      .index_format = 0x4df410,
      .list_index_text = 0x4df314,
      .error_line_format = 0x4e5c60,
  };

  // Argument formats of documented definitions (formats.h).
  static constexpr fw::FormatsProfile kFormats{
      .parse_format_specs = 0x436920,
      .release_format_specs = 0x436f70,
      .construct = 0x437160,
      .destroy = 0x437380,  // also called ObjectArray::DestroyAndReset
      .deleting_destructor = 0x438410,
      .parse = 0x433b80,
      .print_ranges = 0x433ed0,
      .print_description = 0x434050,
      .assign = 0x438470,
      .append = 0x437f90,
      .resize = 0x438080,
      .destroy_strings = 0x438370,
      .report_argument_error = 0x436fd0,
      .write_listing_text = 0x433240,  // WriteEventListingText
      .element_at = 0x438340,
      .string_array_resize = 0x416de0,  // ObjectArray::Resize
      .string_array_free = 0x438370,    // ObjectArray::DestroyStrings, built here
      .free_object = 0x4247c0,
      .class_root_destroy = 0x424830,
      .unclosed_print = fw::routine_at(0x42d110),  // PrintMessage: shown in every mode
      .vtable = 0x4d5760,
      .root_vtable = 0x4d56dc,
      .delimiters = 0x4df728,
      .empty_text = kEmptyText,
      .nameless_format = 0x4e5c24,
      .leftover_format = 0x4e5be8,
      .unclosed_format = 0x4e58c0,
      .optional_prefix = 0x4e59c4,
      .optional_suffix = 0x4e5988,
      .name_format = 0x4e0c6c,
      .kind_names = {0x4e5998, 0x4e59b4, 0x4e598c, 0x4e59a8, 0x4e59a0, 0x4e59bc},
      .both_integer = 0x4e596c,
      .both_float = 0x4e595c,
      .min_integer = 0x4e5948,
      .min_float = 0x4e5934,
      .max_integer = 0x4e5920,
      .max_float = 0x4e590c,
      .text_value = 0x4e5980,
  };

  // Event receivers, delivery, the queue, the trace line, start-up and shutdown (delivery.h).
  static constexpr fw::DeliveryProfile kDelivery{
      .deliver_now = 0x437460,
      .schedule = 0x4376d0,
      .is_scheduled = 0x437400,
      .postpone_scheduled = 0x437910,
      .cancel_of_kind = 0x4379a0,
      .cancel_all = 0x437a10,
      .responds_to_name = 0x4371d0,  // also called Event::ConstructByNameWithDiagnostics
      .destructor = 0x437a70,
      .run_scheduled = 0x437b60,
      .clear_all = 0x437ad0,
      .create_instance = 0x4370d0,
      .get_class_record = 0x437120,
      .handle_delete = 0x437130,
      .handle_deferred_delete = 0x437140,
      .copy_construct = 0x437f30,
      .equals_pointer = 0x4383b0,
      .print_trace_line = 0x434ad0,
      .post_new_event = 0x40a690,  // also called CreateEventObject
      .initialise = 0x437d20,
      .shutdown = 0x437dd0,
      .parse_all_formats = 0x437c80,
      .release_all_formats = 0x437cd0,
      .receiver_class = {.initialiser = 0x437060, .registration = 0x437070, .exit = 0x4370b0,
                         .record = kEventReceiverRecord, .guard = kEventReceiverGuard, .name = 0x4df1c8,
                         .super_name = 0x4e0cd4, .responses = 0x4e5820, .factory = 0x4370d0, .size = 8},
      .trace = fw::TraceForm::Reduced,
      .class_name_call = true,
      .report_argument_error = 0x436fd0,
      .format_to_static = 0x43d610,
      .as_text = 0x433730,      // one of the two entries of one body
      .argument_at = 0x418a60,  // ObjectArray::ElementAt's further copy
      .parse_format_specs = 0x436920,
      .release_format_specs = 0x436f70,
      .console_print = fw::routine_at(0x42d110),     // PrintMessage
      .developer_print = fw::routine_at(0x42d2a0),   // PrintDeveloperMessage
      .debugger_print = fw::routine_at(0x42d2f0),    // PrintDebuggerMessage
      .error_report = fw::routine_at(0x42d340),      // ReportError
      .clock = fw::routine_at(0x45a670),             // GetMilliseconds
      .console_variable = fw::routine_at(0x42ee00),  // GetConsoleVariable
      .running = kEventSystemRunning,
      .trace_variable = kEventTraceVariable,
      .delivery_limit_variable = kQueueDeliveryLimitVariable,
      .handler_time_variable = kHandlerTimeLimitVariable,
      .statistics_variable = kQueueStatisticsVariable,
      .variables = {{{0x4e5eb4, 0x4df958, kEventTraceVariable},
                     {0x4e5ea0, 0x4e5eb0, kQueueDeliveryLimitVariable},
                     {0x4e5e90, 0x4df958, kHandlerTimeLimitVariable},
                     {0x4e5e80, 0x4df958, kQueueStatisticsVariable}}},
      .receiver_vtable = 0x4d54dc,
      .deferred_definition = kDeferredDeleteEvent,
      .margin = 0x4d5680,  // double
      .in_delivery_text = 0x4e5d88,
      .nesting_text = 0x4e5ce0,
      .beyond_table_format = 0x4e5d30,
      .slow_format = 0x4e5d24,
      .pass_limit_text = 0x4e5e1c,
      .statistics_format = 0x4e5de8,
      .queue_format = 0x4e5dbc,
      .responds_where = 0x4e5c74,
      .responds_format = 0x4e5c80,
      .texts = {.first = 0x4e5ac4,
                .console_origin = 0x4e5aa8,
                .other_origin = 0x4e5ab8,
                .argument = 0x4e2eb8,
                .argument_error = 0x4df410,
                .empty = kEmptyText,
                .closing = 0x4e0864},
  };

  // Console listings of events and classes, and the nine console commands (listings.h).
  static constexpr fw::ListingsProfile kListings{
      .list_events = 0x4346d0,
      .list_pending = 0x434d80,
      .write_documentation = 0x434e70,
      .write_documentation_unless_hidden = 0x4352d0,
      .write_all_documentation = 0x435300,
      .print_to_file_or_console = 0x424640,  // WriteListingText
      .print_class_list = 0x4245b0,          // reached by a jump from its command
      .print_class_ancestry = 0x4245e0,
      .print_class_events = 0x4249a0,
      .write_class_section = 0x424f70,  // PrintClassEntry
      .print_class_details = 0x4250c0,  // WriteAllClassDocumentation, reached by a jump from its command
      .list_events_command = 0x41d760,
      .print_event_docs_command = 0x41d790,
      .write_event_docs_command = 0x41d7c0,
      .list_pending_events_command = 0x41d7f0,
      .list_classes_command = 0x41d820,
      .print_class_tree_command = 0x41d830,
      .print_class_events_command = 0x41d860,
      .write_class_events_command = 0x41d890,
      .write_all_class_docs_command = 0x41d8c0,
      .compare_prefix = 0x43dd60,   // CompareStringsNoCase
      .event_text = 0x433240,       // WriteEventListingText
      .print_format = 0x434050,     // EventArgumentFormat::PrintDescription
      .trace_line = 0x434ad0,       // Event::PrintTraceLine
      .get_command_arg = 0x42cb60,  // GetCommandArg
      .print = fw::routine_at(0x42d110),            // PrintMessage
      .developer_print = fw::routine_at(0x42d2a0),  // PrintDeveloperMessage
      .missing_tables_print = fw::routine_at(0x42d110),
      .listing_console = fw::routine_at(0x42d2a0),
      .hidden_gate = kDeveloperVariable,
      .class_count = kReferenceClassCount,
      .event_count = kReferenceEventCount,
      .command_arg_count = kCommandArgCount,
      .missing_tables_text = 0x4e5a9c,
      .marks_template = 0x4e5a98,
      .name_line_format = 0x4e5a8c,
      .summary_format = 0x4e5a2c,
      .hidden_format = 0x4e5a10,
      .pending_format = 0x4e5ad0,
      .html_header_format = 0x4e5b4c,
      .plain_header_format = 0x4e5b3c,
      .plain_header_marked_format = 0x4e5b44,
      .formats_open_html = 0x4e5b34,
      .formats_open_plain = 0x4e5b30,
      .formats_separator = 0x4e5b2c,
      .formats_close_html = 0x4e5b18,
      .formats_close_plain = 0x4e5b14,
      .no_formats_html = 0x4e5b08,
      .no_formats_plain = 0x4e0864,
      .documentation_html_format = 0x4e5af8,
      .documentation_plain_format = 0x4e5af0,
      .listing_header_a = 0x4e5ba8,
      .listing_header_b = 0x4e5b90,
      .default_file_name = 0x4e5b80,
      .file_written_format = 0x4e5b60,
      .file_suffix = 0x4e38d4,
      .file_mode = 0x4e38d0,
      .one_name_format = 0x4df79c,
      .unknown_class_format = 0x4e37a4,
      .events_rule = 0x4e3894,
      .events_heading = 0x4e3878,
      .events_separator = 0x4e383c,
      .level_rule = 0x4e3800,
      .level_heading = 0x4e37f0,
      .events_written_format = 0x4e37d0,
      .section_open = 0x4e0864,
      .class_heading_second = 0x4e393c,
      .class_heading = 0x4e3920,
      .superclass_line = 0x4e3904,
      .after_superclasses = 0x4e38fc,
      .before_events = 0x4e38ec,
      .section_close = 0x4e38dc,
      .reference_file_name = 0x4e3a50,
      .reference_title = 0x4e3a40,
      .reference_header = {0x4e3a38, 0x4e3a30, 0x4e3a14, 0x4e3a08, 0x4e3a00, 0x4e39f8, 0x4e39d8, 0x4e39d0},
      .reference_header_lines = 8,
      .reference_footer_rule = 0x4e39c8,
      .reference_totals = 0x4e39a4,
      .reference_closing = {0x4e399c, 0x4e3990, 0x4e3984},
      .reference_written_format = 0x4e3964,
      .usage_class_tree = 0x4e1344,
      .usage_class_events = 0x4e1368,
      .usage_write_class_events = 0x4e1390,
  };

  // Maths (math.h): the routines whose steps the engine shares with the other copies, at the
  // engine's addresses; those it has without an address of its own (Mat3Copy,
  // ProjectPointOnPlane, RotatePointAroundAxis, RotateBounds, Mat3ToQuaternion,
  // EulerToQuaternion) are natives without an entry (engine/utilities/maths), as are the
  // engine's own routines there.
  static constexpr fw::MathProfile kMath{
      .euler_to_axis_vectors = 0x43ce10,
      .euler_to_direction_vectors = 0x43cf40,  // EulerToMat3
      .vec3_magnitude = 0x43c630,
      .vec3_make_unit = 0x43c4e0,
      .vec3_unit_into = 0x43c580,  // Vec3MakeUnitInto
      .vec3_cross = 0x43c5f0,
      .vec3_perpendicular = 0x43d090,  // MakePerpendicularUnit
      .float_absolute = 0x43c0f0,
      .mat3_apply_to_vec3 = 0x43c800,
      .mat3_product = 0x43cd20,
      .reset_bounds = 0x43c430,            // ClearBounds
      .extend_bounds_by_point = 0x43c460,  // ExtendBounds
      .set_identity_axis = 0x43bee0,
      .quaternion_to_matrix = 0x43c980,
      .slerp_quaternions = 0x43ca60,
      .make_unit_status = true,
      .zero_f = fw::float_at(kFloatZero),
      .one_f = fw::float_at(kFloatOne),
      .one = fw::double_at(kDoubleOne),
      .zero = fw::double_at(kDoubleNearZero),
      .to_radians = fw::double_at(kDegreesToRadians),
      // One factor: the rotation's degrees times pi/180.
      .rotation_factor_a = fw::double_at(kDegreesToRadians),
      .rotation_factor_b = fw::value_of(1.0),
      .slerp_threshold = fw::double_at(kSlerpThreshold),
  };

  // Byte order (byteorder.h). InitByteOrder stores the conversions into the table, so those
  // have project-assigned addresses.
  static constexpr fw::ByteOrderProfile kByteOrder{
      .to_little_endian16 = 0x43d350,
      .to_big_endian16 = 0x43d330,
      .to_little_endian16_alt = 0x43d3b0,  // ToLittleEndianShort, matched by role
      .to_little_endian32 = 0x43d370,
      .to_little_endian_float = 0x43d390,
      .swap16 = kSwapBytes16Routine,
      .keep16 = kKeepBytes16Routine,
      .swap16_wide = kSwapBytes16WordRoutine,
      .swap32 = kSwapBytes32Routine,
      .keep32 = kKeepBytes32Routine,
      .swap_float = kSwapBytesFloatRoutine,
      .keep_float = kKeepBytesFloatRoutine,
      .init = 0x43d540,
      .table = kByteOrderTable,
      .big_endian_flag = kHostIsBigEndian,
  };

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::engine

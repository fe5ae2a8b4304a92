#pragma once
// The cgame module's copy of the object framework: where each shared routine and its data lie.
#include <array>
#include <cstdint>
#include <vector>

#include "cgame/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/array.h"
#include "modules/framework/string.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"
#include "modules/framework/math.h"
#include "modules/framework/args.h"
#include "modules/framework/byteorder.h"
#include "modules/framework/registry.h"
#include "modules/framework/events.h"
#include "modules/framework/formats.h"
#include "modules/framework/delivery.h"
#include "modules/framework/listings.h"

namespace recomp::cgame {

struct CgameFw {
  using Crt = crt::CgameCrt;
  static constexpr const char* kName = Crt::kProfile.name;
  static constexpr uint32_t kServiceTable = kClientGameImports;

  static constexpr fw::StringProfile kString{
      .to_lower_text = 0x12033a50,
      .to_upper_text = 0x12033a80,
      .compare_no_case_n = 0x12033ab0,
      .compare_no_case = 0x12033b20,
      .compare_n = 0x12033b70,
      .compare = 0x12033bc0,
      .is_number_text = 0x12033c00,
      .append_float = 0x12033c60,
      .append_number = 0x12033d00,
      .append_number_b = 0x12033da0,
      .truncate = 0x12033e40,
      .detach = 0x12033e80,
      .reserve = 0x12033f10,
      .backslashes_to_slashes = 0x12033fe0,
      .format_into_buffer = 0x12034010,
      .construct = 0x120071c0,
      .destroy = 0x12007180,
      .construct_from_text = 0x120071e0,
      .construct_copy = 0x12007260,
      .construct_substring = 0x12007280,
      .construct_from_char = 0x12007380,
      .construct_from_float = 0x120073c0,
      .construct_from_integer = 0x12007440,
      .construct_from_integer_b = 0x12007950,
      .assign_string = 0x12007ae0,
      .assign_text = 0x12007b40,
      .append_text = 0x120079d0,
      .append_string = 0x12007a40,
      .plus_string = 0x12008400,
      .plus_text = 0x12008470,
      .append_char = 0x120084f0,
      .plus_truth = 0x12008580,
      .char_at = 0x12007ab0,
      .char_at_const = 0x12007150,
      .length = 0x12007170,
      .text = 0x12008720,
      .compare_no_case_n_text = 0x12008610,
      .compare_no_case_n_string = 0x12008630,
      .compare_no_case_text = 0x12008650,
      .compare_no_case_string = 0x12008670,
      .compare_n_text = 0x12008690,
      .compare_n_string = 0x120086b0,
      .to_lower = 0x120086d0,
      .to_upper = 0x120086f0,
      .is_number = 0x12008710,
      .concatenate_text = 0x1202c8c0,
      .number_format = kStringNumberFormat,
      .number_format_b = kStringNumberFormatB,
      .float_format = kStringFloatFormat,
      .float_format_32 = kStringFloatFormat32,
      .false_text = kStringFalseText,
      .true_text = kStringTrueText,
      .spare_char = kStringSpareChar,
      .empty_text = kEmptyText,
  };

  static constexpr fw::TextProfile kText{
      .compare_no_case_n = 0x12032e50,
      .compare_no_case = 0x12032ef0,
      .format_to_static = 0x12032af0,
      .format_string = 0x12032f10,
      .copy_bounded = 0x12032e00,
      .find_value = 0x12032fa0,
      .empty_text = kEmptyText,
      .format_buffers = {kStaticFormatBufferA, kStaticFormatBufferB},
      .format_counter = kStaticFormatCounter,
      .value_buffers = {kKeyValueBufferA, kKeyValueBufferB},
      .value_selector = kKeyValueSelector,
      .report_error = 0x12022640,  // ClientReportError
      .report_error_name = "ClientReportError",
      .print_warning = 0x12022680,  // ClientPrint
      .copy_null_source_text = kCopyNullSourceText,
      .copy_size_below_one_text = kCopySizeBelowOneText,
      .format_too_long_text = kFormatTooLongText,
      .key_text_too_long_text = kKeyTextTooLongText,
  };

  static constexpr fw::TokenizerProfile kTokenizer{
      .parse_text_token = 0x12032b40,
      .skip_text_blanks = 0x12032db0,  // SkipTextWhiteSpace
      .token_buffer = kTokenBuffer,
      .empty_text = kEmptyText,
  };

  static constexpr fw::MathProfile kMath{
      .wrap_angle_to_360 = 0x12031f10,
      .wrap_angle_to_half_turn = 0x12031f40,
      .wrapped_angle_gap = 0x12031e70,
      .euler_gap3 = 0x12031ec0,
      .interpolate_angle = 0x12031e20,
      .direction_to_euler = 0x12031c10,
      .euler_to_axis_vectors = 0x12032590,
      .euler_to_direction_vectors = 0x120326c0,
      .mat3_to_euler = 0x12032180,
      .vec3_magnitude = 0x12032070,
      .vec3_make_unit = 0x12031f70,
      .vec3_unit_into = 0x12031fc0,
      .vec3_cross = 0x12032030,
      .vec3_perpendicular = 0x12032810,
      .vec3_project_onto_plane = 0x12031d90,
      .vec3_rotate_about_axis = 0x12031a60,
      .mat3_apply_to_vec3 = 0x12032120,
      .mat3_product = 0x120324a0,
      .mat3_copy = 0x12031d50,
      .random_step = 0x12031990,
      .random_fraction = 0x120319b0,
      .random_signed_fraction = 0x120319e0,
      .direction_from_index = 0x12031a00,
      .set_identity_axis = 0x12031d20,
      .unpack_box_bounds = 0x120320a0,
      .quaternion_to_matrix = 0x12032240,
      .slerp_quaternions = 0x12032320,
      .direction_table = kDirectionTable,
      .direction_fallback = kOriginVector,
      .axis_scratch = {kAxisSinYaw, kAxisCosYaw, kAxisSinPitch, kAxisCosPitch, kAxisSinRoll, kAxisCosRoll},
      .direction_scratch = {kDirectionSinYaw, kDirectionCosYaw, kDirectionSinPitch, kDirectionCosPitch,
                            kDirectionSinRoll, kDirectionCosRoll},
      .zero_f = fw::float_at(kFloatZero),
      .one_f = fw::float_at(kFloatOne),
      .half = fw::double_at(kDoubleHalf),
      .one = fw::double_at(kDoubleOne),
      .minus_one = fw::double_at(kDoubleMinusOne),
      .zero = fw::double_at(kDoubleZero),
      .degrees_per_step = fw::double_at(kDegreesPerTurnStep),
      .steps_per_degree = fw::double_at(kTurnStepsPerDegree),
      .full_turn_f = fw::float_at(kFloatFullTurn),
      .half_turn_f = fw::float_at(kFloatHalfTurn),
      .minus_half_turn_f = fw::float_at(kFloatMinusHalfTurn),
      .full_turn = fw::double_at(kDoubleFullTurn),
      .half_turn = fw::double_at(kDoubleHalfTurn),
      .quarter_turn_f = fw::float_at(kFloatQuarterTurn),
      .three_quarters_f = fw::float_at(kFloatThreeQuarterTurn),
      .to_degrees = fw::double_at(kRadiansToDegrees),
      .minus_to_degrees = fw::double_at(kMinusRadiansToDegrees),
      .to_radians = fw::double_at(kDegreesToRadians),
      .rotation_factor_a = fw::double_at(kRotationFactorA),
      .rotation_factor_b = fw::double_at(kRotationFactorB),
      .pitch_threshold = fw::double_at(kLevelPitchThreshold),
      .slerp_threshold = fw::double_at(kSlerpThreshold),
      .random_scale = fw::float_at(kRandomScale),
  };

  static constexpr fw::ByteOrderProfile kByteOrder{.to_little_endian16 = 0x12032890,
                                                   .swap16 = 0x120328b0,
                                                   .keep16 = 0x120328f0,
                                                   .swap16_wide = 0x12032900,
                                                   .swap32 = 0x12032950,
                                                   .keep32 = 0x120329d0,
                                                   .swap_float = 0x120329e0,
                                                   .keep_float = 0x12032a10,
                                                   .init = 0x12032a20,
                                                   .table = kByteOrderTable,
                                                   .big_endian_flag = kHostBigEndianFlag};

  // Arrays (array.h): argument lists, String arrays and plain values.
  static constexpr fw::ArrayProfile kArray{
      .grow_arguments = 0x1201e930,
      .append_argument = 0x1201eb00,
      .argument_at = 0x1201ebd0,
      .release_arguments = 0x12031510,
      .assign_argument = 0x1201ed10,
      .destroy_argument = 0x12008790,
      .delete_argument = 0x12008730,
      .destroy_argument_spec = 0x12030b10,
      .grow_strings = 0x1201ede0,
      .destroy_strings = 0x1201ec00,
      .clear_strings = 0x1201ec40,
      .delete_strings = 0x12008810,
      .grow_pointers = 0x1201ef80,
      .append_pointer = 0x1201f020,
      .clear_storage = 0x1201edb0,
      .element_at = 0x12031830,
      .argument_construct = 0x1200cba0,
      .list_index_text = 0x12044358,
  };

  // Class registry, ClassRoot, object allocation and weak references (registry.h, object.h); the
  // handler-table builders are the event tables' rows with the same body.
  static constexpr fw::ClassProfile kClass{
      .initialise_head = 0x1202b580,
      .construct_record = 0x1202b5b0,
      .destroy_record = 0x1202b6a0,
      .build_handler_table = 0x1202b710,
      .build_all_handler_tables = 0x1202b7f0,
      .look_up_by_name = 0x1202b840,
      .create = 0x1202b9c0,
      .get_class_record = 0x1202ba20,
      .allocate_object = 0x1202ba30,
      .free_object = 0x1202ba70,
      .root_construct = 0x1202baa0,
      .root_deleting_destructor = 0x1202bab0,
      .root_destruct = 0x1202bad0,
      .clear_weak_references = 0x1202bae0,
      .print_class_message = 0x1202bb30,
      .raise_class_error = 0x1202bbb0,
      .get_class_name = 0x1202bc30,
      .get_second_name = 0x1202bc40,
      .print_to_stream = 0x1202b8f0,          // the class listings'
      .print_to_stream_console = 0x1202cb60,  // the event code's
      .weak_set = 0x120306a0,
      .weak_destruct = 0x1202f370,
      .weak_deleting_destructor = 0x120305e0,
      .weak_deleting_destructor_b = 0x12031860,
      .registry_head = kClassRegistryHead,
      .live_bytes = kObjectBytes,
      .live_count = kObjectCount,
      .root_vtable = 0x1204141c,
      .weak_vtable_live = 0x1204142c,
      .weak_vtable_dead = 0x12041430,
      .empty_text = 0x12161c98,
      .summary_format = 0x12049574,
      .class_message_format = 0x120495fc,
      .root = {.initialiser = 0x1202b950,
               .registration = 0x1202b960,
               .exit = 0x1202b9a0,
               .record = kClassRootRecord,
               .guard = kClassRootGuard,
               .name = 0x1204956c,
               .super_name = 0x120495f4,
               .responses = kClassRootResponses,
               .factory = 0x1202b9c0,
               .size = 8},
      .compare_names = 0x12032ef0,         // CompareTextNoCase
      .count_defined_events = 0x1202dd60,  // CountDefinedEvents
      .object_alloc = fw::table_slot(kServiceTable, 4),  // AllocateClientGameMemory: tag 5
      .object_free = fw::table_slot(kServiceTable, 5),   // FreeFileMemory
      .developer_print = fw::table_slot(kServiceTable, 2),
      .console_print = fw::table_slot(kServiceTable, 1),
      .error_report = fw::table_slot(kServiceTable, 6),
      .stream_console = fw::table_slot(kServiceTable, 2),
      .stream_console_second = fw::table_slot(kServiceTable, 1),
      .message_name = fw::MessageName::SecondUnlessNull,
  };

  static constexpr fw::EventsProfile kEvents{
      .label = "client game",
      .define = 0x1202f710,
      .construct_default = 0x1202f310,
      .destroy = 0x1202fea0,
      .deleting_destructor = 0x1202f350,
      .get_class_record = 0x1202daf0,
      .create_instance = 0x1202da90,  // Event::Factory
      .create_tables = 0x1202f0f0,    // EventTables::Initialise
      .count_defined = 0x1202dd60,
      .sort_names = 0x1202ddf0,
      .compare_names = 0x1202dd80,     // EventTables::CompareSortedNames
      .number_at_sorted = 0x1202de50,  // EventTables::EventAtSortedPosition
      .find_by_name = 0x1202de90,
      .get_name_string = 0x12030fb0,
      .allocate_from_pool = 0x1202db00,
      .allocate_node = 0x1202db80,
      .return_to_pool = 0x1202dba0,   // Event::ReleaseToPool
      .pool_initialise = 0x1202dc00,  // EventPool::Start
      .pool_release = 0x1202dc90,     // EventPool::End
      .free_node = 0x1202dd40,
      .construct_from_definition = 0x1202f3d0,
      .construct_by_name = 0x1202fb20,
      .construct_by_name_variant = 0x1202fd70,
      .handles_event_named = 0x12030960,
      .event_class = {.initialiser = 0x1202da20, .registration = 0x1202da30,
                      .exit = 0x1202da70,  // Event::ReleaseClassRecord
                      .record = kEventClassRecord, .guard = kEventRecordReleased, .name = 0x12049a64,
                      .super_name = 0x1204956c, .responses = 0x12192a00},
      .class_record_ctor = 0x1202b5b0,
      .class_record_dtor = 0x1202b6a0,
      .class_root_dtor = 0x1202bae0,
      .weak_set = 0x120306a0,
      .grow_pointers = 0x1201ef80,
      .string_from_text = 0x120071e0,
      .string_assign = 0x12007ae0,
      .string_destroy = 0x12007180,
      .argument_ctor = 0x1200cba0,
      .print_class_message = 0x1202bb30,
      .report_error = fw::table_slot(kServiceTable, 6),
      .unknown_name_print = fw::table_slot(kServiceTable, 1),  // PrintMessage
      .name_table = kEventNames,
      .flag_table = kEventFlags,
      .sorted_numbers = kSortedEventNumbers,
      .documented = kDocumentedEvents,
      .unsorted = kEventNamesUnsorted,
      .cache = kLastFoundEvent,
      .lookup_count = kEventLookupCount,
      .compare_count = kEventCompareCount,
      .cache_hits = kEventCacheHitCount,
      .free_list = kFreeEvents,
      .queue = kQueuedEvents,
      .live_list = kLiveEvents,
      .free_count = kFreeEventCount,
      .queue_count = kQueuedEventCount,
      .pool_bytes = kEventPoolBytes,
      .clock_ms = kClientTime,
      .clock_factor = 0x12041300,  // float
      .pool_nodes = 512,
      .event_vtable = 0x12041424,
      .root_vtable = 0x1204141c,
      .live_ref_vtable = 0x1204142c,
      .dead_ref_vtable = 0x12041430,
      .placeholder_text = 0x120495f4,
      .list_index_text = 0x12044358,
      .write_index_text = 0x12049a6c,
      .unknown_name_format = 0x12049c60,
      .handles_place = 0x12049d08,
      .handles_format = 0x12049d14,
      .documented_by_documentation = true,
  };
  static constexpr std::array<fw::EventStatic, 6> kEventStatics{{
      fw::event_definition(0x1202c9c0, 0x1202c9d0, 0x1202ca00, 0x121928a0, 0x120498d0, -1, 0, 0, 0x120498e0),
      fw::event_definition(0x1202ca10, 0x1202ca20, 0x1202ca50, 0x12192820, 0x12049904, -1, 0, 0, 0x1204990c),
      fw::default_event(0x1202ca60, 0x1202ca70, 0x1202ca90, 0x121928f0),
      fw::default_event(0x1202caa0, 0x1202cab0, 0x1202cad0, 0x12192978),
      fw::default_event(0x1202cae0, 0x1202caf0, 0x1202cb10, 0x12192778),
      fw::default_event(0x1202cb20, 0x1202cb30, 0x1202cb50, 0x121927c8),
  }};
  // Event arguments: text and float constructors and the readers, which take no owner but AsText.
  static constexpr fw::ArgsProfile kArgs{
      .construct_default = 0x1200cba0,
      .construct_from_text = 0x1202cbc0,
      .construct_from_string = 0x1202cd10,
      .construct_from_float = 0x12018bc0,
      .as_text = 0x1202d050,
      .as_text_second = 0x1202cdd0,
      .as_int = 0x1202d2d0,
      .as_float = 0x1202d330,
      .as_vector = 0x1202d3a0,
      .report_argument_error = 0x12030720,
      .argument_as_text = 0x1200d510,
      .format_to_static = 0x12032af0,
      .vector_assign = 0x12004930,  // Vec3Assign
      .console_print = fw::table_slot(kServiceTable, 1),  // PrintMessage
      .argument_vtable = 0x120412bc,
      .root_vtable = 0x1204141c,
      .empty_text = kEmptyText,
      .vector_format = 0x12049950,
      .integer_format = kStringNumberFormat,
      .float_format = kStringFloatFormat,
      .entity_format = 0x12049948,
      .scan_format = 0x120447b0,
      .zero_vector = kZeroVector,
      .float_zero = kFloatZero,
      .index_format = 0x12047ba0,
      .error_line_format = 0x12049cf4,
      .vector_cases = 0x1202d47c,
      .vector_case_text = 0x1202d3c4,
      .vector_case_zero = 0x1202d40d,
      .vector_case_zero_b = 0x1202d432,
      .vector_case_keep = 0x1202d458,
  };

  // Argument specifications of documented definitions (formats.h).
  static constexpr fw::FormatsProfile kFormats{
      .parse_format_specs = 0x1202ff90,
      .release_format_specs = 0x12030640,
      .construct = 0x120308f0,
      .deleting_destructor = 0x12031880,
      .parse = 0x1202d4a0,              // ArgumentSpec::Setup
      .print_ranges = 0x1202d7f0,       // ArgumentSpec::PrintRange
      .print_description = 0x1202d970,  // ArgumentSpec::Print
      .assign = 0x120318e0,
      .append = 0x12031540,
      .resize = 0x12031630,
      .shared_destroy = 0x12030b10,  // ArgumentSpec::~ArgumentSpec, the argument destructor's body
      .report_argument_error = 0x12030720,
      .write_listing_text = 0x1202cb60,   // PrintToStream, the event code's copy
      .element_at = 0x12031830,
      .string_array_resize = 0x1201ede0,  // ObjectArray::GrowWithConstructors
      .string_array_free = 0x1201ec00,    // ObjectArray::DestroyStrings
      .free_object = 0x1202ba70,
      .class_root_destroy = 0x1202bae0,
      .unclosed_print = fw::table_slot(kServiceTable, 1),  // PrintMessage
      .vtable = 0x12041434,
      .root_vtable = 0x1204141c,
      .delimiters = 0x12048040,
      .empty_text = kEmptyText,
      .nameless_format = 0x12049cb8,
      .leftover_format = 0x12049c7c,
      .unclosed_format = 0x1204995c,
      .optional_prefix = 0x12049a60,
      .optional_suffix = 0x12049a24,
      .name_format = 0x12048a1c,
      .kind_names = {0x12049a34, 0x12049a50, 0x12049a28, 0x12049a44, 0x12049a3c, 0x12049a58},
      .both_integer = 0x12049a08,
      .both_float = 0x120499f8,
      .min_integer = 0x120499e4,
      .min_float = 0x120499d0,
      .max_integer = 0x120499bc,
      .max_float = 0x120499a8,
      .text_value = 0x12049a1c,
  };

  // Event receivers, delivery, the queue, the trace line, start-up and shutdown (delivery.h).
  static constexpr fw::DeliveryProfile kDelivery{
      .deliver_now = 0x12030b90,
      .schedule = 0x12030e60,
      .cancel_all = 0x120310a0,
      .destructor = 0x12031100,
      .clear_all = 0x12031160,        // DeleteAllEvents
      .create_instance = 0x12030860,  // EventReceiver::Factory
      .get_class_record = 0x120308b0,
      .handle_delete = 0x120308c0,           // EventReceiver::DeleteSelf
      .handle_deferred_delete = 0x120308d0,  // EventReceiver::ScheduleSelfEvent
      .print_trace_line = 0x1202e3f0,        // Event::PrintDescription
      .post_new_event = 0x120314a0,
      .initialise = 0x12031290,
      .shutdown = 0x12031340,
      .parse_all_formats = 0x120311f0,
      .release_all_formats = 0x12031240,
      .receiver_class = {.initialiser = 0x120307f0,   // EventReceiver::InitialiseClass
                         .registration = 0x12030800,
                         .exit = 0x12030840,          // EventReceiver::ReleaseClassRecord
                         .record = kEventReceiverRecord, .guard = kEventReceiverRecordReleased,
                         .name = 0x12047b8c, .super_name = 0x1204956c, .responses = 0x120498b8,
                         .factory = 0x12030860, .size = 8},
      .trace = fw::TraceForm::Reduced,
      .nested_no_handler_report = true,
      .report_argument_error = 0x12030720,
      .as_text = 0x1202cdd0,      // EventArgument::AsTextSecond
      .argument_at = 0x1201ebd0,  // EventArgument::ArrayElementAt
      .parse_format_specs = 0x1202ff90,
      .release_format_specs = 0x12030640,
      .console_print = fw::table_slot(kServiceTable, 1),
      .developer_print = fw::table_slot(kServiceTable, 2),
      .debugger_print = fw::table_slot(kServiceTable, 3),
      .error_report = fw::table_slot(kServiceTable, 6),
      .clock = fw::table_slot(kServiceTable, 7),
      .console_variable = fw::table_slot(kServiceTable, 8),
      .running = kEventSystemRunning,
      .trace_variable = kEventTraceVariable,
      .handler_time_variable = kHandlerTimeLimitVariable,
      .variables = {{{0x12049e84, 0x120481b8, kEventTraceVariable},
                     {0x12049e70, 0x12049e80, kEventSystemVariableB},
                     {0x12049e60, 0x120481b8, kHandlerTimeLimitVariable},
                     {0x12049e50, 0x120481b8, kEventSystemVariableD}}},
      .receiver_vtable = 0x120412ac,
      .deferred_definition = kDeferredDeleteEvent,
      .in_delivery_text = 0x12049e1c,
      .nesting_text = 0x12049d74,
      .beyond_table_format = 0x12049dc4,
      .slow_format = 0x12049db8,
      .texts = {.first = 0x12049b64,
                .console_origin = 0x12049b48,
                .other_origin = 0x12049b58,
                .argument = 0x12049b44,
                .argument_error = 0x12047ba0,
                .empty = kEmptyText,
                .closing = 0x120442b8},
  };

  // Console listings of events and classes (listings.h); the command handlers are the module's.
  static constexpr fw::ListingsProfile kListings{
      .list_events = 0x1202dff0,              // EventTables::ListDefinedEvents
      .list_pending = 0x1202e6b0,             // ListPendingEvents
      .write_documentation = 0x1202e7b0,      // Event::PrintDocumentation
      .write_documentation_unless_hidden = 0x1202ec20,  // Event::PrintDocumentationIfVisible
      .write_all_documentation = 0x1202ec50,  // EventTables::DumpDocumentation
      .print_class_list = 0x1202b880,         // reached by a jump from its command
      .print_class_ancestry = 0x1202b8b0,     // PrintClassChain
      .print_class_events = 0x1202bc50,       // ListClassEvents
      .write_class_section = 0x1202c220,      // DocumentClass
      .print_class_details = 0x1202c370,      // reached by a jump from its command
      .compare_prefix = 0x12032e50,           // CompareTextNoCaseN
      .event_text = kClass.print_to_stream_console,  // PrintToStream, console copy
      .class_text = kClass.print_to_stream,          // PrintToStream, developer copy
      .print_format = 0x1202d970,             // ArgumentSpec::Print
      .trace_line = 0x1202e3f0,               // Event::PrintDescription
      .print = fw::table_slot(kServiceTable, 1),
      .developer_print = fw::table_slot(kServiceTable, 2),
      .missing_tables_print = fw::table_slot(kServiceTable, 1),
      .hidden_gate = kHiddenCountVariable,
      .class_count = kDocumentedClassCount,
      .event_count = kDocumentedEventCount,
      .missing_tables_text = 0x12049b38,
      .marks_template = 0x12049b34,
      .name_line_format = 0x12049b28,
      .summary_format = 0x12049ac8,
      .hidden_format = 0x12049aac,
      .pending_format = 0x12049b70,
      .html_header_format = 0x12049bec,
      .plain_header_format = 0x12049bdc,
      .plain_header_marked_format = 0x12049be4,
      .formats_open_html = 0x12049bd4,
      .formats_open_plain = 0x12049bd0,
      .formats_separator = 0x12049bcc,
      .formats_close_html = 0x12049bb8,
      .formats_close_plain = 0x12049bb4,
      .no_formats_html = 0x12049ba8,
      .no_formats_plain = 0x120442b8,
      .documentation_html_format = 0x12049b98,
      .documentation_plain_format = 0x12049b90,
      .listing_header_a = 0x12049c48,
      .listing_header_b = 0x12049c30,
      .default_file_name = 0x12049c20,
      .file_written_format = 0x12049c00,
      .file_suffix = 0x12049710,
      .file_mode = 0x1204970c,
      .one_name_format = 0x120495dc,
      .unknown_class_format = 0x120495e0,
      .events_rule = 0x120496d0,
      .events_heading = 0x120496b4,
      .events_separator = 0x12049678,
      .level_rule = 0x1204963c,
      .level_heading = 0x1204962c,
      .events_written_format = 0x1204960c,
      .section_open = 0x120442b8,
      .class_heading_second = 0x12049778,
      .class_heading = 0x1204975c,
      .superclass_line = 0x12049740,
      .after_superclasses = 0x12049738,
      .before_events = 0x12049728,
      .section_close = 0x12049718,
      .reference_file_name = 0x12049890,
      .reference_title = 0x1204987c,
      .reference_header = {0x12049874, 0x1204986c, 0x12049850, 0x12049844, 0x1204983c, 0x12049834, 0x12049814,
                           0x1204980c},
      .reference_header_lines = 8,
      .reference_footer_rule = 0x12049804,
      .reference_totals = 0x120497e0,
      .reference_closing = {0x120497d8, 0x120497cc, 0x120497c0},
      .reference_written_format = 0x120497a0,
  };

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::cgame

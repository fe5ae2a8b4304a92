#pragma once
// The game module's copy of the object framework: where each shared routine and its data lie.
#include <cstdint>
#include <vector>

#include "game/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/array.h"
#include "modules/framework/string.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"
#include "modules/framework/math.h"
#include "modules/framework/registry.h"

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

  // Arrays (array.h): argument lists, String arrays, pointers, pairs and pair-list records.
  static constexpr fw::ArrayProfile kArray{
      .grow_arguments = 0x11028600,     // EventArgumentList::Resize
      .append_argument = 0x110287d0,    // EventArgumentList::Append
      .argument_at = 0x110288a0,        // EventArgumentList::ObjectAt
      .release_arguments = 0x11028fc0,  // EventArgumentList::FreeObjects
      .assign_argument = 0x11028e20,
      .destroy_argument = 0x11006f10,
      .grow_strings = 0x11028430,     // ObjectArray::Resize
      .destroy_strings = 0x11028f80,  // StringArray::FreeObjects
      .grow_pointers = 0x11065390,
      .append_pointer = 0x11136960,
      .delete_array = 0x11007780,
      .resize_pairs = 0x110650d0,
      .append_pair = 0x11064fc0,
      .pair_at = 0x110650a0,
      .resize_records = 0x11065170,
      .delete_records = 0x11065430,
      .append_string = 0x11065490,    // the String array at +28 of its owner
      .append_string_b = 0x11065580,  // ... at +44
      .string_array = 28,
      .string_array_b = 44,
      .argument_construct = 0x1100d6a0,
      .record_construct = 0x11060bf0,
      .record_destroy = 0x11061920,
      .list_index_text = 0x1116e104,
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

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::game

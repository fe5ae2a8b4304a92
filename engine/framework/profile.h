#pragma once
// The engine module's copy of the object framework: where each shared routine and its data lie.
#include <cstdint>
#include <vector>

#include "engine/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/array.h"
#include "modules/framework/registry.h"
#include "modules/framework/string.h"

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

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::engine

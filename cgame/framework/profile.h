#pragma once
// The cgame module's copy of the object framework: where each shared routine and its data lie.
#include <cstdint>
#include <vector>

#include "cgame/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/string.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"
#include "modules/framework/math.h"
#include "modules/framework/byteorder.h"
#include "modules/framework/registry.h"

namespace recomp::cgame {

struct CgameFw {
  using Crt = crt::CgameCrt;
  static constexpr const char* kName = Crt::kProfile.name;
  static constexpr uint32_t kServiceTable = kClientGameImports;

  static constexpr fw::StringProfile kString{};

  static constexpr fw::TextProfile kText{};

  static constexpr fw::TokenizerProfile kTokenizer{};

  static constexpr fw::MathProfile kMath{};

  static constexpr fw::ByteOrderProfile kByteOrder{};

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

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::cgame

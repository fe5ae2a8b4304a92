#pragma once
// The game module's copy of the object framework: where each shared routine and its data lie.
#include <cstdint>
#include <vector>

#include "game/globals.h"
#include "modules/crt/profile.h"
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

  static constexpr fw::StringProfile kString{};

  static constexpr fw::TextProfile kText{};

  static constexpr fw::TokenizerProfile kTokenizer{};

  static constexpr fw::MathProfile kMath{};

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

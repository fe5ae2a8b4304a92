#pragma once
// The cgame module's copy of the object framework: where each shared routine and its data lie.
#include <array>
#include <cstdint>
#include <vector>

#include "cgame/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/string.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"
#include "modules/framework/math.h"
#include "modules/framework/byteorder.h"
#include "modules/framework/events.h"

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
      .report_argument_error = 0x12030720,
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
      .report_error = {.slot = 6},
      .unknown_name_print = {.slot = 1},  // PrintMessage
      .argument_error_print = {.slot = 1},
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
      .argument_error_format = 0x12049cf4,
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

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::cgame

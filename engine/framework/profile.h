#pragma once
// The engine module's copy of the object framework: where each shared routine and its data lie.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/string.h"
#include "modules/framework/events.h"

namespace recomp::engine {

struct EngineFw {
  using Crt = crt::EngineCrt;
  static constexpr const char* kName = Crt::kProfile.name;

  static constexpr fw::StringProfile kString{};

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
      .report_error = {.address = 0x42d340},
      .unknown_name_print = {.address = 0x42d110},  // PrintMessage: shown in every mode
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

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::engine

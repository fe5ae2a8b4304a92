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
#include "modules/framework/events.h"

namespace recomp::game {

struct GameFw {
  using Crt = crt::GameCrt;
  static constexpr const char* kName = Crt::kProfile.name;
  static constexpr uint32_t kServiceTable = kEngineImports;

  static constexpr fw::StringProfile kString{};

  static constexpr fw::TextProfile kText{};

  static constexpr fw::TokenizerProfile kTokenizer{};

  static constexpr fw::MathProfile kMath{};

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

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::game

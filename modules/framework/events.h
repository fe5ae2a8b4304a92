#pragma once
// Events: the 80-byte Event class, its static definitions and the four event tables that number
// them, the lookup of a number by name, and the pool of dynamic events with their constructors.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/framework/argument.h"
#include "modules/framework/array.h"
#include "modules/framework/module.h"
#include "modules/framework/object.h"
#include "modules/framework/string.h"

namespace recomp::fw {

// The Event object (definitions are static objects, dynamic events pool nodes).
struct Event {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kWeakRefs = 4;  // ClassRoot: first WeakReference pointing here
  static constexpr uint32_t kNumber = 8;
  static constexpr uint32_t kFlags = 12;  // bits 0-1 nesting, 2-3 origin, 4-12 flags, 13-31 source
  static constexpr uint32_t kName = 16;   // the name table's text, shared
  static constexpr uint32_t kFormat = 20;
  static constexpr uint32_t kArgumentNames = 24;
  static constexpr uint32_t kDocumentation = 28;
  static constexpr uint32_t kArguments = 32;  // owned EventArgument list, or 0
  static constexpr uint32_t kFormats = 36;    // owned parsed formats, or 0
  static constexpr uint32_t kSource = 40;     // -1: none
  static constexpr uint32_t kShortA = 44;     // int16: kept by the game's saved form only
  static constexpr uint32_t kShortB = 46;     // int16: the same
  static constexpr uint32_t kReceiver = 48;   // a 16-byte WeakReference
  static constexpr uint32_t kFireTime = 64;   // float
  static constexpr uint32_t kTag = 68;
  static constexpr uint32_t kNext = 72;  // links of the free, live and queue lists
  static constexpr uint32_t kPrevious = 76;
  static constexpr uint32_t kSize = 80;

  // The flag word.
  static constexpr uint32_t kNestingMask = 3;    // bits 0-1: delivery nesting
  static constexpr uint32_t kOriginMask = 0xC;   // bits 2-3: origin
  static constexpr uint32_t kConsoleOrigin = 4;  // a console or client command
  static constexpr uint32_t kScriptOrigin = 8;
  static constexpr uint32_t kFlagBits = 0x1FF0;  // bits 4-12: the event's flags
  static constexpr uint32_t kLowFlags = 0x1FFF;  // bits 0-12: nesting, origin, event flags
  static constexpr uint32_t kSourceShift = 13;   // bits 13-31: the source number
};

// Where one module keeps its copy (P::kEvents). A routine address of 0: this copy has none here.
struct EventsProfile {
  // The Event class's registration, the three-routine form of a static class record.
  struct ClassRow {
    uint32_t initialiser = 0, registration = 0, exit = 0;
    uint32_t record = 0, guard = 0;  // guard: bit 0 set once the record has left the registry
    uint32_t name = 0, second_name = 0, super_name = 0, responses = 0;
  };

  const char* label = "";  // names the copy in stops: "game event pool: ..."

  // Routines built here.
  uint32_t define = 0, construct_default = 0, destroy = 0, deleting_destructor = 0, get_class_record = 0,
           create_instance = 0, create_tables = 0, count_defined = 0, sort_names = 0, compare_names = 0,
           number_at_sorted = 0, find_by_name = 0, element_at = 0, append_pointer = 0, get_name_string = 0,
           allocate_from_pool = 0, allocate_node = 0, return_to_pool = 0, pool_initialise = 0,
           pool_release = 0, free_node = 0, construct_from_definition = 0, construct_variant = 0,
           construct_by_name = 0, construct_by_name_variant = 0, handles_event_named = 0;
  ClassRow event_class{};

  // Routines of other areas, called by address.
  uint32_t class_record_ctor = 0, class_record_dtor = 0;
  uint32_t class_root_dtor = 0;  // clears the weak references; stores no vtable
  uint32_t weak_set = 0;
  uint32_t grow_pointers = 0;     // table appends are inline unless append_pointer is built here
  uint32_t string_reserve = 0;    // name strings are built inline with it...
  uint32_t string_from_text = 0;  // ...or by this constructor
  uint32_t string_assign = 0, string_destroy = 0;
  uint32_t argument_ctor = 0;
  uint32_t print_class_message = 0;

  // Services: the engine calls them by address, the game and the client game through a slot of
  // their service table.
  Route report_error{}, unknown_name_print{};

  // Globals.
  uint32_t name_table = 0, flag_table = 0, sorted_numbers = 0, documented = 0, unsorted = 0;
  uint32_t cache = 0, lookup_count = 0, compare_count = 0, cache_hits = 0, placeholder_number = 0;
  uint32_t free_list = 0, queue = 0, live_list = 0;  // pointers to the sentinels
  uint32_t free_count = 0, queue_count = 0, pool_bytes = 0;
  // Stamp of a handed-out node: the level time copied, or the millisecond clock times a factor.
  uint32_t level_time = 0, clock_ms = 0, clock_factor = 0;
  uint32_t pool_nodes = 0;

  // Module data.
  uint32_t event_vtable = 0, root_vtable = 0, live_ref_vtable = 0, dead_ref_vtable = 0;
  uint32_t placeholder_text = 0, list_index_text = 0, write_index_text = 0, null_source_text = 0,
           unknown_name_format = 0, handles_place = 0, handles_format = 0;
  uint32_t empty_name_text = 0;  // the text of a nameless event's name string; 0: a null text

  // A definition with documentation enters DocumentedEvents unless this text begins with '_':
  // the name (game, engine) or the documentation (client game).
  bool documented_by_documentation = false;

  constexpr std::array<uint32_t, 29> routines() const {
    return {define, construct_default, destroy, deleting_destructor, get_class_record, create_instance,
            create_tables, count_defined, sort_names, compare_names, number_at_sorted, find_by_name, element_at,
            append_pointer, get_name_string, allocate_from_pool, allocate_node, return_to_pool,
            pool_initialise, pool_release, free_node, construct_from_definition, construct_variant,
            construct_by_name, construct_by_name_variant, handles_event_named,
            event_class.initialiser, event_class.registration, event_class.exit};
  }
};

template <class P>
struct Events {
  static_assert(all_in_code<typename P::Crt>(P::kEvents), "a routine address lies outside the module's code");

  // Event definitions and the tables.
  static uint32_t Define(CpuContext& c, uint32_t self, uint32_t name, int32_t flags, uint32_t format,
                         uint32_t argument_names, uint32_t documentation);
  static uint32_t ConstructDefault(CpuContext& c, uint32_t self);
  static void EventDestructor(CpuContext& c, uint32_t self);
  static uint32_t DeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags);
  static uint32_t GetClassRecord(CpuContext& c, uint32_t self);
  static uint32_t CreateInstance(CpuContext& c);
  static void InitialiseClass(CpuContext& c);
  static void RegisterClass(CpuContext& c);
  static void UnregisterClass(CpuContext& c);
  static void CreateTables(CpuContext& c);
  static int32_t CountDefinedEvents(CpuContext& c);
  static void SortNames(CpuContext& c);
  static int32_t CompareNames(CpuContext& c, uint32_t a, uint32_t b);
  static uint32_t NumberAtSortedPosition(CpuContext& c, int32_t position);
  static uint32_t FindByName(CpuContext& c, uint32_t string);
  static uint32_t ElementAt(CpuContext& c, uint32_t self, int32_t index);
  static void AppendPointer(CpuContext& c, uint32_t self, uint32_t value);
  static uint32_t GetNameString(CpuContext& c, uint32_t self, uint32_t result);

  // The pool and dynamic events.
  static uint32_t AllocateFromPool(CpuContext& c, uint32_t size);
  static uint32_t AllocateNode(CpuContext& c);
  static void ReturnToPool(CpuContext& c, uint32_t node);
  static void InitialisePool(CpuContext& c);
  static void ReleasePool(CpuContext& c);
  static void FreeNode(CpuContext& c, uint32_t node);
  static uint32_t ConstructFromDefinition(CpuContext& c, uint32_t self, uint32_t source);
  static uint32_t ConstructVariant(CpuContext& c, uint32_t self, uint32_t source);
  static uint32_t ConstructByName(CpuContext& c, uint32_t self, uint32_t name);
  static uint32_t ConstructByNameVariant(CpuContext& c, uint32_t self, uint32_t string);

  static int32_t HandlesEventNamed(CpuContext& c, uint32_t self, uint32_t name);

  // The lookup of a name's number with the cache and the three counters, as the constructors
  // and FindByName do it inline; 0 for a null text, before the tables exist and when not found.
  static uint32_t lookup(CpuContext& c, uint32_t text);

  static std::vector<DispatchEntry> entries();
};

// Direct calls.
template <class P>
inline constexpr DispatchEntry kDefineEvent = this_at<P::kEvents.define, &Events<P>::Define, 20>;
template <class P>
inline constexpr DispatchEntry kConstructDefaultEvent =
    this_at<P::kEvents.construct_default, &Events<P>::ConstructDefault, 0>;
template <class P>
inline constexpr DispatchEntry kDestroyEvent = this_at<P::kEvents.destroy, &Events<P>::EventDestructor, 0>;
template <class P>
inline constexpr DispatchEntry kRegisterEventClass = c_at<P::kEvents.event_class.registration, &Events<P>::RegisterClass>;
template <class P>
inline constexpr DispatchEntry kCreateEventTables = c_at<P::kEvents.create_tables, &Events<P>::CreateTables>;
template <class P>
inline constexpr DispatchEntry kSortEventNames = c_at<P::kEvents.sort_names, &Events<P>::SortNames>;
template <class P>
inline constexpr DispatchEntry kFindEventByName = c_at<P::kEvents.find_by_name, &Events<P>::FindByName>;
template <class P>
inline constexpr DispatchEntry kEventElementAt = this_at<P::kEvents.element_at, &Events<P>::ElementAt, 4>;
template <class P>
inline constexpr DispatchEntry kEventAppendPointer = this_at<P::kEvents.append_pointer, &Events<P>::AppendPointer, 4>;
template <class P>
inline constexpr DispatchEntry kEventNameString = this_at<P::kEvents.get_name_string, &Events<P>::GetNameString, 4>;
template <class P>
inline constexpr DispatchEntry kAllocateEvent = c_at<P::kEvents.allocate_from_pool, &Events<P>::AllocateFromPool>;
template <class P>
inline constexpr DispatchEntry kAllocateEventNode = c_at<P::kEvents.allocate_node, &Events<P>::AllocateNode>;
template <class P>
inline constexpr DispatchEntry kReturnEventToPool = c_at<P::kEvents.return_to_pool, &Events<P>::ReturnToPool>;
template <class P>
inline constexpr DispatchEntry kFreeEventNode = c_at<P::kEvents.free_node, &Events<P>::FreeNode>;
template <class P>
inline constexpr DispatchEntry kConstructEventFromDefinition =
    this_at<P::kEvents.construct_from_definition, &Events<P>::ConstructFromDefinition, 4>;
template <class P>
inline constexpr DispatchEntry kConstructEventByName =
    this_at<P::kEvents.construct_by_name, &Events<P>::ConstructByName, 4>;

// ---- static events ----

// One static Event object with its three routines: the initialiser (listed in the module's
// initialiser table) runs the constructor routine and registers the destructor routine with the
// runtime's atexit; the constructor routine runs the definition constructor with the row's five
// values, or the default constructor; the destructor routine runs ~Event. A routine the module
// gives no address takes one from <module>/assigned_addresses.h.
struct EventStatic {
  uint32_t initialiser = 0, constructor = 0, destructor = 0;
  uint32_t object = 0;
  bool definition = false;  // false: the default constructor
  uint32_t name = 0;
  int32_t flags = -1;
  uint32_t format = 0, argument_names = 0, documentation = 0;
};

constexpr EventStatic event_definition(uint32_t initialiser, uint32_t constructor, uint32_t destructor,
                                       uint32_t object, uint32_t name, int32_t flags, uint32_t format,
                                       uint32_t argument_names, uint32_t documentation) {
  return {initialiser, constructor, destructor, object, true, name, flags, format, argument_names, documentation};
}
constexpr EventStatic default_event(uint32_t initialiser, uint32_t constructor, uint32_t destructor,
                                    uint32_t object) {
  return {initialiser, constructor, destructor, object, false, 0, -1, 0, 0, 0};
}

// The three entries of each row of a module's table of static events (Rows: a constexpr array).
template <class P, const auto& Rows>
struct EventStatics {
  template <size_t I>
  static void initialise(CpuContext& c);
  template <size_t I>
  static void construct(CpuContext& c);
  template <size_t I>
  static void destruct(CpuContext& c);

  static std::vector<DispatchEntry> entries();

 private:
  static constexpr bool static_routine(uint32_t address);
};

}  // namespace recomp::fw

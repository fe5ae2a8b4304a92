#pragma once
// The class registry: one static ClassRecord per registered class in a ring behind a head record,
// lookups by name, kinship tests and the per-class handler tables, written once for every module
// copy. Also the profile of the class framework (this header and object.h) and the static-class
// pattern (ClassStatic, docs/module-code.md point 12).
#include <array>
#include <cstdint>
#include <vector>

#include "modules/framework/module.h"

namespace recomp::fw {

// ClassRecord, 44 bytes: a class's static record (or the ring's head, which describes no class).
struct ClassRecord {
  static constexpr uint32_t kName = 0;           // text
  static constexpr uint32_t kSecondName = 4;     // text; the module's empty text when registered without one
  static constexpr uint32_t kSuperName = 8;      // text
  static constexpr uint32_t kFactory = 12;       // routine without arguments, or 0
  static constexpr uint32_t kInstanceSize = 16;  // int32
  static constexpr uint32_t kResponses = 20;     // ResponseTable, or 0
  static constexpr uint32_t kHandlerCount = 24;  // int32 entries of the handler table
  static constexpr uint32_t kHandlers = 28;      // C runtime block of handler-word addresses, or 0
  static constexpr uint32_t kSuper = 32;         // superclass record, 0 for a root or an absent superclass
  static constexpr uint32_t kNext = 36;
  static constexpr uint32_t kPrevious = 40;
  static constexpr uint32_t kSize = 44;
};

// A ResponseTable is a run of these pairs, ended by one whose definition is 0.
struct ResponsePair {
  static constexpr uint32_t kDefinition = 0;  // static Event definition: the registry reads its number
  static constexpr uint32_t kHandler = 4;     // method, or 0: the class answers nothing for that event
  static constexpr uint32_t kSize = 8;
};

// How a copy reaches a service of the engine: slot `at` of the module's service table (read at
// every call), or, with table 0, the routine at address `at`.
struct Route {
  uint32_t table = 0;
  uint32_t at = 0;
};
constexpr Route table_slot(uint32_t table, uint32_t slot) { return Route{table, slot}; }
constexpr Route routine_at(uint32_t address) { return Route{0, address}; }
inline uint32_t route_target(const CpuContext& c, Route r) {
  return r.table != 0 ? service_slot(c, r.table, r.at) : r.at;
}

// One static class: its initialiser, registration and exit routine (registration 0: the
// initialiser registers inline; an exit routine without an address of its own takes one from the
// module's assigned-address table), its record and guard bit, and the six registration arguments.
struct ClassRow {
  uint32_t initialiser = 0, registration = 0, exit = 0;
  uint32_t record = 0, guard = 0;
  uint32_t guard_mask = 1;
  uint32_t name = 0, second_name = 0, super_name = 0, responses = 0, factory = 0;
  int32_t size = 0;
};

// Which name a class message shows.
enum class MessageName : uint8_t {
  SecondUnlessNull,   // the second-name word unless it is 0 (so "" for a class registered without one)
  SecondUnlessEmpty,  // the second name unless its text is empty, else the class name
};

// Where one module keeps its copy (P::kClass); an address of 0: this copy has no such routine.
struct ClassProfile {
  // registry
  uint32_t initialise_head = 0, construct_record = 0, destroy_record = 0, build_handler_table = 0,
           build_all_handler_tables = 0, look_up_by_second_name = 0, look_up_by_name = 0,
           is_class_or_subclass = 0, is_class_or_subclass_by_name = 0, free_handler_table = 0,
           free_all_handler_tables = 0;
  // class root and objects
  uint32_t create = 0, get_class_record = 0, allocate_object = 0, free_object = 0, print_object_counts = 0,
           root_construct = 0, root_deleting_destructor = 0, root_destruct = 0, clear_weak_references = 0,
           print_class_message = 0, raise_class_error = 0, is_of_class_named = 0, get_class_name = 0,
           get_second_name = 0, print_to_stream = 0, print_to_stream_console = 0;
  // weak references
  uint32_t weak_set = 0, weak_destruct = 0, weak_deleting_destructor = 0, weak_deleting_destructor_b = 0;

  // globals
  uint32_t registry_head = 0;  // word: the head record, 0 before the first registration
  uint32_t live_bytes = 0, live_count = 0;  // int32 counters; 0: this copy does not count
  // data
  uint32_t root_vtable = 0;
  // WeakReference's table, and the base table its destructor stores
  uint32_t weak_vtable_live = 0, weak_vtable_dead = 0;
  uint32_t empty_text = 0;  // second name of a class registered without one
  uint32_t summary_format = 0, unknown_class_format = 0, class_message_format = 0, object_count_format = 0;
  ClassRow root{};  // ClassRoot's own registration; root.name is exempt from superclass fix-ups

  // routines of other areas, called by address
  uint32_t compare_names = 0;         // C (a, b): 0 when equal, case folded
  uint32_t count_defined_events = 0;  // C (): handler-table size

  // services
  Route object_alloc{}, object_free{};  // registered objects' memory
  uint32_t object_tag = 0;          // passed after the size; 0: the route takes the size alone
  Route developer_print{}, console_print{}, error_report{};
  Route stream_console{};  // PrintToStream's console when the stream is 0 (print_to_stream)
  Route stream_console_second{};  // the same for print_to_stream_console

  MessageName message_name = MessageName::SecondUnlessNull;
  bool message_bounded = false;  // the module's own code cuts class messages at 1,023 characters

  constexpr std::array<uint32_t, 34> routines() const {
    return {initialise_head,
            construct_record,
            destroy_record,
            build_handler_table,
            build_all_handler_tables,
            look_up_by_second_name,
            look_up_by_name,
            is_class_or_subclass,
            is_class_or_subclass_by_name,
            free_handler_table,
            free_all_handler_tables,
            create,
            get_class_record,
            allocate_object,
            free_object,
            print_object_counts,
            root_construct,
            root_deleting_destructor,
            root_destruct,
            clear_weak_references,
            print_class_message,
            raise_class_error,
            is_of_class_named,
            get_class_name,
            get_second_name,
            print_to_stream,
            print_to_stream_console,
            weak_set,
            weak_destruct,
            weak_deleting_destructor,
            weak_deleting_destructor_b,
            root.initialiser,
            root.registration,
            root.exit};
  }
};

template <class P>
struct Registry {
  static_assert(all_in_code<typename P::Crt>(P::kClass), "a routine address lies outside the module's code");

  static uint32_t InitialiseHead(CpuContext& c, uint32_t self);
  static uint32_t ClassRecord(CpuContext& c, uint32_t self, uint32_t name, uint32_t second_name,
                              uint32_t super_name, uint32_t responses, uint32_t factory, int32_t size);
  static void ClassRecordDestructor(CpuContext& c, uint32_t self);
  static void BuildHandlerTable(CpuContext& c, uint32_t self);
  static void BuildAllHandlerTables(CpuContext& c);
  static uint32_t LookUpClassBySecondName(CpuContext& c, uint32_t name);
  static uint32_t LookUpClassByName(CpuContext& c, uint32_t name);
  static int32_t IsClassOrSubclass(CpuContext& c, uint32_t base, uint32_t record);
  static int32_t IsClassOrSubclassByName(CpuContext& c, uint32_t base_name, uint32_t class_name);
  static void FreeHandlerTable(CpuContext& c, uint32_t self);
  static void FreeAllHandlerTables(CpuContext& c);

  static std::vector<DispatchEntry> entries();
};

// ClassRecord::InitialiseHead
template <class P>
inline constexpr DispatchEntry kInitialiseHead =
    this_at<P::kClass.initialise_head, &Registry<P>::InitialiseHead, 0>;
// ClassRecord::ClassRecord (class name, second name or 0, superclass name, ResponseTable, factory, size)
template <class P>
inline constexpr DispatchEntry kConstructRecord =
    this_at<P::kClass.construct_record, &Registry<P>::ClassRecord, 24>;
// ClassRecord::~ClassRecord
template <class P>
inline constexpr DispatchEntry kDestroyRecord =
    this_at<P::kClass.destroy_record, &Registry<P>::ClassRecordDestructor, 0>;
template <class P>
inline constexpr DispatchEntry kBuildHandlerTable =
    this_at<P::kClass.build_handler_table, &Registry<P>::BuildHandlerTable, 0>;
template <class P>
inline constexpr DispatchEntry kLookUpClassByName = c_at<P::kClass.look_up_by_name, &Registry<P>::LookUpClassByName>;
template <class P>
inline constexpr DispatchEntry kIsClassOrSubclass =
    c_at<P::kClass.is_class_or_subclass, &Registry<P>::IsClassOrSubclass>;
template <class P>
inline constexpr DispatchEntry kFreeHandlerTable =
    this_at<P::kClass.free_handler_table, &Registry<P>::FreeHandlerTable, 0>;

// ---- static classes ----

// The three routines a class's static registration is made of (docs/module-code.md point 12):
// the initialiser runs the registration and queues the exit routine with the module's atexit; the
// exit routine tests and sets the guard bit and then runs ClassRecord::~ClassRecord on the record.
template <class P, ClassRow R>
struct ClassStatic {
  static_assert(R.initialiser != 0 && R.exit != 0, "a static class needs an initialiser and an exit routine");
  static_assert(in_module_code<typename P::Crt>(R.initialiser) && in_module_code<typename P::Crt>(R.registration),
                "a static class's initialiser lies outside the module's code");

  // ClassRecord::ClassRecord on the record with the row's six arguments; EAX = the record.
  static uint32_t registration(CpuContext& c) {
    return call_this<uint32_t, kConstructRecord<P>>(c, R.record, R.name, R.second_name, R.super_name, R.responses,
                                                    R.factory, R.size);
  }
  static void initialiser(CpuContext& c);
  static void exit_routine(CpuContext& c) {
    const uint8_t guard = r8(c, R.guard);
    if ((guard & R.guard_mask) != 0) return;
    w8(c, R.guard, static_cast<uint8_t>(guard | R.guard_mask));
    // The guest's exit routine jumps to the destructor: no frame of its own.
    Registry<P>::ClassRecordDestructor(c, R.record);
  }
  static void add_entries(std::vector<DispatchEntry>& out) {
    add_c<R.initialiser, &initialiser>(out);
    add_c<R.registration, &registration>(out);
    add_c<R.exit, &exit_routine>(out);
  }
};

template <class P, ClassRow R>
void ClassStatic<P, R>::initialiser(CpuContext& c) {
  if constexpr (R.registration != 0)
    call_c<uint32_t, c_at<R.registration, &ClassStatic::registration>>(c);
  else
    registration(c);
  crt::api<typename P::Crt>::atexit(c, R.exit);
}

}  // namespace recomp::fw

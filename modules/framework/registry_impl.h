#pragma once
// Bodies of registry.h, included only where a module instantiates them.
#include <cstring>
#include <string>

#include "modules/framework/events.h"
#include "modules/framework/registry.h"

namespace recomp::fw {

namespace registry_detail {

// A block of `words` words from the module's C runtime heap. The guest code writes the block
// without testing it (a null block would be written at guest address 0): a heap that gives none is
// a stop naming the module and the block.
template <class P>
uint32_t heap_words(CpuContext& c, uint64_t words, const char* what) {
  const uint64_t bytes = words * 4;
  const uint32_t block =
      bytes <= 0xFFFFFFFFu ? crt::api<typename P::Crt>::operator_new(c, static_cast<uint32_t>(bytes)) : 0;
  if (block == 0)
    stop(std::string(P::kName) + " class registry: the C runtime heap gave no " + std::to_string(bytes) + "-byte " +
         what);
  return block;
}

template <class P>
int32_t compare_names(CpuContext& c, uint32_t a, uint32_t b) {
  return call_c<int32_t>(c, P::kClass.compare_names, a, b);
}

template <class P>
void free_table(CpuContext& c, uint32_t record) {
  const uint32_t table = r32(c, record + ClassRecord::kHandlers);
  if (table == 0) return;
  crt::api<typename P::Crt>::operator_delete(c, table);
  w32(c, record + ClassRecord::kHandlers, 0);
}

// IsClassOrSubclass as a guest call where the copy has it; the copies without it never reach this.
template <class P>
int32_t kinship(CpuContext& c, uint32_t base, uint32_t record) {
  if constexpr (P::kClass.is_class_or_subclass != 0)
    return call_c<int32_t, kIsClassOrSubclass<P>>(c, base, record);
  else
    return Registry<P>::IsClassOrSubclass(c, base, record);
}

}  // namespace registry_detail

template <class P>
uint32_t Registry<P>::InitialiseHead(CpuContext& c, uint32_t self) {
  for (uint32_t at = 0; at < ClassRecord::kNext; at += 4) w32(c, self + at, 0);
  w32(c, self + ClassRecord::kNext, self);
  w32(c, self + ClassRecord::kPrevious, self);
  return self;
}

template <class P>
uint32_t Registry<P>::ClassRecord(CpuContext& c, uint32_t self, uint32_t name, uint32_t second_name,
                                  uint32_t super_name, uint32_t responses, uint32_t factory, int32_t size) {
  using R = fw::ClassRecord;
  constexpr const ClassProfile& k = P::kClass;
  if (r32(c, k.registry_head) == 0) {
    // The head comes from the C runtime heap, never from AllocateObject, and is never freed.
    const uint32_t head = registry_detail::heap_words<P>(c, R::kSize / 4, "registry head");
    call_this<uint32_t, kInitialiseHead<P>>(c, head);
    w32(c, k.registry_head, head);
  }
  w32(c, self + R::kName, name);
  w32(c, self + R::kResponses, responses);
  w32(c, self + R::kSecondName, second_name);
  w32(c, self + R::kSuperName, super_name);
  w32(c, self + R::kHandlerCount, 0);
  w32(c, self + R::kHandlers, 0);
  w32(c, self + R::kFactory, factory);
  w32(c, self + R::kInstanceSize, static_cast<uint32_t>(size));
  // Looked up before this record is linked, so a class never finds itself.
  w32(c, self + R::kSuper, call_c<uint32_t, kLookUpClassByName<P>>(c, super_name));
  if (second_name == 0) w32(c, self + R::kSecondName, k.empty_text);

  // Classes registered before their superclass are linked to it now; the root never gets one.
  const uint32_t head = r32(c, k.registry_head);
  for (uint32_t r = r32(c, head + R::kNext); r != head; r = r32(c, r + R::kNext)) {
    if (r32(c, r + R::kSuper) != 0) continue;
    if (registry_detail::compare_names<P>(c, r32(c, r + R::kSuperName), name) != 0) continue;
    if (registry_detail::compare_names<P>(c, r32(c, r + R::kName), k.root.name) == 0) continue;
    w32(c, r + R::kSuper, self);
  }

  const uint32_t first = r32(c, head + R::kNext);
  w32(c, self + R::kPrevious, head);
  w32(c, self + R::kNext, first);
  w32(c, first + R::kPrevious, self);
  w32(c, head + R::kNext, self);
  return self;
}

template <class P>
void Registry<P>::ClassRecordDestructor(CpuContext& c, uint32_t self) {
  using R = fw::ClassRecord;
  const uint32_t head = r32(c, P::kClass.registry_head);
  // With no head nothing was ever linked.
  if (head != 0 && self != head) {
    const uint32_t next = r32(c, self + R::kNext);
    const uint32_t previous = r32(c, self + R::kPrevious);
    w32(c, next + R::kPrevious, previous);
    w32(c, previous + R::kNext, next);
    w32(c, self + R::kNext, self);
    w32(c, self + R::kPrevious, self);
    for (uint32_t r = r32(c, head + R::kNext); r != head; r = r32(c, r + R::kNext))
      if (r32(c, r + R::kSuper) == self) w32(c, r + R::kSuper, 0);
  }
  registry_detail::free_table<P>(c, self);
}

template <class P>
void Registry<P>::BuildHandlerTable(CpuContext& c, uint32_t self) {
  using R = fw::ClassRecord;
  registry_detail::free_table<P>(c, self);
  const int32_t n = call_c<int32_t>(c, P::kClass.count_defined_events);
  const uint64_t words = n > 0 ? static_cast<uint64_t>(n) : 0;
  const uint32_t table = registry_detail::heap_words<P>(c, words, "handler table");
  std::memset(guest_span(c, table, words * 4), 0, words * 4);
  w32(c, self + R::kHandlers, table);
  const uint32_t seen = registry_detail::heap_words<P>(c, words, "table of seen events");
  std::memset(guest_span(c, seen, words * 4), 0, words * 4);

  // The first pair met for a number decides: the class before its superclasses, an earlier pair
  // before a later one, and a pair without a handler hides the inherited one.
  for (uint32_t record = self; record != 0; record = r32(c, record + R::kSuper)) {
    const uint32_t responses = r32(c, record + R::kResponses);
    if (responses == 0) continue;
    for (uint32_t pair = responses; r32(c, pair + ResponsePair::kDefinition) != 0; pair += ResponsePair::kSize) {
      const uint32_t definition = r32(c, pair + ResponsePair::kDefinition);
      const auto number = static_cast<int32_t>(r32(c, definition + Event::kNumber));
      // Every definition exists before the tables are built; a number beyond them would be written
      // outside both blocks.
      if (number < 0 || number >= n)
        stop(std::string(P::kName) + " class registry: event number " + std::to_string(number) +
             " of a response table lies outside the " + std::to_string(n) + "-entry handler table");
      const uint32_t at = 4 * static_cast<uint32_t>(number);
      if (r32(c, seen + at) != 0) continue;
      w32(c, seen + at, 1);
      w32(c, table + at, r32(c, pair + ResponsePair::kHandler) != 0 ? pair + ResponsePair::kHandler : 0);
    }
  }
  crt::api<typename P::Crt>::operator_delete(c, seen);
  w32(c, self + R::kHandlerCount, static_cast<uint32_t>(n));
}

template <class P>
void Registry<P>::BuildAllHandlerTables(CpuContext& c) {
  using R = fw::ClassRecord;
  constexpr const ClassProfile& k = P::kClass;
  int32_t classes = 0;
  int32_t bytes = 0;
  const uint32_t head = r32(c, k.registry_head);
  if (head != 0) {
    for (uint32_t r = r32(c, head + R::kNext); r != head; r = r32(c, r + R::kNext)) {
      call_this<void, kBuildHandlerTable<P>>(c, r);
      ++classes;
      bytes += 4 * static_cast<int32_t>(r32(c, r + R::kHandlerCount));
    }
  }
  const int32_t events = call_c<int32_t>(c, k.count_defined_events);
  call_c(c, route_target(c, k.developer_print), k.summary_format, classes, events, bytes);
}

template <class P>
uint32_t Registry<P>::LookUpClassByName(CpuContext& c, uint32_t name) {
  using R = fw::ClassRecord;
  const uint32_t head = r32(c, P::kClass.registry_head);
  if (head == 0) return 0;
  // New records are linked first: the latest registration of a name wins.
  for (uint32_t r = r32(c, head + R::kNext); r != head; r = r32(c, r + R::kNext))
    if (registry_detail::compare_names<P>(c, r32(c, r + R::kName), name) == 0) return r;
  return 0;
}

template <class P>
uint32_t Registry<P>::LookUpClassBySecondName(CpuContext& c, uint32_t name) {
  using R = fw::ClassRecord;
  const uint32_t head = r32(c, P::kClass.registry_head);
  if (head == 0) return 0;
  for (uint32_t r = r32(c, head + R::kNext); r != head; r = r32(c, r + R::kNext)) {
    const uint32_t second = r32(c, r + R::kSecondName);
    if (second != 0 && registry_detail::compare_names<P>(c, second, name) == 0) return r;
  }
  return 0;
}

template <class P>
int32_t Registry<P>::IsClassOrSubclass(CpuContext& c, uint32_t base, uint32_t record) {
  for (uint32_t r = record; r != 0; r = r32(c, r + ClassRecord::kSuper))
    if (r == base) return 1;
  return 0;
}

template <class P>
int32_t Registry<P>::IsClassOrSubclassByName(CpuContext& c, uint32_t base_name, uint32_t class_name) {
  constexpr const ClassProfile& k = P::kClass;
  const uint32_t base = call_c<uint32_t, kLookUpClassByName<P>>(c, base_name);
  const uint32_t record = call_c<uint32_t, kLookUpClassByName<P>>(c, class_name);
  if (base == 0) {
    call_c(c, route_target(c, k.developer_print), k.unknown_class_format, base_name);
    return 0;
  }
  if (record == 0) {
    call_c(c, route_target(c, k.developer_print), k.unknown_class_format, class_name);
    return 0;
  }
  return registry_detail::kinship<P>(c, base, record);
}

template <class P>
void Registry<P>::FreeHandlerTable(CpuContext& c, uint32_t self) {
  // The size word keeps its value.
  registry_detail::free_table<P>(c, self);
}

template <class P>
void Registry<P>::FreeAllHandlerTables(CpuContext& c) {
  using R = fw::ClassRecord;
  const uint32_t head = r32(c, P::kClass.registry_head);
  if (head == 0) return;
  for (uint32_t r = r32(c, head + R::kNext); r != head; r = r32(c, r + R::kNext)) {
    if constexpr (P::kClass.free_handler_table != 0)
      call_this<void, kFreeHandlerTable<P>>(c, r);
    else
      FreeHandlerTable(c, r);
  }
}

template <class P>
std::vector<DispatchEntry> Registry<P>::entries() {
  constexpr const ClassProfile& k = P::kClass;
  std::vector<DispatchEntry> out;
  add_this<k.initialise_head, &InitialiseHead, 0>(out);
  add_this<k.construct_record, &ClassRecord, 24>(out);
  // ClassRecord::~ClassRecord: the exit routines jump to it; the game's copy has no caller that
  // calls it, the entry costs nothing.
  add_this<k.destroy_record, &ClassRecordDestructor, 0>(out);
  add_this<k.build_handler_table, &BuildHandlerTable, 0>(out);
  add_c<k.build_all_handler_tables, &BuildAllHandlerTables>(out);
  add_c<k.look_up_by_second_name, &LookUpClassBySecondName>(out);
  add_c<k.look_up_by_name, &LookUpClassByName>(out);
  add_c<k.is_class_or_subclass, &IsClassOrSubclass>(out);
  add_c<k.is_class_or_subclass_by_name, &IsClassOrSubclassByName>(out);
  add_this<k.free_handler_table, &FreeHandlerTable, 0>(out);
  add_c<k.free_all_handler_tables, &FreeAllHandlerTables>(out);
  return out;
}

}  // namespace recomp::fw

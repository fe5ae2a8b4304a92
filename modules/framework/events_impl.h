#pragma once
// Bodies of events.h, included only where a module instantiates them.
#include <string>

#include "modules/framework/events.h"

namespace recomp::fw {

namespace events_detail {

template <class P>
struct Guest {
  using A = ObjectArray;
  static constexpr const EventsProfile& E = P::kEvents;
  using Crt = typename P::Crt;

  [[noreturn]] static void report(CpuContext& c, uint32_t text, const char* where) {
    call_c(c, route_target(c, E.report_error), 1, text);
    returned(P::kName, where);
  }

  // The runtime heap's block, or the stop: the guest code used a null block unchecked and
  // wrote through it at guest address 0.
  static uint32_t block(CpuContext& c, uint64_t bytes, const char* area, const char* what) {
    const uint32_t p = bytes > 0xFFFFFFFFu ? 0 : crt::api<Crt>::operator_new(c, static_cast<uint32_t>(bytes));
    if (p == 0)
      stop(std::string(E.label) + " " + area + ": the C runtime heap gave no " + std::to_string(bytes) + "-byte " +
           what);
    return p;
  }

  static int32_t count(const CpuContext& c, uint32_t array) {
    return array == 0 ? 0 : static_cast<int32_t>(r32(c, array + A::kCount));
  }

  // Element i (1-based) of a table of words, with the list-index test.
  static uint32_t element(CpuContext& c, uint32_t array, int32_t i, const char* where) {
    if (i <= 0 || i > count(c, array)) report(c, E.list_index_text, where);
    return r32(c, array + A::kElements) + static_cast<uint32_t>(i - 1) * 4;
  }

  // The text of the name string of number n.
  static uint32_t name_text(CpuContext& c, uint32_t n, const char* where) {
    const uint32_t string = r32(c, element(c, r32(c, E.name_table), static_cast<int32_t>(n), where));
    return r32(c, r32(c, string));
  }

  // The text of a String given by pointer; a null pointer gives 0 too.
  static uint32_t string_text(const CpuContext& c, uint32_t string) {
    return string == 0 ? 0 : fw::string_text(c, string);
  }

  // The event time: the level time, or the client's milliseconds times the module's factor (in
  // double, not rounded to a float).
  static double event_time(const CpuContext& c) {
    if constexpr (E.level_time != 0)
      return ldf(c, E.level_time);
    else
      return static_cast<double>(static_cast<int32_t>(r32(c, E.clock_ms))) * ldf(c, E.clock_factor);
  }

  static void add(CpuContext& c, uint32_t global, int32_t delta) {
    w32(c, global, r32(c, global) + static_cast<uint32_t>(delta));
  }

  static uint32_t new_array(CpuContext& c) {
    const uint32_t a = block(c, A::kSize, "event tables", "table");
    zero_array(c, a);
    return a;
  }

  // Fills the String word at s from a text (null: the empty text).
  static void fill_string(CpuContext& c, uint32_t s, uint32_t text) {
    if constexpr (E.string_from_text != 0) {
      call_this<uint32_t>(c, E.string_from_text, s, text);
    } else {
      const uint32_t length = text == 0 ? 0 : crt::api<Crt>::strlen(c, text);
      w32(c, s, 0);
      call_this(c, E.string_reserve, s, static_cast<int32_t>(length + 1), 1u);
      const uint32_t rep = r32(c, s);
      const uint32_t data = r32(c, rep + StringRep::kData);
      if (length != 0) crt::api<Crt>::memmove(c, data, text, length);
      w8(c, data + length, 0);
      w32(c, rep + StringRep::kLength, length);
    }
  }

  static uint32_t new_string(CpuContext& c, uint32_t text) {
    const uint32_t s = block(c, 4, "event tables", "name string");
    fill_string(c, s, text);
    return s;
  }

  // Appends a word to a table: first 10 elements, then doubling.
  static void append(CpuContext& c, uint32_t array, uint32_t value) {
    if constexpr (E.append_pointer != 0) {
      Local word(c, 4);
      w32(c, word.address(), value);
      call_this<void, kEventAppendPointer<P>>(c, array, word.address());
    } else {
      if (r32(c, array + A::kElements) == 0)
        call_this(c, E.grow_pointers, array, 10);
      else if (r32(c, array + A::kCount) == r32(c, array + A::kCapacity))
        call_this(c, E.grow_pointers, array, static_cast<int32_t>(r32(c, array + A::kCapacity)) * 2);
      const uint32_t n = r32(c, array + A::kCount);
      w32(c, r32(c, array + A::kElements) + n * 4, value);
      w32(c, array + A::kCount, n + 1);
    }
  }

  // The ClassRoot part, the empty receiver reference and the Event vtable.
  static void construct_base(CpuContext& c, uint32_t self, bool set_receiver) {
    w32(c, self + Event::kVtable, E.root_vtable);
    w32(c, self + Event::kWeakRefs, 0);
    const uint32_t ref = self + Event::kReceiver;
    w32(c, ref + WeakReference::kPrevious, 0);
    w32(c, ref + WeakReference::kNext, 0);
    w32(c, ref + WeakReference::kTarget, 0);
    w32(c, ref + WeakReference::kVtable, E.live_ref_vtable);
    if (set_receiver) call_this(c, E.weak_set, ref, 0u);
    w32(c, self + Event::kVtable, E.event_vtable);
  }

  // Deletes an owned list (the elements through slot 1 of the first with flags 3) and the
  // container.
  static void release_list(CpuContext& c, uint32_t field) {
    const uint32_t list = r32(c, field);
    if (list == 0) return;
    const uint32_t elements = r32(c, list + A::kElements);
    if (elements != 0) call_virtual<uint32_t>(c, elements, 1, 3u);
    zero_array(c, list);
    crt::api<Crt>::free(c, list);
    w32(c, field, 0);
  }

  // ---- node lists: circular through +72 / +76, closed by a sentinel a global points at ----

  static uint32_t next(const CpuContext& c, uint32_t node) { return r32(c, node + Event::kNext); }
  static uint32_t previous(const CpuContext& c, uint32_t node) { return r32(c, node + Event::kPrevious); }

  static void make_empty(CpuContext& c, uint32_t list_global) {
    const uint32_t s = r32(c, list_global);
    w32(c, s + Event::kNext, s);
    w32(c, s + Event::kPrevious, s);
  }
  static void unlink(CpuContext& c, uint32_t node) {
    const uint32_t n = next(c, node), p = previous(c, node);
    w32(c, p + Event::kNext, n);
    w32(c, n + Event::kPrevious, p);
    w32(c, node + Event::kNext, node);
    w32(c, node + Event::kPrevious, node);
  }
  static void link_before(CpuContext& c, uint32_t node, uint32_t at) {
    const uint32_t p = previous(c, at);
    w32(c, node + Event::kNext, at);
    w32(c, node + Event::kPrevious, p);
    w32(c, p + Event::kNext, node);
    w32(c, at + Event::kPrevious, node);
  }
  static void link_tail(CpuContext& c, uint32_t list_global, uint32_t node) {
    link_before(c, node, r32(c, list_global));
  }
  // Deletes an event (a null pointer: nothing) through its deleting destructor, which returns a
  // pool node to the free list.
  static void delete_event(CpuContext& c, uint32_t e) {
    if (e != 0) call_virtual<uint32_t>(c, e, ClassRoot::kDeletingDestructorSlot, 1u);
  }
  // Deletes every event of a list through its deleting destructor (which moves it to the free
  // list), each successor taken before the call.
  static void delete_all(CpuContext& c, uint32_t list_global) {
    uint32_t node = next(c, r32(c, list_global));
    while (node != r32(c, list_global)) {
      const uint32_t after = next(c, node);
      delete_event(c, node);
      node = after;
    }
  }

  // ---- dynamic events ----

  // A copy of an argument list, allocated at its final size and filled in order; texts shared.
  static uint32_t copy_arguments(CpuContext& c, uint32_t source) {
    const uint32_t list = block(c, A::kSize, "event copy", "argument list");
    zero_array(c, list);
    const int32_t n = count(c, source);
    if (n <= 0) return list;
    // The guest sized the block in 32 bits; a wrapped size would give a short block.
    const uint32_t first =
        block(c, uint64_t{static_cast<uint32_t>(n)} * EventArgument::kSize + 4, "event copy", "argument block") + 4;
    w32(c, first - 4, static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i)
      call_this<uint32_t>(c, E.argument_ctor, first + static_cast<uint32_t>(i) * EventArgument::kSize);
    w32(c, list + A::kElements, first);
    w32(c, list + A::kCapacity, static_cast<uint32_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
      if (i > count(c, source)) report(c, E.list_index_text, "Event copy");
      const uint32_t from = r32(c, source + A::kElements) + static_cast<uint32_t>(i - 1) * EventArgument::kSize;
      const uint32_t at = r32(c, list + A::kCount);
      const uint32_t to = first + at * EventArgument::kSize;
      w32(c, to + EventArgument::kWeakReferences, r32(c, from + EventArgument::kWeakReferences));
      w16(c, to + EventArgument::kKind, r16(c, from + EventArgument::kKind));
      w16(c, to + EventArgument::kStaleBits, r16(c, from + EventArgument::kStaleBits));
      call_this<uint32_t>(c, E.string_assign, to + EventArgument::kText, from + EventArgument::kText);
      for (uint32_t off = EventArgument::kX; off < EventArgument::kSize; off += 4) w32(c, to + off, r32(c, from + off));
      w32(c, list + A::kCount, at + 1);
    }
    return list;
  }

  // What the by-name constructors write once the number is known.
  static uint32_t finish_by_name(CpuContext& c, uint32_t self, uint32_t number, uint32_t name) {
    w32(c, self + Event::kNumber, number);
    uint32_t flags = 0;
    if (number == 0) {
      call_c(c, route_target(c, E.unknown_name_print), E.unknown_name_format, name);
      w32(c, self + Event::kName, 0);
    } else {
      w32(c, self + Event::kName, name_text(c, number, "Event by name"));
      flags = r32(c, element(c, r32(c, E.flag_table), static_cast<int32_t>(number), "Event by name")) & 0x1FF;
    }
    w32(c, self + Event::kFlags, flags << 4);
    w32(c, self + Event::kArguments, 0);
    w32(c, self + Event::kFormats, 0);
    w32(c, self + Event::kDocumentation, 0);
    w32(c, self + Event::kSource, 0xFFFFFFFFu);
    return self;
  }

  static uint32_t copy_from(CpuContext& c, uint32_t self, uint32_t source, bool test_null) {
    construct_base(c, self, true);
    if (test_null && source == 0) report(c, E.null_source_text, "Event::ConstructVariant");
    const uint32_t number = r32(c, source + Event::kNumber);
    w32(c, self + Event::kNumber, number);
    w32(c, self + Event::kArguments, 0);
    w32(c, self + Event::kFormats, 0);
    w32(c, self + Event::kDocumentation, 0);
    w32(c, self + Event::kName, name_text(c, number, "Event copy"));
    w32(c, self + Event::kFlags, r32(c, source + Event::kFlags) & ~Event::kNestingMask);
    w32(c, self + Event::kSource, r32(c, source + Event::kSource));
    const uint32_t arguments = r32(c, source + Event::kArguments);
    if (arguments != 0) w32(c, self + Event::kArguments, copy_arguments(c, arguments));
    return self;
  }
};

}  // namespace events_detail

// ---- definitions and tables ----

template <class P>
uint32_t Events<P>::lookup(CpuContext& c, uint32_t text) {
  using G = events_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  if (text == 0 || r32(c, E.name_table) == 0) return 0;
  if (r32(c, E.unsorted) != 0) call_c<void, kSortEventNames<P>>(c);
  G::add(c, E.lookup_count, 1);
  G::add(c, E.compare_count, 1);
  const uint32_t cached = r32(c, E.cache);
  if (cached != 0 && crt::api<typename P::Crt>::stricmp(c, text, G::name_text(c, cached, "event lookup")) == 0) {
    G::add(c, E.cache_hits, 1);
    return cached;
  }
  const uint32_t sorted = r32(c, E.sorted_numbers);
  int32_t low = 1, high = G::count(c, sorted);
  while (low <= high) {
    const int32_t mid = (low + high) >> 1;
    const uint32_t n = r32(c, G::element(c, sorted, mid, "event lookup"));
    const int32_t order = crt::api<typename P::Crt>::stricmp(c, text, G::name_text(c, n, "event lookup"));
    G::add(c, E.compare_count, 1);
    if (order < 0) {
      high = mid - 1;
    } else if (order > 0) {
      low = mid + 1;
    } else {
      w32(c, E.cache, n);
      return n;
    }
  }
  return 0;
}

template <class P>
uint32_t Events<P>::Define(CpuContext& c, uint32_t self, uint32_t name, int32_t flags, uint32_t format,
                           uint32_t argument_names, uint32_t documentation) {
  using G = events_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  G::construct_base(c, self, true);
  if (r32(c, E.name_table) == 0) call_c<void, kCreateEventTables<P>>(c);
  uint32_t number = lookup(c, name);
  w32(c, self + Event::kNumber, number);
  if (number == 0) {
    // A new name (every null name is one): the next number, an empty name for null.
    const uint32_t names = r32(c, E.name_table);
    G::append(c, names, G::new_string(c, name));
    number = r32(c, names + ObjectArray::kCount);
    w32(c, self + Event::kNumber, number);
    if (flags == -1) flags = 0;
    G::append(c, r32(c, E.flag_table), static_cast<uint32_t>(flags));
    G::append(c, r32(c, E.sorted_numbers), number);
    w32(c, E.unsorted, 1);
  }
  w32(c, self + Event::kName, G::name_text(c, number, "Event::Event"));
  w32(c, self + Event::kArguments, 0);
  w32(c, self + Event::kFlags, r32(c, self + Event::kFlags) & Event::kFlagBits);
  w32(c, self + Event::kSource, 0xFFFFFFFFu);
  w32(c, self + Event::kFormat, format);
  w32(c, self + Event::kArgumentNames, argument_names);
  w32(c, self + Event::kDocumentation, documentation);
  w32(c, self + Event::kFormats, 0);

  // Merge the flags into the number's entry; the flag word shows the merged set.
  uint32_t entry_at;
  if constexpr (E.element_at != 0)
    entry_at = call_this<uint32_t, kEventElementAt<P>>(c, r32(c, E.flag_table), static_cast<int32_t>(number));
  else
    entry_at = G::element(c, r32(c, E.flag_table), static_cast<int32_t>(number), "Event::Event");
  uint32_t entry = r32(c, entry_at);
  if (flags == -1) flags = static_cast<int32_t>(entry);
  if (entry != static_cast<uint32_t>(flags)) {
    entry |= static_cast<uint32_t>(flags);
    w32(c, entry_at, entry);
  }
  w32(c, self + Event::kFlags, (r32(c, self + Event::kFlags) & ~Event::kFlagBits) | ((entry & 0x1FF) << 4));

  if (documentation != 0) {
    const uint32_t text = E.documented_by_documentation ? documentation : name;
    if (text == 0 || r8(c, text) != '_') G::append(c, r32(c, E.documented), self);
  }
  return self;
}

template <class P>
uint32_t Events<P>::ConstructDefault(CpuContext& c, uint32_t self) {
  events_detail::Guest<P>::construct_base(c, self, false);
  for (uint32_t field : {Event::kFlags, Event::kNumber, Event::kArguments, Event::kFormats, Event::kName,
                         Event::kDocumentation})
    w32(c, self + field, 0);
  w32(c, self + Event::kSource, 0xFFFFFFFFu);
  return self;
}

template <class P>
void Events<P>::EventDestructor(CpuContext& c, uint32_t self) {
  using G = events_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  w32(c, self + Event::kVtable, E.event_vtable);
  G::release_list(c, self + Event::kArguments);
  G::release_list(c, self + Event::kFormats);
  // The receiver's ~WeakReference, inline, joining the neighbours in the order this copy stores them.
  weak_release<UnlinkOrder::NextFirst>(c, self + Event::kReceiver, E.dead_ref_vtable);
  // The tables keep a destroyed definition's number and name.
  w32(c, self + Event::kVtable, E.root_vtable);
  call_this(c, E.class_root_dtor, self);
}

template <class P>
uint32_t Events<P>::DeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags) {
  call_this<void, kDestroyEvent<P>>(c, self);
  if (flags & 1) call_c<void, kReturnEventToPool<P>>(c, self);
  return self;
}

template <class P>
uint32_t Events<P>::GetClassRecord(CpuContext&, uint32_t) {
  return P::kEvents.event_class.record;
}

template <class P>
uint32_t Events<P>::CreateInstance(CpuContext& c) {
  const uint32_t node = call_c<uint32_t, kAllocateEvent<P>>(c, Event::kSize);
  if (node == 0) return 0;
  return call_this<uint32_t, kConstructDefaultEvent<P>>(c, node);
}

template <class P>
void Events<P>::InitialiseClass(CpuContext& c) {
  call_c<void, kRegisterEventClass<P>>(c);
  crt::api<typename P::Crt>::atexit(c, P::kEvents.event_class.exit);
}

template <class P>
void Events<P>::RegisterClass(CpuContext& c) {
  constexpr const EventsProfile::ClassRow& R = P::kEvents.event_class;
  call_this<uint32_t>(c, P::kEvents.class_record_ctor, R.record, R.name, R.second_name, R.super_name, R.responses,
                      P::kEvents.create_instance, Event::kSize);
}

template <class P>
void Events<P>::UnregisterClass(CpuContext& c) {
  constexpr const EventsProfile::ClassRow& R = P::kEvents.event_class;
  const uint8_t guard = r8(c, R.guard);
  if (guard & 1) return;
  w8(c, R.guard, guard | 1);
  call_this(c, P::kEvents.class_record_dtor, R.record);
}

template <class P>
void Events<P>::CreateTables(CpuContext& c) {
  using G = events_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  const uint32_t names = G::new_array(c);
  w32(c, E.name_table, names);
  G::append(c, names, G::new_string(c, E.placeholder_text));
  const uint32_t placeholder = r32(c, names + ObjectArray::kCount);
  if constexpr (E.placeholder_number != 0) w32(c, E.placeholder_number, placeholder);
  const uint32_t flags = G::new_array(c);
  w32(c, E.flag_table, flags);
  G::append(c, flags, 0);
  const uint32_t sorted = G::new_array(c);
  w32(c, E.sorted_numbers, sorted);
  G::append(c, sorted, placeholder);
  w32(c, E.documented, G::new_array(c));
  w32(c, E.unsorted, 0);
}

template <class P>
int32_t Events<P>::CountDefinedEvents(CpuContext& c) {
  const uint32_t names = r32(c, P::kEvents.name_table);
  return names == 0 ? 0 : events_detail::Guest<P>::count(c, names) + 1;
}

template <class P>
void Events<P>::SortNames(CpuContext& c) {
  using G = events_detail::Guest<P>;
  using A = ObjectArray;
  constexpr const EventsProfile& E = P::kEvents;
  w32(c, E.unsorted, 0);
  const uint32_t sorted = r32(c, E.sorted_numbers);
  if (sorted == 0 || r32(c, E.name_table) == 0) return;
  const int32_t n = G::count(c, sorted);
  if constexpr (E.write_index_text != 0) {
    // The client game takes element 1 "for writing": past the capacity is an error, and a
    // count below 1 becomes 1.
    if (static_cast<int32_t>(r32(c, sorted + A::kCapacity)) < 1) G::report(c, E.write_index_text, "EventTables::SortNames");
    if (n < 1) w32(c, sorted + A::kCount, 1);
  }
  if (n > 1) crt::api<typename P::Crt>::qsort(c, r32(c, sorted + A::kElements), static_cast<uint32_t>(n), 4, E.compare_names);
}

template <class P>
int32_t Events<P>::CompareNames(CpuContext& c, uint32_t a, uint32_t b) {
  using G = events_detail::Guest<P>;
  const uint32_t text_b = G::name_text(c, r32(c, b), "EventTables::CompareNames");
  const uint32_t text_a = G::name_text(c, r32(c, a), "EventTables::CompareNames");
  return crt::api<typename P::Crt>::stricmp(c, text_a, text_b);
}

template <class P>
uint32_t Events<P>::NumberAtSortedPosition(CpuContext& c, int32_t position) {
  using G = events_detail::Guest<P>;
  return r32(c, G::element(c, r32(c, P::kEvents.sorted_numbers), position, "EventTables::NumberAtSortedPosition"));
}

template <class P>
uint32_t Events<P>::FindByName(CpuContext& c, uint32_t string) {
  return lookup(c, events_detail::Guest<P>::string_text(c, string));
}

template <class P>
uint32_t Events<P>::ElementAt(CpuContext& c, uint32_t self, int32_t index) {
  return events_detail::Guest<P>::element(c, self, index, "ObjectArray::ElementAt");
}

template <class P>
void Events<P>::AppendPointer(CpuContext& c, uint32_t self, uint32_t value) {
  using G = events_detail::Guest<P>;
  using A = ObjectArray;
  // Read first: a value inside the array's own storage would be freed by the growth below.
  const uint32_t word = r32(c, value);
  const uint32_t elements = r32(c, self + A::kElements);
  const uint32_t count = r32(c, self + A::kCount);
  if (elements == 0) {
    w32(c, self + A::kCapacity, 10);
    w32(c, self + A::kElements, G::block(c, 40, "object array", "block"));
  } else if (count == r32(c, self + A::kCapacity)) {
    const uint64_t capacity = uint64_t{count} * 2;
    if (value >= elements && value - elements < count * 4)
      trace_note("  object array: appended a value from its own storage, read before the growth");
    // 64-bit size: capacity × 4 in 32 bits wraps and gives a short block.
    const uint32_t grown = G::block(c, capacity * 4, "object array", "block");
    crt::api<typename P::Crt>::memmove(c, grown, elements, count * 4);
    crt::api<typename P::Crt>::free(c, elements);
    w32(c, self + A::kElements, grown);
    w32(c, self + A::kCapacity, static_cast<uint32_t>(capacity));
  }
  w32(c, r32(c, self + A::kElements) + count * 4, word);
  w32(c, self + A::kCount, count + 1);
}

template <class P>
uint32_t Events<P>::GetNameString(CpuContext& c, uint32_t self, uint32_t result) {
  const uint32_t name = r32(c, self + Event::kName);
  events_detail::Guest<P>::fill_string(c, result, name != 0 ? name : P::kEvents.empty_name_text);
  return result;
}

// ---- the pool and dynamic events ----

template <class P>
uint32_t Events<P>::AllocateFromPool(CpuContext& c, uint32_t) {
  using G = events_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  const uint32_t free_list = r32(c, E.free_list);
  uint32_t node = G::next(c, free_list);
  if (node == free_list) {
    node = call_c<uint32_t, kAllocateEventNode<P>>(c);
  } else {
    G::unlink(c, node);
    G::add(c, E.free_count, -1);
  }
  G::link_tail(c, E.live_list, node);
  // The level time's word copied; the client's time rounded once at the store.
  if constexpr (E.level_time != 0)
    w32(c, node + Event::kFireTime, r32(c, E.level_time));
  else
    stf(c, node + Event::kFireTime, G::event_time(c));
  w32(c, node + Event::kTag, 0);
  return node;
}

template <class P>
uint32_t Events<P>::AllocateNode(CpuContext& c) {
  const uint32_t node = events_detail::Guest<P>::block(c, Event::kSize, "event pool", "node");
  if constexpr (P::kEvents.pool_bytes != 0) events_detail::Guest<P>::add(c, P::kEvents.pool_bytes, Event::kSize);
  return node;
}

template <class P>
void Events<P>::ReturnToPool(CpuContext& c, uint32_t node) {
  using G = events_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  call_this(c, E.class_root_dtor, node);
  G::unlink(c, node);
  G::link_tail(c, E.free_list, node);
  G::add(c, E.free_count, 1);
}

template <class P>
void Events<P>::InitialisePool(CpuContext& c) {
  using G = events_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  w32(c, E.queue_count, 0);
  w32(c, E.free_count, 0);
  G::make_empty(c, E.free_list);
  G::make_empty(c, E.queue);
  G::make_empty(c, E.live_list);
  for (uint32_t i = 0; i < E.pool_nodes; ++i) {
    G::link_tail(c, E.free_list, call_c<uint32_t, kAllocateEventNode<P>>(c));
    G::add(c, E.free_count, 1);
  }
}

template <class P>
void Events<P>::ReleasePool(CpuContext& c) {
  using G = events_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  G::delete_all(c, E.queue);
  G::delete_all(c, E.live_list);
  uint32_t node = G::next(c, r32(c, E.free_list));
  while (node != r32(c, E.free_list)) {
    const uint32_t after = G::next(c, node);
    call_c<void, kFreeEventNode<P>>(c, node);
    node = after;
  }
  w32(c, E.queue_count, 0);
  w32(c, E.free_count, 0);
  G::make_empty(c, E.free_list);
  G::make_empty(c, E.queue);
  G::make_empty(c, E.live_list);
}

template <class P>
void Events<P>::FreeNode(CpuContext& c, uint32_t node) {
  crt::api<typename P::Crt>::operator_delete(c, node);
  if constexpr (P::kEvents.pool_bytes != 0) events_detail::Guest<P>::add(c, P::kEvents.pool_bytes, -static_cast<int32_t>(Event::kSize));
}

template <class P>
uint32_t Events<P>::ConstructFromDefinition(CpuContext& c, uint32_t self, uint32_t source) {
  return events_detail::Guest<P>::copy_from(c, self, source, false);
}

template <class P>
uint32_t Events<P>::ConstructVariant(CpuContext& c, uint32_t self, uint32_t source) {
  return events_detail::Guest<P>::copy_from(c, self, source, true);
}

template <class P>
uint32_t Events<P>::ConstructByName(CpuContext& c, uint32_t self, uint32_t name) {
  using G = events_detail::Guest<P>;
  G::construct_base(c, self, false);
  if (r32(c, P::kEvents.name_table) == 0) call_c<void, kCreateEventTables<P>>(c);
  return G::finish_by_name(c, self, lookup(c, name), name);
}

template <class P>
uint32_t Events<P>::ConstructByNameVariant(CpuContext& c, uint32_t self, uint32_t string) {
  using G = events_detail::Guest<P>;
  G::construct_base(c, self, false);
  if (r32(c, P::kEvents.name_table) == 0) call_c<void, kCreateEventTables<P>>(c);
  const uint32_t number = call_c<uint32_t, kFindEventByName<P>>(c, string);
  return G::finish_by_name(c, self, number, G::string_text(c, string));
}

template <class P>
int32_t Events<P>::HandlesEventNamed(CpuContext& c, uint32_t self, uint32_t name) {
  using R = ClassRecord;
  constexpr const EventsProfile& E = P::kEvents;
  const auto number = static_cast<int32_t>(lookup(c, name));
  const uint32_t record = call_virtual<uint32_t>(c, self, 0);
  if (number < 0 || number >= static_cast<int32_t>(r32(c, record + R::kHandlerCount))) {
    call_c(c, E.print_class_message, self, E.handles_place, E.handles_format, name, r32(c, record + R::kName));
    return 0;
  }
  return r32(c, r32(c, record + R::kHandlers) + static_cast<uint32_t>(number) * 4) != 0 ? 1 : 0;
}

template <class P>
std::vector<DispatchEntry> Events<P>::entries() {
  constexpr const EventsProfile& E = P::kEvents;
  std::vector<DispatchEntry> out;
  add_this<E.define, &Define, 20>(out);
  add_this<E.construct_default, &ConstructDefault, 0>(out);
  add_this<E.destroy, &EventDestructor, 0>(out);
  add_this<E.deleting_destructor, &DeletingDestructor, 4>(out);
  add_this<E.get_class_record, &GetClassRecord, 0>(out);
  add_c<E.create_instance, &CreateInstance>(out);
  add_c<E.event_class.initialiser, &InitialiseClass>(out);
  add_c<E.event_class.registration, &RegisterClass>(out);
  add_c<E.event_class.exit, &UnregisterClass>(out);
  add_c<E.create_tables, &CreateTables>(out);
  add_c<E.count_defined, &CountDefinedEvents>(out);
  add_c<E.sort_names, &SortNames>(out);
  add_c<E.compare_names, &CompareNames>(out);
  add_c<E.number_at_sorted, &NumberAtSortedPosition>(out);
  add_c<E.find_by_name, &FindByName>(out);
  add_this<E.element_at, &ElementAt, 4>(out);
  add_this<E.append_pointer, &AppendPointer, 4>(out);
  add_this<E.get_name_string, &GetNameString, 4>(out);
  add_c<E.allocate_from_pool, &AllocateFromPool>(out);
  add_c<E.allocate_node, &AllocateNode>(out);
  add_c<E.return_to_pool, &ReturnToPool>(out);
  add_c<E.pool_initialise, &InitialisePool>(out);
  add_c<E.pool_release, &ReleasePool>(out);
  add_c<E.free_node, &FreeNode>(out);
  add_this<E.construct_from_definition, &ConstructFromDefinition, 4>(out);
  add_this<E.construct_variant, &ConstructVariant, 4>(out);
  add_this<E.construct_by_name, &ConstructByName, 4>(out);
  add_this<E.construct_by_name_variant, &ConstructByNameVariant, 4>(out);
  add_this<E.handles_event_named, &HandlesEventNamed, 4>(out);
  return out;
}

// ---- static events ----

template <class P, const auto& Rows>
template <size_t I>
void EventStatics<P, Rows>::initialise(CpuContext& c) {
  call_c<void, c_entry<Rows[I].constructor, &construct<I>>>(c);
  crt::api<typename P::Crt>::atexit(c, Rows[I].destructor);
}

template <class P, const auto& Rows>
template <size_t I>
void EventStatics<P, Rows>::construct(CpuContext& c) {
  constexpr EventStatic row = Rows[I];
  if constexpr (row.definition)
    call_this<uint32_t, kDefineEvent<P>>(c, row.object, row.name, row.flags, row.format, row.argument_names,
                                          row.documentation);
  else
    call_this<uint32_t, kConstructDefaultEvent<P>>(c, row.object);
}

template <class P, const auto& Rows>
template <size_t I>
void EventStatics<P, Rows>::destruct(CpuContext& c) {
  call_this<void, kDestroyEvent<P>>(c, Rows[I].object);
}

template <class P, const auto& Rows>
constexpr bool EventStatics<P, Rows>::static_routine(uint32_t address) {
  // The module's code, or the range this project assigns to the module (engine 0xD0..., game
  // 0xD1..., client game 0xD2...).
  const uint32_t assigned = 0xD0u + static_cast<uint32_t>(P::Crt::kProfile.module);
  return address != 0 && (in_module_code<typename P::Crt>(address) || (address >> 24) == assigned);
}

template <class P, const auto& Rows>
std::vector<DispatchEntry> EventStatics<P, Rows>::entries() {
  std::vector<DispatchEntry> out;
  [&]<size_t... I>(std::index_sequence<I...>) {
    static_assert(((static_routine(Rows[I].initialiser) && static_routine(Rows[I].constructor) &&
                    static_routine(Rows[I].destructor)) &&
                   ...),
                  "a static event's routine lies outside the module's code and its assigned range");
    ((out.push_back(c_entry<Rows[I].initialiser, &initialise<I>>),
      out.push_back(c_entry<Rows[I].constructor, &construct<I>>),
      out.push_back(c_entry<Rows[I].destructor, &destruct<I>>)),
     ...);
  }(std::make_index_sequence<Rows.size()>{});
  return out;
}

}  // namespace recomp::fw

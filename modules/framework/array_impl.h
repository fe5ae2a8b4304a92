#pragma once
// Bodies of array.h, included only where a module instantiates them.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "modules/framework/argument.h"
#include "modules/framework/array.h"
#include "modules/framework/object.h"
#include "modules/framework/string.h"
#include "modules/framework/string_impl.h"

namespace recomp::fw {
namespace array_detail {

template <class P>
using Crt = crt::api<typename P::Crt>;

constexpr uint32_t kFlagFree = 1;   // deleting destructors: free the memory
constexpr uint32_t kFlagArray = 2;  // ... this is the first element of counted storage

inline int32_t count_of(CpuContext& c, uint32_t self) {
  return static_cast<int32_t>(r32(c, self + ObjectArray::kCount));
}
inline int32_t capacity_of(CpuContext& c, uint32_t self) {
  return static_cast<int32_t>(r32(c, self + ObjectArray::kCapacity));
}
inline void set_count(CpuContext& c, uint32_t self, int32_t n) {
  w32(c, self + ObjectArray::kCount, static_cast<uint32_t>(n));
}
inline void set_capacity(CpuContext& c, uint32_t self, int32_t n) {
  w32(c, self + ObjectArray::kCapacity, static_cast<uint32_t>(n));
}

// An index outside 1..count: the list-index error, which does not return.
template <class P>
[[noreturn]] void index_error(CpuContext& c, const char* routine) {
  call_c<void>(c, route_target(c, P::kClass.error_report), 1, P::kArray.list_index_text);
  returned(P::kName, routine);
}

template <class P>
uint32_t checked_at(CpuContext& c, uint32_t self, int32_t index, uint32_t size, const char* routine) {
  if (index <= 0 || index > count_of(c, self)) index_error<P>(c, routine);
  return r32(c, self + ObjectArray::kElements) + static_cast<uint32_t>(index - 1) * size;
}

// Twice a full array's capacity. The guest code doubled in 32 bits: past 2^30 elements the
// request wrapped negative and the growth released every element instead. No heap holds such a
// block, so it is the heap's stop.
template <class P>
int32_t twice(int32_t capacity, uint32_t size, const char* routine) {
  const int64_t doubled = int64_t{capacity} * 2;
  if (doubled > std::numeric_limits<int32_t>::max())
    stop(std::string(P::kName) + ": the C runtime heap gave no " + std::to_string(doubled * size) + " bytes for " +
         routine);
  return static_cast<int32_t>(doubled);
}

// Whether value lies inside the storage of self, which a growth is about to free.
inline bool in_storage(CpuContext& c, uint32_t self, uint32_t value, uint32_t size) {
  const uint64_t first = r32(c, self + ObjectArray::kElements);
  const uint64_t end = first + uint64_t{static_cast<uint32_t>(capacity_of(c, self))} * size;
  return first != 0 && value >= first && value < end;
}

template <class P>
void note_own_element(const char* routine) {
  trace_note(std::string(P::kName) + ": " + routine + " appended an element of its own storage, copied before growing");
}

// Counted storage of capacity (>= 1) elements, each built by construct(address), first to last;
// the address of the first element. The size is computed in 64 bits: the guest code's
// capacity * size + 4 wrapped and gave a short block that the construction overran.
template <class P, class Construct>
uint32_t counted_block(CpuContext& c, int32_t capacity, uint32_t size, const char* routine, Construct construct) {
  const uint64_t bytes = ObjectArray::kCountWord + uint64_t{static_cast<uint32_t>(capacity)} * size;
  const uint32_t block = new_block<P>(c, bytes, routine);
  w32(c, block, static_cast<uint32_t>(capacity));
  const uint32_t first = block + ObjectArray::kCountWord;
  for (int32_t i = 0; i < capacity; ++i) construct(first + static_cast<uint32_t>(i) * size);
  return first;
}

// ---- plain storage ----

template <class P>
void grow_plain(CpuContext& c, uint32_t self, int32_t capacity, uint32_t size, const char* routine) {
  const uint32_t old = r32(c, self + ObjectArray::kElements);
  if (capacity <= 0) {
    if (old != 0) Crt<P>::operator_delete(c, old);
    zero_array(c, self);
    return;
  }
  const int32_t count = count_of(c, self);
  if (old != 0 && capacity < count) capacity = count;  // never below the count
  set_capacity(c, self, capacity);
  const uint32_t block = new_block<P>(c, uint64_t{static_cast<uint32_t>(capacity)} * size, routine);
  w32(c, self + ObjectArray::kElements, block);
  if (old == 0) return;
  if (count > 0) Crt<P>::memcpy(c, block, old, static_cast<uint32_t>(count) * size);
  Crt<P>::operator_delete(c, old);
}

// Appends the size bytes at value: 10 elements first, then twice the capacity when full. The new
// count.
template <class P>
int32_t append_plain(CpuContext& c, uint32_t self, uint32_t value, uint32_t size, const char* routine) {
  // Read before any growth: the guest code read the value afterwards, from freed storage when it
  // lay in the array itself.
  uint32_t words[2] = {r32(c, value), size > 4 ? r32(c, value + 4) : 0};
  if (r32(c, self + ObjectArray::kElements) == 0) {
    set_capacity(c, self, ObjectArray::kFirstCapacity);
    w32(c, self + ObjectArray::kElements, new_block<P>(c, uint64_t{ObjectArray::kFirstCapacity} * size, routine));
  } else if (count_of(c, self) == capacity_of(c, self)) {
    if (in_storage(c, self, value, size)) note_own_element<P>(routine);
    grow_plain<P>(c, self, twice<P>(capacity_of(c, self), size, routine), size, routine);
  }
  const int32_t count = count_of(c, self);
  const uint32_t at = r32(c, self + ObjectArray::kElements) + static_cast<uint32_t>(count) * size;
  for (uint32_t i = 0; i * 4 < size; ++i) w32(c, at + 4 * i, words[i]);
  set_count(c, self, count + 1);
  return count + 1;
}

// ---- Strings ----

// The element takes rep: one more owner of rep, one fewer of the element's old representation.
template <class P>
void share_string(CpuContext& c, uint32_t element, uint32_t rep) {
  string_detail::add_owner(c, rep);
  const uint32_t old = r32(c, element);
  if (old != 0) string_detail::release<P>(c, old);
  w32(c, element, rep);
}

template <class P>
uint32_t string_block(CpuContext& c, int32_t capacity, const char* routine) {
  return counted_block<P>(c, capacity, String::kSize, routine,
                          [&c](uint32_t at) { call_this<uint32_t, kStringConstruct<P>>(c, at); });
}

// Every String of a counted block destroyed, last first, and the block freed.
template <class P>
void release_string_block(CpuContext& c, uint32_t first) {
  if constexpr (P::kArray.delete_strings != 0)
    call_this<uint32_t, kDeleteStrings<P>>(c, first, kFlagArray | kFlagFree);
  else
    Array<P>::DestroyStringArray(c, first, kFlagArray | kFlagFree);
}

// ---- EventArguments ----

template <class P>
void destroy_one_argument(CpuContext& c, uint32_t argument) {
  if constexpr (P::kArray.destroy_argument != 0)
    call_this<void, kDestroyArgument<P>>(c, argument);
  else
    Array<P>::EventArgumentDestructor(c, argument);
}

// Counted storage goes through slot 1 of its first element with flags 3.
inline void release_counted(CpuContext& c, uint32_t first) {
  call_virtual<uint32_t>(c, first, EventArgument::kDeletingDestructorSlot, kFlagArray | kFlagFree);
}

// EventArgument::operator='s rules, which the list routines carry inline: everything but the
// vtable, the text shared (the new owner counted before the old one goes, so a self-assignment
// changes nothing).
template <class P>
void assign_fields(CpuContext& c, uint32_t self, uint32_t source) {
  using A = EventArgument;
  w32(c, self + A::kWeakReferences, r32(c, source + A::kWeakReferences));
  w16(c, self + A::kKind, r16(c, source + A::kKind));
  w16(c, self + A::kStaleBits, r16(c, source + A::kStaleBits));
  share_string<P>(c, self + A::kText, r32(c, source + A::kText));
  for (uint32_t at = A::kX; at < A::kSize; at += 4) w32(c, self + at, r32(c, source + at));
}

}  // namespace array_detail

// ---------------------------------------------------------------- argument lists

template <class P>
void Array<P>::Grow(CpuContext& c, uint32_t self, int32_t capacity) {
  using namespace array_detail;
  constexpr const char* kRoutine = "ObjectArray::Grow";
  const uint32_t old = r32(c, self + ObjectArray::kElements);
  if (capacity < 1) {
    if (old != 0) release_counted(c, old);
    zero_array(c, self);
    return;
  }
  set_capacity(c, self, capacity);
  const int32_t count = count_of(c, self);
  if (old != 0 && capacity < count) {
    capacity = count;
    set_capacity(c, self, capacity);
  }
  const uint32_t first = counted_block<P>(c, capacity, EventArgument::kSize, kRoutine, [&c](uint32_t at) {
    call_this<uint32_t>(c, P::kArray.argument_construct, at);
  });
  w32(c, self + ObjectArray::kElements, first);
  if (old == 0) return;  // the count stays as it was
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t offset = static_cast<uint32_t>(i) * EventArgument::kSize;
    assign_fields<P>(c, first + offset, old + offset);
  }
  release_counted(c, old);
}

template <class P>
int32_t Array<P>::AppendRecord(CpuContext& c, uint32_t self, uint32_t value) {
  using namespace array_detail;
  constexpr const char* kRoutine = "ObjectArray::AppendRecord";
  std::optional<Local> copy;
  if (r32(c, self + ObjectArray::kElements) == 0) {
    call_this<void, kGrowArguments<P>>(c, self, ObjectArray::kFirstCapacity);
  } else if (count_of(c, self) == capacity_of(c, self)) {
    // The growth frees the block the value lies in; its text survives in the new block, so a
    // copy of the record's bytes is a sound source.
    if (in_storage(c, self, value, EventArgument::kSize)) {
      note_own_element<P>(kRoutine);
      copy.emplace(c, EventArgument::kSize);
      Crt<P>::memcpy(c, copy->address(), value, EventArgument::kSize);
      value = copy->address();
    }
    call_this<void, kGrowArguments<P>>(c, self, twice<P>(capacity_of(c, self), EventArgument::kSize, kRoutine));
  }
  const int32_t count = count_of(c, self);
  assign_fields<P>(c, r32(c, self + ObjectArray::kElements) + static_cast<uint32_t>(count) * EventArgument::kSize,
                   value);
  set_count(c, self, count + 1);
  return count + 1;
}

template <class P>
uint32_t Array<P>::ArrayElementAt(CpuContext& c, uint32_t self, int32_t index) {
  return array_detail::checked_at<P>(c, self, index, EventArgument::kSize, "EventArgument::ArrayElementAt");
}

template <class P>
void Array<P>::ReleaseElements(CpuContext& c, uint32_t self) {
  const uint32_t first = r32(c, self + ObjectArray::kElements);
  if (first != 0) array_detail::release_counted(c, first);
  zero_array(c, self);
}

template <class P>
uint32_t Array<P>::Assign(CpuContext& c, uint32_t self, uint32_t source) {
  array_detail::assign_fields<P>(c, self, source);
  return self;
}

template <class P>
void Array<P>::EventArgumentDestructor(CpuContext& c, uint32_t self) {
  const uint32_t text = self + EventArgument::kText;
  const uint32_t rep = r32(c, text);
  if (rep != 0) {
    string_detail::release<P>(c, rep);
    w32(c, text, 0);
  }
  w32(c, self + EventArgument::kVtable, P::kClass.root_vtable);
  call_this<void, kClearWeakReferences<P>>(c, self);
}

template <class P>
uint32_t Array<P>::DeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags) {
  using namespace array_detail;
  if ((flags & kFlagArray) != 0) {
    const uint32_t block = self - ObjectArray::kCountWord;
    for (uint32_t i = r32(c, block); i-- > 0;) destroy_one_argument<P>(c, self + i * EventArgument::kSize);
    if ((flags & kFlagFree) != 0) Crt<P>::operator_delete(c, block);
    return block;
  }
  destroy_one_argument<P>(c, self);
  // A single argument is a registered object: it lives on the engine's heap.
  if ((flags & kFlagFree) != 0) call_c<void, kFreeObject<P>>(c, self);
  return self;
}

// ---------------------------------------------------------------- String arrays

template <class P>
void Array<P>::GrowWithConstructors(CpuContext& c, uint32_t self, int32_t capacity) {
  using namespace array_detail;
  constexpr const char* kRoutine = "ObjectArray::GrowWithConstructors";
  const uint32_t old = r32(c, self + ObjectArray::kElements);
  if (capacity <= 0) {
    if (old != 0) release_string_block<P>(c, old);
    zero_array(c, self);
    return;
  }
  set_capacity(c, self, capacity);
  const int32_t count = count_of(c, self);
  if (old != 0 && capacity < count) {
    capacity = count;
    set_capacity(c, self, capacity);
  }
  const uint32_t first = string_block<P>(c, capacity, kRoutine);
  w32(c, self + ObjectArray::kElements, first);
  if (old == 0) return;
  // No text is copied: each new element shares its old element's representation.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t offset = static_cast<uint32_t>(i) * String::kSize;
    share_string<P>(c, first + offset, r32(c, old + offset));
  }
  release_string_block<P>(c, old);
}

template <class P>
void Array<P>::DestroyStrings(CpuContext& c, uint32_t self) {
  const uint32_t first = r32(c, self + ObjectArray::kElements);
  if (first != 0) array_detail::release_string_block<P>(c, first);
  zero_array(c, self);
}

template <class P>
void Array<P>::ClearStrings(CpuContext& c, uint32_t self) {
  using namespace array_detail;
  const uint32_t first = r32(c, self + ObjectArray::kElements);
  if (first == 0 || count_of(c, self) == 0) return;
  release_string_block<P>(c, first);
  // Fresh empty Strings for the whole capacity: the array takes that many without a resize.
  w32(c, self + ObjectArray::kElements, string_block<P>(c, capacity_of(c, self), "ObjectArray::ClearStrings"));
  set_count(c, self, 0);
}

template <class P>
uint32_t Array<P>::DestroyStringArray(CpuContext& c, uint32_t self, uint32_t flags) {
  using namespace array_detail;
  if ((flags & kFlagArray) != 0) {
    const uint32_t block = self - ObjectArray::kCountWord;
    for (uint32_t i = r32(c, block); i-- > 0;) call_this<void, kStringDestroy<P>>(c, self + i * String::kSize);
    if ((flags & kFlagFree) != 0) Crt<P>::operator_delete(c, block);
    return block;
  }
  call_this<void, kStringDestroy<P>>(c, self);
  if ((flags & kFlagFree) != 0) Crt<P>::operator_delete(c, self);
  return self;
}

// The by-value String is one word in the argument area; its owner is released here.
template <class P>
template <uint32_t Owner>
void Array<P>::AppendString(CpuContext& c, uint32_t owner, Slot<4> value) {
  using namespace array_detail;
  constexpr const char* kRoutine = "ObjectArray::AppendString";
  const uint32_t self = owner + Owner;
  if (r32(c, self + ObjectArray::kElements) == 0) {
    w32(c, self + ObjectArray::kElements, string_block<P>(c, ObjectArray::kFirstCapacity, kRoutine));
    set_capacity(c, self, ObjectArray::kFirstCapacity);
  } else if (count_of(c, self) == capacity_of(c, self)) {
    const int32_t capacity = twice<P>(capacity_of(c, self), String::kSize, kRoutine);
    if constexpr (P::kArray.grow_strings != 0)
      call_this<void, kGrowStrings<P>>(c, self, capacity);
    else
      GrowWithConstructors(c, self, capacity);
  }
  const int32_t count = count_of(c, self);
  const uint32_t element = r32(c, self + ObjectArray::kElements) + static_cast<uint32_t>(count) * String::kSize;
  const uint32_t rep = r32(c, value.address);
  string_detail::add_owner(c, rep);
  const uint32_t old = r32(c, element);
  if constexpr (P::kString.rep_release != 0) {
    if (old != 0) call_this<bool, kStringRepRelease<P>>(c, old);
  } else {
    if (old != 0) string_detail::release<P>(c, old);
  }
  w32(c, element, rep);
  set_count(c, self, count + 1);
  call_this<void, kStringDestroy<P>>(c, value.address);
}

// ---------------------------------------------------------------- plain storage

template <class P>
void Array<P>::GrowPointers(CpuContext& c, uint32_t self, int32_t capacity) {
  array_detail::grow_plain<P>(c, self, capacity, 4, "ObjectArray::GrowPointers");
}

template <class P>
int32_t Array<P>::AppendPointer(CpuContext& c, uint32_t self, uint32_t value) {
  return array_detail::append_plain<P>(c, self, value, 4, "ObjectArray::AppendPointer");
}

template <class P>
void Array<P>::ClearStorage(CpuContext& c, uint32_t self) {
  const uint32_t first = r32(c, self + ObjectArray::kElements);
  if (first != 0) array_detail::Crt<P>::operator_delete(c, first);
  zero_array(c, self);
}

template <class P>
uint32_t Array<P>::ElementAt(CpuContext& c, uint32_t self, int32_t index) {
  return array_detail::checked_at<P>(c, self, index, 4, "ObjectArray::ElementAt");
}

template <class P>
uint32_t Array<P>::ObjectArrayDeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags) {
  ClearStorage(c, self);
  if ((flags & array_detail::kFlagFree) != 0) array_detail::Crt<P>::operator_delete(c, self);
  return self;
}

template <class P>
void Array<P>::ResizePairs(CpuContext& c, uint32_t self, int32_t capacity) {
  array_detail::grow_plain<P>(c, self, capacity, 8, "ObjectArray::ResizePairs");
}

template <class P>
int32_t Array<P>::AppendPair(CpuContext& c, uint32_t self, uint32_t value) {
  return array_detail::append_plain<P>(c, self, value, 8, "ObjectArray::AppendPair");
}

template <class P>
uint32_t Array<P>::PairAt(CpuContext& c, uint32_t self, int32_t index) {
  return array_detail::checked_at<P>(c, self, index, 8, "ObjectArray::PairAt");
}

// ---------------------------------------------------------------- NamedPairList records

template <class P>
void Array<P>::ResizeRecords(CpuContext& c, uint32_t self, int32_t capacity) {
  using namespace array_detail;
  constexpr const ArrayProfile& k = P::kArray;
  constexpr const char* kRoutine = "ObjectArray::ResizeRecords";
  const uint32_t old = r32(c, self + ObjectArray::kElements);
  if (capacity <= 0) {
    if (old != 0) release_counted(c, old);
    zero_array(c, self);
    return;
  }
  const int32_t count = count_of(c, self);
  if (old != 0 && capacity < count) capacity = count;
  set_capacity(c, self, capacity);
  const uint32_t first = counted_block<P>(c, capacity, NamedPairList::kSize, kRoutine, [&c](uint32_t at) {
    call_this<uint32_t>(c, k.record_construct, at);
  });
  w32(c, self + ObjectArray::kElements, first);
  if (old == 0) return;
  // The record's assignment: the text shared, the target's pairs emptied and appended anew.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t offset = static_cast<uint32_t>(i) * NamedPairList::kSize;
    const uint32_t to = first + offset, from = old + offset;
    share_string<P>(c, to + NamedPairList::kText, r32(c, from + NamedPairList::kText));
    const uint32_t pairs = to + NamedPairList::kPairs, source = from + NamedPairList::kPairs;
    if (const uint32_t storage = r32(c, pairs); storage != 0) Crt<P>::operator_delete(c, storage);
    zero_array(c, pairs);
    for (int32_t j = 1; j <= count_of(c, source); ++j)
      append_plain<P>(c, pairs, checked_at<P>(c, source, j, 8, kRoutine), 8, kRoutine);
  }
  release_counted(c, old);
}

template <class P>
uint32_t Array<P>::NamedPairListDeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags) {
  using namespace array_detail;
  constexpr uint32_t kDestroy = P::kArray.record_destroy;
  if ((flags & kFlagArray) != 0) {
    const uint32_t block = self - ObjectArray::kCountWord;
    for (uint32_t i = r32(c, block); i-- > 0;) call_this<void>(c, kDestroy, self + i * NamedPairList::kSize);
    if ((flags & kFlagFree) != 0) Crt<P>::operator_delete(c, block);
    return block;
  }
  call_this<void>(c, kDestroy, self);
  if ((flags & kFlagFree) != 0) call_c<void, kFreeObject<P>>(c, self);
  return self;
}

// ---------------------------------------------------------------- entries

template <class P>
std::vector<DispatchEntry> Array<P>::entries() {
  constexpr const ArrayProfile& a = P::kArray;
  using A = Array<P>;
  std::vector<DispatchEntry> out;
  // Other names: EventArgumentList::Resize, ::Append, ::ObjectAt, ::FreeObjects.
  add_this<a.grow_arguments, &A::Grow, 4>(out);
  add_this<a.append_argument, &A::AppendRecord, 4>(out);
  add_this<a.argument_at, &A::ArrayElementAt, 4>(out);
  add_this<a.release_arguments, &A::ReleaseElements, 0>(out);
  add_this<a.assign_argument, &A::Assign, 4>(out);
  add_this<a.destroy_argument, &A::EventArgumentDestructor, 0>(out);
  add_this<a.delete_argument, &A::DeletingDestructor, 4>(out);
  add_this<a.destroy_argument_spec, &A::EventArgumentDestructor, 0>(out);
  // Other names: ObjectArray::Resize (String arrays), StringArray::FreeObjects.
  add_this<a.grow_strings, &A::GrowWithConstructors, 4>(out);
  add_this<a.destroy_strings, &A::DestroyStrings, 0>(out);
  add_this<a.clear_strings, &A::ClearStrings, 0>(out);
  add_this<a.delete_strings, &A::DestroyStringArray, 4>(out);
  // Other names: RuleCondition::AddArgument, StateNode::AddClassArgument.
  add_this<a.append_string, &A::template AppendString<a.string_array>, 4>(out);
  add_this<a.append_string_b, &A::template AppendString<a.string_array_b>, 4>(out);
  add_this<a.grow_pointers, &A::GrowPointers, 4>(out);
  add_this<a.append_pointer, &A::AppendPointer, 4>(out);
  add_this<a.clear_storage, &A::ClearStorage, 0>(out);
  add_this<a.element_at, &A::ElementAt, 4>(out);
  add_this<a.delete_array, &A::ObjectArrayDeletingDestructor, 4>(out);
  // Other name: ObjectArray::AddressOfPairAt.
  add_this<a.resize_pairs, &A::ResizePairs, 4>(out);
  add_this<a.append_pair, &A::AppendPair, 4>(out);
  add_this<a.pair_at, &A::PairAt, 4>(out);
  // Other names: ObjectArray::SetNodeRuleCapacity, NodeRule::VectorDeletingDestructor.
  add_this<a.resize_records, &A::ResizeRecords, 4>(out);
  add_this<a.delete_records, &A::NamedPairListDeletingDestructor, 4>(out);
  return out;
}

}  // namespace recomp::fw

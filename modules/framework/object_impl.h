#pragma once
// Bodies of object.h, included only where a module instantiates them.
#include <string>

#include "modules/framework/object.h"
#include "modules/framework/registry_impl.h"

namespace recomp::fw {

namespace object_detail {

constexpr uint32_t kMessageBytes = 1024;

// "%s" in a guest word, for handing a formatted text on unchanged.
inline void put_percent_s(CpuContext& c, uint32_t at) { w32(c, at, 0x00007325u); }

// The texts of a class message are formatted into a 1,024-byte buffer. The module's code formats
// them without a bound in every copy but the game's (which cuts at 1,023 characters), and a longer
// text would run past the buffer: every copy cuts, as the game's does.
template <class P>
void format_message(CpuContext& c, uint32_t buffer, uint32_t format, VaArgs args, const char* routine) {
  const int32_t length = crt::api<typename P::Crt>::format_cut(c, buffer, kMessageBytes, format, args);
  if (!P::kClass.message_bounded && length >= static_cast<int32_t>(kMessageBytes))
    trace_note(std::string(P::kName) + " " + routine + ": a " + std::to_string(length) +
               "-character text cut to 1,023");
}

// The name a class message shows for the object, by the copy's rule.
template <class P>
uint32_t message_name(CpuContext& c, uint32_t object) {
  const uint32_t record = call_virtual<uint32_t>(c, object, ClassRoot::kGetClassRecordSlot);
  const uint32_t second = r32(c, record + ClassRecord::kSecondName);
  bool use_second = second != 0;
  if constexpr (P::kClass.message_name == MessageName::SecondUnlessEmpty) use_second = use_second && r8(c, second) != 0;
  return use_second ? call_this<uint32_t, kGetSecondName<P>>(c, object)
                    : call_this<uint32_t, kGetClassName<P>>(c, object);
}

// PrintToStream's body, which the argument area's WriteEventListingText shares: the text formatted
// (unbounded in the module's code; cut at 1,023 characters like the class messages), then written
// unchanged, never as a format, to the stream, or to the console route when the stream is 0.
template <class P>
void print_to_stream(CpuContext& c, uint32_t stream, uint32_t format, VaArgs args, Route console,
                     const char* routine) {
  Local text(c, kMessageBytes);
  const int32_t length = crt::api<typename P::Crt>::format_cut(c, text.address(), kMessageBytes, format, args);
  if (length >= static_cast<int32_t>(kMessageBytes))
    trace_note(std::string(P::kName) + " " + routine + ": a " + std::to_string(length) +
               "-character text cut to 1,023");
  Local words(c, 8);
  put_percent_s(c, words.address());
  w32(c, words.address() + 4, text.address());
  if (stream != 0)
    crt::api<typename P::Crt>::fprintf(c, stream, words.address(), VaArgs{words.address() + 4});
  else
    call_c(c, route_target(c, console), words.address(), text.address());
}

}  // namespace object_detail

template <class P>
uint32_t Objects<P>::Create(CpuContext& c) {
  const uint32_t object = call_c<uint32_t, kAllocateObject<P>>(c, ClassRoot::kSize);
  if (object != 0) call_this<uint32_t, kClassRootConstruct<P>>(c, object);
  return object;
}

template <class P>
uint32_t Objects<P>::GetClassRecord(CpuContext&, uint32_t) {
  return P::kClass.root.record;
}

template <class P>
uint32_t Objects<P>::AllocateObject(CpuContext& c, uint32_t size) {
  constexpr const ClassProfile& k = P::kClass;
  if (size == 0) return 0;
  // The block holds a size word in front of the object. The module's code adds the 4 in 32 bits,
  // so a size of 0xFFFFFFFC or more asked for a tiny block and wrote the object past it.
  const uint64_t total = uint64_t{size} + 4;
  if (total > 0xFFFFFFFFu)
    stop(std::string(P::kName) + " AllocateObject: " + std::to_string(size) +
         " bytes and the size word do not fit in 32 bits");
  const uint32_t target = route_target(c, k.object_alloc);
  uint32_t block;
  if constexpr (k.object_tag != 0)
    block = call_c<uint32_t>(c, target, static_cast<uint32_t>(total), k.object_tag);
  else
    block = call_c<uint32_t>(c, target, static_cast<uint32_t>(total));
  // The engine reports a failed allocation itself; should one come back empty, nothing is counted.
  if (block == 0) return 0;
  w32(c, block, static_cast<uint32_t>(total));
  if constexpr (k.live_count != 0) {
    w32(c, k.live_bytes, r32(c, k.live_bytes) + static_cast<uint32_t>(total));
    w32(c, k.live_count, r32(c, k.live_count) + 1);
  }
  return block + 4;
}

template <class P>
void Objects<P>::FreeObject(CpuContext& c, uint32_t object) {
  constexpr const ClassProfile& k = P::kClass;
  // No caller passes 0; the block before it would be guest address 0xFFFFFFFC.
  if (object == 0) return;
  const uint32_t block = object - 4;
  if constexpr (k.live_count != 0) {
    w32(c, k.live_bytes, r32(c, k.live_bytes) - r32(c, block));
    w32(c, k.live_count, r32(c, k.live_count) - 1);
  }
  call_c(c, route_target(c, k.object_free), block);
}

template <class P>
void Objects<P>::PrintObjectCounts(CpuContext& c) {
  constexpr const ClassProfile& k = P::kClass;
  call_c(c, route_target(c, k.console_print), k.object_count_format, r32(c, k.live_count), r32(c, k.live_bytes));
}

template <class P>
uint32_t Objects<P>::ClassRoot(CpuContext& c, uint32_t self) {
  w32(c, self + ClassRoot::kVtable, P::kClass.root_vtable);
  w32(c, self + ClassRoot::kWeakReferences, 0);
  return self;
}

template <class P>
uint32_t Objects<P>::DeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags) {
  call_this<void, kClassRootDestruct<P>>(c, self);
  if ((flags & 1) != 0) call_c<void, kFreeObject<P>>(c, self);
  return self;
}

template <class P>
void Objects<P>::ClassRootDestructor(CpuContext& c, uint32_t self) {
  w32(c, self + ClassRoot::kVtable, P::kClass.root_vtable);
  // Runs on into the clearing routine.
  ClearWeakReferences(c, self);
}

template <class P>
void Objects<P>::ClearWeakReferences(CpuContext& c, uint32_t self) {
  // Every node of the ring aims at this object: each is left lone and empty.
  for (uint32_t node = r32(c, self + ClassRoot::kWeakReferences); node != 0;
       node = r32(c, self + ClassRoot::kWeakReferences)) {
    weak_unlink(c, node, self);
    w32(c, node + WeakReference::kTarget, 0);
  }
}

template <class P>
void Objects<P>::PrintClassMessage(CpuContext& c, uint32_t object, uint32_t where, uint32_t format, VaArgs args) {
  constexpr const ClassProfile& k = P::kClass;
  Local text(c, object_detail::kMessageBytes);
  object_detail::format_message<P>(c, text.address(), format, args, "ClassRoot::PrintClassMessage");
  const uint32_t name = object_detail::message_name<P>(c, object);
  call_c(c, route_target(c, k.developer_print), k.class_message_format, name, where, text.address());
}

template <class P>
void Objects<P>::RaiseClassError(CpuContext& c, uint32_t object, uint32_t where, uint32_t format, VaArgs args) {
  constexpr const ClassProfile& k = P::kClass;
  Local text(c, object_detail::kMessageBytes);
  object_detail::format_message<P>(c, text.address(), format, args, "ClassRoot::RaiseClassError");
  const uint32_t name = object_detail::message_name<P>(c, object);
  call_c(c, route_target(c, k.error_report), 1, k.class_message_format, name, where, text.address());
  returned(P::kName, "ClassRoot::RaiseClassError");
}

template <class P>
int32_t Objects<P>::IsOfClassNamed(CpuContext& c, uint32_t self, uint32_t name) {
  constexpr const ClassProfile& k = P::kClass;
  const uint32_t record = call_c<uint32_t, kLookUpClassByName<P>>(c, name);
  if (record == 0) {
    call_c(c, route_target(c, k.developer_print), k.unknown_class_format, name);
    return 0;
  }
  const uint32_t own = call_virtual<uint32_t>(c, self, ClassRoot::kGetClassRecordSlot);
  return registry_detail::kinship<P>(c, record, own);
}

template <class P>
uint32_t Objects<P>::GetClassName(CpuContext& c, uint32_t self) {
  return r32(c, call_virtual<uint32_t>(c, self, ClassRoot::kGetClassRecordSlot) + ClassRecord::kName);
}

template <class P>
uint32_t Objects<P>::GetSecondName(CpuContext& c, uint32_t self) {
  return r32(c, call_virtual<uint32_t>(c, self, ClassRoot::kGetClassRecordSlot) + ClassRecord::kSecondName);
}

template <class P>
template <Route Console>
void Objects<P>::PrintToStream(CpuContext& c, uint32_t stream, uint32_t format, VaArgs args) {
  object_detail::print_to_stream<P>(c, stream, format, args, Console, "PrintToStream");
}

template <class P>
void Objects<P>::Set(CpuContext& c, uint32_t self, uint32_t target) {
  const uint32_t current = r32(c, self + WeakReference::kTarget);
  if (target == current) return;
  if (current != 0) weak_unlink(c, self, current);
  w32(c, self + WeakReference::kTarget, target);
  if (target != 0) weak_link(c, self, target);
}

template <class P>
void Objects<P>::WeakReferenceDestructor(CpuContext& c, uint32_t self) {
  weak_release(c, self, P::kClass.weak_vtable_dead);
}

template <class P>
uint32_t Objects<P>::WeakReferenceDeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags) {
  weak_release(c, self, P::kClass.weak_vtable_dead);
  if ((flags & 1) != 0) crt::api<typename P::Crt>::operator_delete(c, self);
  return self;
}

template <class P>
uint32_t Objects<P>::WeakReferenceDeletingDestructorB(CpuContext& c, uint32_t self, uint32_t flags) {
  // The same effect, with the destructor reached as a call.
  if constexpr (P::kClass.weak_destruct != 0)
    call_this<void, kWeakReferenceDestruct<P>>(c, self);
  else
    WeakReferenceDestructor(c, self);
  if ((flags & 1) != 0) crt::api<typename P::Crt>::operator_delete(c, self);
  return self;
}

template <class P>
std::vector<DispatchEntry> Objects<P>::entries() {
  constexpr const ClassProfile& k = P::kClass;
  std::vector<DispatchEntry> out;
  add_c<k.create, &Create>(out);
  add_this<k.get_class_record, &GetClassRecord, 0>(out);
  add_c<k.allocate_object, &AllocateObject>(out);
  add_c<k.free_object, &FreeObject>(out);
  // PrintObjectCounts; other name: PrintObjectStatistics.
  add_c<k.print_object_counts, &PrintObjectCounts>(out);
  add_this<k.root_construct, &ClassRoot, 0>(out);
  add_this<k.root_deleting_destructor, &DeletingDestructor, 4>(out);
  add_this<k.root_destruct, &ClassRootDestructor, 0>(out);
  add_this<k.clear_weak_references, &ClearWeakReferences, 0>(out);
  add_c<k.print_class_message, &PrintClassMessage>(out);
  add_c<k.raise_class_error, &RaiseClassError>(out);
  add_this<k.is_of_class_named, &IsOfClassNamed, 4>(out);
  add_this<k.get_class_name, &GetClassName, 0>(out);
  add_this<k.get_second_name, &GetSecondName, 0>(out);
  add_c<k.print_to_stream, &Objects::template PrintToStream<k.stream_console>>(out);
  add_c<k.print_to_stream_console, &Objects::template PrintToStream<k.stream_console_second>>(out);
  add_this<k.weak_set, &Set, 4>(out);
  add_this<k.weak_destruct, &WeakReferenceDestructor, 0>(out);
  add_this<k.weak_deleting_destructor, &WeakReferenceDeletingDestructor, 4>(out);
  add_this<k.weak_deleting_destructor_b, &WeakReferenceDeletingDestructorB, 4>(out);
  ClassStatic<P, k.root>::add_entries(out);
  return out;
}

}  // namespace recomp::fw

#pragma once
// ClassRoot, the root of every registered class: object allocation with its size word and counters,
// the weak references that aim at an object (cleared when it dies), the class messages and errors;
// written once for every module copy. Profile: P::kClass (registry.h).
#include <cstdint>
#include <vector>

#include "modules/framework/registry.h"

namespace recomp::fw {

// ClassRoot, 8 bytes: the first two words of every registered object.
struct ClassRoot {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kWeakReferences = 4;  // first WeakReference node aiming at the object, or 0
  static constexpr uint32_t kSize = 8;
  // Virtual slots.
  static constexpr uint32_t kGetClassRecordSlot = 0;
  static constexpr uint32_t kDeletingDestructorSlot = 1;
};

// WeakReference, 16 bytes. The nodes aiming at one target form a ring through previous and next;
// the target keeps one of them (the first) at its ClassRoot::kWeakReferences. A lone node points at
// itself both ways.
struct WeakReference {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kPrevious = 4;
  static constexpr uint32_t kNext = 8;
  static constexpr uint32_t kTarget = 12;
  static constexpr uint32_t kSize = 16;
};

// The one ring implementation behind WeakReference::Set, ~WeakReference, ClassRoot's clearing loop
// and the destructors that carry the unlink inline.

// The order of the stores that take a node out of its ring. Set, ~WeakReference and ClassRoot's
// clearing loop store the previous node's next first, then the node's next before its previous; the
// Event destructor's inline copy stores the next node's previous first, then the node's previous
// before its next. Both leave the same ring.
enum class UnlinkOrder : uint8_t { PreviousFirst, NextFirst };

// Takes node out of target's ring: the target's first node moves on to the node's next, or to 0
// when the node was alone; the node is left lone. Its target word is not touched.
template <UnlinkOrder Order = UnlinkOrder::PreviousFirst>
void weak_unlink(CpuContext& c, uint32_t node, uint32_t target) {
  using W = WeakReference;
  const uint32_t next = r32(c, node + W::kNext);
  if (r32(c, target + ClassRoot::kWeakReferences) == node)
    w32(c, target + ClassRoot::kWeakReferences, next == node ? 0 : next);
  const uint32_t previous = r32(c, node + W::kPrevious);
  if constexpr (Order == UnlinkOrder::PreviousFirst) {
    w32(c, previous + W::kNext, next);
    w32(c, next + W::kPrevious, previous);
    w32(c, node + W::kNext, node);
    w32(c, node + W::kPrevious, node);
  } else {
    w32(c, next + W::kPrevious, previous);
    w32(c, previous + W::kNext, next);
    w32(c, node + W::kPrevious, node);
    w32(c, node + W::kNext, node);
  }
}

// Puts node into target's ring: the first node of a target without nodes, else at the tail (just
// before the first node). Its target word is not touched.
inline void weak_link(CpuContext& c, uint32_t node, uint32_t target) {
  using W = WeakReference;
  const uint32_t first = r32(c, target + ClassRoot::kWeakReferences);
  if (first == 0) {
    w32(c, target + ClassRoot::kWeakReferences, node);
    w32(c, node + W::kNext, node);
    w32(c, node + W::kPrevious, node);
    return;
  }
  const uint32_t last = r32(c, first + W::kPrevious);
  w32(c, node + W::kNext, first);
  w32(c, node + W::kPrevious, last);
  w32(c, last + W::kNext, node);
  w32(c, first + W::kPrevious, node);
}

// The body of ~WeakReference, which the destructors of objects holding a reference (an Event's
// receiver) carry inline: the base table, out of the target's ring, target 0.
template <UnlinkOrder Order = UnlinkOrder::PreviousFirst>
void weak_release(CpuContext& c, uint32_t node, uint32_t dead_vtable) {
  w32(c, node + WeakReference::kVtable, dead_vtable);
  const uint32_t target = r32(c, node + WeakReference::kTarget);
  if (target != 0) weak_unlink<Order>(c, node, target);
  w32(c, node + WeakReference::kTarget, 0);
}

template <class P>
struct Objects {
  static uint32_t Create(CpuContext& c);
  static uint32_t GetClassRecord(CpuContext& c, uint32_t self);
  static uint32_t AllocateObject(CpuContext& c, uint32_t size);
  static void FreeObject(CpuContext& c, uint32_t object);
  static void PrintObjectCounts(CpuContext& c);
  static uint32_t ClassRoot(CpuContext& c, uint32_t self);
  static uint32_t DeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags);
  static void ClassRootDestructor(CpuContext& c, uint32_t self);
  static void ClearWeakReferences(CpuContext& c, uint32_t self);
  static void PrintClassMessage(CpuContext& c, uint32_t object, uint32_t where, uint32_t format, VaArgs args);
  static void RaiseClassError(CpuContext& c, uint32_t object, uint32_t where, uint32_t format, VaArgs args);
  static int32_t IsOfClassNamed(CpuContext& c, uint32_t self, uint32_t name);
  static uint32_t GetClassName(CpuContext& c, uint32_t self);
  static uint32_t GetSecondName(CpuContext& c, uint32_t self);
  // Two copies of one body that differ in the console they print on when the stream is 0.
  template <Route Console>
  static void PrintToStream(CpuContext& c, uint32_t stream, uint32_t format, VaArgs args);

  static void Set(CpuContext& c, uint32_t self, uint32_t target);
  static void WeakReferenceDestructor(CpuContext& c, uint32_t self);
  static uint32_t WeakReferenceDeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags);
  static uint32_t WeakReferenceDeletingDestructorB(CpuContext& c, uint32_t self, uint32_t flags);

  static std::vector<DispatchEntry> entries();
};

template <class P>
inline constexpr DispatchEntry kAllocateObject = c_at<P::kClass.allocate_object, &Objects<P>::AllocateObject>;
template <class P>
inline constexpr DispatchEntry kFreeObject = c_at<P::kClass.free_object, &Objects<P>::FreeObject>;
template <class P>
inline constexpr DispatchEntry kClassRootConstruct =
    this_at<P::kClass.root_construct, &Objects<P>::ClassRoot, 0>;
// ClassRoot::~ClassRoot, the entry that first stores ClassRoot's table.
template <class P>
inline constexpr DispatchEntry kClassRootDestruct =
    this_at<P::kClass.root_destruct, &Objects<P>::ClassRootDestructor, 0>;
// ClassRoot::~ClassRoot without the table store: the weak-reference clearing routine that derived
// destructors call.
template <class P>
inline constexpr DispatchEntry kClearWeakReferences =
    this_at<P::kClass.clear_weak_references, &Objects<P>::ClearWeakReferences, 0>;
template <class P>
inline constexpr DispatchEntry kGetClassName = this_at<P::kClass.get_class_name, &Objects<P>::GetClassName, 0>;
template <class P>
inline constexpr DispatchEntry kGetSecondName = this_at<P::kClass.get_second_name, &Objects<P>::GetSecondName, 0>;
// ClassRoot::PrintClassMessage (object, where, format, ...); the engine's other name:
// PrintDeveloperFormatted.
template <class P>
inline constexpr DispatchEntry kPrintClassMessage =
    c_at<P::kClass.print_class_message, &Objects<P>::PrintClassMessage>;
template <class P>
inline constexpr DispatchEntry kRaiseClassError = c_at<P::kClass.raise_class_error, &Objects<P>::RaiseClassError>;
// WeakReference::Set (target or 0); the engine's other name: FindListNode.
template <class P>
inline constexpr DispatchEntry kWeakReferenceSet = this_at<P::kClass.weak_set, &Objects<P>::Set, 4>;
template <class P>
inline constexpr DispatchEntry kWeakReferenceDestruct =
    this_at<P::kClass.weak_destruct, &Objects<P>::WeakReferenceDestructor, 0>;

}  // namespace recomp::fw

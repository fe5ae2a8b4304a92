#pragma once
// The framework's growable, 1-based arrays, written once for every module copy that has them: counted
// storage of constructed elements (argument lists, String arrays, the game's pair-list records) and
// plain storage of 4- and 8-byte values; and the heap step every framework allocation shares.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/framework/module.h"

namespace recomp::fw {

// ObjectArray: 12 bytes, embedded or allocated alone. Element i (1-based) lies at
// elements + (i - 1) * element size; an array without storage has all three words 0.
//
// Counted storage (elements with a constructor and a destructor): one block of a count word and
// capacity elements, all constructed first to last when the block is made and destroyed last to
// first when it goes (through the element's deleting destructor with flags 3: array, free);
// elements points past the count word. Plain storage: capacity values, no count word.
// Growth: the first storage holds 10, a full array doubles; a capacity request below the count
// keeps the count.
struct ObjectArray {
  static constexpr uint32_t kElements = 0;
  static constexpr uint32_t kCount = 4;     // int32
  static constexpr uint32_t kCapacity = 8;  // int32
  static constexpr uint32_t kSize = 12;

  static constexpr uint32_t kCountWord = 4;  // in front of the first element of counted storage
  static constexpr int32_t kFirstCapacity = 10;
};

// Leaves an array without storage: elements, count and capacity 0, in that order.
inline void zero_array(CpuContext& c, uint32_t array) {
  w32(c, array + ObjectArray::kElements, 0);
  w32(c, array + ObjectArray::kCount, 0);
  w32(c, array + ObjectArray::kCapacity, 0);
}

// The game's pair-list record (NamedPairList): a ClassRoot, a String and an array of 8-byte pairs.
struct NamedPairList {
  static constexpr uint32_t kText = 8;    // String
  static constexpr uint32_t kPairs = 12;  // ObjectArray of 8-byte values
  static constexpr uint32_t kSize = 24;
};

// A block of the module's C runtime heap (operator new). The guest code stored a null result and
// wrote through it later; the runtime answers 0 only for sizes no heap can give (an exhausted heap
// already stops), so such a size is a stop here, as is one past 32 bits.
template <class P>
uint32_t new_block(CpuContext& c, uint64_t bytes, const char* what) {
  if (bytes <= 0xFFFFFFFFu) {
    const uint32_t p = crt::api<typename P::Crt>::operator_new(c, static_cast<uint32_t>(bytes));
    if (p != 0) return p;
  }
  stop(std::string(P::kName) + ": the C runtime heap gave no " + std::to_string(bytes) + " bytes for " + what);
}

// Where one module keeps its copy (P::kArray); an address of 0: this copy has no such routine.
// Each copy's other names are beside the entries (array_impl.h).
struct ArrayProfile {
  // Argument lists: EventArgument elements, counted storage.
  uint32_t grow_arguments = 0;     // ObjectArray::Grow
  uint32_t append_argument = 0;    // ObjectArray::AppendRecord
  uint32_t argument_at = 0;        // EventArgument::ArrayElementAt
  uint32_t release_arguments = 0;  // ObjectArray::ReleaseElements
  // The element routines the argument lists rely on.
  uint32_t assign_argument = 0;        // EventArgument::operator=
  uint32_t destroy_argument = 0;       // EventArgument::~EventArgument
  uint32_t delete_argument = 0;        // EventArgument::DeletingDestructor
  uint32_t destroy_argument_spec = 0;  // ArgumentSpec::~ArgumentSpec: the same body
  // String arrays: counted storage.
  uint32_t grow_strings = 0;     // ObjectArray::GrowWithConstructors
  uint32_t destroy_strings = 0;  // ObjectArray::DestroyStrings
  uint32_t clear_strings = 0;    // ObjectArray::ClearStrings
  uint32_t delete_strings = 0;   // DestroyStringArray: String's deleting destructor
  // 4-byte values: plain storage.
  uint32_t grow_pointers = 0;   // ObjectArray::GrowPointers
  uint32_t append_pointer = 0;  // ObjectArray::AppendPointer
  uint32_t clear_storage = 0;   // ObjectArray::ClearStorage
  uint32_t element_at = 0;      // ObjectArray::ElementAt
  uint32_t delete_array = 0;    // ObjectArray::DeletingDestructor: an array object allocated alone
  // 8-byte pairs: plain storage.
  uint32_t resize_pairs = 0;  // ObjectArray::ResizePairs
  uint32_t append_pair = 0;   // ObjectArray::AppendPair
  uint32_t pair_at = 0;       // ObjectArray::PairAt
  // NamedPairList records: counted storage.
  uint32_t resize_records = 0;  // ObjectArray::ResizeRecords
  uint32_t delete_records = 0;  // NamedPairList::DeletingDestructor
  // A String (by value) appended to the String array at string_array (or string_array_b) of its owner.
  uint32_t append_string = 0;    // ObjectArray::AppendString
  uint32_t append_string_b = 0;  // ObjectArray::AppendStringB
  uint32_t string_array = 0, string_array_b = 0;

  // Routines of other areas, called by address.
  uint32_t argument_construct = 0;  // the EventArgument default constructor
  uint32_t record_construct = 0;    // NamedPairList::NamedPairList
  uint32_t record_destroy = 0;      // NamedPairList::~NamedPairList

  // Module data: the text of the list-index error (ReportError, code 1, the text as its format).
  uint32_t list_index_text = 0;

  // Every routine address above, checked against the module's code at compile time.
  constexpr std::array<uint32_t, 24> routines() const {
    return {grow_arguments, append_argument, argument_at,     release_arguments, assign_argument,
            destroy_argument, delete_argument, destroy_argument_spec, grow_strings, destroy_strings,
            clear_strings, delete_strings, grow_pointers,   append_pointer, clear_storage,
            element_at, delete_array, resize_pairs,    append_pair,    pair_at,
            resize_records, delete_records, append_string,   append_string_b};
  }
};

template <class P>
struct Array {
  static_assert(all_in_code<typename P::Crt>(P::kArray), "a routine address lies outside the module's code");
  static_assert(P::kArray.grow_arguments == 0 || P::kArray.argument_construct != 0,
                "argument lists need the EventArgument constructor");
  static_assert(P::kArray.resize_records == 0 || (P::kArray.record_construct != 0 && P::kArray.record_destroy != 0),
                "records need NamedPairList's constructor and destructor");

  // Argument lists.
  static void Grow(CpuContext& c, uint32_t self, int32_t capacity);
  static int32_t AppendRecord(CpuContext& c, uint32_t self, uint32_t value);
  static uint32_t ArrayElementAt(CpuContext& c, uint32_t self, int32_t index);
  static void ReleaseElements(CpuContext& c, uint32_t self);
  static uint32_t Assign(CpuContext& c, uint32_t self, uint32_t source);  // EventArgument::operator=
  static void EventArgumentDestructor(CpuContext& c, uint32_t self);
  static uint32_t DeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags);

  // String arrays.
  static void GrowWithConstructors(CpuContext& c, uint32_t self, int32_t capacity);
  static void DestroyStrings(CpuContext& c, uint32_t self);
  static void ClearStrings(CpuContext& c, uint32_t self);
  static uint32_t DestroyStringArray(CpuContext& c, uint32_t self, uint32_t flags);
  template <uint32_t Owner>
  static void AppendString(CpuContext& c, uint32_t owner, Slot<4> value);

  // Plain storage.
  static void GrowPointers(CpuContext& c, uint32_t self, int32_t capacity);
  static int32_t AppendPointer(CpuContext& c, uint32_t self, uint32_t value);
  static void ClearStorage(CpuContext& c, uint32_t self);
  static uint32_t ElementAt(CpuContext& c, uint32_t self, int32_t index);
  static uint32_t ObjectArrayDeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags);
  static void ResizePairs(CpuContext& c, uint32_t self, int32_t capacity);
  static int32_t AppendPair(CpuContext& c, uint32_t self, uint32_t value);
  static uint32_t PairAt(CpuContext& c, uint32_t self, int32_t index);

  // NamedPairList records.
  static void ResizeRecords(CpuContext& c, uint32_t self, int32_t capacity);
  static uint32_t NamedPairListDeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags);

  static std::vector<DispatchEntry> entries();
};

// ---- entries for direct calls ----
template <class P>
inline constexpr DispatchEntry kGrowArguments = this_at<P::kArray.grow_arguments, &Array<P>::Grow, 4>;
template <class P>
inline constexpr DispatchEntry kAppendArgument = this_at<P::kArray.append_argument, &Array<P>::AppendRecord, 4>;
template <class P>
inline constexpr DispatchEntry kArgumentAt = this_at<P::kArray.argument_at, &Array<P>::ArrayElementAt, 4>;
template <class P>
inline constexpr DispatchEntry kReleaseArguments =
    this_at<P::kArray.release_arguments, &Array<P>::ReleaseElements, 0>;
template <class P>
inline constexpr DispatchEntry kAssignArgument = this_at<P::kArray.assign_argument, &Array<P>::Assign, 4>;
template <class P>
inline constexpr DispatchEntry kDestroyArgument =
    this_at<P::kArray.destroy_argument, &Array<P>::EventArgumentDestructor, 0>;
template <class P>
inline constexpr DispatchEntry kDeleteArgument = this_at<P::kArray.delete_argument, &Array<P>::DeletingDestructor, 4>;
template <class P>
inline constexpr DispatchEntry kGrowStrings = this_at<P::kArray.grow_strings, &Array<P>::GrowWithConstructors, 4>;
template <class P>
inline constexpr DispatchEntry kDestroyStrings = this_at<P::kArray.destroy_strings, &Array<P>::DestroyStrings, 0>;
template <class P>
inline constexpr DispatchEntry kClearStrings = this_at<P::kArray.clear_strings, &Array<P>::ClearStrings, 0>;
template <class P>
inline constexpr DispatchEntry kDeleteStrings = this_at<P::kArray.delete_strings, &Array<P>::DestroyStringArray, 4>;
template <class P>
inline constexpr DispatchEntry kAppendArrayString =
    this_at<P::kArray.append_string, &Array<P>::template AppendString<P::kArray.string_array>, 4>;
template <class P>
inline constexpr DispatchEntry kAppendArrayStringB =
    this_at<P::kArray.append_string_b, &Array<P>::template AppendString<P::kArray.string_array_b>, 4>;
template <class P>
inline constexpr DispatchEntry kGrowPointers = this_at<P::kArray.grow_pointers, &Array<P>::GrowPointers, 4>;
template <class P>
inline constexpr DispatchEntry kAppendPointer = this_at<P::kArray.append_pointer, &Array<P>::AppendPointer, 4>;
template <class P>
inline constexpr DispatchEntry kClearStorage = this_at<P::kArray.clear_storage, &Array<P>::ClearStorage, 0>;
template <class P>
inline constexpr DispatchEntry kElementAt = this_at<P::kArray.element_at, &Array<P>::ElementAt, 4>;
template <class P>
inline constexpr DispatchEntry kResizePairs = this_at<P::kArray.resize_pairs, &Array<P>::ResizePairs, 4>;
template <class P>
inline constexpr DispatchEntry kAppendPair = this_at<P::kArray.append_pair, &Array<P>::AppendPair, 4>;
template <class P>
inline constexpr DispatchEntry kPairAt = this_at<P::kArray.pair_at, &Array<P>::PairAt, 4>;
template <class P>
inline constexpr DispatchEntry kResizeRecords = this_at<P::kArray.resize_records, &Array<P>::ResizeRecords, 4>;

}  // namespace recomp::fw

#include "game/framework/object_list.h"

#include <string>

#include "modules/framework/array.h"
#include "modules/framework/array_impl.h"
#include "modules/framework/object.h"
#include "modules/framework/string.h"
#include "runtime/src/sys/stop.h"

namespace recomp::game {

namespace object_list_detail {

using Crt = crt::api<GameFw::Crt>;
using fw::ObjectArray;
using fw::StringRep;

constexpr uint32_t kDeletingDestructorSlot = 1;
constexpr uint32_t kFree = 1;

uint32_t word(const CpuContext& c, uint32_t a) { return r32(c, a); }
using fw::array_detail::count_of;
using fw::zero_array;
uint32_t entry_at(const CpuContext& c, int32_t index) {
  return word(c, kObjectList + ObjectArray::kElements) + static_cast<uint32_t>(index - 1) * ObjectListEntry::kSize;
}

// Element i of a pointer array, with the list-index error outside 1..count.
uint32_t pointer_at(CpuContext& c, uint32_t array, int32_t index, const char* routine) {
  return word(c, fw::array_detail::checked_at<GameFw>(c, array, index, 4, routine));
}

uint32_t new_record_list(CpuContext& c) {
  const uint32_t list = fw::new_block<GameFw>(c, ObjectArray::kSize, "ObjectListRoutine's record list");
  zero_array(c, list);
  return list;
}

// A new RecordFile reading the named file into the record list.
uint32_t new_record_file(CpuContext& c, uint32_t name, uint32_t second, uint32_t list) {
  const uint32_t file = call_c<uint32_t, fw::kAllocateObject<GameFw>>(c, RecordFile::kSize);
  if (file == 0) return 0;
  return call_this<uint32_t>(c, kConstructRecordFile, file, name, second, list);
}

void delete_object(CpuContext& c, uint32_t object) {
  if (object != 0) call_virtual<uint32_t>(c, object, kDeletingDestructorSlot, kFree);
}

// A String argument that shares rep: one more owner, which the callee releases.
InSlot<4> string_copy(uint32_t rep) {
  return InSlot<4>{[rep](CpuContext& c, uint32_t at) {
    w32(c, at, rep);
    if (rep != 0) StringRep::View{c, rep}.set_extra_owners(StringRep::View{c, rep}.extra_owners() + 1);
  }};
}

// One RecordInstance per record of the entry, each with copies of its record's texts, appended
// to output.
void make_instances(CpuContext& c, int32_t index, uint32_t output) {
  for (int32_t i = 1;; ++i) {
    const uint32_t file = word(c, entry_at(c, index) + ObjectListEntry::kFile);
    const uint32_t records = word(c, entry_at(c, index) + ObjectListEntry::kRecords);
    if (i > count_of(c, records)) return;
    const uint32_t record = pointer_at(c, records, i, "ObjectListRoutine");
    const uint32_t pair = call_this<uint32_t>(c, kFindNamedPair, file, word(c, record + FileRecord::kName));
    uint32_t instance = call_c<uint32_t, fw::kAllocateObject<GameFw>>(c, RecordInstance::kSize);
    if (instance != 0) instance = call_this<uint32_t>(c, kConstructRecordInstance, instance, pair);
    if (instance != 0) {
      const uint32_t strings = record + FileRecord::kStrings;
      for (int32_t j = 0; j < count_of(c, strings); ++j) {
        const uint32_t rep = word(c, word(c, strings + ObjectArray::kElements) + 4 * static_cast<uint32_t>(j));
        call_this<void, fw::kAppendArrayString<GameFw>>(c, instance, string_copy(rep));
      }
    }
    Local value(c, 4);
    w32(c, value.address(), instance);
    call_this<int32_t, fw::kAppendPointer<GameFw>>(c, output, value.address());
  }
}

// ObjectListRoutine's static initialiser and exit routine.
uint32_t ZeroObjectList(CpuContext& c) {
  zero_array(c, kObjectList);
  return kObjectList;
}

void InitialiseObjectList(CpuContext& c) {
  call_c<uint32_t, c_entry<kZeroObjectList, &ZeroObjectList>>(c);
  Crt::atexit(c, kFreeObjectList);
}

void FreeObjectList(CpuContext& c) {
  const uint32_t storage = word(c, kObjectList + ObjectArray::kElements);
  if (storage != 0) Crt::operator_delete(c, storage);
  zero_array(c, kObjectList);
}

void CallForEach(CpuContext& c, uint32_t owner, uint32_t argument) {
  const uint32_t array = owner + kForEachArray;
  for (int32_t i = 1; i <= count_of(c, array); ++i) {
    call_this<void>(c, kRunStepA, pointer_at(c, array, i, "ObjectArray::CallForEach"), argument);
    call_this<void>(c, kRunStepB, pointer_at(c, array, i, "ObjectArray::CallForEach"), argument);
  }
}

}  // namespace object_list_detail

uint32_t ObjectListRoutine(CpuContext& c, Slot<4> name, uint32_t second, uint32_t output, int32_t replace,
                             int32_t no_instances) {
  using namespace object_list_detail;
  const uint32_t text = fw::string_text(c, name.address);
  int32_t index = 0;
  for (int32_t i = 1; i <= count_of(c, kObjectList) && index == 0; ++i) {
    // An entry whose file a failed allocation left out is passed over; the guest code read its name
    // at guest address 28.
    const uint32_t file = word(c, entry_at(c, i) + ObjectListEntry::kFile);
    if (file != 0 && Crt::strcmp(c, fw::string_text(c, file + RecordFile::kName), text) == 0) index = i;
  }
  if (index != 0 && replace != 0) {
    // The old FileRecords stay: ClearObjectList deletes only what the entry holds, and the guest
    // code leaves them behind too.
    delete_object(c, word(c, entry_at(c, index) + ObjectListEntry::kFile));
    const uint32_t old = word(c, entry_at(c, index) + ObjectListEntry::kRecords);
    if (old != 0) {
      if (const uint32_t storage = word(c, old + ObjectArray::kElements); storage != 0)
        Crt::operator_delete(c, storage);
      Crt::operator_delete(c, old);
    }
    const uint32_t list = new_record_list(c);
    w32(c, entry_at(c, index) + ObjectListEntry::kRecords, list);
    const uint32_t file = new_record_file(c, text, second, list);
    w32(c, entry_at(c, index) + ObjectListEntry::kFile, file);
  } else if (index == 0) {
    const uint32_t list = new_record_list(c);
    const uint32_t file = new_record_file(c, text, second, list);
    Local entry(c, ObjectListEntry::kSize);
    w32(c, entry.address() + ObjectListEntry::kFile, file);
    w32(c, entry.address() + ObjectListEntry::kRecords, list);
    index = call_this<int32_t, fw::kAppendPair<GameFw>>(c, kObjectList, entry.address());
  }
  if (no_instances == 0) {
    if (output != 0) {
      make_instances(c, index, output);
    } else if (count_of(c, word(c, entry_at(c, index) + ObjectListEntry::kRecords)) > 0) {
      // The guest code appended the instances to an array at guest address 0.
      trace_note(std::string(GameFw::kName) +
                 ": ObjectListRoutine was asked for instances without an array to hold them; none made");
    }
  }
  const uint32_t file = word(c, entry_at(c, index) + ObjectListEntry::kFile);
  call_this<void, fw::kStringDestroy<GameFw>>(c, name.address);
  return file;
}

uint32_t FindInObjectList(CpuContext& c, Slot<4> name, uint32_t second) {
  using namespace object_list_detail;
  const uint32_t file = call_c<uint32_t, kObjectListRoutine>(c, string_copy(word(c, name.address)), second, 0u, 0, 1);
  call_this<void, fw::kStringDestroy<GameFw>>(c, name.address);
  return file;
}

void ClearObjectList(CpuContext& c) {
  using namespace object_list_detail;
  for (int32_t i = count_of(c, kObjectList); i >= 1; --i) {
    delete_object(c, word(c, entry_at(c, i) + ObjectListEntry::kFile));
    const uint32_t list = word(c, entry_at(c, i) + ObjectListEntry::kRecords);
    if (list == 0) continue;
    for (int32_t j = count_of(c, list); j >= 1; --j) delete_object(c, pointer_at(c, list, j, "ClearObjectList"));
    if (const uint32_t storage = word(c, list + ObjectArray::kElements); storage != 0)
      Crt::operator_delete(c, storage);
    zero_array(c, list);
    Crt::operator_delete(c, list);
  }
  FreeObjectList(c);
}

std::vector<DispatchEntry> object_list_entries() {
  using namespace object_list_detail;
  return {
      c_entry<kInitialiseObjectList, &InitialiseObjectList>,
      c_entry<kZeroObjectList, &ZeroObjectList>,
      c_entry<kFreeObjectList, &FreeObjectList>,
      kObjectListRoutine,
      c_entry<kFindInObjectList, &FindInObjectList>,
      this_entry<kCallForEach, &CallForEach, 4>,
      c_entry<kClearObjectList, &ClearObjectList>,
  };
}

}  // namespace recomp::game

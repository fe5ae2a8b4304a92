#pragma once
// The game's object list: one RecordFile per file name, built by reading that file, with the
// FileRecords it produced; looked up by name (case-sensitive), created on first use or rebuilt on
// request, and turned into fresh RecordInstances for the caller. Emptied when the level is cleared.
#include <cstdint>
#include <vector>

#include "game/framework/profile.h"

namespace recomp::game {

// The list (kObjectList) is an ObjectArray of these 8-byte entries.
struct ObjectListEntry {
  static constexpr uint32_t kFile = 0;     // RecordFile, or 0
  static constexpr uint32_t kRecords = 4;  // a 12-byte ObjectArray of FileRecord pointers, from the C runtime heap
  static constexpr uint32_t kSize = 8;
};

// The fields of the neighbour classes the list reads (other names: StateGraph, RuleCondition).
struct RecordFile {
  static constexpr uint32_t kName = 28;  // String
  static constexpr uint32_t kSize = 32;
};
struct FileRecord {
  static constexpr uint32_t kName = 20;     // text
  static constexpr uint32_t kStrings = 28;  // ObjectArray of Strings
};
struct RecordInstance {
  static constexpr uint32_t kStrings = 28;  // ObjectArray of Strings
  static constexpr uint32_t kSize = 40;
};
// CallForEach's owner keeps its pointer array here.
inline constexpr uint32_t kForEachArray = 8;

// The list's routines.
inline constexpr uint32_t kInitialiseObjectList = 0x11064960;
inline constexpr uint32_t kZeroObjectList = 0x11064970;
inline constexpr uint32_t kFreeObjectList = 0x110649a0;
inline constexpr uint32_t kObjectListRoutineAddress = 0x110649e0;
inline constexpr uint32_t kFindInObjectList = 0x11064dd0;  // other names: CacheObjectList, PreloadStateGraph
inline constexpr uint32_t kCallForEach = 0x11064e60;       // other name: StateGraph::CollectAnimationNames
inline constexpr uint32_t kClearObjectList = 0x11064ed0;  // other names: DeleteGlobalObjects, ClearStateGraphCache

// Routines of the neighbour classes, called by address.
inline constexpr uint32_t kConstructRecordFile = 0x11064060;  // (name text, second argument, record list)
inline constexpr uint32_t kFindNamedPair = 0x110645f0;        // RecordFile::FindNamedPair (name text)
inline constexpr uint32_t kConstructRecordInstance = 0x11060af0;  // (pair)
inline constexpr uint32_t kRunStepA = 0x11063540;  // Receiver112::RunStepA (argument)
inline constexpr uint32_t kRunStepB = 0x110636b0;  // Receiver112::RunStepB (argument)

uint32_t ObjectListRoutine(CpuContext& c, Slot<4> name, uint32_t second, uint32_t output, int32_t replace,
                             int32_t no_instances);
uint32_t FindInObjectList(CpuContext& c, Slot<4> name, uint32_t second);
void ClearObjectList(CpuContext& c);

inline constexpr DispatchEntry kObjectListRoutine = c_entry<kObjectListRoutineAddress, &ObjectListRoutine>;

std::vector<DispatchEntry> object_list_entries();

}  // namespace recomp::game

#pragma once
// The pending events of a saved level: the saved form of an event argument and of an event, and
// the queue written out and read back in its order, all through the level's SaveArchive. Each
// routine serves both directions; the archive's mode decides.
#include <cstdint>
#include <vector>

#include "game/framework/profile.h"

namespace recomp::game {

// The level's save archive (built elsewhere), as far as events use it.
struct SaveArchive {
  static constexpr uint32_t kSkip = 36;  // while set, the typed operations do nothing
  static constexpr uint32_t kMode = 68;  // kWriting or kReading
  static constexpr uint32_t kSize = 80;
  static constexpr uint32_t kWriting = 0;
  static constexpr uint32_t kReading = 1;
};

// Its operations: members taking the address of the value, which they write or fill in.
inline constexpr uint32_t kArchiveShort = 0x1102de80;
inline constexpr uint32_t kArchiveInteger = 0x1102dec0;
inline constexpr uint32_t kArchiveVector = 0x1102df40;         // 12 bytes
inline constexpr uint32_t kArchiveWeakReference = 0x1102e130;  // an object reference, filled in after the load
inline constexpr uint32_t kArchiveEvent = 0x1102e2c0;          // (event): the event's Archive, slot 2
inline constexpr uint32_t kArchiveRaw = 0x1102e400;            // (address, bytes)
inline constexpr uint32_t kArchiveString = 0x1102e450;         // int32 length, then the characters

// The routines here.
inline constexpr uint32_t kEventArgumentArchiveAddress = 0x1109d530;  // EventArgument::Archive
inline constexpr uint32_t kEventArchiveAddress = 0x110a1b50;          // Event::Archive, slot 2 of the Event vtable
inline constexpr uint32_t kSaveScheduledEventsAddress = 0x110a2df0;
inline constexpr uint32_t kLoadScheduledEventsAddress = 0x110a2eb0;

void EventArgumentArchive(CpuContext& c, uint32_t self, uint32_t archive);
void EventArchive(CpuContext& c, uint32_t self, uint32_t archive);
void SaveScheduledEvents(CpuContext& c, uint32_t archive);
void LoadScheduledEvents(CpuContext& c, uint32_t archive);

inline constexpr DispatchEntry kEventArgumentArchive =
    this_entry<kEventArgumentArchiveAddress, &EventArgumentArchive, 4>;
inline constexpr DispatchEntry kEventArchive = this_entry<kEventArchiveAddress, &EventArchive, 4>;

std::vector<DispatchEntry> saved_events_entries();

}  // namespace recomp::game

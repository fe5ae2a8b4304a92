#pragma once
// Delta coding of the records the client and the server exchange every frame: entity states,
// input commands, the player's movement state and the snapshot's sound-event list. Only what
// changed against an older record travels; both ends run these coders over a MessageBuffer, so
// the bit layout here is the wire format.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The record the server sends per entity, shared with the game and client-game modules.
struct EntityState {
  static constexpr uint32_t kNumber = 0;             // int32, 0-1023; 1023 = none
  static constexpr uint32_t kOrigin = 84;            // float[3]
  static constexpr uint32_t kOriginCopy = 96;        // float[3], derived by the reader
  static constexpr uint32_t kAngles = 120;           // float[3]
  static constexpr uint32_t kAnglesCopy = 132;       // float[3], derived by the reader
  static constexpr uint32_t kWord144 = 144;          // default 0xFFFFFF
  static constexpr uint32_t kOtherEntity = 160;      // int32, default 1023 (none)
  static constexpr uint32_t kControlTags = 216;      // int32[5], -1 = unused
  static constexpr uint32_t kControlAngles = 236;    // float[5][3]
  static constexpr uint32_t kControlRotations = 296; // float[5][4], derived by the reader
  static constexpr uint32_t kSurfaceFlags = 376;     // uint8_t[32]
  static constexpr uint32_t kScale1 = 420;           // float, default 1.0
  static constexpr uint32_t kScale2 = 424;           // float, default 1.0
  static constexpr uint32_t kFlags428 = 428;         // uint32, default 16
  static constexpr uint32_t kRotation = 436;         // float[4], derived by the reader
  static constexpr uint32_t kSize = 488;
  static constexpr uint32_t kControls = 5;
  static constexpr uint32_t kSurfaces = 32;
};

// A field table entry: the name text (trace only), a byte offset, and the bit count (0 = float,
// negative = signed).
struct DeltaField {
  static constexpr uint32_t kName = 0;
  static constexpr uint32_t kOffset = 4;
  static constexpr uint32_t kBits = 8;
  static constexpr uint32_t kSize = 12;
};
inline constexpr uint32_t kEntityFieldCount = 73;
inline constexpr uint32_t kMoveFieldCount = 49;

// The change-pattern dictionary: a count, then entries of a use counter and a 10-byte mask.
struct ChangePatterns {
  static constexpr uint32_t kCount = 0;
  static constexpr uint32_t kEntries = 4;
  static constexpr uint32_t kEntryUses = 0;
  static constexpr uint32_t kEntryMask = 4;
  static constexpr uint32_t kEntrySize = 16;
  static constexpr uint32_t kMaskBytes = 10;
  static constexpr uint32_t kMaxEntries = 31;  // 31 on the wire says "explicit mask"
};

struct InputCommand {
  static constexpr uint32_t kTime = 0;      // int32, milliseconds
  static constexpr uint32_t kButtons = 5;   // uint8
  static constexpr uint32_t kAux = 6;       // uint8
  static constexpr uint32_t kAngles = 8;    // int16[3]
  static constexpr uint32_t kMovement = 14; // int8[3]
  static constexpr uint32_t kSize = 20;
};

struct MoveState {
  static constexpr uint32_t kSize = 1048;
  static constexpr uint32_t kArrays[6] = {176, 304, 432, 560, 688, 816};  // int32[32] each
};

struct SoundEvent {
  static constexpr uint32_t kOrigin = 0;        // float[3]; all zero = no position
  static constexpr uint32_t kEntity = 12;       // int32
  static constexpr uint32_t kChannel = 16;      // int32
  static constexpr uint32_t kSoundIndex = 20;   // int16
  static constexpr uint32_t kParameter1 = 24;   // float, -1.0 = not given
  static constexpr uint32_t kParameter2 = 28;   // float
  static constexpr uint32_t kStop = 32;         // int32
  static constexpr uint32_t kSize = 36;
  static constexpr int32_t kMaxCount = 32;
};

// Where the coders find their tables (the image's places are not known: supplied ones for now).
uint32_t entity_field_table(CpuContext& c);
uint32_t change_patterns(CpuContext& c);
uint32_t move_field_table(CpuContext& c);

void WriteDeltaValue(CpuContext& c, uint32_t message, int32_t old_value, int32_t new_value, int32_t bits);
int32_t ReadDeltaValue(CpuContext& c, uint32_t message, int32_t old_value, int32_t bits);
void WriteInputCommandDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to);
void ReadInputCommandDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to);

void ClearEntityState(CpuContext& c, uint32_t state);
void WriteEntityDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to, int32_t force);
void ReadEntityDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to, int32_t number);
int32_t FindChangePattern(CpuContext& c, uint32_t mask);
void PrintDeltaPatternStatistics(CpuContext& c);

void WriteMoveStateDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to);
void ReadMoveStateDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to);

void WriteSoundEvents(CpuContext& c, uint32_t message, uint32_t entries, int32_t count);
void ReadSoundEvents(CpuContext& c, uint32_t message, uint32_t entries, uint32_t count);

inline constexpr DispatchEntry kPrintDeltaPatternStatistics =  // PrintNetMessageStatistic
    c_entry<0x439b80, &PrintDeltaPatternStatistics>;
inline constexpr DispatchEntry kWriteInputCommandDelta =  // WriteDeltaInputCommand
    c_entry<0x439960, &WriteInputCommandDelta>;
inline constexpr DispatchEntry kWriteEntityDelta = c_entry<0x439bc0, &WriteEntityDelta>;
inline constexpr DispatchEntry kReadEntityDelta = c_entry<0x439e70, &ReadEntityDelta>;
inline constexpr DispatchEntry kClearEntityState = c_entry<0x43a220, &ClearEntityState>;
inline constexpr DispatchEntry kReadMoveStateDelta =  // ReadPlayerStateDelta
    c_entry<0x43a680, &ReadMoveStateDelta>;
inline constexpr DispatchEntry kReadSoundEvents =  // ReadSnapshotRecordList
    c_entry<0x43ac30, &ReadSoundEvents>;

// Natives without an address of their own.
inline constexpr DispatchEntry kWriteDeltaValue = c_entry<0, &WriteDeltaValue>;
inline constexpr DispatchEntry kReadDeltaValue = c_entry<0, &ReadDeltaValue>;
inline constexpr DispatchEntry kReadInputCommandDelta = c_entry<0, &ReadInputCommandDelta>;
inline constexpr DispatchEntry kFindChangePattern = c_entry<0, &FindChangePattern>;
inline constexpr DispatchEntry kWriteMoveStateDelta = c_entry<0, &WriteMoveStateDelta>;
inline constexpr DispatchEntry kWriteSoundEvents = c_entry<0, &WriteSoundEvents>;

std::vector<DispatchEntry> delta_entries();

}  // namespace recomp::engine

#pragma once
// The game module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::game {

inline constexpr uint32_t kAngleToRadians = 0x11153238;  // double: pi/180 of the angle-to-axes conversions
inline constexpr uint32_t kStringNumberFormat = 0x1116b780;   // char[]: String::AppendNumber's format
inline constexpr uint32_t kStringNumberFormatB = 0x1116b7e8;  // char[]: String::AppendNumberVariantB's format
inline constexpr uint32_t kFreeEventList = 0x11179c28;  // pointer to the free list's sentinel Event
inline constexpr uint32_t kEventQueue = 0x11179c2c;  // pointer to the queue's sentinel Event
inline constexpr uint32_t kLiveEventList = 0x11179c30;  // pointer to the live list's sentinel Event
inline constexpr uint32_t kStringFloatFormat = 0x11179ccc;    // char[]: String::AppendFloat's format
inline constexpr uint32_t kDirectionTable = 0x1117f820;  // Vec3[162]: unit directions addressed by index
inline constexpr uint32_t kShortNameTable = 0x1117ffc8;  // char[16][16]: short names
inline constexpr uint32_t kNamedTable = 0x111800c8;  // char[26][16]: names
inline constexpr uint32_t kCopySizeBelowOneText = 0x11180268;  // char[]: CopyStringBounded's report, no values
inline constexpr uint32_t kCopyNullSourceText = 0x11180284;  // char[]: CopyStringBounded's report, no values
inline constexpr uint32_t kFormatTooLongText = 0x1118029c;  // char[]: FormatString's warning, length and size
inline constexpr uint32_t kStringSpareChar = 0x1118fd20;      // char: String::CharAt outside the text
inline constexpr uint32_t kEmptyText = 0x1118fd24;  // char[1]: the module's shared empty text
inline constexpr uint32_t kObjectList = 0x11192a88;          // ObjectArray of ObjectListEntry (8 bytes)
inline constexpr uint32_t kReferenceEventCount = 0x11192a98;  // int32: events the class reference documented
inline constexpr uint32_t kReferenceClassCount = 0x11192a9c;  // int32: classes the class reference wrote
inline constexpr uint32_t kClassRootRecord = 0x11192aa0;     // ClassRecord (44 bytes): ClassRoot's
inline constexpr uint32_t kClassRootGuard = 0x11192acc;      // uint8: bit 0 once ClassRoot's record is destroyed
inline constexpr uint32_t kObjectBytes = 0x11192ad0;         // int32: bytes of live AllocateObject blocks
inline constexpr uint32_t kObjectCount = 0x11192ad4;         // int32: live AllocateObject blocks
inline constexpr uint32_t kClassRegistryHead = 0x11192ad8;   // ClassRecord*: the registry's head, 0 at first
inline constexpr uint32_t kClassRootResponses = 0x11192ae0;  // ResponseTable: ClassRoot's (its end pair)
inline constexpr uint32_t kEntityBaseRecord = 0x11195238;  // ClassRecord: EntityBase's
inline constexpr uint32_t kZeroVector = 0x11196960;  // Vec3: (0, 0, 0)
inline constexpr uint32_t kEntityCount = 0x111969d0;  // int32: entities the engine uses
inline constexpr uint32_t kEngineImports = 0x111969d8;  // EngineImportTable copy: 105 words
inline constexpr uint32_t kLevelLoadInProgress = 0x11197120;  // int32: non-zero while a saved level is read back
inline constexpr uint32_t kEntityRecords = 0x11197128;  // EntityRecord*: the first of the 708-byte records
inline constexpr uint32_t kClientCount = 0x111a53c8;  // int32: client records
inline constexpr uint32_t kAllocatedEntityRecords = 0x111a53cc;  // int32: entity records allocated
inline constexpr uint32_t kGameDiagnosticsVariable = 0x111a53ec;  // ConsoleVariable*
inline constexpr uint32_t kCommandGateA = 0x111a53f8;  // ConsoleVariable*: gates permission-bit-5 commands
inline constexpr uint32_t kCommandGateB = 0x111a544c;  // ConsoleVariable*: gates permission-bit-5 commands
inline constexpr uint32_t kLevelTime = 0x111a8210;  // float, seconds
inline constexpr uint32_t kSelfPostingGuard = 0x111a8318;  // byte: bit 0 once SelfPostingEntity left the registry
inline constexpr uint32_t kSelfPostingRecord = 0x111a8460;  // ClassRecord (44 bytes): SelfPostingEntity's
inline constexpr uint32_t kEventClassGuard = 0x111a8620;  // byte: bit 0 once the Event class left the registry
inline constexpr uint32_t kEventReceiverGuard = 0x111a8621;  // byte: bit 0 once EventReceiver left the registry
inline constexpr uint32_t kEventLookupCount = 0x111a8624;  // int32
inline constexpr uint32_t kEmptyEvent = 0x111a8678;  // Event (80 bytes): the static empty event, saved for a null one
inline constexpr uint32_t kEventPlaceholderNumber = 0x111a8680;  // int32: the number word of the static empty Event
inline constexpr uint32_t kQueueStatisticsVariable = 0x111a86c8;  // ConsoleVariable*
inline constexpr uint32_t kEventCacheHitCount = 0x111a86cc;  // int32
inline constexpr uint32_t kEventClassRecord = 0x111a8720;  // ClassRecord, 44 bytes
inline constexpr uint32_t kDeferredDeleteEvent = 0x111a8750;  // Event (80 bytes): what HandleDeferredDelete posts
inline constexpr uint32_t kEventTraceEntityVariable = 0x111a87f0;  // ConsoleVariable*
inline constexpr uint32_t kEventLookupCache = 0x111a87f4;  // int32 event number, 0: none
inline constexpr uint32_t kEventReceiverRecord = 0x111a87f8;  // ClassRecord, 44 bytes
inline constexpr uint32_t kEventSystemRunning = 0x111a8878;  // byte 0/1
inline constexpr uint32_t kQueueDeliveryLimitVariable = 0x111a887c;  // ConsoleVariable*
inline constexpr uint32_t kEventTraceVariable = 0x111a8880;  // ConsoleVariable*
inline constexpr uint32_t kEventCompareCount = 0x111a8888;  // int32
inline constexpr uint32_t kHandlerTimeLimitVariable = 0x111a888c;  // ConsoleVariable*
inline constexpr uint32_t kEventQueueCount = 0x111a8890;  // int32
inline constexpr uint32_t kFreeEventCount = 0x111a8894;  // int32
inline constexpr uint32_t kEventNameTable = 0x111a8898;  // ObjectArray* of String*
inline constexpr uint32_t kEventFlagTable = 0x111a889c;  // ObjectArray* of uint32
inline constexpr uint32_t kEventSortedNumbers = 0x111a88a0;  // ObjectArray* of int32
inline constexpr uint32_t kDocumentedEvents = 0x111a88a4;  // ObjectArray* of Event*
inline constexpr uint32_t kEventNamesUnsorted = 0x111a88a8;  // int32 0/1
inline constexpr uint32_t kStaticFormatBufferA = 0x112badf0;  // char[16384]: FormatToStaticBuffer, even calls
inline constexpr uint32_t kStaticFormatBufferB = 0x112bedf0;  // char[16384]: FormatToStaticBuffer, odd calls
inline constexpr uint32_t kKeyValueSelector = 0x112c2dfc;  // int32: 0 or 1, the value buffer of the last search
inline constexpr uint32_t kKeyValueBufferA = 0x112c2e00;  // char[512]: FindValueInKeyText, selector 0
inline constexpr uint32_t kKeyValueBufferB = 0x112c3000;  // char[512]: FindValueInKeyText, selector 1
inline constexpr uint32_t kStaticFormatCounter = 0x112c3200;  // uint32: FormatToStaticBuffer calls
inline constexpr uint32_t kScriptTasks = 0x112c42f0;  // ScriptTaskManager: the module's script task manager
inline constexpr uint32_t kScriptTaskRecord = 0x112c4788;  // ClassRecord: ScriptTask's
inline constexpr uint32_t kScriptValueRecord = 0x112c6920;  // ClassRecord: ScriptValue's
inline constexpr uint32_t kTokenBuffer = 0x112ce0c0;  // char[1024]: the tokenizers' token
inline constexpr uint32_t kAngleSines = 0x112ce580;  // float[6]: sin, cos of yaw, pitch, roll of the last conversion

}  // namespace recomp::game

#pragma once
// The game module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::game {

inline constexpr uint32_t kFreeEventList = 0x11179c28;  // pointer to the free list's sentinel Event
inline constexpr uint32_t kEventQueue = 0x11179c2c;  // pointer to the queue's sentinel Event
inline constexpr uint32_t kLiveEventList = 0x11179c30;  // pointer to the live list's sentinel Event
inline constexpr uint32_t kEngineImports = 0x111969d8;  // EngineImportTable copy: 105 words
inline constexpr uint32_t kLevelTime = 0x111a8210;  // float, seconds
inline constexpr uint32_t kEventClassGuard = 0x111a8620;  // byte: bit 0 once the Event class left the registry
inline constexpr uint32_t kEventLookupCount = 0x111a8624;  // int32
inline constexpr uint32_t kEventPlaceholderNumber = 0x111a8680;  // int32: the number word of the static empty Event
inline constexpr uint32_t kEventCacheHitCount = 0x111a86cc;  // int32
inline constexpr uint32_t kEventClassRecord = 0x111a8720;  // ClassRecord, 44 bytes
inline constexpr uint32_t kEventLookupCache = 0x111a87f4;  // int32 event number, 0: none
inline constexpr uint32_t kEventCompareCount = 0x111a8888;  // int32
inline constexpr uint32_t kEventQueueCount = 0x111a8890;  // int32
inline constexpr uint32_t kFreeEventCount = 0x111a8894;  // int32
inline constexpr uint32_t kEventNameTable = 0x111a8898;  // ObjectArray* of String*
inline constexpr uint32_t kEventFlagTable = 0x111a889c;  // ObjectArray* of uint32
inline constexpr uint32_t kEventSortedNumbers = 0x111a88a0;  // ObjectArray* of int32
inline constexpr uint32_t kDocumentedEvents = 0x111a88a4;  // ObjectArray* of Event*
inline constexpr uint32_t kEventNamesUnsorted = 0x111a88a8;  // int32 0/1

}  // namespace recomp::game

#pragma once
// The cgame module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::cgame {

inline constexpr uint32_t kFreeEvents = 0x120498a8;  // pointer to the free list's sentinel Event
inline constexpr uint32_t kQueuedEvents = 0x120498ac;  // pointer to the queue's sentinel Event
inline constexpr uint32_t kLiveEvents = 0x120498b0;  // pointer to the live list's sentinel Event
inline constexpr uint32_t kEventLookupCount = 0x12192770;  // int32
inline constexpr uint32_t kEventCacheHitCount = 0x1219281c;  // int32
inline constexpr uint32_t kEventClassRecord = 0x12192870;  // ClassRecord, 44 bytes
inline constexpr uint32_t kLastFoundEvent = 0x12192944;  // int32 event number, 0: none
inline constexpr uint32_t kEventPoolBytes = 0x121929d4;  // int32
inline constexpr uint32_t kEventCompareCount = 0x121929d8;  // int32
inline constexpr uint32_t kEventRecordReleased = 0x121929dd;  // byte: bit 0 once the Event class left the registry
inline constexpr uint32_t kQueuedEventCount = 0x121929e4;  // int32
inline constexpr uint32_t kFreeEventCount = 0x121929e8;  // int32
inline constexpr uint32_t kEventNames = 0x121929ec;  // ObjectArray* of String*
inline constexpr uint32_t kEventFlags = 0x121929f0;  // ObjectArray* of uint32
inline constexpr uint32_t kSortedEventNumbers = 0x121929f4;  // ObjectArray* of int32
inline constexpr uint32_t kDocumentedEvents = 0x121929f8;  // ObjectArray* of Event*
inline constexpr uint32_t kEventNamesUnsorted = 0x121929fc;  // int32 0/1
inline constexpr uint32_t kClientGameImports = 0x121a3a20;  // ClientGameImportTable copy: 124 words
inline constexpr uint32_t kClientTime = 0x121f4458;  // int32, milliseconds

}  // namespace recomp::cgame

#pragma once
// The engine module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::engine {

inline constexpr uint32_t kFloatZero = 0x4d5338;           // float: 0.0, the zero of the unit-vector tests
inline constexpr uint32_t kDoubleOne = 0x4d5390;           // double: 1.0
inline constexpr uint32_t kFloatOne = 0x4d53e8;            // float: 1.0, the unit of the unit-vector scale
inline constexpr uint32_t kDoubleNearZero = 0x4d5738;      // double: SlerpQuaternions' sign test; other code's floors
inline constexpr uint32_t kRandomFractionScale = 0x4d5778;  // float: RandomFraction's scale of the low 16 bits
inline constexpr uint32_t kColorByteScale = 0x4d577c;       // float: a colour component to a byte
inline constexpr uint32_t kSlerpThreshold = 0x4d57a8;       // double: at or below it 1 - cos counts as zero
inline constexpr uint32_t kDegreesToRadians = 0x4d57b0;     // double: pi/180
inline constexpr uint32_t kStringNumberFormat = 0x4df4d4;   // char[]: String::AppendNumber's format
inline constexpr uint32_t kStringNumberFormatB = 0x4df4d8;  // char[]: String::AppendNumberVariantB's format
inline constexpr uint32_t kStringFloatFormat = 0x4e4b70;    // char[]: String::AppendFloat's format
inline constexpr uint32_t kInfoKeyRefusedText = 0x4e56e4;  // char[]: what RemoveInfoKey refuses in a key
inline constexpr uint32_t kFreeEventList = 0x4e5810;  // pointer to the free list's sentinel Event
inline constexpr uint32_t kEventQueue = 0x4e5814;  // pointer to the queue's sentinel Event
inline constexpr uint32_t kLiveEventList = 0x4e5818;  // pointer to the live list's sentinel Event
inline constexpr uint32_t kMemoryGuardText = 0x4e5fec;      // char[]: CheckMemoryGuards' report
inline constexpr uint32_t kMemoryTouchFormat = 0x4e6018;    // char[]: TouchAllMemory's developer line
inline constexpr uint32_t kMemoryCommandName = 0x4e6214;    // char[]: the memory report command's name
inline constexpr uint32_t kAppendFullText = 0x4ebe80;  // char[]: AppendStringBounded's report: already full
inline constexpr uint32_t kCopySizeBelowOneText = 0x4ebea0;  // char[]: CopyStringBounded's report: size < 1
inline constexpr uint32_t kCopyNullSourceText = 0x4ebebc;  // char[]: CopyStringBounded's report: no source
inline constexpr uint32_t kFormatTooLongText = 0x4ebed4;  // char[]: FormatString's warning, length and size
inline constexpr uint32_t kInfoGetTooLongText = 0x4ebef8;  // char[]: GetInfoValue's report: text too long
inline constexpr uint32_t kInfoRemoveRefusedText = 0x4ebf20;  // char[]: RemoveInfoKey's refusal of a key
inline constexpr uint32_t kInfoRemoveTooLongText = 0x4ebf3c;  // char[]: RemoveInfoKey's report: too long
inline constexpr uint32_t kInfoSetNoRoomText = 0x4ebf60;  // char[]: SetInfoValue: the new pair does not fit
inline constexpr uint32_t kInfoPairFormat = 0x4ebf80;  // char[]: SetInfoValue's pair, key and value
inline constexpr uint32_t kInfoQuoteRefusedText = 0x4ebf88;  // char[]: SetInfoValue: a double quote
inline constexpr uint32_t kInfoSemicolonRefusedText = 0x4ebfac;  // char[]: SetInfoValue: a semicolon
inline constexpr uint32_t kInfoBackslashRefusedText = 0x4ebfd8;  // char[]: SetInfoValue: a backslash
inline constexpr uint32_t kInfoSetTooLongText = 0x4ebffc;  // char[]: SetInfoValue's report: text too long
inline constexpr uint32_t kLexerFileMissingText = 0x4ef810;  // char[]: LoadTextFile's developer line: file name
inline constexpr uint32_t kEmptyText = 0x500a98;            // char[1]: ""
inline constexpr uint32_t kStringSpareChar = 0x500a9c;      // char: String::CharAt outside the text
inline constexpr uint32_t kReferenceEventCount = 0x504208;  // int32: events the class reference documented
inline constexpr uint32_t kReferenceClassCount = 0x50420c;  // int32: classes the class reference wrote
inline constexpr uint32_t kClassRootRecord = 0x504210;     // ClassRecord (44 bytes): ClassRoot's
inline constexpr uint32_t kClassRootGuard = 0x50423c;      // uint8: bit 0 once ClassRoot's record is destroyed
inline constexpr uint32_t kClassRegistryHead = 0x504248;   // ClassRecord*: the registry's head, 0 at first
inline constexpr uint32_t kClassRootResponses = 0x504250;  // ResponseTable: ClassRoot's (its end pair)
inline constexpr uint32_t kCommandArgCount = 0x6582c0;  // int32: words of the current command line
inline constexpr uint32_t kEventLookupCount = 0x662e60;  // int32
inline constexpr uint32_t kEventPlaceholderNumber = 0x662ec0;  // int32: the number word of a static default Event
inline constexpr uint32_t kQueueStatisticsVariable = 0x662f08;  // ConsoleVariable*
inline constexpr uint32_t kEventCacheHitCount = 0x662f0c;  // int32
inline constexpr uint32_t kEventClassRecord = 0x662f60;  // ClassRecord, 44 bytes
inline constexpr uint32_t kDeferredDeleteEvent = 0x662f90;  // Event (80 bytes): what HandleDeferredDelete posts
inline constexpr uint32_t kEventLookupCache = 0x663034;  // int32 event number, 0: none
inline constexpr uint32_t kEventReceiverRecord = 0x663038;  // ClassRecord, 44 bytes
inline constexpr uint32_t kEventSystemRunning = 0x6630b8;  // byte 0/1
inline constexpr uint32_t kQueueDeliveryLimitVariable = 0x6630bc;  // ConsoleVariable*
inline constexpr uint32_t kEventTraceVariable = 0x6630c0;  // ConsoleVariable*
inline constexpr uint32_t kEventCompareCount = 0x6630c8;  // int32
inline constexpr uint32_t kEventReceiverGuard = 0x6630cc;  // byte: bit 0 once EventReceiver left the registry
inline constexpr uint32_t kEventClassGuard = 0x6630cd;  // byte: bit 0 once the Event class left the registry
inline constexpr uint32_t kHandlerTimeLimitVariable = 0x6630d0;  // ConsoleVariable*
inline constexpr uint32_t kEventQueueCount = 0x6630d4;  // int32
inline constexpr uint32_t kFreeEventCount = 0x6630d8;  // int32
inline constexpr uint32_t kEventNameTable = 0x6630dc;  // ObjectArray* of String*
inline constexpr uint32_t kEventFlagTable = 0x6630e0;  // ObjectArray* of uint32
inline constexpr uint32_t kEventSortedNumbers = 0x6630e4;  // ObjectArray* of int32
inline constexpr uint32_t kDocumentedEvents = 0x6630e8;  // ObjectArray* of Event*
inline constexpr uint32_t kEventNamesUnsorted = 0x6630ec;  // int32 0/1
inline constexpr uint32_t kMemoryTagLists = 0x6630f8;       // MemoryBlockHeader[13]: list heads, tags 0-12
inline constexpr uint32_t kMessageStringBuffer = 0x6635c8;  // char[1024]: ReadMessageString's text
inline constexpr uint32_t kStaticFormatBufferA = 0x6672a8;  // char[16384]: FormatToStaticBuffer, even count
inline constexpr uint32_t kStaticFormatBufferB = 0x66b2a8;  // char[16384]: FormatToStaticBuffer, odd count
inline constexpr uint32_t kFileExtensionBuffer = 0x66f2ac;  // char[8]: FileExtension's result
inline constexpr uint32_t kInfoValueSelector = 0x66f2b4;  // int32 0/1: GetInfoValue's buffer used last
inline constexpr uint32_t kInfoValueBufferA = 0x66f2b8;  // char[512]: GetInfoValue's result
inline constexpr uint32_t kInfoValueBufferB = 0x66f4b8;  // char[512]: GetInfoValue's result
inline constexpr uint32_t kStaticFormatCounter = 0x66f6b8;  // int32: FormatToStaticBuffer's calls
inline constexpr uint32_t kByteOrderTable = 0xa9ff60;       // uint32[8]: the conversions, by ByteOrderSlot
inline constexpr uint32_t kParseTokenBuffer = 0xa9ff80;  // char[1024]: both token readers' token
inline constexpr uint32_t kHostIsBigEndian = 0xaa0380;      // int32: 1 when InitByteOrder found a big-endian host
inline constexpr uint32_t kDeveloperVariable = 0xad6558;    // ConsoleVariable*: the developer variable
inline constexpr uint32_t kClientTime = 0xb06208;  // int32, milliseconds

}  // namespace recomp::engine

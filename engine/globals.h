#pragma once
// The engine module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::engine {

inline constexpr uint32_t kTimeEndPeriodSlot = 0x4d52c8;  // import slot: winmm timeEndPeriod (stdcall, period)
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
inline constexpr uint32_t kInfoValueFormat = 0x4df79c;    // char[]: PrintInfoText's value line
inline constexpr uint32_t kTextFormat = 0x4e0c6c;         // char[]: "%s"
inline constexpr uint32_t kQuitReason = 0x4e24fc;         // char[]: Quit's reason for the server
inline constexpr uint32_t kLogOpeningFormat = 0x4e427c;   // char[]: the log's dated first line: asctime text
inline constexpr uint32_t kLogFileName = 0x4e4294;        // char[]: the log file's name
inline constexpr uint32_t kFatalReasonFormat = 0x4e42a4;  // char[]: a fatal report's reason: message
inline constexpr uint32_t kDropReasonFormat = 0x4e42d8;   // char[]: a code-1 report's reason: message
inline constexpr uint32_t kDropMessageFormat = 0x4e42ec;  // char[]: a code-1 report's printed line: message
inline constexpr uint32_t kErrorDuringErrorFormat = 0x4e4324;  // char[]: a report during a report: message
inline constexpr uint32_t kInfoMissingValueText = 0x4e435c;  // char[]: PrintInfoText's line for a key without value
inline constexpr uint32_t kStringFloatFormat = 0x4e4b70;    // char[]: String::AppendFloat's format
inline constexpr uint32_t kFreeEventList = 0x4e5810;  // pointer to the free list's sentinel Event
inline constexpr uint32_t kEventQueue = 0x4e5814;  // pointer to the queue's sentinel Event
inline constexpr uint32_t kLiveEventList = 0x4e5818;  // pointer to the live list's sentinel Event
inline constexpr uint32_t kMemoryGuardText = 0x4e5fec;      // char[]: CheckMemoryGuards' report
inline constexpr uint32_t kMemoryTouchFormat = 0x4e6018;    // char[]: TouchAllMemory's developer line
inline constexpr uint32_t kMemoryCommandName = 0x4e6214;    // char[]: the memory report command's name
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
inline constexpr uint32_t kPrintRedirectSize = 0x658fd0;   // int32: the redirect buffer's size
inline constexpr uint32_t kPrintRedirectBuffer = 0x658fe0;  // char*: 0 while no redirect is active
inline constexpr uint32_t kLogFileHandle = 0x658fe4;      // int32 file handle: the log, 0 while closed
inline constexpr uint32_t kErrorRepeatCount = 0x658fe8;   // int32: reports less than 100 ms after the one before
inline constexpr uint32_t kPrintRedirectFlush = 0x658fec;  // function (buffer): empties the redirect buffer
inline constexpr uint32_t kLastErrorTime = 0x659080;      // int32: GetMilliseconds of the last report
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
inline constexpr uint32_t kFileExtensionBuffer = 0x66f2ac;  // char[8]: FileExtension's result
inline constexpr uint32_t kByteOrderTable = 0xa9ff60;       // uint32[8]: the conversions, by ByteOrderSlot
inline constexpr uint32_t kHostIsBigEndian = 0xaa0380;      // int32: 1 when InitByteOrder found a big-endian host
inline constexpr uint32_t kServerOnlyVariable = 0xad6550;  // ConsoleVariable*: non-zero runs without the client
inline constexpr uint32_t kDeveloperVariable = 0xad6558;    // ConsoleVariable*: the developer variable
inline constexpr uint32_t kErrorRecoveryPoint = 0xad6560;  // jump buffer (64 bytes): reports long-jump here
inline constexpr uint32_t kLogVariable = 0xad6648;        // ConsoleVariable*: 1 log file, 2 and more unbuffered
inline constexpr uint32_t kErrorMessageBuffer = 0xad6ca0;  // char[4096]: the message of the last report
inline constexpr uint32_t kErrorInProgress = 0xad7ca4;    // int32: 1 while a report runs
inline constexpr uint32_t kErrorsFatalVariable = 0xad7cb4;  // ConsoleVariable*: non-zero makes every report fatal
inline constexpr uint32_t kClientTime = 0xb06208;  // int32, milliseconds

}  // namespace recomp::engine

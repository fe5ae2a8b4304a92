#pragma once
// Engine data that the engine's code uses by role but whose place in the engine image is not
// known (message texts, labels, small tables, static buffers, a few constants): this project
// supplies it. Every item is written once into one guest heap block, on the first use of any of
// them, so that natives hand guest addresses to the print routines as they would the image's own
// texts. Data whose address is known is read from the image instead (engine/globals.h).
//
// Adding an item: one enumerator and its row; the layout follows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "runtime/src/cpu/cpu.h"

namespace recomp::engine {

enum class Supplied : uint32_t {
  // tracked memory (engine/utilities/memory)
  HeapSizeWarning,    // developer print: size, tag
  HeapTagZero,        // ReportError 0
  HeapTagOutOfRange,  // ReportError 0: tag
  HeapNoMemory,       // ReportError 0: total size
  HeapNullFree,       // ReportError 1
  HeapHeaderGuard,    // ReportError 0
  HeapTrailerGuard,   // ReportError 0
  HeapReportHeading,
  HeapReportBlock,  // header address, total size
  HeapReportTag,    // kilobytes, blocks, label
  HeapReportTotal,  // scaled total (double), blocks
  HeapReportScale,  // float: bytes to the total's unit
  HeapNoLabel,      // ReportError 0: tag
  HeapLabel1,
  HeapLabel2,
  HeapLabel3,
  HeapLabel4,
  HeapLabel5,
  HeapLabel6,
  HeapLabel7,
  HeapLabel8,
  HeapLabel9,
  HeapLabel10,
  HeapLabel11,
  HeapLabel12,
  // paths, short names and maths (engine/utilities/paths, engine/utilities/maths)
  PathJoinFormat,   // AppendMissingExtension: name, extension (the callers' extensions hold their '.')
  ShortNameTable,   // 16 names of 16 bytes: the music moods
  BoxBottomOffset,  // float: PackBoxExtents adds it to mins z
  // message buffer (engine/utilities/message)
  MessageOverflow,          // ReportError 0
  MessageLongerThanBuffer,  // ReportError 0: length
  MessageOverflowWarning,
  MessageBadBitCount,   // ReportError 1: count
  MessageLongString,    // print
  MessageLineBuffer,    // char[1024]: ReadMessageLine's
  MessageFloatPastEnd,  // float: ReadMessageFloat past the end
  // script lexer (engine/utilities/lexer)
  LexerEndOfText,        // developer print: name
  LexerLineEnd,          // developer print: line, name
  LexerTokenTooLong,     // developer print: line, name
  LexerQuoteLineFeed,    // developer print: line, name
  LexerQuoteUnclosed,    // developer print: the opening quote's line, name
  LexerQuotedTooLong,    // developer print: line, name
  LexerDefinitionsFull,  // developer print: 36, name
  LexerIncludeTooDeep,   // developer print: file name, name
  LexerIncludeNoMemory,  // developer print: file name, name
  LexerDirectiveFormat,  // sscanf: a 32-bit field, then three words of up to 255 characters
  LexerDefineKeyword,
  LexerIncludeKeyword,
  LexerEscapes,  // table: the byte a backslash and e store, for e from '"' to 'r'
  // zip archive reader (engine/utilities/zip)
  ZipOpenMode,  // fopen: binary reading
  // printing (engine/core/printing)
  LogOpening,  // int32: 1 while PrintMessage opens the log file
  // file handles (engine/core/files)
  FileTooLargeToLoad,  // developer print: name, length (unsigned)
  // network addresses, loopback queues and channels (engine/utilities/network)
  NetworkState,            // uint32: the network state block, allocated on first use
  NetNoTransportText,      // FormatNetAddress of an address without transport
  NetPortSeparator,        // ParseNetAddress: before the port
  NetConnectionlessTrace,  // print: length
  NetLoopbackTooLong,      // developer print: length
  NetClientSideName,
  NetServerSideName,
  NetPacketTraceName,
  NetDropTraceName,
  NetChannelPortName,
  NetTraceDefault,
  NetSendTrace,          // print: side, size, sequence, incoming sequence
  NetFragmentSendTrace,  // print: side, size, sequence, start, length
  NetReceiveTrace,       // print: side, size, sequence
  NetFragmentReceiveTrace,  // print: side, size, sequence, start, length
  NetOutOfOrder,         // print: address, sequence, incoming sequence
  NetDroppedPackets,     // print: address, dropped, sequence
  NetLostFragment,       // print: address, sequence
  NetBadFragment,        // print: address
  NetMessageTooLong,     // print: address, length
  NetScrambleTooLong,    // ReportError 1: size
  // delta coders (engine/utilities/delta)
  DeltaBadWriteNumber,     // ReportError 0: number
  DeltaBadReadNumber,      // ReportError 1: number
  DeltaBadPattern,         // ReportError 1: index
  DeltaTraceRemoved,       // print: readCount, number
  DeltaTraceEntity,        // print: readCount, number
  DeltaTraceExplicitMask,  // print
  DeltaTracePattern,       // print: index
  DeltaTraceInteger,       // print: name, value
  DeltaTraceFloat,         // print: name, value (double)
  DeltaTraceBits,          // print: bits
  DeltaTraceNoName,        // a field whose table entry names no text
  MoveTraceHeading,        // print: readCount
  MoveTraceArray1,         // print, one per array
  MoveTraceArray2,
  MoveTraceArray3,
  MoveTraceArray4,
  MoveTraceArray5,
  MoveTraceArray6,
  NetTraceVariable,        // ConsoleVariable*: the client's network trace, 0 until it makes one
  EntityFieldTable,        // 73 entries: name, offset, bits
  ChangePatterns,          // count, then 31 entries of a use counter and a 10-byte mask
  MoveFieldTable,          // 49 entries: name, offset, bits
  // sockets and the relay client (engine/platform/sockets)
  RelaySendTooLong,   // the send-failure message's reason: a datagram too long for the relay
  RelayLoginTooLong,  // print: the relay's user name and password do not fit its request
  Count
};

// One item: its first bytes and the bytes it takes (the rest are zero).
struct Datum {
  std::string_view bytes;
  uint32_t size;
};

constexpr Datum text(std::string_view s) { return {s, static_cast<uint32_t>(s.size()) + 1}; }
constexpr Datum buffer(uint32_t size) { return {{}, size}; }
constexpr Datum table(std::string_view raw) { return {raw, static_cast<uint32_t>(raw.size())}; }
// A float by its bit pattern, low byte first (as it lies in guest memory).
template <uint32_t Bits>
inline constexpr char kFloatBytes[4] = {static_cast<char>(Bits & 0xFF), static_cast<char>(Bits >> 8 & 0xFF),
                                        static_cast<char>(Bits >> 16 & 0xFF), static_cast<char>(Bits >> 24)};
template <uint32_t Bits>
constexpr Datum f32_bits() {
  return {std::string_view(kFloatBytes<Bits>, 4), 4};
}

// The script lexer's escapes: a backslash and e store kLexerEscapes[e - '"'] for e from '"' to
// 'r', and e itself for any other e. 'n' and 'r' give a line feed; everything else (the quote,
// the apostrophe and the backslash among them) stands for itself.
inline constexpr uint8_t kLexerEscapeFirst = '"';
inline constexpr uint8_t kLexerEscapeLast = 'r';
inline constexpr std::array<char, kLexerEscapeLast - kLexerEscapeFirst + 1> kLexerEscapes = [] {
  std::array<char, kLexerEscapeLast - kLexerEscapeFirst + 1> out{};
  for (uint32_t e = kLexerEscapeFirst; e <= kLexerEscapeLast; ++e)
    out[e - kLexerEscapeFirst] = static_cast<char>(e == 'n' || e == 'r' ? '\n' : e);
  return out;
}();

// The short-name table: the project's own names, since the image's are not known (index 0 is
// silence to the sound code).
inline constexpr std::string_view kShortNames[16] = {"mood0",  "mood1",  "mood2",  "mood3", "mood4",  "mood5",
                                                     "mood6",  "mood7",  "mood8",  "mood9", "mood10", "mood11",
                                                     "mood12", "mood13", "mood14", "mood15"};
inline constexpr std::array<char, 16 * 16> kShortNameBytes = [] {
  std::array<char, 16 * 16> out{};
  for (size_t i = 0; i < 16; ++i)
    for (size_t k = 0; k < kShortNames[i].size(); ++k) out[16 * i + k] = kShortNames[i][k];
  return out;
}();

// The delta coders' field tables: the image's are not found yet, so every word these name goes
// as its 32 raw bits (exact for integers and floats alike). Entities: the words outside the
// number, the derived copies and rotations and the surface flags, up to 73; movement states: the
// words in front of the six arrays and the first five behind them. The dictionary is empty
// (count 0): always correct, only larger on the wire.
template <size_t N>
constexpr std::array<char, N * 12> field_table_bytes(const std::array<uint32_t, N>& offsets) {
  std::array<char, N * 12> out{};
  for (size_t i = 0; i < N; ++i) {
    const uint32_t words[3] = {0, offsets[i], 32};
    for (size_t w = 0; w < 3; ++w)
      for (size_t b = 0; b < 4; ++b) out[12 * i + 4 * w + b] = static_cast<char>(words[w] >> (8 * b) & 0xFF);
  }
  return out;
}
inline constexpr std::array<uint32_t, 73> kEntityFieldOffsets = [] {
  std::array<uint32_t, 73> out{};
  size_t n = 0;
  auto span = [&](uint32_t first, uint32_t last) {
    for (uint32_t at = first; at <= last; at += 4) out[n++] = at;
  };
  span(4, 92);     // through the origin
  span(108, 128);  // through the angles
  span(144, 292);  // through the controls' tags and angles
  span(408, 428);
  return out;
}();
inline constexpr std::array<uint32_t, 49> kMoveFieldOffsets = [] {
  std::array<uint32_t, 49> out{};
  size_t n = 0;
  for (uint32_t at = 0; at < 176; at += 4) out[n++] = at;
  for (uint32_t at = 944; n < 49; at += 4) out[n++] = at;
  return out;
}();
inline constexpr auto kEntityFieldBytes = field_table_bytes(kEntityFieldOffsets);
inline constexpr auto kMoveFieldBytes = field_table_bytes(kMoveFieldOffsets);

// One row per item, in the enumeration's order (checked below).
struct SuppliedRow {
  Supplied item;
  Datum datum;
};
inline constexpr SuppliedRow kSuppliedRows[] = {
    {Supplied::HeapSizeWarning, text("WARNING: AllocateMemory: %d bytes asked for with tag %d\n")},
    {Supplied::HeapTagZero, text("AllocateMemory: tag 0 is not for allocations")},
    {Supplied::HeapTagOutOfRange, text("tracked memory: no tag %d")},
    {Supplied::HeapNoMemory, text("AllocateMemory: no memory for %d bytes")},
    {Supplied::HeapNullFree, text("FreeMemory: null pointer")},
    {Supplied::HeapHeaderGuard, text("FreeMemory: the block's header is damaged")},
    {Supplied::HeapTrailerGuard, text("FreeMemory: something wrote past the block's end")},
    {Supplied::HeapReportHeading, text("tracked memory, by tag:\n")},
    {Supplied::HeapReportBlock, text("  block %8x: %9d bytes\n")},
    {Supplied::HeapReportTag, text("%9d KB in %6d blocks: %s\n")},
    {Supplied::HeapReportTotal, text("%9.2f MB in %6d blocks altogether\n")},
    {Supplied::HeapReportScale, f32_bits<0x35800000>()},  // 2^-20: bytes to megabytes
    {Supplied::HeapNoLabel, text("tracked memory: no label for tag %d")},
    {Supplied::HeapLabel1, text("general")},
    {Supplied::HeapLabel2, text("unused")},
    {Supplied::HeapLabel3, text("renderer")},
    {Supplied::HeapLabel4, text("game module")},
    {Supplied::HeapLabel5, text("client game module")},
    {Supplied::HeapLabel6, text("objects")},
    {Supplied::HeapLabel7, text("models")},
    {Supplied::HeapLabel8, text("commands")},
    {Supplied::HeapLabel9, text("sound")},
    {Supplied::HeapLabel10, text("map")},
    {Supplied::HeapLabel11, text("renderer level")},
    {Supplied::HeapLabel12, text("files")},
    {Supplied::PathJoinFormat, text("%s%s")},
    {Supplied::ShortNameTable, table(std::string_view(kShortNameBytes.data(), kShortNameBytes.size()))},
    {Supplied::BoxBottomOffset, f32_bits<0x41800000>()},  // 16.0: the unpacking side subtracts 16
    {Supplied::MessageOverflow, text("WriteMessageData: the message is full")},
    {Supplied::MessageLongerThanBuffer, text("WriteMessageData: %d bytes are more than the whole message")},
    {Supplied::MessageOverflowWarning, text("WARNING: message overflowed, cleared\n")},
    {Supplied::MessageBadBitCount, text("WriteMessageBits: bad bit count %d")},
    {Supplied::MessageLongString, text("WARNING: WriteMessageString: text too long, sent empty\n")},
    {Supplied::MessageLineBuffer, buffer(1024)},
    {Supplied::MessageFloatPastEnd, f32_bits<0xBF800000>()},  // -1.0
    {Supplied::LexerEndOfText, text("WARNING: %s: unexpected end of text\n")},
    {Supplied::LexerLineEnd, text("WARNING: line %d of %s: the line ends before its token\n")},
    {Supplied::LexerTokenTooLong, text("WARNING: line %d of %s: token cut at 255 characters\n")},
    {Supplied::LexerQuoteLineFeed, text("WARNING: line %d of %s: line feed inside a quoted token\n")},
    {Supplied::LexerQuoteUnclosed, text("WARNING: line %d of %s: quoted token not closed\n")},
    {Supplied::LexerQuotedTooLong, text("WARNING: line %d of %s: quoted token cut at 255 characters\n")},
    {Supplied::LexerDefinitionsFull, text("WARNING: too many definitions (%d) in %s, one dropped\n")},
    {Supplied::LexerIncludeTooDeep, text("WARNING: %s not included in %s: texts nested too deep\n")},
    {Supplied::LexerIncludeNoMemory, text("WARNING: %s not included in %s: no memory\n")},
    // Directive lines: $define name value, $include file. lexer::directive_text copies what
    // this format can take.
    {Supplied::LexerDirectiveFormat, text("%c%255s %255s %255s")},
    {Supplied::LexerDefineKeyword, text("define")},
    {Supplied::LexerIncludeKeyword, text("include")},
    {Supplied::LexerEscapes, table(std::string_view(kLexerEscapes.data(), kLexerEscapes.size()))},
    {Supplied::ZipOpenMode, text("rb")},
    {Supplied::LogOpening, buffer(4)},
    {Supplied::FileTooLargeToLoad, text("WARNING: %s: %u bytes are too many to load\n")},
    {Supplied::NetworkState, buffer(4)},
    {Supplied::NetNoTransportText, text("no transport")},
    {Supplied::NetPortSeparator, text(":")},
    {Supplied::NetConnectionlessTrace, text("connectionless packet out: %d bytes\n")},
    {Supplied::NetLoopbackTooLong, text("WARNING: loopback packet of %d bytes dropped\n")},
    {Supplied::NetClientSideName, text("client")},
    {Supplied::NetServerSideName, text("server")},
    {Supplied::NetPacketTraceName, text("net_tracepackets")},
    {Supplied::NetDropTraceName, text("net_tracedrops")},
    {Supplied::NetChannelPortName, text("net_channelport")},
    {Supplied::NetTraceDefault, text("0")},
    {Supplied::NetSendTrace, text("%s out: %d bytes, sequence %d, last in %d\n")},
    {Supplied::NetFragmentSendTrace, text("%s out: %d bytes, sequence %d, part at %d of %d bytes\n")},
    {Supplied::NetReceiveTrace, text("%s in: %d bytes, sequence %d\n")},
    {Supplied::NetFragmentReceiveTrace, text("%s in: %d bytes, sequence %d, part at %d of %d bytes\n")},
    {Supplied::NetOutOfOrder, text("%s: stale packet %d refused, last in %d\n")},
    {Supplied::NetDroppedPackets, text("%s: %d packets missing before %d\n")},
    {Supplied::NetLostFragment, text("%s: a part of message %d is missing\n")},
    {Supplied::NetBadFragment, text("%s: a message part of bad length\n")},
    {Supplied::NetMessageTooLong, text("%s: a message of %d bytes does not fit, refused\n")},
    {Supplied::NetScrambleTooLong, text("packet of %d bytes is too long to scramble")},
    {Supplied::DeltaBadWriteNumber, text("WriteEntityDelta: bad entity number %i")},
    {Supplied::DeltaBadReadNumber, text("ReadEntityDelta: bad entity number %i")},
    {Supplied::DeltaBadPattern, text("ReadEntityDelta: no change pattern %i")},
    {Supplied::DeltaTraceRemoved, text("%3i: #%-3i remove\n")},
    {Supplied::DeltaTraceEntity, text("%3i: #%-3i ")},
    {Supplied::DeltaTraceExplicitMask, text("<mask> ")},
    {Supplied::DeltaTracePattern, text("<%i> ")},
    {Supplied::DeltaTraceInteger, text("%s:%i ")},
    {Supplied::DeltaTraceFloat, text("%s:%f ")},
    {Supplied::DeltaTraceBits, text(" (%i bits)\n")},
    {Supplied::DeltaTraceNoName, text("?")},
    {Supplied::MoveTraceHeading, text("%3i: move state\n")},
    {Supplied::MoveTraceArray1, text("array 1\n")},
    {Supplied::MoveTraceArray2, text("array 2\n")},
    {Supplied::MoveTraceArray3, text("array 3\n")},
    {Supplied::MoveTraceArray4, text("array 4\n")},
    {Supplied::MoveTraceArray5, text("array 5\n")},
    {Supplied::MoveTraceArray6, text("array 6\n")},
    {Supplied::NetTraceVariable, buffer(4)},
    {Supplied::EntityFieldTable, table(std::string_view(kEntityFieldBytes.data(), kEntityFieldBytes.size()))},
    {Supplied::ChangePatterns, buffer(4 + 31 * 16)},
    {Supplied::MoveFieldTable, table(std::string_view(kMoveFieldBytes.data(), kMoveFieldBytes.size()))},
    {Supplied::RelaySendTooLong, text("datagram too long for the relay")},
    {Supplied::RelayLoginTooLong, text("relay user name and password too long together\n")},
};

inline constexpr uint32_t kSuppliedCount = static_cast<uint32_t>(Supplied::Count);
static_assert(std::size(kSuppliedRows) == kSuppliedCount, "every supplied item needs its row");
static_assert(
    [] {
      for (uint32_t i = 0; i < kSuppliedCount; ++i)
        if (kSuppliedRows[i].item != static_cast<Supplied>(i)) return false;
      return true;
    }(),
    "the rows are in the enumeration's order");

constexpr Datum datum(Supplied s) { return kSuppliedRows[static_cast<uint32_t>(s)].datum; }

// Each item's offset in the block, 4-aligned; the last element is the block's size.
inline constexpr std::array<uint32_t, kSuppliedCount + 1> kSuppliedOffsets = [] {
  std::array<uint32_t, kSuppliedCount + 1> out{};
  uint32_t at = 0;
  for (uint32_t i = 0; i < kSuppliedCount; ++i) {
    out[i] = at;
    at += (datum(static_cast<Supplied>(i)).size + 3) & ~3u;
  }
  out[kSuppliedCount] = at;
  return out;
}();

// The guest address of an item; the block is written on the first call of a run.
uint32_t supplied(CpuContext& c, Supplied item);

// Writes the block unless this run has it already; its guest address.
uint32_t write_supplied_data(CpuContext& c);

}  // namespace recomp::engine

#pragma once
// Engine data that the engine's code uses by role but whose place in the engine image is not
// known (message texts, labels, small tables, static buffers, a few constants): this project
// supplies it. Every item is written once into one guest heap block, on the first use of any of
// them, so that natives hand guest addresses to the print routines as they would the image's own
// texts. Data whose address is known is read from the image instead (engine/globals.h).
//
// Adding an item: one enumerator and one case of datum(); the layout follows.
#include <array>
#include <cstdint>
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
  // message buffer (engine/utilities/message)
  MessageOverflow,         // ReportError 0
  MessageLongerThanBuffer,  // ReportError 0: length
  MessageOverflowWarning,
  MessageBadBitCount,   // ReportError 1: count
  MessageLongString,    // print
  MessageLineBuffer,    // char[1024]: ReadMessageLine's
  MessageFloatPastEnd,  // float: ReadMessageFloat past the end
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

constexpr Datum datum(Supplied s) {
  switch (s) {
    case Supplied::HeapSizeWarning: return text("WARNING: AllocateMemory: %d bytes asked for with tag %d\n");
    case Supplied::HeapTagZero: return text("AllocateMemory: tag 0 is not for allocations");
    case Supplied::HeapTagOutOfRange: return text("tracked memory: no tag %d");
    case Supplied::HeapNoMemory: return text("AllocateMemory: no memory for %d bytes");
    case Supplied::HeapNullFree: return text("FreeMemory: null pointer");
    case Supplied::HeapHeaderGuard: return text("FreeMemory: the block's header is damaged");
    case Supplied::HeapTrailerGuard: return text("FreeMemory: something wrote past the block's end");
    case Supplied::HeapReportHeading: return text("tracked memory, by tag:\n");
    case Supplied::HeapReportBlock: return text("  block %8x: %9d bytes\n");
    case Supplied::HeapReportTag: return text("%9d KB in %6d blocks: %s\n");
    case Supplied::HeapReportTotal: return text("%9.2f MB in %6d blocks altogether\n");
    case Supplied::HeapReportScale: return f32_bits<0x35800000>();  // 2^-20: bytes to megabytes
    case Supplied::HeapNoLabel: return text("tracked memory: no label for tag %d");
    case Supplied::HeapLabel1: return text("general");
    case Supplied::HeapLabel2: return text("unused");
    case Supplied::HeapLabel3: return text("renderer");
    case Supplied::HeapLabel4: return text("game module");
    case Supplied::HeapLabel5: return text("client game module");
    case Supplied::HeapLabel6: return text("objects");
    case Supplied::HeapLabel7: return text("models");
    case Supplied::HeapLabel8: return text("commands");
    case Supplied::HeapLabel9: return text("sound");
    case Supplied::HeapLabel10: return text("map");
    case Supplied::HeapLabel11: return text("renderer level");
    case Supplied::HeapLabel12: return text("files");
    case Supplied::MessageOverflow: return text("WriteMessageData: the message is full");
    case Supplied::MessageLongerThanBuffer: return text("WriteMessageData: %d bytes are more than the whole message");
    case Supplied::MessageOverflowWarning: return text("WARNING: message overflowed, cleared\n");
    case Supplied::MessageBadBitCount: return text("WriteMessageBits: bad bit count %d");
    case Supplied::MessageLongString: return text("WARNING: WriteMessageString: text too long, sent empty\n");
    case Supplied::MessageLineBuffer: return buffer(1024);
    case Supplied::MessageFloatPastEnd: return f32_bits<0xBF800000>();  // -1.0
    case Supplied::Count: break;
  }
  return buffer(0);
}

inline constexpr uint32_t kSuppliedCount = static_cast<uint32_t>(Supplied::Count);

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

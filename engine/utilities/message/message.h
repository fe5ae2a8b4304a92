#pragma once
// The engine's bit-packed message buffer: every network packet, the loopback queues and the
// command buffer are built and read through it. The record lives in guest memory; the natives
// load its seven words, run the coder (bit_coder.h) over the caller's bytes and store the words.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

struct MessageBuffer {
  static constexpr uint32_t kAllowOverflow = 0;  // int32
  static constexpr uint32_t kOverflowed = 4;     // int32
  static constexpr uint32_t kData = 8;           // uint8_t*, the caller's
  static constexpr uint32_t kMaxSize = 12;       // int32
  static constexpr uint32_t kCurSize = 16;       // int32
  static constexpr uint32_t kReadCount = 20;     // int32
  static constexpr uint32_t kBit = 24;           // int32, 0-7
  static constexpr uint32_t kSize = 28;
};

inline constexpr uint32_t kMessageStringMax = 1024;  // the string buffers, terminator included

void InitMessageBuffer(CpuContext& c, uint32_t message, uint32_t data, int32_t max_size);
void ClearMessage(CpuContext& c, uint32_t message);
void BeginReadingMessage(CpuContext& c, uint32_t message);
uint32_t ReserveMessageSpace(CpuContext& c, uint32_t message, int32_t length);
void WriteMessageData(CpuContext& c, uint32_t message, uint32_t source, int32_t length);
void WriteMessageBits(CpuContext& c, uint32_t message, int32_t value, int32_t count);
void WriteMessageByte(CpuContext& c, uint32_t message, int32_t value);
void WriteMessageShort(CpuContext& c, uint32_t message, int32_t value);
void WriteMessageLong(CpuContext& c, uint32_t message, int32_t value);
// The float's bit pattern as it lies on the stack: it is copied, never loaded onto the x87.
void WriteMessageFloat(CpuContext& c, uint32_t message, uint32_t bits);
void WriteMessageString(CpuContext& c, uint32_t message, uint32_t text);
int32_t ReadMessageBits(CpuContext& c, uint32_t message, int32_t count);
int32_t ReadMessageByte(CpuContext& c, uint32_t message);
int32_t ReadMessageShort(CpuContext& c, uint32_t message);
int32_t ReadMessageLong(CpuContext& c, uint32_t message);
double ReadMessageFloat(CpuContext& c, uint32_t message);
void AlignMessageRead(CpuContext& c, uint32_t message);
uint32_t ReadMessageString(CpuContext& c, uint32_t message);
uint32_t ReadMessageLine(CpuContext& c, uint32_t message);
void ReadMessageData(CpuContext& c, uint32_t message, uint32_t destination, int32_t length);

inline constexpr DispatchEntry kInitMessageBuffer = c_entry<0x439310, &InitMessageBuffer>;
inline constexpr DispatchEntry kBeginReadingMessage = c_entry<0x439340, &BeginReadingMessage>;
inline constexpr DispatchEntry kReadMessageBits = c_entry<0x439520, &ReadMessageBits>;
inline constexpr DispatchEntry kWriteMessageByte = c_entry<0x4395e0, &WriteMessageByte>;
inline constexpr DispatchEntry kWriteMessageShort = c_entry<0x439600, &WriteMessageShort>;
inline constexpr DispatchEntry kWriteMessageLong = c_entry<0x439620, &WriteMessageLong>;
inline constexpr DispatchEntry kWriteMessageString = c_entry<0x439660, &WriteMessageString>;
inline constexpr DispatchEntry kReadMessageByte = c_entry<0x439720, &ReadMessageByte>;
inline constexpr DispatchEntry kReadMessageShort = c_entry<0x439750, &ReadMessageShort>;
inline constexpr DispatchEntry kReadMessageLong = c_entry<0x439780, &ReadMessageLong>;
inline constexpr DispatchEntry kReadMessageString = c_entry<0x4397e0, &ReadMessageString>;
inline constexpr DispatchEntry kReadMessageLine = c_entry<0x439840, &ReadMessageLine>;
inline constexpr DispatchEntry kReadMessageData = c_entry<0x4398a0, &ReadMessageData>;

// Natives without an address of their own: only natives call them, and they make no entry.
inline constexpr DispatchEntry kClearMessage = c_entry<0, &ClearMessage>;
inline constexpr DispatchEntry kReserveMessageSpace = c_entry<0, &ReserveMessageSpace>;
inline constexpr DispatchEntry kWriteMessageData = c_entry<0, &WriteMessageData>;
inline constexpr DispatchEntry kWriteMessageBits = c_entry<0, &WriteMessageBits>;
inline constexpr DispatchEntry kWriteMessageFloat = c_entry<0, &WriteMessageFloat>;
inline constexpr DispatchEntry kReadMessageFloat = c_entry<0, &ReadMessageFloat>;
inline constexpr DispatchEntry kAlignMessageRead = c_entry<0, &AlignMessageRead>;

std::vector<DispatchEntry> message_entries();

}  // namespace recomp::engine

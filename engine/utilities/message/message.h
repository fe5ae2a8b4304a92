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

void init_message_buffer(CpuContext& c, uint32_t message, uint32_t data, int32_t max_size);
void clear_message(CpuContext& c, uint32_t message);
void begin_reading_message(CpuContext& c, uint32_t message);
uint32_t reserve_message_space(CpuContext& c, uint32_t message, int32_t length);
void write_message_data(CpuContext& c, uint32_t message, uint32_t source, int32_t length);
void write_message_bits(CpuContext& c, uint32_t message, int32_t value, int32_t count);
void write_message_byte(CpuContext& c, uint32_t message, int32_t value);
void write_message_short(CpuContext& c, uint32_t message, int32_t value);
void write_message_long(CpuContext& c, uint32_t message, int32_t value);
// The float's bit pattern as it lies on the stack: it is copied, never loaded onto the x87.
void write_message_float(CpuContext& c, uint32_t message, uint32_t bits);
void write_message_string(CpuContext& c, uint32_t message, uint32_t text);
int32_t read_message_bits(CpuContext& c, uint32_t message, int32_t count);
int32_t read_message_byte(CpuContext& c, uint32_t message);
int32_t read_message_short(CpuContext& c, uint32_t message);
int32_t read_message_long(CpuContext& c, uint32_t message);
double read_message_float(CpuContext& c, uint32_t message);
void align_message_read(CpuContext& c, uint32_t message);
uint32_t read_message_string(CpuContext& c, uint32_t message);
uint32_t read_message_line(CpuContext& c, uint32_t message);
void read_message_data(CpuContext& c, uint32_t message, uint32_t destination, int32_t length);

inline constexpr DispatchEntry kInitMessageBuffer = c_entry<0x439310, &init_message_buffer>;
inline constexpr DispatchEntry kBeginReadingMessage = c_entry<0x439340, &begin_reading_message>;
inline constexpr DispatchEntry kReadMessageBits = c_entry<0x439520, &read_message_bits>;
inline constexpr DispatchEntry kWriteMessageByte = c_entry<0x4395e0, &write_message_byte>;
inline constexpr DispatchEntry kWriteMessageShort = c_entry<0x439600, &write_message_short>;
inline constexpr DispatchEntry kWriteMessageLong = c_entry<0x439620, &write_message_long>;
inline constexpr DispatchEntry kWriteMessageString = c_entry<0x439660, &write_message_string>;
inline constexpr DispatchEntry kReadMessageByte = c_entry<0x439720, &read_message_byte>;
inline constexpr DispatchEntry kReadMessageShort = c_entry<0x439750, &read_message_short>;
inline constexpr DispatchEntry kReadMessageLong = c_entry<0x439780, &read_message_long>;
inline constexpr DispatchEntry kReadMessageString = c_entry<0x4397e0, &read_message_string>;
inline constexpr DispatchEntry kReadMessageLine = c_entry<0x439840, &read_message_line>;
inline constexpr DispatchEntry kReadMessageData = c_entry<0x4398a0, &read_message_data>;

// Natives without an address of their own: only natives call them, and they make no entry.
inline constexpr DispatchEntry kClearMessage = c_entry<0, &clear_message>;
inline constexpr DispatchEntry kReserveMessageSpace = c_entry<0, &reserve_message_space>;
inline constexpr DispatchEntry kWriteMessageData = c_entry<0, &write_message_data>;
inline constexpr DispatchEntry kWriteMessageBits = c_entry<0, &write_message_bits>;
inline constexpr DispatchEntry kWriteMessageFloat = c_entry<0, &write_message_float>;
inline constexpr DispatchEntry kReadMessageFloat = c_entry<0, &read_message_float>;
inline constexpr DispatchEntry kAlignMessageRead = c_entry<0, &align_message_read>;

std::vector<DispatchEntry> message_entries();

}  // namespace recomp::engine

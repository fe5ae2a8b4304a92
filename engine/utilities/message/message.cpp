#include "engine/utilities/message/message.h"

#include <bit>
#include <cstring>
#include <span>
#include <string>

#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/message/bit_coder.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using M = MessageBuffer;
using bits::MessageWords;

MessageWords load_words(const CpuContext& c, uint32_t m) {
  auto i = [&](uint32_t at) { return static_cast<int32_t>(r32(c, m + at)); };
  return {i(M::kAllowOverflow), i(M::kOverflowed), r32(c, m + M::kData), i(M::kMaxSize), i(M::kCurSize),
          i(M::kReadCount),     i(M::kBit)};
}

void store_words(CpuContext& c, uint32_t m, const MessageWords& w) {
  w32(c, m + M::kAllowOverflow, static_cast<uint32_t>(w.allow_overflow));
  w32(c, m + M::kOverflowed, static_cast<uint32_t>(w.overflowed));
  w32(c, m + M::kData, w.data);
  w32(c, m + M::kMaxSize, static_cast<uint32_t>(w.max_size));
  w32(c, m + M::kCurSize, static_cast<uint32_t>(w.cur_size));
  w32(c, m + M::kReadCount, static_cast<uint32_t>(w.read_count));
  w32(c, m + M::kBit, static_cast<uint32_t>(w.bit));
}

// The caller's bytes: max_size of them, none when it is 0 or less.
std::span<uint8_t> data_of(CpuContext& c, const MessageWords& w) {
  const uint32_t n = w.max_size > 0 ? static_cast<uint32_t>(w.max_size) : 0;
  return {guest_span(c, w.data, n), n};
}

// ReadMessageString and ReadMessageLine: at most 1,023 characters, '%' read as '.'.
uint32_t read_text(CpuContext& c, uint32_t m, uint32_t buffer, bool stop_at_line_feed) {
  call_c<void, kAlignMessageRead>(c, m);
  uint32_t n = 0;
  while (n < kMessageStringMax - 1) {
    const int32_t b = call_c<int32_t, kReadMessageByte>(c, m);
    if (b == -1 || b == 0 || (stop_at_line_feed && b == '\n')) break;
    w8(c, buffer + n, static_cast<uint8_t>(b == '%' ? '.' : b));
    ++n;
  }
  w8(c, buffer + n, 0);
  return buffer;
}

}  // namespace

void InitMessageBuffer(CpuContext& c, uint32_t message, uint32_t data, int32_t max_size) {
  std::memset(guest_span(c, message, M::kSize), 0, M::kSize);
  w32(c, message + M::kData, data);
  w32(c, message + M::kMaxSize, static_cast<uint32_t>(max_size));
}

void ClearMessage(CpuContext& c, uint32_t message) {
  MessageWords w = load_words(c, message);
  bits::clear(w);
  store_words(c, message, w);
}

void BeginReadingMessage(CpuContext& c, uint32_t message) {
  w32(c, message + M::kReadCount, 0);
  w32(c, message + M::kBit, 0);
}

uint32_t ReserveMessageSpace(CpuContext& c, uint32_t message, int32_t length) {
  MessageWords w = load_words(c, message);
  const bits::Room room = bits::make_room(w, length);
  if (room != bits::Room::Fits) store_words(c, message, w);  // the alignment stands
  switch (room) {
    case bits::Room::Fits:
      break;
    case bits::Room::Full:
      report_error(c, "ReserveMessageSpace", 0, supplied(c, Supplied::MessageOverflow));
    case bits::Room::LongerThanBuffer:
      report_error(c, "ReserveMessageSpace", 0, supplied(c, Supplied::MessageLongerThanBuffer), length);
    case bits::Room::Overflow:
      print_message(c, supplied(c, Supplied::MessageOverflowWarning));
      call_c<void, kClearMessage>(c, message);
      w = load_words(c, message);
      w.overflowed = 1;
      break;
  }
  const int32_t at = bits::take_room(w, length);
  store_words(c, message, w);
  return w.data + static_cast<uint32_t>(at);
}

void WriteMessageData(CpuContext& c, uint32_t message, uint32_t source, int32_t length) {
  const uint32_t to = call_c<uint32_t, kReserveMessageSpace>(c, message, length);
  if (length < 0) {
    // The length would be a copy of most of the address space.
    note_mended("WriteMessageData", "negative length " + std::to_string(length) + ", nothing copied");
    return;
  }
  const auto n = static_cast<uint32_t>(length);
  std::memmove(guest_span(c, to, n), guest_span(c, source, n), n);
}

void WriteMessageBits(CpuContext& c, uint32_t message, int32_t value, int32_t count) {
  MessageWords w = load_words(c, message);
  const bits::BitWrite result = bits::write_bits(w, data_of(c, w), value, count);
  store_words(c, message, w);
  if (result == bits::BitWrite::BadCount)
    report_error(c, "WriteMessageBits", 1, supplied(c, Supplied::MessageBadBitCount), count);
}

void WriteMessageByte(CpuContext& c, uint32_t message, int32_t value) {
  call_c<void, kWriteMessageBits>(c, message, value, int32_t{8});
}

void WriteMessageShort(CpuContext& c, uint32_t message, int32_t value) {
  call_c<void, kWriteMessageBits>(c, message, value, int32_t{16});
}

void WriteMessageLong(CpuContext& c, uint32_t message, int32_t value) {
  call_c<void, kWriteMessageBits>(c, message, value, int32_t{32});
}

void WriteMessageFloat(CpuContext& c, uint32_t message, uint32_t bits) {
  call_c<void, kWriteMessageBits>(c, message, static_cast<int32_t>(bits), int32_t{32});
}

void WriteMessageString(CpuContext& c, uint32_t message, uint32_t text) {
  Local work(c, kMessageStringMax);
  const uint32_t buffer = work.address();
  w8(c, buffer, 0);
  if (text == 0) {
    call_c<void, kWriteMessageData>(c, message, buffer, int32_t{1});
    return;
  }
  const uint32_t length = crt::api<crt::EngineCrt>::strlen(c, text);
  if (length >= kMessageStringMax) {
    print_message(c, supplied(c, Supplied::MessageLongString));
    call_c<void, kWriteMessageData>(c, message, buffer, int32_t{1});
    return;
  }
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, buffer, text, static_cast<int32_t>(kMessageStringMax));
  uint8_t* bytes = guest_span(c, buffer, length);
  for (uint32_t i = 0; i < length; ++i)
    if (bytes[i] > 127) bytes[i] = '.';
  call_c<void, kWriteMessageData>(c, message, buffer, static_cast<int32_t>(length + 1));
}

int32_t ReadMessageBits(CpuContext& c, uint32_t message, int32_t count) {
  MessageWords w = load_words(c, message);
  const int32_t value = bits::read_bits(w, data_of(c, w), count);
  store_words(c, message, w);
  return value;
}

int32_t ReadMessageByte(CpuContext& c, uint32_t message) {
  if (!bits::bytes_left(load_words(c, message), 1)) return -1;
  return call_c<int32_t, kReadMessageBits>(c, message, int32_t{8});
}

int32_t ReadMessageShort(CpuContext& c, uint32_t message) {
  if (!bits::bytes_left(load_words(c, message), 2)) return -1;
  return static_cast<int16_t>(call_c<int32_t, kReadMessageBits>(c, message, int32_t{16}));
}

int32_t ReadMessageLong(CpuContext& c, uint32_t message) {
  if (!bits::bytes_left(load_words(c, message), 4)) return -1;
  return call_c<int32_t, kReadMessageBits>(c, message, int32_t{32});
}

double ReadMessageFloat(CpuContext& c, uint32_t message) {
  if (!bits::bytes_left(load_words(c, message), 4)) return ldf(c, supplied(c, Supplied::MessageFloatPastEnd));
  const auto pattern = static_cast<uint32_t>(call_c<int32_t, kReadMessageBits>(c, message, int32_t{32}));
  return static_cast<double>(std::bit_cast<float>(pattern));
}

void AlignMessageRead(CpuContext& c, uint32_t message) {
  MessageWords w = load_words(c, message);
  bits::align_read(w);
  store_words(c, message, w);
}

uint32_t ReadMessageString(CpuContext& c, uint32_t message) {
  return read_text(c, message, kMessageStringBuffer, false);
}

uint32_t ReadMessageLine(CpuContext& c, uint32_t message) {
  return read_text(c, message, supplied(c, Supplied::MessageLineBuffer), true);
}

void ReadMessageData(CpuContext& c, uint32_t message, uint32_t destination, int32_t length) {
  call_c<void, kAlignMessageRead>(c, message);
  if (length <= 0) return;
  uint8_t* out = guest_span(c, destination, static_cast<uint32_t>(length));
  // A read past the end gives -1: its low byte, 255, is stored.
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(call_c<int32_t, kReadMessageByte>(c, message));
}

std::vector<DispatchEntry> message_entries() {
  return {kInitMessageBuffer, kBeginReadingMessage, kReadMessageBits, kWriteMessageByte, kWriteMessageShort,
          kWriteMessageLong,  kWriteMessageString,  kReadMessageByte, kReadMessageShort, kReadMessageLong,
          kReadMessageString, kReadMessageLine,     kReadMessageData};
}

}  // namespace recomp::engine

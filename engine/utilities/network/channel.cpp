// The network channel: sequenced messages, fragments of 1,300 bytes, and the scrambler.
#include <array>
#include <cstring>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/message/message.h"
#include "engine/utilities/network/network.h"
#include "modules/framework/byteorder.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Ch = NetChannel;
using M = MessageBuffer;

constexpr int32_t kPacketTraceFlags = 256;
constexpr int32_t kChannelPortFlags = 16;

// The scrambler's constants: our own, both ends of a connection use them.
constexpr uint32_t kSeedSequenceMultiplier = 0x2545F491u;
constexpr uint32_t kSeedSizeMultiplier = 0x9E3779B1u;
constexpr uint32_t kSeedConstant = 0x5BD1E995u;
constexpr uint32_t kGeneratorMultiplier = 0x0019660Du;
constexpr uint32_t kGeneratorIncrement = 0x3C6EF35Fu;

int32_t ch_word(const CpuContext& c, uint32_t channel, uint32_t field) {
  return static_cast<int32_t>(r32(c, channel + field));
}
void set_ch_word(CpuContext& c, uint32_t channel, uint32_t field, int32_t value) {
  w32(c, channel + field, static_cast<uint32_t>(value));
}
int32_t msg_word(const CpuContext& c, uint32_t message, uint32_t field) {
  return static_cast<int32_t>(r32(c, message + field));
}

int32_t variable_integer(const CpuContext& c, uint32_t global) {
  const uint32_t variable = r32(c, global);
  return variable == 0 ? 0 : static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
}
bool packet_trace(const CpuContext& c) { return variable_integer(c, kPacketTraceVariable) != 0; }
bool any_trace(const CpuContext& c) { return packet_trace(c) || variable_integer(c, kDropTraceVariable) != 0; }

uint32_t side_name(CpuContext& c, int32_t side) {
  return supplied(c, side == 0 ? Supplied::NetClientSideName : Supplied::NetServerSideName);
}

uint32_t remote_text(CpuContext& c, uint32_t channel) {
  return call_c<uint32_t, kFormatNetAddress>(c, address_from(channel + Ch::kRemoteAddress));
}

// The generator's values for a packet of size bytes, value i for byte i; the mask of the swaps.
struct ScrambleKey {
  std::array<uint32_t, kMaxPacketBytes> values;
  uint32_t mask;
};

// False when the packet is too short to scramble.
bool scramble_key(CpuContext& c, uint32_t message, const char* routine, ScrambleKey& key) {
  const int32_t size = msg_word(c, message, M::kCurSize);
  const uint32_t data = r32(c, message + M::kData);
  uint32_t seed = (r32(c, data) * kSeedSequenceMultiplier) ^ (static_cast<uint32_t>(size) * kSeedSizeMultiplier) ^
                  kSeedConstant;
  if (size <= 6) return false;
  if (size > kMaxPacketBytes) report_error(c, routine, 1, supplied(c, Supplied::NetScrambleTooLong), size);
  for (int32_t i = 0; i < size; ++i) {
    seed = seed * kGeneratorMultiplier + kGeneratorIncrement;
    key.values[static_cast<size_t>(i)] = seed;
  }
  uint32_t mask = 1;
  while (mask < static_cast<uint32_t>(size - 6)) mask = mask * 2 + 1;
  key.mask = mask >> 1;
  return true;
}

void send_packet(CpuContext& c, uint32_t channel, uint32_t packet, uint32_t bytes) {
  call_c<void, kScramblePacket>(c, packet);
  call_c<void, kTransmitPacket>(c, ch_word(c, channel, Ch::kSide), msg_word(c, packet, M::kCurSize), bytes,
                                address_from(channel + Ch::kRemoteAddress));
}

}  // namespace

void InitNetChannelVariables(CpuContext& c, int32_t start) {
  const uint32_t off = supplied(c, Supplied::NetTraceDefault);
  w32(c, kPacketTraceVariable,
      call_c<uint32_t>(c, service::kGetConsoleVariable, supplied(c, Supplied::NetPacketTraceName), off,
                       kPacketTraceFlags));
  w32(c, kDropTraceVariable,
      call_c<uint32_t>(c, service::kGetConsoleVariable, supplied(c, Supplied::NetDropTraceName), off,
                       kPacketTraceFlags));
  const uint32_t port_text =
      call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kIntegerFormat, start & 0xFFFF);
  w32(c, kChannelPortVariable,
      call_c<uint32_t>(c, service::kGetConsoleVariable, supplied(c, Supplied::NetChannelPortName), port_text,
                       kChannelPortFlags));
}

void InitNetChannel(CpuContext& c, int32_t side, uint32_t channel, AddressArg address, int32_t channel_port) {
  std::memset(guest_span(c, channel, Ch::kSize), 0, Ch::kSize);
  set_ch_word(c, channel, Ch::kSide, side);
  std::memcpy(guest_span(c, channel + Ch::kRemoteAddress, NetAddress::kSize),
              guest_span(c, address.address, NetAddress::kSize), NetAddress::kSize);
  set_ch_word(c, channel, Ch::kChannelPort, channel_port);
  set_ch_word(c, channel, Ch::kIncomingSequence, 0);
  set_ch_word(c, channel, Ch::kOutgoingSequence, 1);
}

void SendOnNetChannel(CpuContext& c, uint32_t channel, int32_t length, uint32_t data) {
  Local bytes(c, kMaxPacketBytes);
  Local packet(c, M::kSize);
  const int32_t side = ch_word(c, channel, Ch::kSide);
  auto begin_packet = [&](int32_t sequence) {
    call_c<void, kInitMessageBuffer>(c, packet.address(), bytes.address(), kMaxPacketBytes);
    call_c<void, kWriteMessageLong>(c, packet.address(), sequence);
    if (side == 0) call_c<void, kWriteMessageShort>(c, packet.address(), variable_integer(c, kChannelPortVariable));
  };
  if (length < kFragmentBytes) {
    const int32_t sequence = ch_word(c, channel, Ch::kOutgoingSequence);
    begin_packet(sequence);
    set_ch_word(c, channel, Ch::kOutgoingSequence, sequence + 1);
    call_c<void, kWriteMessageData>(c, packet.address(), data, length);
    send_packet(c, channel, packet.address(), bytes.address());
    if (packet_trace(c))
      print_message(c, supplied(c, Supplied::NetSendTrace), side_name(c, side), msg_word(c, packet.address(), M::kCurSize),
                    sequence, ch_word(c, channel, Ch::kIncomingSequence));
    return;
  }
  const int32_t sequence = ch_word(c, channel, Ch::kOutgoingSequence);
  int32_t start = 0;
  int32_t piece = 0;
  do {
    begin_packet(static_cast<int32_t>(static_cast<uint32_t>(sequence) | 0x80000000u));
    piece = start + kFragmentBytes > length ? length - start : kFragmentBytes;
    call_c<void, kWriteMessageLong>(c, packet.address(), start);
    call_c<void, kWriteMessageShort>(c, packet.address(), piece);
    call_c<void, kWriteMessageData>(c, packet.address(), data + static_cast<uint32_t>(start), piece);
    send_packet(c, channel, packet.address(), bytes.address());
    if (packet_trace(c))
      print_message(c, supplied(c, Supplied::NetFragmentSendTrace), side_name(c, side),
                    msg_word(c, packet.address(), M::kCurSize), sequence, start, piece);
    start += piece;
  } while (start != length || piece == kFragmentBytes);
  set_ch_word(c, channel, Ch::kOutgoingSequence, sequence + 1);
}

int32_t AcceptNetChannelPacket(CpuContext& c, uint32_t channel, uint32_t message) {
  call_c<void, kUnscramblePacket>(c, message);
  call_c<void, kBeginReadingMessage>(c, message);
  uint32_t raw = static_cast<uint32_t>(call_c<int32_t, kReadMessageLong>(c, message));
  const bool fragment = (raw & 0x80000000u) != 0;
  const int32_t sequence = static_cast<int32_t>(raw & 0x7FFFFFFFu);
  const int32_t side = ch_word(c, channel, Ch::kSide);
  if (side == 1) call_c<int32_t, kReadMessageShort>(c, message);
  int32_t start = 0;
  int32_t piece = 0;
  if (fragment) {
    start = call_c<int32_t, kReadMessageLong>(c, message);
    piece = call_c<int32_t, kReadMessageShort>(c, message);
  }
  if (packet_trace(c)) {
    if (fragment)
      print_message(c, supplied(c, Supplied::NetFragmentReceiveTrace), side_name(c, side),
                    msg_word(c, message, M::kCurSize), sequence, start, piece);
    else
      print_message(c, supplied(c, Supplied::NetReceiveTrace), side_name(c, side), msg_word(c, message, M::kCurSize),
                    sequence);
  }
  const int32_t incoming = ch_word(c, channel, Ch::kIncomingSequence);
  if (sequence <= incoming) {
    if (any_trace(c)) print_message(c, supplied(c, Supplied::NetOutOfOrder), remote_text(c, channel), sequence, incoming);
    return 0;
  }
  const int32_t dropped = sequence - (incoming + 1);
  set_ch_word(c, channel, Ch::kDropped, dropped);
  if (dropped > 0 && any_trace(c))
    print_message(c, supplied(c, Supplied::NetDroppedPackets), remote_text(c, channel), dropped, sequence);
  if (!fragment) {
    set_ch_word(c, channel, Ch::kIncomingSequence, sequence);
    return 1;
  }
  if (sequence != ch_word(c, channel, Ch::kFragmentSequence)) {
    set_ch_word(c, channel, Ch::kFragmentSequence, sequence);
    set_ch_word(c, channel, Ch::kFragmentLength, 0);
  }
  const int32_t have = ch_word(c, channel, Ch::kFragmentLength);
  if (start != have) {
    if (any_trace(c)) print_message(c, supplied(c, Supplied::NetLostFragment), remote_text(c, channel), sequence);
    return 0;
  }
  const int32_t read = msg_word(c, message, M::kReadCount);
  if (piece < 0 || read + piece > msg_word(c, message, M::kCurSize) ||
      static_cast<uint32_t>(have + piece) > Ch::kFragmentBufferSize) {
    if (any_trace(c)) print_message(c, supplied(c, Supplied::NetBadFragment), remote_text(c, channel));
    return 0;
  }
  const uint32_t data = r32(c, message + M::kData);
  std::memmove(guest_span(c, channel + Ch::kFragmentBuffer + static_cast<uint32_t>(have), static_cast<uint32_t>(piece)),
               guest_span(c, data + static_cast<uint32_t>(read), static_cast<uint32_t>(piece)),
               static_cast<uint32_t>(piece));
  const int32_t total = have + piece;
  set_ch_word(c, channel, Ch::kFragmentLength, total);
  if (piece == kFragmentBytes) return 0;
  // The message is rebuilt behind a 4-byte sequence: the original checked the length alone and
  // wrote up to four bytes past a buffer it had just let through.
  if (total + 4 > msg_word(c, message, M::kMaxSize)) {
    if (total <= msg_word(c, message, M::kMaxSize))
      note_mended("AcceptNetChannelPacket", "a message that fits only without its sequence refused");
    print_message(c, supplied(c, Supplied::NetMessageTooLong), remote_text(c, channel), total);
    return 0;
  }
  w32(c, data, call_c<uint32_t, fw::kToLittleEndian32<EngineFw>>(c, static_cast<uint32_t>(sequence)));
  std::memcpy(guest_span(c, data + 4, static_cast<uint32_t>(total)),
              guest_span(c, channel + Ch::kFragmentBuffer, static_cast<uint32_t>(total)), static_cast<uint32_t>(total));
  w32(c, message + M::kCurSize, static_cast<uint32_t>(total + 4));
  set_ch_word(c, channel, Ch::kFragmentLength, 0);
  w32(c, message + M::kReadCount, 4);
  return 1;
}

void ScramblePacket(CpuContext& c, uint32_t message) {
  ScrambleKey key;
  if (!scramble_key(c, message, "ScramblePacket", key)) return;
  const uint32_t size = r32(c, message + M::kCurSize);
  uint8_t* bytes = guest_span(c, r32(c, message + M::kData), size);
  for (uint32_t i = 6; i < size; ++i) bytes[i] ^= static_cast<uint8_t>(key.values[i]);
  for (uint32_t i = 6; i < size; ++i) std::swap(bytes[i], bytes[6 + (key.values[i] & key.mask)]);
}

void UnscramblePacket(CpuContext& c, uint32_t message) {
  ScrambleKey key;
  if (!scramble_key(c, message, "UnscramblePacket", key)) return;
  const uint32_t size = r32(c, message + M::kCurSize);
  uint8_t* bytes = guest_span(c, r32(c, message + M::kData), size);
  for (uint32_t i = size - 1; i >= 6; --i) std::swap(bytes[i], bytes[6 + (key.values[i] & key.mask)]);
  for (uint32_t i = 6; i < size; ++i) bytes[i] ^= static_cast<uint8_t>(key.values[i]);
}

}  // namespace recomp::engine

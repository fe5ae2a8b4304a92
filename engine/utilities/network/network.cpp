#include "engine/utilities/network/network.h"

#include <cstring>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/message/message.h"
#include "modules/crt/api.h"
#include "modules/framework/byteorder.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
using A = NetAddress;
using S = NetworkState;
using M = MessageBuffer;

constexpr uint32_t kAddressTextSize = 64;
constexpr uint32_t kParseCopySize = 1024;

int32_t type_of(const CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address + A::kType)); }

bool same_bytes(CpuContext& c, uint32_t a, uint32_t b, uint32_t offset, uint32_t n) {
  return std::memcmp(guest_span(c, a + offset, n), guest_span(c, b + offset, n), n) == 0;
}

// The comparison without the port; -1 for a type it does not know.
int32_t compare_bases(CpuContext& c, uint32_t a, uint32_t b) {
  const int32_t type = type_of(c, a);
  if (type != type_of(c, b)) return 0;
  switch (type) {
    case kAddressLoopback:
      return 1;
    case kAddressIp:
      return same_bytes(c, a, b, A::kIp, 4) ? 1 : 0;
    case kAddressIpx:
      return same_bytes(c, a, b, A::kIpx, 10) ? 1 : 0;
    default:
      return -1;
  }
}

uint32_t queue_of(CpuContext& c, int32_t side) {
  return network_state(c) + S::kQueues + S::kQueueSize * (static_cast<uint32_t>(side) & 1);
}

// ToBigEndian16 answers in AX.
uint16_t big_endian16(CpuContext& c, uint16_t value) {
  call_c<void, fw::kToBigEndian16<EngineFw>>(c, value);
  return static_cast<uint16_t>(c.eax);
}

bool packet_trace_on(const CpuContext& c) {
  const uint32_t variable = r32(c, kPacketTraceVariable);
  return variable != 0 && r32(c, variable + ConsoleVariable::kInteger) != 0;
}

}  // namespace

InSlot<NetAddress::kSize> address_from(uint32_t address) {
  return {[address](CpuContext& g, uint32_t at) {
    std::memcpy(guest_span(g, at, A::kSize), guest_span(g, address, A::kSize), A::kSize);
  }};
}

uint32_t network_state(CpuContext& c) {
  const uint32_t holder = supplied(c, Supplied::NetworkState);
  uint32_t block = r32(c, holder);
  if (block == 0) {
    block = Crt::malloc(c, S::kSize);
    if (block == 0) report_error(c, "network_state", 0, supplied(c, Supplied::HeapNoMemory), S::kSize);
    std::memset(guest_span(c, block, S::kSize), 0, S::kSize);
    w32(c, holder, block);
  }
  return block;
}

int32_t CompareNetAddressBases(CpuContext& c, AddressArg a, AddressArg b) {
  const int32_t same = compare_bases(c, a.address, b.address);
  if (same >= 0) return same;
  print_message(c, kCompareBasesBadTypeText);
  return 0;
}

int32_t CompareNetAddresses(CpuContext& c, AddressArg a, AddressArg b) {
  const int32_t same = compare_bases(c, a.address, b.address);
  if (same < 0) {
    print_message(c, kCompareBadTypeText);
    return 0;
  }
  if (same == 0 || type_of(c, a.address) == kAddressLoopback) return same;
  return r16(c, a.address + A::kPort) == r16(c, b.address + A::kPort) ? 1 : 0;
}

int32_t IsLoopbackNetAddress(CpuContext& c, AddressArg a) { return type_of(c, a.address) == kAddressLoopback ? 1 : 0; }

uint32_t FormatNetAddress(CpuContext& c, AddressArg a) {
  const uint32_t at = a.address;
  const int32_t type = type_of(c, at);
  const uint32_t out = kNetAddressTextBuffer;
  if (type == kAddressLoopback || type == kAddressNoTransport) {
    const uint32_t text = type == kAddressLoopback ? kLoopbackAddressText : supplied(c, Supplied::NetNoTransportText);
    call_c<uint32_t, fw::kFormatString<EngineFw>>(c, out, static_cast<int32_t>(kAddressTextSize), text);
    return out;
  }
  // The port is passed as a signed 16-bit value widened: 65535 reads -1.
  const int32_t port = static_cast<int16_t>(big_endian16(c, r16(c, at + A::kPort)));
  auto byte = [&](uint32_t offset) { return static_cast<int32_t>(r8(c, at + offset)); };
  if (type == kAddressIp) {
    call_c<uint32_t, fw::kFormatString<EngineFw>>(c, out, static_cast<int32_t>(kAddressTextSize), kIpAddressFormat,
                                                   byte(A::kIp), byte(A::kIp + 1), byte(A::kIp + 2), byte(A::kIp + 3),
                                                   port);
    return out;
  }
  call_c<uint32_t, fw::kFormatString<EngineFw>>(
      c, out, static_cast<int32_t>(kAddressTextSize), kIpxAddressFormat, byte(A::kIpx), byte(A::kIpx + 1),
      byte(A::kIpx + 2), byte(A::kIpx + 3), byte(A::kIpx + 4), byte(A::kIpx + 5), byte(A::kIpx + 6),
      byte(A::kIpx + 7), byte(A::kIpx + 8), byte(A::kIpx + 9), port);
  return out;
}

int32_t ParseNetAddress(CpuContext& c, uint32_t text, uint32_t address) {
  if (Crt::strcmp(c, text, kLocalHostName) == 0) {
    std::memset(guest_span(c, address, A::kSize), 0, A::kSize);
    w32(c, address + A::kType, static_cast<uint32_t>(kAddressLoopback));
    return 1;
  }
  Local copy(c, kParseCopySize);
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, copy.address(), text, static_cast<int32_t>(kParseCopySize));
  uint32_t port_text = 0;
  if (const uint32_t separator = Crt::strstr(c, copy.address(), supplied(c, Supplied::NetPortSeparator));
      separator != 0) {
    w8(c, separator, 0);
    port_text = separator + 1;
  }
  // By address: the sockets (engine/platform/sockets) build on this library.
  if (call_c<int32_t>(c, service::kResolveNetAddress, copy.address(), address) == 0) {
    w32(c, address + A::kType, static_cast<uint32_t>(kAddressInvalid));
    return 0;
  }
  if (r32(c, address + A::kIp) == 0xFFFFFFFFu) {
    w32(c, address + A::kType, static_cast<uint32_t>(kAddressInvalid));
    return 0;
  }
  const uint16_t port = port_text != 0 ? static_cast<uint16_t>(Crt::atoi(c, port_text)) : kDefaultPort;
  w16(c, address + A::kPort, big_endian16(c, port));
  return 1;
}

void TransmitPacket(CpuContext& c, int32_t side, int32_t length, uint32_t data, AddressArg to) {
  // Channel packets are traced by the channel itself.
  if (packet_trace_on(c) && r32(c, data) == 0xFFFFFFFFu)
    print_message(c, supplied(c, Supplied::NetConnectionlessTrace), length);
  switch (type_of(c, to.address)) {
    case kAddressLoopback:
      call_c<void, kSendLoopbackPacket>(c, side, length, data);
      return;
    case kAddressNoTransport:
    case kAddressInvalid:
      return;
    default:
      // By address, as the resolver above.
      call_c(c, service::kSendPacket, length, data, address_from(to.address));
      return;
  }
}

void SendLoopbackPacket(CpuContext& c, int32_t side, int32_t length, uint32_t data) {
  // A slot holds 1,400 bytes; only a long connectionless text to the loopback address is longer
  // (the original copied it over the next slots).
  if (length < 0 || static_cast<uint32_t>(length) > kLoopbackSlotBytes) {
    note_mended("SendLoopbackPacket", "a packet longer than a slot dropped");
    print_developer(c, supplied(c, Supplied::NetLoopbackTooLong), length);
    return;
  }
  const uint32_t queue = queue_of(c, side ^ 1);
  const uint32_t send = r32(c, queue + S::kQueueSend);
  const uint32_t slot = queue + S::kSlotSize * (send & (kLoopbackSlots - 1));
  w32(c, queue + S::kQueueSend, send + 1);
  std::memcpy(guest_span(c, slot, kLoopbackSlotBytes), guest_span(c, data, static_cast<uint32_t>(length)),
              static_cast<uint32_t>(length));
  w32(c, slot + S::kSlotLength, static_cast<uint32_t>(length));
}

int32_t GetLoopbackPacket(CpuContext& c, int32_t side, uint32_t from, uint32_t message) {
  const uint32_t queue = queue_of(c, side);
  const int32_t send = static_cast<int32_t>(r32(c, queue + S::kQueueSend));
  int32_t get = static_cast<int32_t>(r32(c, queue + S::kQueueGet));
  if (send - get > static_cast<int32_t>(kLoopbackSlots)) get = send - static_cast<int32_t>(kLoopbackSlots);
  for (;;) {
    if (get >= send) {
      w32(c, queue + S::kQueueGet, static_cast<uint32_t>(get));
      return 0;
    }
    const uint32_t slot = queue + S::kSlotSize * (static_cast<uint32_t>(get) & (kLoopbackSlots - 1));
    ++get;
    w32(c, queue + S::kQueueGet, static_cast<uint32_t>(get));
    const int32_t length = static_cast<int32_t>(r32(c, slot + S::kSlotLength));
    // The original copied without looking at the message's size.
    if (length > static_cast<int32_t>(r32(c, message + M::kMaxSize))) {
      note_mended("GetLoopbackPacket", "a packet larger than the message dropped");
      continue;
    }
    std::memcpy(guest_span(c, r32(c, message + M::kData), static_cast<uint32_t>(length)),
                guest_span(c, slot, static_cast<uint32_t>(length)), static_cast<uint32_t>(length));
    w32(c, message + M::kCurSize, static_cast<uint32_t>(length));
    std::memset(guest_span(c, from, A::kSize), 0, A::kSize);
    w32(c, from + A::kType, static_cast<uint32_t>(kAddressLoopback));
    return 1;
  }
}

void SendConnectionlessText(CpuContext& c, int32_t side, AddressArg to, uint32_t format, VaArgs args) {
  Local buffer(c, kConnectionlessBufferSize);
  w32(c, buffer.address(), 0xFFFFFFFFu);
  // Bounded where the original's vsprintf was not: at most 49,147 characters.
  Crt::format_cut(c, buffer.address() + 4, kConnectionlessBufferSize - 4, format, args);
  const int32_t length = static_cast<int32_t>(Crt::strlen(c, buffer.address()));
  call_c<void, kTransmitPacket>(c, side, length, buffer.address(), address_from(to.address));
}

std::vector<DispatchEntry> network_entries() {
  return {kCompareNetAddressBases, kFormatNetAddress,        kCompareNetAddresses,     kIsLoopbackNetAddress,
          kGetLoopbackPacket,      kTransmitPacket,          kSendConnectionlessText,  kParseNetAddress,
          kInitNetChannelVariables, kInitNetChannel,         kSendOnNetChannel,        kAcceptNetChannelPacket};
}

}  // namespace recomp::engine

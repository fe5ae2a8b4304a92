// Socket addresses, host texts and one datagram in or out.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/platform/sockets/sockets.h"
#include "engine/services.h"
#include "engine/utilities/message/message.h"
#include "modules/crt/api.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
using A = NetAddress;
using SA = SocketAddress;
using M = MessageBuffer;

constexpr std::pair<int32_t, uint32_t> kErrorTexts[] = {
    {10004, kSocketErrorText10004}, {10009, kSocketErrorText10009}, {10013, kSocketErrorText10013},
    {10014, kSocketErrorText10014}, {10022, kSocketErrorText10022}, {10024, kSocketErrorText10024},
    {10035, kSocketErrorText10035}, {10036, kSocketErrorText10036}, {10037, kSocketErrorText10037},
    {10038, kSocketErrorText10038}, {10039, kSocketErrorText10039}, {10040, kSocketErrorText10040},
    {10041, kSocketErrorText10041}, {10042, kSocketErrorText10042}, {10043, kSocketErrorText10043},
    {10044, kSocketErrorText10044}, {10045, kSocketErrorText10045}, {10046, kSocketErrorText10046},
    {10047, kSocketErrorText10047}, {10048, kSocketErrorText10048}, {10049, kSocketErrorText10049},
    {10050, kSocketErrorText10050}, {10051, kSocketErrorText10051}, {10052, kSocketErrorText10052},
    {10053, kSocketErrorText10053}, {10054, kSocketErrorText10054}, {10055, kSocketErrorText10055},
    {10056, kSocketErrorText10056}, {10057, kSocketErrorText10057}, {10058, kSocketErrorText10058},
    {10059, kSocketErrorText10059}, {10060, kSocketErrorText10060}, {10061, kSocketErrorText10061},
    {10062, kSocketErrorText10062}, {10063, kSocketErrorText10063}, {10064, kSocketErrorText10064},
    {10091, kSocketErrorText10091}, {10092, kSocketErrorText10092}, {10093, kSocketErrorText10093},
    {10101, kSocketErrorText10101}, {11001, kSocketErrorText11001}, {11002, kSocketErrorText11002},
    {11003, kSocketErrorText11003}, {11004, kSocketErrorText11004},
};

void copy_bytes(CpuContext& c, uint32_t to, uint32_t from, uint32_t n) {
  std::memmove(guest_span(c, to, n), guest_span(c, from, n), n);
}

int32_t last_socket_error(CpuContext& c) { return call_import<int32_t>(c, import_slot::kWsaGetLastError); }

bool sockets_started(CpuContext& c) { return r32(c, network_state(c) + NetworkState::kSocketsStarted) != 0; }

// One byte of an IPX text from the two characters at text: scanned as one hexadecimal number.
uint8_t hex_pair(CpuContext& c, uint32_t text) {
  Local scratch(c, 12);
  const uint32_t pair = scratch.address(), value = pair + 4, args = pair + 8;
  copy_bytes(c, pair, text, 2);
  w8(c, pair + 2, 0);
  // A pair that does not scan gives no value: 0 rather than what the temporary held before.
  w32(c, value, 0);
  w32(c, args, value);
  if (Crt::sscanf(c, pair, kHexByteFormat, VaArgs{args}) != 1)
    note_mended("ResolveAddressText", "an IPX character pair that is not hexadecimal stored as 0");
  return static_cast<uint8_t>(r32(c, value));
}

}  // namespace

uint32_t GetSocketErrorText(CpuContext& c) {
  const int32_t code = last_socket_error(c);
  for (const auto& [known, text] : kErrorTexts)
    if (known == code) return text;
  return kSocketErrorUnknownText;
}

void NetAddressToSocketAddress(CpuContext& c, uint32_t address, uint32_t out) {
  std::memset(guest_span(c, out, SA::kSize), 0, SA::kSize);
  switch (static_cast<int32_t>(r32(c, address + A::kType))) {
    case kAddressIpBroadcast:
      w16(c, out + SA::kFamily, kFamilyIp);
      w16(c, out + SA::kPort, r16(c, address + A::kPort));
      w32(c, out + SA::kIp, 0xFFFFFFFFu);
      return;
    case kAddressIp:
      w16(c, out + SA::kFamily, kFamilyIp);
      copy_bytes(c, out + SA::kIp, address + A::kIp, 4);
      w16(c, out + SA::kPort, r16(c, address + A::kPort));
      return;
    case kAddressIpx:
      w16(c, out + SA::kFamily, kFamilyIpx);
      copy_bytes(c, out + SA::kIpxNetwork, address + A::kIpx, 4);
      copy_bytes(c, out + SA::kIpxNode, address + A::kIpx + 4, 6);
      w16(c, out + SA::kIpxSocket, r16(c, address + A::kPort));
      return;
    case kAddressIpxBroadcast:
      w16(c, out + SA::kFamily, kFamilyIpx);
      std::memset(guest_span(c, out + SA::kIpxNode, 6), 0xFF, 6);
      w16(c, out + SA::kIpxSocket, r16(c, address + A::kPort));
      return;
    default:
      return;
  }
}

void SocketAddressToNetAddress(CpuContext& c, uint32_t in, uint32_t address) {
  switch (r16(c, in + SA::kFamily)) {
    case kFamilyIp:
      w32(c, address + A::kType, static_cast<uint32_t>(kAddressIp));
      copy_bytes(c, address + A::kIp, in + SA::kIp, 4);
      w16(c, address + A::kPort, r16(c, in + SA::kPort));
      return;
    case kFamilyIpx:
      w32(c, address + A::kType, static_cast<uint32_t>(kAddressIpx));
      copy_bytes(c, address + A::kIpx, in + SA::kIpxNetwork, 4);
      copy_bytes(c, address + A::kIpx + 4, in + SA::kIpxNode, 6);
      w16(c, address + A::kPort, r16(c, in + SA::kIpxSocket));
      return;
    default:
      return;
  }
}

int32_t ResolveAddressText(CpuContext& c, uint32_t text, uint32_t out) {
  std::memset(guest_span(c, out, SA::kSize), 0, SA::kSize);
  // Without a started library the parser and the host lookup have no service here (this system
  // never starts it): answer as for an unknown host instead of calling them.
  if (!sockets_started(c)) {
    note_mended("ResolveAddressText", "the socket library is not started: not resolved");
    return 0;
  }
  if (Crt::strlen(c, text) == 21 && r8(c, text + 8) == '.') {
    w16(c, out + SA::kFamily, kFamilyIpx);
    for (uint32_t k = 0; k < 4; ++k) w8(c, out + SA::kIpxNetwork + k, hex_pair(c, text + 2 * k));
    for (uint32_t k = 0; k < 6; ++k) w8(c, out + SA::kIpxNode + k, hex_pair(c, text + 9 + 2 * k));
    return 1;
  }
  w16(c, out + SA::kFamily, kFamilyIp);
  const auto first = static_cast<int8_t>(r8(c, text));
  if (first >= '0' && first <= '9') {
    w32(c, out + SA::kIp, call_import<uint32_t>(c, import_slot::kInetAddr, text));
    return 1;
  }
  const uint32_t host = call_import<uint32_t>(c, import_slot::kGetHostByName, text);
  if (host == 0) return 0;
  copy_bytes(c, out + SA::kIp, r32(c, r32(c, host + HostEntry::kAddresses)), 4);
  return 1;
}

int32_t ResolveNetAddress(CpuContext& c, uint32_t text, uint32_t address) {
  Local record(c, SA::kSize);
  if (call_c<int32_t, kResolveAddressText>(c, text, record.address()) == 0) return 0;
  call_c<void, kSocketAddressToNetAddress>(c, record.address(), address);
  return 1;
}

int32_t ReceivePacket(CpuContext& c, uint32_t from, uint32_t message) {
  for (const uint32_t global : {kIpSocket, kIpxSocket}) {
    const uint32_t socket = r32(c, global);
    if (socket == 0) continue;
    Local locals(c, SA::kSize + 4);
    const uint32_t sender = locals.address(), sender_length = sender + SA::kSize;
    w32(c, sender_length, SA::kSize);
    const uint32_t data = r32(c, message + M::kData);
    const int32_t max_size = static_cast<int32_t>(r32(c, message + M::kMaxSize));
    const int32_t length = call_import<int32_t>(c, import_slot::kRecvFrom, socket, data, max_size, 0u, sender,
                                                sender_length);
    if (length == -1) {
      const int32_t error = last_socket_error(c);
      if (error != kSocketWouldBlock && error != kSocketConnectionReset)
        print_message(c, kReceiveFailedFormat, call_c<uint32_t, kGetSocketErrorText>(c));
      continue;
    }
    if (global == kIpSocket) std::memset(guest_span(c, sender + 8, 8), 0, 8);
    // The library never reports more than the record's 16 bytes.
    const uint32_t compared = std::min<uint32_t>(r32(c, sender_length), SA::kSize);
    if (r32(c, kRelayActive) != 0 && global == kIpSocket &&
        std::memcmp(guest_span(c, sender, compared), guest_span(c, kRelayAddress, compared), compared) == 0) {
      if (length < static_cast<int32_t>(kRelayHeaderBytes) || r32(c, data) != 0x01000000u) continue;
      w32(c, from + A::kType, static_cast<uint32_t>(kAddressIp));
      copy_bytes(c, from + A::kIp, data + 4, 4);
      copy_bytes(c, from + A::kPort, data + 8, 2);
      w32(c, message + M::kReadCount, kRelayHeaderBytes);
    } else {
      call_c<void, kSocketAddressToNetAddress>(c, sender, from);
      w32(c, message + M::kReadCount, 0);
    }
    if (length == max_size) {
      print_message(c, kPacketTooLargeFormat, call_c<uint32_t, kFormatNetAddress>(c, address_from(from)));
      continue;
    }
    w32(c, message + M::kCurSize, static_cast<uint32_t>(length));
    return 1;
  }
  return 0;
}

void SendPacket(CpuContext& c, int32_t length, uint32_t data, AddressArg to) {
  const auto type = static_cast<int32_t>(r32(c, to.address + A::kType));
  uint32_t global = 0;
  if (type == kAddressIpBroadcast || type == kAddressIp)
    global = kIpSocket;
  else if (type == kAddressIpx || type == kAddressIpxBroadcast)
    global = kIpxSocket;
  else
    report_error(c, "SendPacket", 0, kSendBadAddressText);
  const uint32_t socket = r32(c, global);
  if (socket == 0) return;
  Local record(c, SA::kSize);
  call_c<void, kNetAddressToSocketAddress>(c, to.address, record.address());
  int32_t sent = 0;
  if (r32(c, kRelayActive) != 0 && type == kAddressIp) {
    // The relay buffer holds 4,086 data bytes behind the header; the original copied any
    // length into it, over the globals that follow.
    if (length < 0 || length > kRelayDataMax) {
      note_mended("SendPacket", "a datagram too long for the relay buffer refused");
      print_message(c, kSendFailedFormat, supplied(c, Supplied::RelaySendTooLong));
      return;
    }
    w32(c, kRelaySendBuffer, 0x01000000u);  // reserved, fragment 0, IPv4
    copy_bytes(c, kRelaySendBuffer + 4, record.address() + SA::kIp, 4);
    copy_bytes(c, kRelaySendBuffer + 8, record.address() + SA::kPort, 2);
    copy_bytes(c, kRelaySendBuffer + kRelayHeaderBytes, data, static_cast<uint32_t>(length));
    sent = call_import<int32_t>(c, import_slot::kSendTo, socket, kRelaySendBuffer, length + 10, 0u, kRelayAddress,
                                SA::kSize);
  } else {
    sent = call_import<int32_t>(c, import_slot::kSendTo, socket, data, length, 0u, record.address(), SA::kSize);
  }
  if (sent != -1) return;
  const int32_t error = last_socket_error(c);
  if (error == kSocketWouldBlock) return;
  if (error == kSocketAddressUnavailable && (type == kAddressIpBroadcast || type == kAddressIpxBroadcast)) return;
  print_message(c, kSendFailedFormat, call_c<uint32_t, kGetSocketErrorText>(c));
}

int32_t IsLocalNetworkAddress(CpuContext& c, AddressArg address) {
  switch (static_cast<int32_t>(r32(c, address.address + A::kType))) {
    case kAddressLoopback:
    case kAddressIpx:
      return 1;
    case kAddressIp: {
      const auto count = static_cast<int32_t>(r32(c, kLocalAddressCount));
      for (int32_t k = 0; k < count; ++k)
        if (std::memcmp(guest_span(c, kLocalAddressTable + 4 * static_cast<uint32_t>(k), 3),
                        guest_span(c, address.address + A::kIp, 3), 3) == 0)
          return 1;
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace recomp::engine

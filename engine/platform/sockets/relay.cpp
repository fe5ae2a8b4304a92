// The SOCKS 5 relay client: a TCP control connection, the method choice, the user name and
// password when configured, and a UDP association for the engine's datagram port.
#include <cstring>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/platform/sockets/sockets.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
using SA = SocketAddress;

constexpr uint8_t kSocksVersion = 5;
constexpr uint8_t kLoginVersion = 1;
constexpr uint8_t kMethodNone = 0;
constexpr uint8_t kMethodLogin = 2;
constexpr uint8_t kUdpAssociate = 3;
constexpr uint8_t kAddressIpv4 = 1;
constexpr uint32_t kRequestBytes = 10;

uint32_t variable_text(CpuContext& c, uint32_t global) { return r32(c, r32(c, global) + ConsoleVariable::kText); }

uint32_t failure_text(CpuContext& c) { return call_c<uint32_t, kGetSocketErrorText>(c); }

uint16_t network_order(CpuContext& c, uint32_t value) {
  return static_cast<uint16_t>(call_import<uint32_t>(c, import_slot::kHtons, value & 0xFFFF));
}

// send on the control connection; false (with the message) when it failed.
bool send_all(CpuContext& c, uint32_t socket, uint32_t buffer, uint32_t length) {
  if (call_import<int32_t>(c, import_slot::kSend, socket, buffer, length, 0u) != -1) return true;
  print_message(c, kRelaySendFailedFormat, failure_text(c));
  return false;
}

// recv into the buffer; -1 (with the message) when it failed.
int32_t receive(CpuContext& c, uint32_t socket, uint32_t buffer) {
  const int32_t n = call_import<int32_t>(c, import_slot::kRecv, socket, buffer, kRelayMessageBytes, 0u);
  if (n == -1) print_message(c, kRelayReceiveFailedFormat, failure_text(c));
  return n;
}

}  // namespace

void OpenSocksRelay(CpuContext& c, int32_t local_port) {
  w32(c, kRelayActive, 0);
  print_message(c, kRelayOpeningText);
  const uint32_t socket = call_import<uint32_t>(c, import_slot::kSocket, 2u, 1u, 6u);
  w32(c, kRelayControlSocket, socket);
  if (socket == kInvalidSocket) {
    print_message(c, kRelaySocketFailedFormat, failure_text(c));
    return;
  }
  const uint32_t host = call_import<uint32_t>(c, import_slot::kGetHostByName, variable_text(c, kRelayHostVariable));
  if (host == 0) {
    print_message(c, kRelayHostUnknownFormat, failure_text(c));
    return;
  }
  if (r16(c, host + HostEntry::kAddressType) != kFamilyIp) {
    print_message(c, kRelayHostNotIpText);
    return;
  }
  Local locals(c, SA::kSize + kRelayMessageBytes);
  const uint32_t relay = locals.address(), buffer = relay + SA::kSize;
  std::memset(guest_span(c, relay, SA::kSize), 0, SA::kSize);
  w16(c, relay + SA::kFamily, kFamilyIp);
  std::memcpy(guest_span(c, relay + SA::kIp, 4), guest_span(c, r32(c, r32(c, host + HostEntry::kAddresses)), 4), 4);
  w16(c, relay + SA::kPort,
      network_order(c, r32(c, r32(c, kRelayPortVariable) + ConsoleVariable::kInteger)));
  if (call_import<int32_t>(c, import_slot::kConnect, socket, relay, SA::kSize) == -1) {
    print_message(c, kRelayConnectFailedFormat, failure_text(c));
    return;
  }

  const uint32_t user = variable_text(c, kRelayUserVariable), password = variable_text(c, kRelayPasswordVariable);
  const bool login = r8(c, user) != 0 || r8(c, password) != 0;
  const uint32_t user_length = Crt::strlen(c, user), password_length = Crt::strlen(c, password);
  // The login request is built in the 64-byte buffer: 3 + U + P bytes. The original wrote longer
  // settings past it; refuse them before anything is sent.
  if (login && 3ull + user_length + password_length > kRelayMessageBytes) {
    note_mended("OpenSocksRelay", "a user name and password too long for the request refused");
    print_message(c, supplied(c, Supplied::RelayLoginTooLong));
    return;
  }
  w8(c, buffer, kSocksVersion);
  w8(c, buffer + 1, login ? 2 : 1);
  w8(c, buffer + 2, kMethodNone);
  w8(c, buffer + 3, kMethodLogin);
  if (!send_all(c, socket, buffer, login ? 4 : 3)) return;
  if (const int32_t n = receive(c, socket, buffer); n == -1) {
    return;
  } else if (n != 2 || r8(c, buffer) != kSocksVersion) {
    print_message(c, kRelayBadReplyText);
    return;
  }
  const uint8_t method = r8(c, buffer + 1);
  if (method == kMethodLogin) {
    // Asked for even when it was not offered.
    w8(c, buffer, kLoginVersion);
    w8(c, buffer + 1, static_cast<uint8_t>(user_length));
    std::memcpy(guest_span(c, buffer + 2, user_length), guest_span(c, user, user_length), user_length);
    w8(c, buffer + 2 + user_length, static_cast<uint8_t>(password_length));
    std::memcpy(guest_span(c, buffer + 3 + user_length, password_length), guest_span(c, password, password_length),
                password_length);
    if (!send_all(c, socket, buffer, 3 + user_length + password_length)) return;
    if (const int32_t n = receive(c, socket, buffer); n == -1) {
      return;
    } else if (n != 2 || r8(c, buffer) != kLoginVersion) {
      print_message(c, kRelayBadReplyText);
      return;
    }
    if (r8(c, buffer + 1) != 0) {
      print_message(c, kRelayLoginRefusedText);
      return;
    }
  } else if (method != kMethodNone) {
    print_message(c, kRelayNoMethodText);
    return;
  }

  w8(c, buffer, kSocksVersion);
  w8(c, buffer + 1, kUdpAssociate);
  w8(c, buffer + 2, 0);
  w8(c, buffer + 3, kAddressIpv4);
  w32(c, buffer + 4, 0);
  w16(c, buffer + 8, network_order(c, static_cast<uint32_t>(local_port)));
  if (!send_all(c, socket, buffer, kRequestBytes)) return;
  // A short reply is read with the request's bytes still behind it, as the original did.
  if (const int32_t n = receive(c, socket, buffer); n == -1) {
    return;
  } else if (n < 2 || r8(c, buffer) != kSocksVersion) {
    print_message(c, kRelayBadReplyText);
    return;
  }
  if (const uint8_t code = r8(c, buffer + 1); code != 0) {
    print_message(c, kRelayRefusedFormat, static_cast<int32_t>(code));
    return;
  }
  if (const uint8_t type = r8(c, buffer + 3); type != kAddressIpv4) {
    print_message(c, kRelayAddressTypeFormat, static_cast<int32_t>(type));
    return;
  }
  std::memset(guest_span(c, kRelayAddress, SA::kSize), 0, SA::kSize);
  w16(c, kRelayAddress + SA::kFamily, kFamilyIp);
  std::memcpy(guest_span(c, kRelayAddress + SA::kPort, 2), guest_span(c, buffer + 8, 2), 2);
  std::memcpy(guest_span(c, kRelayAddress + SA::kIp, 4), guest_span(c, buffer + 4, 4), 4);
  w32(c, kRelayActive, 1);
}

}  // namespace recomp::engine

// The socket library's start-up, the network variables, and opening and closing the sockets.
#include "engine/platform/sockets/sockets.h"

#include <cstring>
#include <iterator>
#include <utility>

#include "engine/core/variables/console_variable.h"
#include "engine/core/variables/variables.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/module.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
using SA = SocketAddress;

constexpr uint32_t kSocketLibraryVersion = 0x0101;
constexpr uint32_t kSaved = 0x01;
constexpr uint32_t kAtRestart = 0x20;    // a typed change waits for the next registration
constexpr uint32_t kNotTyped = 0x10;     // typed changes refused
constexpr uint32_t kNonBlocking = 0x8004667E;  // FIONBIO
constexpr uint32_t kSocketLevel = 0xFFFF;
constexpr uint32_t kBroadcast = 0x20;
constexpr int32_t kPortAttempts = 10;
constexpr int32_t kMaxLocalAddresses = 16;
constexpr uint32_t kHostNameBytes = 256;

struct NetworkVariable {
  uint32_t global, name, default_text, flags;
};
constexpr NetworkVariable kNetworkVariables[] = {
    {kNoIpVariable, kNoIpVariableName, kZeroText, kSaved | kAtRestart},
    {kNoIpxVariable, kNoIpxVariableName, kZeroText, kSaved | kAtRestart},
    {kRelayVariable, kRelayVariableName, kZeroText, kSaved | kAtRestart},
    {kRelayHostVariable, kRelayHostVariableName, kEmptyText, kSaved | kAtRestart},
    {kRelayPortVariable, kRelayPortVariableName, kRelayPortDefault, kSaved | kAtRestart},
    {kRelayUserVariable, kRelayUserVariableName, kEmptyText, kSaved | kAtRestart},
    {kRelayPasswordVariable, kRelayPasswordVariableName, kEmptyText, kAtRestart},
};

int32_t integer_of(CpuContext& c, uint32_t variable) {
  return static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
}
int32_t global_integer(CpuContext& c, uint32_t global) { return integer_of(c, r32(c, global)); }

uint32_t error_text(CpuContext& c) { return call_c<uint32_t, kGetSocketErrorText>(c); }

void close_socket(CpuContext& c, uint32_t socket) { call_import<int32_t>(c, import_slot::kCloseSocket, socket); }

// The port variable, created with 27960 as its default text.
uint32_t port_variable(CpuContext& c) {
  const uint32_t port_text = call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kIntegerFormat, 27960);
  return call_c<uint32_t, kGetConsoleVariable>(c, kNetPortVariableName, port_text, kNotTyped);
}

void close_all_sockets(CpuContext& c) {
  for (const uint32_t global : {kIpSocket, kRelayControlSocket, kIpxSocket}) {
    const uint32_t socket = r32(c, global);
    if (socket == 0 || socket == kInvalidSocket) continue;
    close_socket(c, socket);
    w32(c, global, 0);
  }
  w32(c, kRelayActive, 0);
}

void open_sockets(CpuContext& c) {
  if (global_integer(c, kNoIpVariable) == 0) call_c<void, kStartIpNetworking>(c);
  if (global_integer(c, kNoIpxVariable) == 0) call_c<void, kStartIpxNetworking>(c);
}

// Non-blocking and allowed to broadcast; false (the socket closed, the message printed) when not.
bool prepare_socket(CpuContext& c, uint32_t socket, uint32_t mode_failed, uint32_t broadcast_failed) {
  Local one(c, 4);
  w32(c, one.address(), 1);
  if (call_import<int32_t>(c, import_slot::kIoctlSocket, socket, kNonBlocking, one.address()) == -1) {
    print_message(c, mode_failed, error_text(c));
    close_socket(c, socket);
    return false;
  }
  if (call_import<int32_t>(c, import_slot::kSetSockOpt, socket, kSocketLevel, kBroadcast, one.address(), 4u) == -1) {
    print_message(c, broadcast_failed, error_text(c));
    close_socket(c, socket);
    return false;
  }
  return true;
}

uint16_t port_field(CpuContext& c, int32_t port) {
  if (port == -1) return 0;
  return static_cast<uint16_t>(call_import<uint32_t>(c, import_slot::kHtons, static_cast<uint32_t>(port) & 0xFFFF));
}

}  // namespace

void InitNetwork(CpuContext& c) {
  const int32_t result =
      call_import<int32_t>(c, import_slot::kWsaStartup, kSocketLibraryVersion, kSocketLibraryRecord);
  if (result != 0) {
    print_message(c, kNetworkStartFailedFormat, result);
    return;
  }
  // Host texts are resolved only through a started library (ResolveAddressText).
  w32(c, network_state(c) + NetworkState::kSocketsStarted, 1);
  print_message(c, kNetworkStartedText);
  call_c<int32_t, kRegisterNetworkVariables>(c);
  call_c<void, kConfigureNetworkSockets>(c, 1);
}

int32_t RegisterNetworkVariables(CpuContext& c) {
  int32_t changed = 0;
  for (const NetworkVariable& v : kNetworkVariables) {
    const uint32_t record = r32(c, v.global);
    if (record != 0 && r32(c, record + ConsoleVariable::kModified) != 0) changed = 1;
    w32(c, v.global, call_c<uint32_t, kGetConsoleVariable>(c, v.name, v.default_text, v.flags));
  }
  return changed;
}

void ConfigureNetworkSockets(CpuContext& c, int32_t enable) {
  const int32_t changed = call_c<int32_t, kRegisterNetworkVariables>(c);
  int32_t desired = enable;
  if (global_integer(c, kNoIpVariable) != 0 && global_integer(c, kNoIpxVariable) != 0) desired = 0;
  if (desired == static_cast<int32_t>(r32(c, kSocketsEnabled))) {
    if (changed == 0 || desired == 0) return;
    close_all_sockets(c);
    open_sockets(c);
    return;
  }
  w32(c, kSocketsEnabled, static_cast<uint32_t>(desired));
  if (desired != 0)
    open_sockets(c);
  else
    close_all_sockets(c);
}

void StartIpNetworking(CpuContext& c) {
  const uint32_t ip = call_c<uint32_t, kGetConsoleVariable>(c, kNetIpVariableName, kLocalHostName, kNotTyped);
  const int32_t port = integer_of(c, port_variable(c));
  int32_t attempt = 0;
  for (; attempt < kPortAttempts; ++attempt) {
    const uint32_t socket =
        call_c<uint32_t, kOpenIpSocket>(c, r32(c, ip + ConsoleVariable::kText), port + attempt);
    w32(c, kIpSocket, socket);
    if (socket != 0) break;
  }
  if (attempt == kPortAttempts) {
    print_message(c, kIpOpenFailedText);
    return;
  }
  call_c<void, kSetVariableNumber>(c, kNetPortVariableName, static_cast<float>(port + attempt));
  if (global_integer(c, kRelayVariable) != 0) call_c<void, kOpenSocksRelay>(c, port + attempt);
  call_c<void, kReadLocalAddresses>(c);
}

uint32_t OpenIpSocket(CpuContext& c, uint32_t interface_text, int32_t port) {
  if (interface_text != 0)
    print_message(c, kIpOpeningFormat, interface_text, port);
  else
    print_message(c, kIpOpeningPortFormat, port);
  const uint32_t socket = call_import<uint32_t>(c, import_slot::kSocket, 2u, 2u, 17u);
  if (socket == kInvalidSocket) {
    if (call_import<int32_t>(c, import_slot::kWsaGetLastError) != kSocketFamilyUnsupported)
      print_message(c, kIpSocketFailedFormat, error_text(c));
    return 0;
  }
  if (!prepare_socket(c, socket, kIpNonBlockingFailedFormat, kIpBroadcastFailedFormat)) return 0;
  Local record(c, SA::kSize);
  const uint32_t bound = record.address();
  std::memset(guest_span(c, bound, SA::kSize), 0, SA::kSize);
  if (interface_text != 0 && r8(c, interface_text) != 0 && Crt::stricmp(c, interface_text, kLocalHostName) != 0)
    call_c<int32_t, kResolveAddressText>(c, interface_text, bound);  // unresolved leaves any interface
  w16(c, bound + SA::kPort, port_field(c, port));
  w16(c, bound + SA::kFamily, kFamilyIp);
  if (call_import<int32_t>(c, import_slot::kBind, socket, bound, SA::kSize) == -1) {
    print_message(c, kIpBindFailedFormat, error_text(c));
    close_socket(c, socket);
    return 0;
  }
  return socket;
}

void StartIpxNetworking(CpuContext& c) {
  const int32_t port = integer_of(c, port_variable(c));
  w32(c, kIpxSocket, call_c<uint32_t, kOpenIpxSocket>(c, port));
}

uint32_t OpenIpxSocket(CpuContext& c, int32_t port) {
  const uint32_t socket = call_import<uint32_t>(c, import_slot::kSocket, 6u, 2u, 1000u);
  if (socket == kInvalidSocket) {
    if (call_import<int32_t>(c, import_slot::kWsaGetLastError) != kSocketFamilyUnsupported)
      print_message(c, kIpxSocketFailedFormat, error_text(c));
    return 0;
  }
  if (!prepare_socket(c, socket, kIpxNonBlockingFailedFormat, kIpxBroadcastFailedFormat)) return 0;
  Local record(c, SA::kSize);
  const uint32_t bound = record.address();
  std::memset(guest_span(c, bound, SA::kSize), 0, SA::kSize);
  w16(c, bound + SA::kFamily, kFamilyIpx);
  w16(c, bound + SA::kIpxSocket, port_field(c, port));
  if (call_import<int32_t>(c, import_slot::kBind, socket, bound, SA::kIpxSize) == -1) {
    print_message(c, kIpxBindFailedFormat, error_text(c));
    close_socket(c, socket);
    return 0;
  }
  return socket;
}

void ReadLocalAddresses(CpuContext& c) {
  Local name(c, kHostNameBytes);
  if (call_import<int32_t>(c, import_slot::kGetHostName, name.address(), kHostNameBytes) == -1) return;
  const uint32_t host = call_import<uint32_t>(c, import_slot::kGetHostByName, name.address());
  if (host == 0) return;
  print_message(c, kLocalHostFormat, r32(c, host + HostEntry::kName));
  for (uint32_t alias = r32(c, host + HostEntry::kAliases); r32(c, alias) != 0; alias += 4)
    print_message(c, kLocalAliasFormat, r32(c, alias));
  if (r16(c, host + HostEntry::kAddressType) != kFamilyIp) return;
  w32(c, kLocalAddressCount, 0);
  for (uint32_t list = r32(c, host + HostEntry::kAddresses); r32(c, list) != 0; list += 4) {
    const auto count = static_cast<int32_t>(r32(c, kLocalAddressCount));
    if (count >= kMaxLocalAddresses) break;
    const uint32_t from = r32(c, list), entry = kLocalAddressTable + 4 * static_cast<uint32_t>(count);
    std::memcpy(guest_span(c, entry, 4), guest_span(c, from, 4), 4);
    print_message(c, kLocalAddressFormat, static_cast<int32_t>(r8(c, entry)), static_cast<int32_t>(r8(c, entry + 1)),
                  static_cast<int32_t>(r8(c, entry + 2)), static_cast<int32_t>(r8(c, entry + 3)));
    w32(c, kLocalAddressCount, static_cast<uint32_t>(count + 1));
  }
}

namespace {

// A jump stub: the slot's function runs with the caller's arguments and return address.
template <uint32_t Slot>
void jump_through(CpuContext& c) {
  dispatch_indirect(c, r32(c, Slot));
}

template <size_t... I>
void add_stubs(std::vector<DispatchEntry>& out, std::index_sequence<I...>) {
  (fw::add_raw<kSocketStubs[I].stub, &jump_through<kSocketStubs[I].slot>>(out), ...);
}

}  // namespace

std::vector<DispatchEntry> sockets_entries() {
  std::vector<DispatchEntry> out = {
      kGetSocketErrorText, kNetAddressToSocketAddress, kSocketAddressToNetAddress, kResolveAddressText,
      kResolveNetAddress,  kReceivePacket,             kSendPacket,                kIsLocalNetworkAddress,
      kOpenIpSocket,       kOpenSocksRelay,            kReadLocalAddresses,        kStartIpNetworking,
      kOpenIpxSocket,      kStartIpxNetworking,        kConfigureNetworkSockets,   kRegisterNetworkVariables,
      kInitNetwork};
  add_stubs(out, std::make_index_sequence<std::size(kSocketStubs)>{});
  return out;
}

}  // namespace recomp::engine

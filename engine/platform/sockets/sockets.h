#pragma once
// The engine's datagram sockets: the socket library's start-up, the IPv4 and IPX sockets with
// their console variables, the conversions between a NetAddress and the socket address records,
// host texts, one datagram in or out, and the SOCKS 5 relay that IPv4 datagrams may go through.
// Every socket function is reached through its import slot.
#include <cstdint>
#include <vector>

#include "engine/platform/imports.h"
#include "engine/utilities/network/network.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// Windows sockets records, in the 16-byte buffers the code zeroes first.
struct SocketAddress {
  static constexpr uint32_t kFamily = 0;  // uint16
  static constexpr uint32_t kPort = 2;    // uint16, network order (IPv4)
  static constexpr uint32_t kIp = 4;      // 4 bytes, network order (IPv4)
  static constexpr uint32_t kIpxNetwork = 2;  // 4 bytes
  static constexpr uint32_t kIpxNode = 6;     // 6 bytes
  static constexpr uint32_t kIpxSocket = 12;  // uint16, network order
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kIpxSize = 14;
};
inline constexpr uint16_t kFamilyIp = 2;
inline constexpr uint16_t kFamilyIpx = 6;

// The library's host entry (hostent).
struct HostEntry {
  static constexpr uint32_t kName = 0;       // char*
  static constexpr uint32_t kAliases = 4;    // char**, null-terminated
  static constexpr uint32_t kAddressType = 8;  // int16
  static constexpr uint32_t kLength = 10;      // int16
  static constexpr uint32_t kAddresses = 12;   // uint8**, null-terminated
};

// Socket error codes the code tells apart.
inline constexpr int32_t kSocketWouldBlock = 10035;
inline constexpr int32_t kSocketFamilyUnsupported = 10047;
inline constexpr int32_t kSocketAddressUnavailable = 10049;
inline constexpr int32_t kSocketConnectionReset = 10054;
inline constexpr uint32_t kInvalidSocket = 0xFFFFFFFFu;

// The relay's datagram header in front of every datagram to and from it.
inline constexpr uint32_t kRelayHeaderBytes = 10;
inline constexpr uint32_t kRelaySendBufferBytes = 4096;
inline constexpr int32_t kRelayDataMax = kRelaySendBufferBytes - kRelayHeaderBytes;  // 4,086
inline constexpr uint32_t kRelayMessageBytes = 64;  // the negotiation's one buffer

uint32_t GetSocketErrorText(CpuContext& c);
void NetAddressToSocketAddress(CpuContext& c, uint32_t address, uint32_t out);
void SocketAddressToNetAddress(CpuContext& c, uint32_t in, uint32_t address);
int32_t ResolveAddressText(CpuContext& c, uint32_t text, uint32_t out);
int32_t ResolveNetAddress(CpuContext& c, uint32_t text, uint32_t address);
int32_t ReceivePacket(CpuContext& c, uint32_t from, uint32_t message);
void SendPacket(CpuContext& c, int32_t length, uint32_t data, AddressArg to);
int32_t IsLocalNetworkAddress(CpuContext& c, AddressArg address);

void OpenSocksRelay(CpuContext& c, int32_t local_port);

void InitNetwork(CpuContext& c);
void ConfigureNetworkSockets(CpuContext& c, int32_t enable);
int32_t RegisterNetworkVariables(CpuContext& c);
void StartIpNetworking(CpuContext& c);
uint32_t OpenIpSocket(CpuContext& c, uint32_t interface_text, int32_t port);
void StartIpxNetworking(CpuContext& c);
uint32_t OpenIpxSocket(CpuContext& c, int32_t port);
void ReadLocalAddresses(CpuContext& c);

inline constexpr DispatchEntry kGetSocketErrorText = c_entry<0x4591c0, &GetSocketErrorText>;
inline constexpr DispatchEntry kNetAddressToSocketAddress = c_entry<0x459410, &NetAddressToSocketAddress>;
inline constexpr DispatchEntry kSocketAddressToNetAddress = c_entry<0x4594c0, &SocketAddressToNetAddress>;
inline constexpr DispatchEntry kResolveAddressText = c_entry<0x459520, &ResolveAddressText>;
inline constexpr DispatchEntry kResolveNetAddress = c_entry<0x459780, &ResolveNetAddress>;
inline constexpr DispatchEntry kReceivePacket = c_entry<0x4597c0, &ReceivePacket>;
// SendPacket is also SendPlatformPacket.
inline constexpr DispatchEntry kSendPacket = c_entry<0x459980, &SendPacket>;
inline constexpr DispatchEntry kIsLocalNetworkAddress = c_entry<0x459ac0, &IsLocalNetworkAddress>;
inline constexpr DispatchEntry kOpenIpSocket = c_entry<0x459b20, &OpenIpSocket>;
inline constexpr DispatchEntry kOpenSocksRelay = c_entry<0x459c90, &OpenSocksRelay>;
inline constexpr DispatchEntry kReadLocalAddresses = c_entry<0x45a090, &ReadLocalAddresses>;
inline constexpr DispatchEntry kStartIpNetworking = c_entry<0x45a1c0, &StartIpNetworking>;
inline constexpr DispatchEntry kOpenIpxSocket = c_entry<0x45a270, &OpenIpxSocket>;
inline constexpr DispatchEntry kStartIpxNetworking = c_entry<0x45a390, &StartIpxNetworking>;
inline constexpr DispatchEntry kConfigureNetworkSockets = c_entry<0x45a3d0, &ConfigureNetworkSockets>;
inline constexpr DispatchEntry kRegisterNetworkVariables = c_entry<0x45a4c0, &RegisterNetworkVariables>;
inline constexpr DispatchEntry kInitNetwork = c_entry<0x45a610, &InitNetwork>;

// The image's 6-byte jump stubs, one per socket import: each goes on in the function its slot
// holds, with the caller's stack and return address.
struct SocketStub {
  uint32_t stub;
  uint32_t slot;
};
inline constexpr SocketStub kSocketStubs[] = {
    {0x45fc00, import_slot::kWsaGetLastError}, {0x45fc06, import_slot::kGetHostByName},
    {0x45fc0c, import_slot::kInetAddr},        {0x45fc12, import_slot::kRecvFrom},
    {0x45fc18, import_slot::kSendTo},          {0x45fc1e, import_slot::kCloseSocket},
    {0x45fc24, import_slot::kBind},            {0x45fc2a, import_slot::kHtons},
    {0x45fc30, import_slot::kSetSockOpt},      {0x45fc36, import_slot::kIoctlSocket},
    {0x45fc3c, import_slot::kSocket},          {0x45fc42, import_slot::kRecv},
    {0x45fc48, import_slot::kSend},            {0x45fc4e, import_slot::kConnect},
    {0x45fc54, import_slot::kNtohl},           {0x45fc5a, import_slot::kGetHostName},
    {0x45fc60, import_slot::kWsaStartup},
};

std::vector<DispatchEntry> sockets_entries();

}  // namespace recomp::engine

#pragma once
// The lowest layer of the engine's network code: addresses, their text forms, packets to an
// address, the two loopback queues between the local client and server, connectionless texts,
// and the sequenced, fragmented and scrambled channel built on them.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

struct NetAddress {
  static constexpr uint32_t kType = 0;  // int32, NetAddressType
  static constexpr uint32_t kIp = 4;    // 4 bytes, network order
  static constexpr uint32_t kIpx = 8;   // 10 bytes: network number, node
  static constexpr uint32_t kPort = 18;  // uint16, network order
  static constexpr uint32_t kSize = 20;
};

enum NetAddressType : int32_t {
  kAddressNoTransport = 0,
  kAddressInvalid = 1,
  kAddressLoopback = 2,
  kAddressIpBroadcast = 3,
  kAddressIp = 4,
  kAddressIpx = 5,
  kAddressIpxBroadcast = 6,
};

using AddressArg = Slot<NetAddress::kSize>;

inline constexpr uint32_t kLoopbackSlotBytes = 1400;
inline constexpr uint32_t kLoopbackSlots = 64;
inline constexpr uint16_t kDefaultPort = 27960;
inline constexpr uint32_t kConnectionlessBufferSize = 49152;

// The network state block: the engine's network globals without an image address, one guest
// block allocated zeroed on first use (network_state).
struct NetworkState {
  static constexpr uint32_t kSlotLength = kLoopbackSlotBytes;  // int32 after each slot's data
  static constexpr uint32_t kSlotSize = kLoopbackSlotBytes + 4;
  static constexpr uint32_t kQueueGet = kLoopbackSlots * kSlotSize;  // int32: packets taken
  static constexpr uint32_t kQueueSend = kQueueGet + 4;              // int32: packets put
  static constexpr uint32_t kQueueSize = kQueueSend + 4;
  static constexpr uint32_t kQueues = 0;  // two queues by side: the packets that side receives
  static constexpr uint32_t kSocketsStarted = 2 * kQueueSize;  // int32: the socket library started
  static constexpr uint32_t kSize = kSocketsStarted + 4;
};
uint32_t network_state(CpuContext& c);

struct NetChannel {
  static constexpr uint32_t kSide = 0;               // int32: 0 client, 1 server
  static constexpr uint32_t kDropped = 4;            // int32
  static constexpr uint32_t kRemoteAddress = 8;      // NetAddress
  static constexpr uint32_t kChannelPort = 28;       // int32
  static constexpr uint32_t kIncomingSequence = 32;  // int32
  static constexpr uint32_t kOutgoingSequence = 36;  // int32
  static constexpr uint32_t kFragmentSequence = 40;  // int32
  static constexpr uint32_t kFragmentLength = 44;    // int32
  static constexpr uint32_t kFragmentBuffer = 48;    // 49,152 bytes
  static constexpr uint32_t kFragmentBufferSize = 49152;
  static constexpr uint32_t kSize = kFragmentBuffer + kFragmentBufferSize;
};
static_assert(NetChannel::kSize == 49200);

inline constexpr int32_t kMaxPacketBytes = 1400;
inline constexpr int32_t kFragmentBytes = 1300;

int32_t CompareNetAddresses(CpuContext& c, AddressArg a, AddressArg b);
int32_t CompareNetAddressBases(CpuContext& c, AddressArg a, AddressArg b);
int32_t IsLoopbackNetAddress(CpuContext& c, AddressArg a);
uint32_t FormatNetAddress(CpuContext& c, AddressArg a);
int32_t ParseNetAddress(CpuContext& c, uint32_t text, uint32_t address);
void TransmitPacket(CpuContext& c, int32_t side, int32_t length, uint32_t data, AddressArg to);
void SendLoopbackPacket(CpuContext& c, int32_t side, int32_t length, uint32_t data);
int32_t GetLoopbackPacket(CpuContext& c, int32_t side, uint32_t from, uint32_t message);
void SendConnectionlessText(CpuContext& c, int32_t side, AddressArg to, uint32_t format, VaArgs args);

void InitNetChannelVariables(CpuContext& c, int32_t start);
void InitNetChannel(CpuContext& c, int32_t side, uint32_t channel, AddressArg address, int32_t channel_port);
void SendOnNetChannel(CpuContext& c, uint32_t channel, int32_t length, uint32_t data);
int32_t AcceptNetChannelPacket(CpuContext& c, uint32_t channel, uint32_t message);
void ScramblePacket(CpuContext& c, uint32_t message);
void UnscramblePacket(CpuContext& c, uint32_t message);

// CompareNetAddressBases is also CompareNetAddressesNoPort, CompareNetAddresses
// CompareNetAddressesWithPort, IsLoopbackNetAddress IsLoopbackAddress, InitNetChannelVariables
// InitNetChannels.
inline constexpr DispatchEntry kCompareNetAddressBases = c_entry<0x43b5b0, &CompareNetAddressBases>;
inline constexpr DispatchEntry kFormatNetAddress = c_entry<0x43b630, &FormatNetAddress>;
inline constexpr DispatchEntry kCompareNetAddresses = c_entry<0x43b760, &CompareNetAddresses>;
inline constexpr DispatchEntry kIsLoopbackNetAddress = c_entry<0x43b800, &IsLoopbackNetAddress>;
inline constexpr DispatchEntry kGetLoopbackPacket = c_entry<0x43b810, &GetLoopbackPacket>;
inline constexpr DispatchEntry kTransmitPacket = c_entry<0x43b940, &TransmitPacket>;
inline constexpr DispatchEntry kSendConnectionlessText = c_entry<0x43b9c0, &SendConnectionlessText>;
inline constexpr DispatchEntry kParseNetAddress = c_entry<0x43ba40, &ParseNetAddress>;
inline constexpr DispatchEntry kInitNetChannelVariables = c_entry<0x43ad70, &InitNetChannelVariables>;
inline constexpr DispatchEntry kInitNetChannel = c_entry<0x43ade0, &InitNetChannel>;
inline constexpr DispatchEntry kSendOnNetChannel = c_entry<0x43ae20, &SendOnNetChannel>;
inline constexpr DispatchEntry kAcceptNetChannelPacket = c_entry<0x43b160, &AcceptNetChannelPacket>;

// Natives without an address of their own: only natives call them, and they make no entry.
inline constexpr DispatchEntry kSendLoopbackPacket = c_entry<0, &SendLoopbackPacket>;
inline constexpr DispatchEntry kScramblePacket = c_entry<0, &ScramblePacket>;
inline constexpr DispatchEntry kUnscramblePacket = c_entry<0, &UnscramblePacket>;

// An address argument by value, copied from guest memory.
InSlot<NetAddress::kSize> address_from(uint32_t address);

std::vector<DispatchEntry> network_entries();

}  // namespace recomp::engine

// A 16 KB message through a channel over the loopback queues: fragmenting, scrambling, putting
// together.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "engine/testing/engine_guest.h"
#include "engine/utilities/message/message.h"
#include "engine/utilities/network/network.h"

namespace recomp::engine::testing {
namespace {

void BM_ChannelLoopback16K(benchmark::State& state) {
  EngineGuest g;
  g.call_c(0x43d540);  // InitByteOrder
  recomp::call_c<void, kInitNetChannelVariables>(g.c, 1);
  const uint32_t loopback = g.alloc(NetAddress::kSize);
  std::memset(guest_span(g.c, loopback, NetAddress::kSize), 0, NetAddress::kSize);
  w32(g.c, loopback + NetAddress::kType, kAddressLoopback);
  const uint32_t client = g.alloc(NetChannel::kSize);
  const uint32_t server = g.alloc(NetChannel::kSize);
  recomp::call_c<void, kInitNetChannel>(g.c, 0, client, address_from(loopback), 1);
  recomp::call_c<void, kInitNetChannel>(g.c, 1, server, address_from(loopback), 1);
  constexpr int32_t kLength = 16384;
  const uint32_t data = g.alloc(kLength);
  std::memset(guest_span(g.c, data, kLength), 0x5A, kLength);
  const uint32_t buffer = g.alloc(NetChannel::kFragmentBufferSize);
  const uint32_t message = g.alloc(MessageBuffer::kSize);
  recomp::call_c<void, kInitMessageBuffer>(g.c, message, buffer, int32_t{NetChannel::kFragmentBufferSize});
  const uint32_t from = g.alloc(NetAddress::kSize);
  for (auto _ : state) {
    recomp::call_c<void, kSendOnNetChannel>(g.c, client, kLength, data);
    int32_t accepted = 0;
    while (recomp::call_c<int32_t, kGetLoopbackPacket>(g.c, 1, from, message) == 1)
      accepted += recomp::call_c<int32_t, kAcceptNetChannelPacket>(g.c, server, message);
    benchmark::DoNotOptimize(accepted);
  }
}
BENCHMARK(BM_ChannelLoopback16K);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();

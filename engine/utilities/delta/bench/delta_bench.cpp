// A snapshot's worth of entity deltas: 256 entities written against their old states, then read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/testing/engine_guest.h"
#include "engine/utilities/delta/delta.h"
#include "engine/utilities/message/message.h"

namespace recomp::engine::testing {
namespace {

void BM_SnapshotOf256EntityDeltas(benchmark::State& state) {
  EngineGuest g;
  constexpr int32_t kSize = 49152;
  const uint32_t data = g.alloc(kSize), msg = g.alloc(MessageBuffer::kSize), out = g.alloc(EntityState::kSize);
  std::vector<uint32_t> from, to;
  for (uint32_t n = 0; n < 256; ++n) {
    from.push_back(g.alloc(EntityState::kSize));
    to.push_back(g.alloc(EntityState::kSize));
    recomp::call_c<void, kClearEntityState>(g.c, from.back());
    recomp::call_c<void, kClearEntityState>(g.c, to.back());
    w32(g.c, from.back(), n);
    w32(g.c, to.back(), n);
    for (uint32_t at = 84; at < 96; at += 4) w32(g.c, to.back() + at, 0x41200000 + n * at);  // a moved origin
  }
  for (auto _ : state) {
    recomp::call_c<void, kInitMessageBuffer>(g.c, msg, data, kSize);
    for (uint32_t n = 0; n < 256; ++n) recomp::call_c<void, kWriteEntityDelta>(g.c, msg, from[n], to[n], 0);
    recomp::call_c<void, kBeginReadingMessage>(g.c, msg);
    for (uint32_t n = 0; n < 256; ++n) {
      const int32_t number = recomp::call_c<int32_t, kReadMessageBits>(g.c, msg, 10);
      recomp::call_c<void, kReadEntityDelta>(g.c, msg, from[n], out, number);
    }
  }
}
BENCHMARK(BM_SnapshotOf256EntityDeltas);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();

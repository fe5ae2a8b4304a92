// The message coder's core writing and reading one full packet of mixed fields.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/utilities/message/bit_coder.h"

namespace recomp::engine::bits {
namespace {

constexpr int32_t kPacket = 1400;
// Widths as the delta coders use them: flags, small counts, bytes, shorts, longs, signed fields.
constexpr int32_t kWidths[] = {1, 1, 6, 8, 16, 32, -13, 1, 10, -8, 32, 4};

int32_t fill(MessageWords& m, std::vector<uint8_t>& data) {
  int32_t fields = 0;
  for (uint32_t i = 0; m.max_size - m.cur_size >= 8; ++i, ++fields)
    write_bits(m, data, static_cast<int32_t>(i * 2654435761u), kWidths[i % std::size(kWidths)]);
  return fields;
}

void BM_WritePacket(benchmark::State& state) {
  std::vector<uint8_t> data(kPacket);
  for (auto _ : state) {
    MessageWords m{.max_size = kPacket};
    benchmark::DoNotOptimize(fill(m, data));
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacket);
}
BENCHMARK(BM_WritePacket);

void BM_ReadPacket(benchmark::State& state) {
  std::vector<uint8_t> data(kPacket);
  MessageWords written{.max_size = kPacket};
  const int32_t fields = fill(written, data);
  for (auto _ : state) {
    MessageWords m = written;
    m.read_count = 0;
    m.bit = 0;
    int32_t sum = 0;
    for (int32_t i = 0; i < fields; ++i) sum += read_bits(m, data, kWidths[i % std::size(kWidths)]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacket);
}
BENCHMARK(BM_ReadPacket);

}  // namespace
}  // namespace recomp::engine::bits

BENCHMARK_MAIN();

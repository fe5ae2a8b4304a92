// The installer's inflate against zlib's raw inflate on the same streams, in bytes per second.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "runtime/src/host/unzip/inflate.h"

namespace {

size_t input_size() { return std::getenv("RECOMP_BENCH_SMALL") ? 64u << 10 : 16u << 20; }

std::vector<uint8_t> text(size_t n) {
  static const char* words[] = {"the ", "disc ", "holds ", "folders ", "and ", "files ", "of ", "game ", "\n"};
  std::mt19937 rng(1);
  std::vector<uint8_t> out;
  while (out.size() < n) {
    const char* w = words[rng() % 9];
    while (*w && out.size() < n) out.push_back(static_cast<uint8_t>(*w++));
  }
  return out;
}

std::vector<uint8_t> mixed(size_t n) {
  std::mt19937 rng(2);
  std::vector<uint8_t> out = text(n);
  for (size_t i = 0; i < n; i += 4096)
    if (rng() % 2)
      for (size_t j = i; j < std::min(n, i + 4096); ++j) out[j] = static_cast<uint8_t>(rng());
  return out;
}

std::vector<uint8_t> deflate_raw(const std::vector<uint8_t>& plain, int level, int strategy) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy);
  std::vector<uint8_t> out(deflateBound(&z, plain.size()));
  z.next_in = const_cast<Bytef*>(plain.data());
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Input {
  std::vector<uint8_t> plain, packed;
};

const Input& input(int which) {
  static std::vector<Input> inputs = [] {
    const size_t n = input_size();
    std::vector<Input> v;
    const auto t = text(n), m = mixed(n);
    v.push_back({t, deflate_raw(t, 6, Z_DEFAULT_STRATEGY)});
    v.push_back({m, deflate_raw(m, 6, Z_DEFAULT_STRATEGY)});
    v.push_back({t, deflate_raw(t, 9, Z_HUFFMAN_ONLY)});
    v.push_back({m, deflate_raw(m, 0, Z_DEFAULT_STRATEGY)});
    return v;
  }();
  return inputs[which];
}

void ours(benchmark::State& state) {
  const Input& in = input(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out;
  out.reserve(in.plain.size());
  for (auto _ : state) {
    out.clear();
    if (!recomp::inflate(in.packed, in.plain.size(), out, 0)) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.plain.size()));
}

void zlib(benchmark::State& state) {
  const Input& in = input(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(in.plain.size());
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(in.packed.data());
    z.avail_in = static_cast<uInt>(in.packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.plain.size()));
}

// 0: text level 6, 1: mixed binary level 6, 2: Huffman only, 3: stored.
BENCHMARK(ours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(zlib)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Cost of an indirect guest call: the flat DispatchMap behind dispatch_indirect against the
// same lookup through std::unordered_map, and a plain indirect C++ call as the floor.
// 20,319 synthetic entries spread like the three real modules; 64 distinct natives so the
// branch predictor sees realistic indirect-call variety.
//
// Median of 5 runs, --benchmark_min_time=0.2, Release, 8-core 2.1 GHz x86-64 shared with other
// builds (load ~10), so +-15%:
//                      hot      cycle 1000   random
//   flat DispatchMap   3.4 ns    6.8 ns      24.1 ns
//   unordered_map      4.8 ns   13.0 ns      34.5 ns
//   plain indirect     2.0 ns    2.2 ns      11.6 ns   (floor)
// Native to native, three stdcall arguments:
//   call_std through the entry 2.0 ns, by address through dispatch_indirect 5.5 ns,
//   plain C++ call 1.4 ns.
//
// Conclusion: the flat table wins in every pattern: about 1.4x faster on a hot target and
// 1.4-1.9x once targets spread out, where unordered_map's bucket-then-node chase costs a second
// cache miss. Over the floor the flat lookup adds ~1.5 ns hot and ~12 ns when the table line
// misses cache. A direct call through the entry is close to a plain call (the stack traffic is
// the difference); calling by address adds the lookup.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/cpu.h"
#include "runtime/src/cpu/dispatch_map.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

template <uint32_t N>
void native(CpuContext& c) {
  c.eax += N;
}

template <uint32_t... N>
constexpr std::array<GuestFn, sizeof...(N)> natives(std::integer_sequence<uint32_t, N...>) {
  return {&native<N>...};
}
constexpr auto kNatives = natives(std::make_integer_sequence<uint32_t, 64>{});

struct Module {
  uint32_t begin, end;
  size_t count;
};
constexpr Module kModules[] = {
    {0x401000u, 0x4C5000u, 5657},
    {0x11001000u, 0x1109A000u, 12915},
    {0x12001000u, 0x1202F000u, 1747},
};

struct Setup {
  std::vector<DispatchEntry> entries;
  DispatchMap flat;
  std::unordered_map<uint32_t, GuestFn> hashed;
  uint32_t hot = 0;
  std::vector<uint32_t> cycle;   // 1,000 distinct targets
  std::vector<uint32_t> random;  // 65,536 uniform picks
};

const Setup& setup() {
  static const Setup s = [] {
    Setup s;
    std::mt19937 rng(20319);
    for (const Module& m : kModules) {
      // Mostly 16-aligned starts with irregular gaps, a few odd ones as in real code.
      std::set<uint32_t> picked;
      while (picked.size() < m.count) {
        uint32_t a = m.begin + rng() % (m.end - m.begin);
        if (rng() % 8 != 0) a &= ~15u;
        picked.insert(a);
      }
      for (uint32_t a : picked) s.entries.push_back({a, kNatives[rng() % kNatives.size()]});
    }
    s.flat = build_dispatch_map(s.entries);
    s.hashed.reserve(s.entries.size());
    for (const DispatchEntry& e : s.entries) s.hashed[static_cast<uint32_t>(e.address)] = e.fn;

    s.hot = static_cast<uint32_t>(s.entries[s.entries.size() / 2].address);
    std::vector<uint32_t> all;
    for (const DispatchEntry& e : s.entries) all.push_back(static_cast<uint32_t>(e.address));
    std::shuffle(all.begin(), all.end(), rng);
    s.cycle.assign(all.begin(), all.begin() + 1000);
    for (int i = 0; i < 65536; ++i) s.random.push_back(all[rng() % all.size()]);
    return s;
  }();
  return s;
}

// dispatch_indirect with the flat table replaced by std::unordered_map, same checks otherwise.
[[gnu::noinline]] void dispatch_hashed(CpuContext& c, const std::unordered_map<uint32_t, GuestFn>& map, uint32_t target) {
  if (target < kThunkBase) [[likely]] {
    auto it = map.find(target);
    if (it == map.end()) [[unlikely]]
      std::abort();
    if (!c.watch.empty()) [[unlikely]]
      std::abort();
    it->second(c);
    return;
  }
  std::abort();
}

enum class Pattern { Hot, Cycle, Random };

const std::vector<uint32_t>& targets(Pattern p) {
  static const std::vector<uint32_t> hot{setup().hot};
  switch (p) {
    case Pattern::Hot:
      return hot;
    case Pattern::Cycle:
      return setup().cycle;
    case Pattern::Random:
      break;
  }
  return setup().random;
}

// Walks the targets in order, wrapping, and calls `one` on each.
template <class F>
void walk(benchmark::State& state, const std::vector<uint32_t>& list, F one) {
  size_t i = 0;
  const size_t n = list.size();
  for (auto _ : state) {
    one(list[i]);
    if (++i == n) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FlatMap(benchmark::State& state, Pattern p) {
  testing::TestGuest g;
  g.c.dispatch = setup().flat;
  walk(state, targets(p), [&](uint32_t t) { dispatch_indirect(g.c, t); });
  benchmark::DoNotOptimize(g.c.eax);
}

void BM_UnorderedMap(benchmark::State& state, Pattern p) {
  testing::TestGuest g;
  const auto& map = setup().hashed;
  walk(state, targets(p), [&](uint32_t t) { dispatch_hashed(g.c, map, t); });
  benchmark::DoNotOptimize(g.c.eax);
}

// The floor: the same natives called through pointers already in hand.
void BM_PlainIndirect(benchmark::State& state, Pattern p) {
  testing::TestGuest g;
  std::vector<GuestFn> fns;
  for (uint32_t t : targets(p)) fns.push_back(setup().hashed.at(t));
  size_t i = 0;
  for (auto _ : state) {
    GuestFn fn = fns[i];
    benchmark::DoNotOptimize(fn);
    fn(g.c);
    if (++i == fns.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(g.c.eax);
}

BENCHMARK_CAPTURE(BM_FlatMap, hot, Pattern::Hot);
BENCHMARK_CAPTURE(BM_UnorderedMap, hot, Pattern::Hot);
BENCHMARK_CAPTURE(BM_PlainIndirect, hot, Pattern::Hot);
BENCHMARK_CAPTURE(BM_FlatMap, cycle1000, Pattern::Cycle);
BENCHMARK_CAPTURE(BM_UnorderedMap, cycle1000, Pattern::Cycle);
BENCHMARK_CAPTURE(BM_PlainIndirect, cycle1000, Pattern::Cycle);
BENCHMARK_CAPTURE(BM_FlatMap, random, Pattern::Random);
BENCHMARK_CAPTURE(BM_UnorderedMap, random, Pattern::Random);
BENCHMARK_CAPTURE(BM_PlainIndirect, random, Pattern::Random);

// ---- a native calling a native with three stdcall arguments ----

uint32_t add3(CpuContext&, uint32_t a, uint32_t b, uint32_t c) { return a + 2 * b + 3 * c; }
constexpr DispatchEntry kAdd3 = std_entry<0x401000, &add3, 12>;

[[gnu::noinline]] uint32_t add3_plain(uint32_t a, uint32_t b, uint32_t c) { return a + 2 * b + 3 * c; }

void BM_CallStdDirect(benchmark::State& state) {
  testing::TestGuest g;
  uint32_t a = 1;
  for (auto _ : state) {
    a = call_std<uint32_t, kAdd3>(g.c, a, 2u, 3u);
    benchmark::DoNotOptimize(a);
  }
}

void BM_CallStdByAddress(benchmark::State& state) {
  testing::TestGuest g;
  std::vector<DispatchEntry> entries = setup().entries;
  entries.push_back(kAdd3);  // replaces a synthetic entry at the same address, if any
  g.c.dispatch = build_dispatch_map(entries);
  uint32_t a = 1;
  for (auto _ : state) {
    a = call_std<uint32_t>(g.c, kAdd3.address, a, 2u, 3u);
    benchmark::DoNotOptimize(a);
  }
}

void BM_PlainCall(benchmark::State& state) {
  uint32_t a = 1;
  for (auto _ : state) {
    a = add3_plain(a, 2, 3);
    benchmark::DoNotOptimize(a);
  }
}

BENCHMARK(BM_CallStdDirect);
BENCHMARK(BM_CallStdByAddress);
BENCHMARK(BM_PlainCall);

}  // namespace
}  // namespace recomp

BENCHMARK_MAIN();

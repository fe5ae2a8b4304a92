// REP MOVS / REP STOS against the host's memcpy, memmove and memset on the same guest pages.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/cpu/instructions.h"
#include "runtime/src/sys/guest_memory.h"

namespace recomp {
namespace {

constexpr uint32_t kSource = 0x10000000;
constexpr uint32_t kDestination = 0x20000000;
constexpr int64_t kLargest = 1 << 20;

struct BenchGuest {
  GuestMemory memory = reserve_guest_memory();
  CpuContext c;
  BenchGuest() {
    c.memory = memory.base();
    // Touch every page up front so first-use faults stay out of the timings.
    for (int64_t i = 0; i < 2 * kLargest; ++i) c.memory[kSource + i] = static_cast<uint8_t>(i * 7);
    std::memset(c.memory + kDestination, 0, 2 * kLargest);
  }
};

BenchGuest& guest() {
  static BenchGuest g;
  return g;
}

void set_bytes(benchmark::State& state, int64_t bytes) { state.SetBytesProcessed(state.iterations() * bytes); }

void BM_RepMovs(benchmark::State& state) {
  const int64_t bytes = state.range(0);
  const auto size = static_cast<uint32_t>(state.range(1));
  CpuContext& c = guest().c;
  for (auto _ : state) {
    c.esi = kSource;
    c.edi = kDestination;
    c.ecx = static_cast<uint32_t>(bytes / size);
    cpu_movs(c, size, 1);
    benchmark::ClobberMemory();
  }
  set_bytes(state, bytes);
}

void BM_Memcpy(benchmark::State& state) {
  const int64_t bytes = state.range(0);
  uint8_t* m = guest().c.memory;
  for (auto _ : state) {
    std::memcpy(m + kDestination, m + kSource, static_cast<size_t>(bytes));
    benchmark::ClobberMemory();
  }
  set_bytes(state, bytes);
}

void BM_Memmove(benchmark::State& state) {
  const int64_t bytes = state.range(0);
  uint8_t* m = guest().c.memory;
  for (auto _ : state) {
    std::memmove(m + kDestination, m + kSource, static_cast<size_t>(bytes));
    benchmark::ClobberMemory();
  }
  set_bytes(state, bytes);
}

void BM_RepStos(benchmark::State& state) {
  const int64_t bytes = state.range(0);
  const auto size = static_cast<uint32_t>(state.range(1));
  CpuContext& c = guest().c;
  c.eax = 0xA1B2C3D4;
  for (auto _ : state) {
    c.edi = kDestination;
    c.ecx = static_cast<uint32_t>(bytes / size);
    cpu_stos(c, size, 1);
    benchmark::ClobberMemory();
  }
  set_bytes(state, bytes);
}

void BM_Memset(benchmark::State& state) {
  const int64_t bytes = state.range(0);
  uint8_t* m = guest().c.memory;
  for (auto _ : state) {
    std::memset(m + kDestination, 0xD4, static_cast<size_t>(bytes));
    benchmark::ClobberMemory();
  }
  set_bytes(state, bytes);
}

// REP MOVSB with the destination a few bytes above the source: the repeating-pattern idiom.
void BM_RepMovsbOverlap(benchmark::State& state) {
  const int64_t bytes = state.range(0);
  const auto distance = static_cast<uint32_t>(state.range(1));
  CpuContext& c = guest().c;
  for (auto _ : state) {
    c.esi = kSource;
    c.edi = kSource + distance;
    c.ecx = static_cast<uint32_t>(bytes);
    cpu_movs(c, 1, 1);
    benchmark::ClobberMemory();
  }
  set_bytes(state, bytes);
}

BENCHMARK(BM_RepMovs)->ArgNames({"bytes", "size"})->ArgsProduct({{64, 4096, kLargest}, {1, 4}});
BENCHMARK(BM_Memcpy)->ArgName("bytes")->Arg(64)->Arg(4096)->Arg(kLargest);
BENCHMARK(BM_Memmove)->ArgName("bytes")->Arg(64)->Arg(4096)->Arg(kLargest);
BENCHMARK(BM_RepStos)->ArgNames({"bytes", "size"})->ArgsProduct({{64, 4096, kLargest}, {1, 4}});
BENCHMARK(BM_Memset)->ArgName("bytes")->Arg(64)->Arg(4096)->Arg(kLargest);
BENCHMARK(BM_RepMovsbOverlap)->ArgNames({"bytes", "distance"})->ArgsProduct({{4096, kLargest}, {1, 7}});

}  // namespace
}  // namespace recomp

// The guest formatter and scanner beside the host's.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "modules/crt/format.h"
#include "modules/crt/scan.h"

namespace {

using recomp::crt::HostArg;

class CountSink final : public recomp::crt::FormatSink {
 public:
  void put(std::string_view bytes) override { n += bytes.size(); }
  size_t n = 0;
};

void run_format(benchmark::State& state, const char* fmt, const std::vector<HostArg>& values) {
  for (auto _ : state) {
    recomp::crt::HostArgs args(values);
    CountSink sink;
    benchmark::DoNotOptimize(recomp::crt::format(fmt, args, sink));
  }
}

void BM_FormatInt(benchmark::State& s) { run_format(s, "%d", {int64_t{-123456}}); }
void BM_FormatFixed(benchmark::State& s) { run_format(s, "%5.2f", {3.14159}); }
void BM_FormatMixed(benchmark::State& s) { run_format(s, "%s %d %f", {std::string("name"), int64_t{42}, 2.5}); }

void BM_HostInt(benchmark::State& s) {
  char out[64];
  for (auto _ : s) benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%d", -123456));
}
void BM_HostFixed(benchmark::State& s) {
  char out[64];
  for (auto _ : s) benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%5.2f", 3.14159));
}
void BM_HostMixed(benchmark::State& s) {
  char out[64];
  for (auto _ : s) benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%s %d %f", "name", 42, 2.5));
}

class NullTargets final : public recomp::crt::ScanTargets {
 public:
  void store_int(uint64_t, uint32_t) override {}
  void store_real(double v, bool) override { benchmark::DoNotOptimize(v); }
  void store_bytes(std::string_view, bool) override {}
};

void BM_ScanVector(benchmark::State& s) {
  NullTargets targets;
  for (auto _ : s) benchmark::DoNotOptimize(recomp::crt::scan("1.5 -2.25 1e3", "%f %f %f", targets));
}
void BM_HostScanVector(benchmark::State& s) {
  float v[3];
  for (auto _ : s) benchmark::DoNotOptimize(std::sscanf("1.5 -2.25 1e3", "%f %f %f", &v[0], &v[1], &v[2]));
}

BENCHMARK(BM_FormatInt);
BENCHMARK(BM_HostInt);
BENCHMARK(BM_FormatFixed);
BENCHMARK(BM_HostFixed);
BENCHMARK(BM_FormatMixed);
BENCHMARK(BM_HostMixed);
BENCHMARK(BM_ScanVector);
BENCHMARK(BM_HostScanVector);

}  // namespace

BENCHMARK_MAIN();

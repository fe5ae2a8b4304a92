// The folder check's streamed SHA-256 against coreutils' sha256sum on the same 256 MiB file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "runtime/src/sys/sha256.h"
#include "runtime/testing/temp_folder.h"

namespace {

constexpr uint64_t kFileSize = uint64_t{256} << 20;

const std::filesystem::path& big_file() {
  static recomp::testing::TempFolder folder;
  static const std::filesystem::path path = [] {
    const std::filesystem::path file = folder / "big";
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    uint32_t state = 1;
    for (char& c : block) {
      state = state * 1664525u + 1013904223u;
      c = static_cast<char>(state >> 24);
    }
    for (uint64_t done = 0; done < kFileSize; done += block.size()) {
      block[0] = static_cast<char>(done >> 20);  // no two blocks alike
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return file;
  }();
  return path;
}

void StreamedReader(benchmark::State& state) {
  const std::filesystem::path& file = big_file();
  for (auto _ : state) benchmark::DoNotOptimize(recomp::sha256_file(file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(StreamedReader)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole process is timed, as a user would run it.
void Sha256sumCommand(benchmark::State& state) {
  const std::string command = "sha256sum '" + big_file().string() + "'";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
      state.SkipWithError("sha256sum can't be started");
      return;
    }
    char line[256];
    while (fgets(line, sizeof line, pipe)) {
    }
    if (pclose(pipe) != 0) {
      state.SkipWithError("sha256sum failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(Sha256sumCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// A 20 MB deflated entry read through ReadCurrentZipEntry in 64 KiB calls, beside unzip -p of the
// same archive and beside one zlib inflate of the entry's raw stream (the floor).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/zip/tests/zip_archives.h"
#include "engine/utilities/zip/zip.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;

constexpr size_t kEntrySize = 20u << 20;

struct Archive {
  rt::TempDir folder;
  std::vector<uint8_t> raw;  // the entry's deflate stream
  Archive() {
    make_large_archive(folder.path(), "big.arc", kEntrySize);
    const auto bytes = rt::read_file(folder / "big.arc");
    const uint32_t local = record_places(bytes).local.at(0);
    const size_t data = local + 30 + (bytes[local + 26] | bytes[local + 27] << 8) + (bytes[local + 28] | bytes[local + 29] << 8);
    const uint32_t compressed = get_u32(bytes, local + 18);
    raw.assign(bytes.begin() + static_cast<std::ptrdiff_t>(data),
               bytes.begin() + static_cast<std::ptrdiff_t>(data + compressed));
  }
};

Archive& archive() {
  static Archive a;
  return a;
}

void BM_ReadCurrentZipEntry(benchmark::State& state) {
  EngineGuest g;
  g.runtime.folder = archive().folder.path().native();
  const uint32_t path = g.alloc(32);
  g.text(path, "C:\\GAME\\big.arc");
  const uint32_t zip_state = call_c<uint32_t, kOpenZipArchive>(g.c, path);
  call_c<int32_t, kGoToFirstZipEntry>(g.c, zip_state);
  const uint32_t buffer = g.alloc(65536);
  for (auto _ : state) {
    call_c<int32_t, kOpenCurrentZipEntry>(g.c, zip_state);
    size_t total = 0;
    for (int32_t n; (n = call_c<int32_t, kReadCurrentZipEntry>(g.c, zip_state, buffer, 65536u)) > 0;)
      total += static_cast<size_t>(n);
    if (total != kEntrySize) state.SkipWithError("short read");
    call_c<int32_t, kCloseCurrentZipEntry>(g.c, zip_state);
  }
  call_c<int32_t, kCloseZipArchive>(g.c, zip_state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntrySize));
}
BENCHMARK(BM_ReadCurrentZipEntry)->Unit(benchmark::kMillisecond);

void BM_UnzipPipe(benchmark::State& state) {
  const std::string command = "unzip -p " + rt::quoted(archive().folder / "big.arc") + " > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntrySize));
}
BENCHMARK(BM_UnzipPipe)->Unit(benchmark::kMillisecond);

void BM_InflateRawStream(benchmark::State& state) {
  const std::vector<uint8_t>& raw = archive().raw;
  std::vector<uint8_t> out(kEntrySize);
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = const_cast<uint8_t*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.total_out != kEntrySize) state.SkipWithError("inflate failed");
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEntrySize));
}
BENCHMARK(BM_InflateRawStream)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();

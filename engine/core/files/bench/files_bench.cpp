// OpenFileForRead of a name in an archive of 10,000 entries: one hash, one bucket chain and the
// reader state's copy; and of a name no archive holds, which ends in the folder's failed open.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "disc/testing/fixture_tools.h"
#include "engine/core/files/tests/files_guest.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;

constexpr int kEntries = 10000;

// The archive made by Python's zipfile in the served folder and registered at the head.
void add_large_archive(FileGuest& g) {
  rt::write_file(g.folder / "make.py",
                 "import zipfile\n"
                 "with zipfile.ZipFile('many.arc', 'w') as z:\n"
                 "    for i in range(" +
                     std::to_string(kEntries) +
                     "):\n"
                     "        z.writestr('maps/part%05d.txt' % i, 'entry %d' % i)\n");
  rt::must_run(g.folder, rt::python() + " make.py");
  if (g.add_archive("C:\\GAME\\base\\many.arc") == 0) std::abort();
}

void open_and_close(benchmark::State& state, bool present) {
  FileGuest g;
  add_large_archive(g);
  uint32_t names[16];
  for (int i = 0; i < 16; ++i)
    names[i] = g.put_text((present ? "maps/part" : "maps/none") + std::to_string(100000 + i * 613).substr(1) + ".txt");
  const uint32_t handle = g.alloc(4);
  int i = 0;
  for (auto _ : state) {
    const auto n = g.call_c<int32_t>(at::kOpenFileForRead, names[i++ & 15], handle, 0, 1);
    if ((n > 0) != present) state.SkipWithError("unexpected result");
    if (present) g.close(g.word(handle));
  }
}

void BM_OpenFileForReadInArchive(benchmark::State& state) { open_and_close(state, true); }
BENCHMARK(BM_OpenFileForReadInArchive)->Unit(benchmark::kMicrosecond);

void BM_OpenFileForReadMissing(benchmark::State& state) { open_and_close(state, false); }
BENCHMARK(BM_OpenFileForReadMissing)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();

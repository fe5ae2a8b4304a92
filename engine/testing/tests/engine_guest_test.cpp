// The engine fixture's stand-ins behave as the routines they stand for, so that the tests built on
// them see what the engine would do.
#include "engine/testing/engine_guest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/globals.h"
#include "engine/utilities/memory/memory.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kReportError = 0x42d340;
constexpr uint32_t kReadWholeFile = 0x430df0;
constexpr uint32_t kFreeFile = 0x431090;

TEST(EngineGuest, WholeFilesAreReadFromTheServedFolderThroughTheOverrideIntoFileMemoryAndFreed) {
  EngineGuest g;
  g.write_file("scripts/a.txt", std::string("two\0lines", 9));
  const uint32_t out = g.alloc(4);
  const auto n = g.call_c<int32_t>(kReadWholeFile, g.put_text("scripts/a.txt"), out, 0);
  ASSERT_EQ(n, 9);
  const uint32_t block = r32(g.c, out);
  const auto* bytes = reinterpret_cast<const char*>(guest_span(g.c, block, 10));
  EXPECT_EQ(std::string(bytes, 10), std::string("two\0lines\0", 10));
  EXPECT_EQ(g.file_blocks(), 1);
  EXPECT_EQ(g.call_c<int32_t>(kReadWholeFile, g.put_text("scripts/a.txt"), 0u, 0), 9);  // the length alone
  EXPECT_EQ(g.call_c<int32_t>(kReadWholeFile, g.put_text("missing"), out, 1), -1);
  EXPECT_EQ(r32(g.c, out), 0u);
  g.call_c(kFreeFile, block);
  EXPECT_EQ(g.file_blocks(), 0);
}

TEST(EngineGuest, ReportsGiveTheirCodeAndMessageEachAsIfAlone) {
  EngineGuest g;
  // Six reports at one time: each stands alone, so none turns fatal by repetition, and a fatal
  // one leaves no report in progress behind.
  for (const int32_t code : {1, 2, 0, 1, 7, 2}) {
    g.printed.clear();
    const Reported r = g.report_of([&] { g.call_c(kReportError, code, g.put_text("%s %d"), g.put_text("bad"), code); });
    EXPECT_EQ(r.code, code == 7 ? 0 : code);
    EXPECT_EQ(r.text, "bad " + std::to_string(code));
    EXPECT_EQ(g.printed_on(kConsole), code == 1 ? std::vector<std::string>{"ERROR: bad 1\n"} : std::vector<std::string>{});
  }
}

TEST(EngineGuest, SuppliedDataIsWrittenOnceAndLaidOutWithoutOverlap) {
  EngineGuest g;
  const uint32_t first = g.supplied(Supplied::HeapSizeWarning);
  EXPECT_EQ(write_supplied_data(g.c), first);
  for (uint32_t i = 0; i < kSuppliedCount; ++i) {
    const auto item = static_cast<Supplied>(i);
    const Datum d = datum(item);
    EXPECT_EQ(g.supplied(item) % 4, 0u) << i;
    EXPECT_LE(kSuppliedOffsets[i] + d.size, kSuppliedOffsets[i + 1]) << i;
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(guest_span(g.c, g.supplied(item), d.bytes.size())), d.bytes.size()),
        d.bytes)
        << i;
  }
  EXPECT_EQ(ldf(g.c, g.supplied(Supplied::MessageFloatPastEnd)), -1.0);
}

}  // namespace
}  // namespace recomp::engine::testing

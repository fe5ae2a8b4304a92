// Tests of the tracked heap, each routine called at its engine address (or, without one, through
// its direct entry) on the engine's fixture.
#include "engine/utilities/memory/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kFree = 0x438de0;
constexpr uint32_t kFreeByTag = 0x438e60;
constexpr uint32_t kAllocate = 0x438eb0;
constexpr uint32_t kCheckGuards = 0x438f50;
constexpr uint32_t kReport = 0x439020;
constexpr uint32_t kShutdown = 0x439240;
constexpr uint32_t kAllocateMap = 0x439260;
constexpr uint32_t kAllocateFile = 0x4392a0;
constexpr uint32_t kFreeFile = 0x4392b0;
constexpr uint32_t kDoNothing = 0x4392c0;
constexpr uint32_t kAllocateGeneral = 0x4392e0;
constexpr uint32_t kExecuteCommandLine = 0x42cec0;

using H = MemoryBlockHeader;

uint32_t head(int32_t tag) { return kMemoryTagLists + 16 * static_cast<uint32_t>(tag); }

class Heap : public EngineGuest {
 public:
  uint32_t allocate(int32_t size, int32_t tag) { return call_c<uint32_t>(kAllocate, size, tag); }
  // The headers of a tag's blocks from the head's next link on, checking each back link.
  std::vector<uint32_t> blocks(int32_t tag) {
    std::vector<uint32_t> out;
    uint32_t previous = head(tag);
    for (uint32_t b = r32(c, head(tag) + H::kNext); b != head(tag); b = r32(c, b + H::kNext)) {
      EXPECT_EQ(r32(c, b + H::kPrevious), previous);
      out.push_back(b);
      previous = b;
      if (out.size() > 100) break;
    }
    EXPECT_EQ(r32(c, head(tag) + H::kPrevious), previous);
    return out;
  }
  std::vector<std::vector<uint32_t>> all_lists() {
    std::vector<std::vector<uint32_t>> out;
    for (int32_t tag = 0; tag < 13; ++tag) out.push_back(blocks(tag));
    return out;
  }
};

TEST(TrackedHeap, StartsWithThirteenEmptyListsAndItsReportCommand) {
  Heap g;
  for (int32_t tag = 0; tag < 13; ++tag) {
    EXPECT_EQ(r32(g.c, head(tag) + H::kTotalSize), 0u);
    EXPECT_EQ(r32(g.c, head(tag) + H::kGuard), 0u);
    if (tag == 8) continue;  // the report command's registration is already there
    EXPECT_EQ(r32(g.c, head(tag) + H::kNext), head(tag));
    EXPECT_EQ(r32(g.c, head(tag) + H::kPrevious), head(tag));
  }
  EXPECT_EQ(g.registered_commands(), (std::vector<EngineGuest::Command>{{"memoryreport", kReport}}));
  EXPECT_EQ(g.blocks(8).size(), 2u);  // its record and its name
}

TEST(TrackedHeap, BlocksAreRoundedWithTheTrailingGuardLastAndLinkedAtTheTail) {
  Heap g;
  const struct {
    int32_t size;
    uint32_t total;
  } cases[] = {{1, 24}, {4, 24}, {5, 28}, {1000, 1020}};
  std::vector<uint32_t> expected;
  for (const auto& k : cases) {
    const uint32_t p = g.allocate(k.size, 7);
    const uint32_t block = p - 16;
    expected.push_back(block);
    EXPECT_EQ(r32(g.c, block + H::kTotalSize), k.total) << k.size;
    EXPECT_EQ(r32(g.c, block + H::kGuard), kMemoryGuard) << k.size;
    EXPECT_EQ(r32(g.c, block + k.total - 4), kMemoryGuard) << k.size;
    EXPECT_EQ(g.blocks(7), expected) << k.size;
  }
  for (int32_t tag = 0; tag < 13; ++tag) {
    if (tag == 7 || tag == 8) continue;  // 8: the report command's record and name
    EXPECT_TRUE(g.blocks(tag).empty()) << tag;
  }
}

TEST(TrackedHeap, SizesOfZeroOrLessWarnAndChangeNothing) {
  Heap g;
  g.set_developer(1);  // the warnings are developer lines
  const auto before = g.all_lists();
  EXPECT_EQ(g.allocate(0, 12), 0u);
  EXPECT_EQ(g.allocate(-5, 3), 0u);
  EXPECT_EQ(g.call_c<uint32_t>(kAllocateGeneral, 0), 0u);
  EXPECT_EQ(g.call_c<uint32_t>(kAllocateMap, 0), 0u);
  EXPECT_EQ(g.all_lists(), before);
  const std::string warning = g.supplied_text(Supplied::HeapSizeWarning);
  ASSERT_EQ(g.printed_on(kConsole).size(), 4u);
  EXPECT_NE(g.printed_on(kConsole)[0].find("0 bytes asked for with tag 12"), std::string::npos);
  EXPECT_NE(g.printed_on(kConsole)[1].find("-5 bytes asked for with tag 3"), std::string::npos);
  EXPECT_NE(g.printed_on(kConsole)[2].find("with tag 1"), std::string::npos);
  EXPECT_NE(warning.find("%d"), std::string::npos);
}

TEST(TrackedHeap, TagZeroIsFatalAndTagsOutsideTheListsAreRefused) {
  Heap g;
  const auto before = g.all_lists();
  const Reported zero = g.report_of([&] { g.allocate(16, 0); });
  EXPECT_EQ(zero.code, 0);
  EXPECT_EQ(zero.text, g.supplied_text(Supplied::HeapTagZero));
  for (int32_t tag : {-1, 13, 0x7fffffff}) {
    const Reported r = g.report_of([&] { g.allocate(16, tag); });
    EXPECT_EQ(r.code, 0) << tag;
    EXPECT_EQ(r.text, "tracked memory: no tag " + std::to_string(tag));
    const Reported f = g.report_of([&] { g.call_c(kFreeByTag, tag); });
    EXPECT_EQ(f.code, 0) << tag;
    EXPECT_EQ(f.text, r.text);
  }
  EXPECT_EQ(g.all_lists(), before);
  EXPECT_EQ(g.trace_of([&] { g.allocate(16, 13); }),
            "  vorn2.exe: AllocateMemory: tag 13 refused, there is no such list\n");
  EXPECT_EQ(g.trace_of([&] { g.call_c(kFreeByTag, -1); }),
            "  vorn2.exe: FreeMemoryByTag: tag -1 refused, there is no such list\n");
}

TEST(TrackedHeap, FreeingATagGoesOldestFirstThroughTheGuardChecks) {
  Heap g;
  const uint32_t a = g.allocate(10, 7), b = g.allocate(20, 7), cc = g.allocate(30, 7);
  const uint32_t other = g.allocate(10, 9);
  // B's trailer damaged: A is gone when B's check stops the walk, B and C stay.
  const uint32_t b_trailer = b - 16 + r32(g.c, b - 16) - 4;
  w32(g.c, b_trailer, 0);
  const Reported r = g.report_of([&] { g.call_c(kFreeByTag, 7); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, g.supplied_text(Supplied::HeapTrailerGuard));
  EXPECT_EQ(g.blocks(7), (std::vector<uint32_t>{b - 16, cc - 16}));
  EXPECT_EQ(r32(g.c, a - 16 + H::kNext), a - 16);  // unlinked blocks point at themselves
  w32(g.c, b_trailer, kMemoryGuard);
  g.call_c(kFreeByTag, 7);
  EXPECT_TRUE(g.blocks(7).empty());
  EXPECT_EQ(g.blocks(9), std::vector<uint32_t>{other - 16});
}

TEST(TrackedHeap, OneBytePastTheEndIsCaughtByEveryGuardCheck) {
  const struct {
    const char* name;
    uint32_t address;
    bool takes_block;
    Supplied text;  // Count: the image's text
  } checks[] = {{"FreeMemory", kFree, true, Supplied::HeapTrailerGuard},
                {"CheckMemoryGuards", kCheckGuards, false, Supplied::Count},
                {"ShutdownMemory", kShutdown, false, Supplied::Count}};
  for (const auto& k : checks) {
    Heap g;
    g.allocate(64, 1);
    const uint32_t p = g.allocate(4, 9);
    g.allocate(64, 12);
    w8(g.c, p + 4, 0x41);  // the trailer's first byte
    const Reported r = g.report_of([&] {
      if (k.takes_block)
        g.call_c(k.address, p);
      else
        g.call_c(k.address);
    });
    EXPECT_EQ(r.code, 0) << k.name;
    EXPECT_EQ(r.text, k.text == Supplied::Count ? g.text_at(kMemoryGuardText) : g.supplied_text(k.text)) << k.name;
    EXPECT_EQ(g.blocks(9), std::vector<uint32_t>{p - 16}) << k.name;  // nothing freed before the check
  }
}

TEST(TrackedHeap, TheHeaderGuardIsCheckedBeforeTheTrailerAndNullIsAFrameError) {
  Heap g;
  const uint32_t p = g.allocate(8, 4);
  w8(g.c, p + 8, 0);
  w8(g.c, p - 4, 0);
  const Reported header = g.report_of([&] { g.call_c(kFree, p); });
  EXPECT_EQ(header.code, 0);
  EXPECT_EQ(header.text, g.supplied_text(Supplied::HeapHeaderGuard));
  // CheckMemoryGuards looks only at trailers.
  const Reported check = g.report_of([&] { g.call_c(kCheckGuards); });
  EXPECT_EQ(check.text, g.text_at(kMemoryGuardText));
  const Reported null = g.report_of([&] { g.call_c(kFree, 0u); });
  EXPECT_EQ(null.code, 1);
  EXPECT_EQ(null.text, g.supplied_text(Supplied::HeapNullFree));
}

TEST(TrackedHeap, WrappersClearOnlyTheirTagsAndFreeTheirOwn) {
  Heap g;
  // The next blocks come from fresh heap memory, dirtied here first.
  const uint32_t top = g.runtime.heap.heap_top;
  std::memset(guest_span(g.c, top, 4096), 0xCD, 4096);
  const uint32_t general = g.call_c<uint32_t>(kAllocateGeneral, 41);
  const uint32_t map = g.call_c<uint32_t>(kAllocateMap, 81);
  const uint32_t file = g.call_c<uint32_t>(kAllocateFile, 120);
  ASSERT_GT(general, top);
  auto all = [&](uint32_t p, uint32_t n, uint8_t v) {
    for (uint32_t i = 0; i < n; ++i)
      if (r8(g.c, p + i) != v) return false;
    return true;
  };
  // The requested bytes exactly: the slack before the trailer keeps what it held.
  EXPECT_TRUE(all(general, 41, 0));
  EXPECT_EQ(r8(g.c, general + 41), 0xCD);
  EXPECT_TRUE(all(map, 81, 0));
  EXPECT_EQ(r8(g.c, map + 81), 0xCD);
  EXPECT_TRUE(all(file, 120, 0xCD));
  EXPECT_EQ(g.blocks(1), std::vector<uint32_t>{general - 16});
  EXPECT_EQ(g.blocks(10), std::vector<uint32_t>{map - 16});
  EXPECT_EQ(g.blocks(12), std::vector<uint32_t>{file - 16});

  g.call_c<uint32_t>(kAllocateMap, 8);
  recomp::call_c<void, kFreeMapMemory>(g.c);
  EXPECT_TRUE(g.blocks(10).empty());
  g.call_c(kFreeFile, file);
  EXPECT_TRUE(g.blocks(12).empty());
  EXPECT_EQ(g.blocks(1), std::vector<uint32_t>{general - 16});
  g.call_c(kDoNothing, 1u, 2u);  // takes nothing off the stack
}

TEST(TrackedHeap, ShutdownFreesEveryTag) {
  Heap g;
  for (int32_t tag = 1; tag < 13; ++tag) g.allocate(tag * 10, tag);
  g.call_c(kShutdown);
  for (int32_t tag = 0; tag < 13; ++tag) EXPECT_TRUE(g.blocks(tag).empty()) << tag;
}

TEST(TrackedHeap, TouchingEveryWordReportsTheSumAndTheTimeOnlyForDeveloperTwo) {
  Heap g;
  g.call_c(kFreeByTag, 8);  // the report command's record and name
  // One block in the whole heap: 4 header words, 250 data words of 0x01000000 each, the trailer.
  const uint32_t p = g.call_c<uint32_t>(kAllocateGeneral, 1000);
  for (uint32_t i = 0; i < 250; ++i) w32(g.c, p + 4 * i, 0x01000000);
  int32_t sum = 1020 + 2 * static_cast<int32_t>(head(1)) + 2 * static_cast<int32_t>(kMemoryGuard);
  for (int i = 0; i < 250; ++i) sum += 0x01000000;  // wraps as the guest's sum does
  g.clock = 5000;
  g.clock_step = 7;
  for (int32_t developer : {1, 2}) {
    g.printed.clear();
    g.set_developer(developer);
    recomp::call_c<void, kTouchAllMemory>(g.c);
    if (developer != 2) {
      EXPECT_TRUE(g.printed.empty());
      continue;
    }
    ASSERT_EQ(g.printed.size(), 1u);
    EXPECT_EQ(g.printed[0].text, "touched " + std::to_string(sum * 4 / 1024) + " KB in 7 ms\n");
  }
  // A damaged trailer stops it before the clock is read.
  w8(g.c, p + 1000, 0);
  g.clock = 0;
  const Reported r = g.report_of([&] { recomp::call_c<void, kTouchAllMemory>(g.c); });
  EXPECT_EQ(r.text, g.text_at(kMemoryGuardText));
  EXPECT_EQ(g.clock, 7);  // read once, by the report itself
}

TEST(TrackedHeap, TheReportListsEachTagAndWithAnArgumentEachBlock) {
  Heap g;
  const uint32_t a = g.allocate(2000, 7), b = g.allocate(2000, 7);
  g.allocate(1048576 - 20, 9);
  // Run as a command line: the report reads the argument count of the current line.
  g.call_c(kExecuteCommandLine, g.put_text("memoryreport"));
  std::vector<std::string> lines = g.printed_on(kConsole);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], g.supplied_text(Supplied::HeapReportHeading));
  EXPECT_EQ(lines[1], "        0 KB in      0 blocks: general\n");
  EXPECT_EQ(lines[7], "        3 KB in      2 blocks: models\n");
  EXPECT_EQ(lines[8], "        0 KB in      2 blocks: commands\n");  // the report's own record and name
  EXPECT_EQ(lines[9], "     1024 KB in      1 blocks: sound\n");
  EXPECT_EQ(lines[12], "        0 KB in      0 blocks: files\n");
  EXPECT_EQ(lines[13], "     1.00 MB in      5 blocks altogether\n");

  g.printed.clear();
  g.call_c(kExecuteCommandLine, g.put_text("memoryreport blocks"));
  lines = g.printed_on(kConsole);
  ASSERT_EQ(lines.size(), 19u);
  char line[64];
  std::snprintf(line, sizeof line, "  block %8x:      2020 bytes\n", a - 16);
  EXPECT_EQ(lines[7], line);
  std::snprintf(line, sizeof line, "  block %8x:      2020 bytes\n", b - 16);
  EXPECT_EQ(lines[8], line);
  EXPECT_EQ(lines[9], "        3 KB in      2 blocks: models\n");
}

}  // namespace
}  // namespace recomp::engine::testing

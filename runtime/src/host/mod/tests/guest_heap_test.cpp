#include "runtime/src/host/mod/guest_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runtime/src/cpu/guest.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::capture_stdout;
using testing::TestGuest;

// Consecutive blocks: 20 then 30 bytes land 48 apart.
TEST(GuestHeap, BlocksAreRoundedTo16BehindA16ByteHead) {
  struct Case {
    uint32_t size;
    uint32_t rounded;
  };
  const Case cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {20, 32}, {30, 32}, {4097, 4112}};
  TestGuest g;
  uint32_t expected = kHeapStart + 16;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    const uint32_t p = g.alloc(k.size);
    EXPECT_EQ(p, expected);
    EXPECT_EQ(r32(g.c, p - 16), k.rounded);
    EXPECT_EQ(r32(g.c, p - 12), k.size);
    expected = p + k.rounded + 16;
    EXPECT_EQ(g.runtime.heap.heap_top, expected - 16);
  }
}

// Frees are delayed by 4,096 further frees, then serve only requests of the same rounded size,
// newest first.
TEST(GuestHeap, FreedBlocksComeBackOnlyAfterTheDelayAndOnlyForTheirSize) {
  TestGuest g;
  const uint32_t first = g.alloc(32);
  const uint32_t second = g.alloc(32);
  std::vector<uint32_t> fillers;
  for (size_t i = 0; i < kFreeDelay; ++i) fillers.push_back(g.alloc(16));

  guest_heap_free(g.c, first);
  guest_heap_free(g.c, second);
  EXPECT_NE(g.alloc(32), first);
  EXPECT_NE(g.alloc(32), second);
  for (size_t i = 0; i + 2 < kFreeDelay; ++i) guest_heap_free(g.c, fillers[i]);
  EXPECT_NE(g.alloc(32), first) << "one free short of the delay";

  guest_heap_free(g.c, fillers[kFreeDelay - 2]);
  guest_heap_free(g.c, fillers[kFreeDelay - 1]);
  EXPECT_NE(g.alloc(40), first);
  EXPECT_NE(g.alloc(40), second);
  EXPECT_NE(g.alloc(48), first);

  EXPECT_EQ(g.alloc(25), second);
  EXPECT_EQ(r32(g.c, second - 12), 25u);
  EXPECT_EQ(r32(g.c, second - 16), 32u);
  EXPECT_EQ(g.alloc(17), first);
  EXPECT_NE(g.alloc(32), first);
}

TEST(GuestHeap, BumpStepsOverModuleImages) {
  TestGuest g;
  // Listed out of address order: stepping over the lower image lands in the upper one.
  g.runtime.heap.images = {{0x20001280u, 0x10u}, {0x20000020u, 0x1254u}};
  // Ends exactly where the lower image starts: no overlap.
  EXPECT_EQ(g.alloc(16), 0x20000010u);
  // 0x20000020 + 0x1254 = 0x20001274, next 16-byte boundary 0x20001280, which is the upper
  // image; its end 0x20001290 is the head.
  EXPECT_EQ(g.alloc(48), 0x200012A0u);
  EXPECT_EQ(g.runtime.heap.heap_top, 0x200012D0u);
  EXPECT_EQ(g.alloc(1), 0x200012E0u);
}

TEST(GuestHeap, ExhaustionStops) {
  struct Case {
    uint32_t size;
    bool stops;
  };
  const Case cases[] = {
      {0x3FFFFFE0u, false},  // ends at 0x5FFFFFF0
      {0x3FFFFFE1u, true},   // would end at 0x60000000
      {0x3FFFFFF0u, true},
      {0xFFFFFFF0u, true},   // wraps to 0x20000000 in 32 bits
      {0xFFFFFFFFu, true},   // rounds to 4 GiB
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    TestGuest g;
    if (k.stops) {
      EXPECT_STOP(g.alloc(k.size), "the game's heap is full");
      EXPECT_EQ(g.runtime.heap.heap_top, kHeapStart);
    } else {
      EXPECT_EQ(g.alloc(k.size), kHeapStart + 16);
      EXPECT_EQ(g.runtime.heap.heap_top, 0x5FFFFFF0u);
      EXPECT_STOP(g.alloc(0), "the game's heap is full");
    }
  }
}

// Sets RECOMP_TRACE (or removes it, for nullptr) for the scope.
class ScopedTrace {
 public:
  explicit ScopedTrace(const char* value) {
    if (const char* v = std::getenv("RECOMP_TRACE")) saved_ = v;
    if (value)
      setenv("RECOMP_TRACE", value, 1);
    else
      unsetenv("RECOMP_TRACE");
  }
  ~ScopedTrace() {
    if (saved_)
      setenv("RECOMP_TRACE", saved_->c_str(), 1);
    else
      unsetenv("RECOMP_TRACE");
  }

 private:
  std::optional<std::string> saved_;
};

// Only blocks the heap handed out may come back; anything else would later be handed out as
// memory the heap never owned.
TEST(GuestHeap, FreesOfForeignAddressesAreIgnored) {
  ScopedTrace trace("1");
  struct Case {
    const char* what;
    int32_t offset;  // from the only block, a 64-byte one at 0x20000010; the top is at +64
    int64_t head;    // written at address - 16 before the free, unless -1
    bool accepted;
  };
  const Case cases[] = {
      {"the block", 0, -1, true},
      {"not 16-aligned", 8, -1, false},
      {"the heap start", -16, 0x10, false},
      {"the top", 64, -1, false},
      {"past the heap", 0x40000000 - 16, -1, false},
      {"inside the block, head 0", 16, -1, false},
      {"inside the block, head not a multiple of 16", 16, 0x24, false},
      {"inside the block, head ending at the top", 16, 0x30, true},
      {"inside the block, head running past the top", 16, 0x40, false},
      {"inside the block, head wrapping past 4 GiB", 16, 0xFFFFFFF0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestGuest g;
    const uint32_t block = g.alloc(64);
    ASSERT_EQ(block, 0x20000010u);
    const uint32_t address = block + static_cast<uint32_t>(k.offset);
    if (k.head >= 0) w32(g.c, address - 16, static_cast<uint32_t>(k.head));
    const std::string out = capture_stdout([&] { guest_heap_free(g.c, address); });
    if (k.accepted) {
      EXPECT_EQ(out, "");
      EXPECT_EQ(g.runtime.heap.freed_blocks.size(), 1u);
    } else {
      char line[64];
      std::snprintf(line, sizeof line, "  heap: ignored free of 0x%x\n", address);
      EXPECT_EQ(out, line);
      EXPECT_TRUE(g.runtime.heap.freed_blocks.empty());
    }
  }

  TestGuest g;
  EXPECT_EQ(capture_stdout([&] { guest_heap_free(g.c, 0); }), "") << "0 is ignored silently";
  EXPECT_TRUE(g.runtime.heap.freed_blocks.empty());
}

TEST(GuestHeap, ASecondFreeIsIgnoredSoNoBlockIsHandedOutTwice) {
  ScopedTrace trace("1");
  TestGuest g;
  const uint32_t block = g.alloc(32);
  std::vector<uint32_t> fillers;
  for (size_t i = 0; i < kFreeDelay; ++i) fillers.push_back(g.alloc(16));
  guest_heap_free(g.c, block);
  char line[64];
  std::snprintf(line, sizeof line, "  heap: ignored free of 0x%x\n", block);
  EXPECT_EQ(capture_stdout([&] { guest_heap_free(g.c, block); }), line);
  for (uint32_t filler : fillers) guest_heap_free(g.c, filler);

  EXPECT_EQ(g.alloc(32), block);
  EXPECT_NE(g.alloc(32), block);
  // Handed out again, it may be given back again.
  EXPECT_EQ(capture_stdout([&] { guest_heap_free(g.c, block); }), "");
}

TEST(GuestHeap, IgnoredFreesAreSilentWithoutTrace) {
  ScopedTrace trace(nullptr);
  TestGuest g;
  const uint32_t block = g.alloc(64);
  EXPECT_EQ(capture_stdout([&] { guest_heap_free(g.c, block + 8); }), "");
  EXPECT_TRUE(g.runtime.heap.freed_blocks.empty());
}

}  // namespace
TEST(GuestHeap, BlockSizeIsTheRequestedSizeOfALiveBlockOnly) {
  TestGuest g;
  const uint32_t block = g.alloc(480);
  const uint32_t empty = g.alloc(0);
  std::vector<uint32_t> fillers;
  for (size_t i = 0; i < kFreeDelay; ++i) fillers.push_back(g.alloc(16));
  EXPECT_EQ(guest_heap_block_size(g.c, block), 480u);
  EXPECT_EQ(guest_heap_block_size(g.c, empty), 0u);
  EXPECT_EQ(guest_heap_block_size(g.c, block + 16), 0u) << "inside a block";
  EXPECT_EQ(guest_heap_block_size(g.c, block + 4), 0u);
  EXPECT_EQ(guest_heap_block_size(g.c, 0), 0u);
  EXPECT_EQ(guest_heap_block_size(g.c, 0x00400000), 0u) << "below the heap";
  EXPECT_EQ(guest_heap_block_size(g.c, g.runtime.heap.heap_top), 0u);

  guest_heap_free(g.c, block);
  EXPECT_EQ(guest_heap_block_size(g.c, block), 0u) << "given back";
  for (uint32_t filler : fillers) guest_heap_free(g.c, filler);
  // Handed out again for a smaller request of the same rounded size.
  EXPECT_EQ(g.alloc(470), block);
  EXPECT_EQ(guest_heap_block_size(g.c, block), 470u);

  // A head the guest overwrote says no more than the rounded size.
  w32(g.c, block - 12, 0xFFFFFFF0);
  EXPECT_EQ(guest_heap_block_size(g.c, block), 480u);
}

}  // namespace recomp

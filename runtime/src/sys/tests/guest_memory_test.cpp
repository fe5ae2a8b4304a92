#include <gtest/gtest.h>

#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::TestGuest;

TEST(GuestMemory, ReadsZeroUntilWrittenAndStraddlingAccessesLandInTheGuardTail) {
  TestGuest g;
  EXPECT_EQ(r32(g.c, 0x12345678), 0u);
  EXPECT_EQ(r32(g.c, 0xFFFFFFFCu), 0u);
  // A 4-byte element at the very top spills into the guard tail instead of faulting.
  w32(g.c, 0xFFFFFFFEu, 0xAABBCCDDu);
  EXPECT_EQ(r32(g.c, 0xFFFFFFFEu), 0xAABBCCDDu);
  EXPECT_EQ(r8(g.c, 0xFFFFFFFFu), 0xCCu);
  // Guest address arithmetic wraps: argument 5 with ESP 0xFFFFFFF0 is at guest address 4.
  g.c.esp = 0xFFFFFFF0u;
  w32(g.c, 4, 0x1234u);
  EXPECT_EQ(arg(g.c, 5), 0x1234u);
}

TEST(GuestMemory, GuestSpanRefusesRangesPastTheTop) {
  TestGuest g;
  EXPECT_EQ(guest_span(g.c, 0xFFFFFF00u, 0x100), g.c.memory + 0xFFFFFF00u);
  EXPECT_EQ(guest_span(g.c, 0, 1ull << 32), g.c.memory);
  EXPECT_STOP(guest_span(g.c, 0xFFFFFF00u, 0x101),
              "guest range 0xffffff00 + 257 runs past the end of the game's memory");
  EXPECT_STOP(guest_span(g.c, 2, 0xFFFFFFFFu), "guest range 0x00000002 + 4294967295 runs past the end of the game's memory");
}

TEST(GuestMemory, ReleasedOnDestructionAndReservableAgain) {
  for (int i = 0; i < 3; ++i) {
    GuestMemory m = reserve_guest_memory();
    ASSERT_NE(m.base(), nullptr);
    m.base()[0x7FFD0000] = 1;
  }
}

}  // namespace
}  // namespace recomp

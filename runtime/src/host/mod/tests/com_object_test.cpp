#include "runtime/src/host/mod/com_object.h"

#include <gtest/gtest.h>

#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::TestGuest;

void query_interface(CpuContext& c) {
  c.eax = 0x80004002;
  ret(c, 12);
}
void add_ref(CpuContext& c) {
  c.eax = 1;
  ret(c, 4);
}
void release(CpuContext& c) {
  c.eax = 0;
  ret(c, 4);
}

TEST(ComObject, SlotsWithoutEntriesGetHandlerlessThunksNamedByOffset) {
  TestGuest g;
  // Listed out of order: found by offset.
  const ComSlotEntry entries[] = {{8, 1, &release}, {0, 3, &query_interface}, {4, 1, &add_ref}};
  const uint32_t table = make_com_object(g.c, "IDirectInput", 8, entries);
  ASSERT_EQ(g.c.thunks.size(), 8u);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(r32(g.c, table + 4 * k), kThunkBase + k);
  EXPECT_EQ(g.c.thunks[0].handler, &query_interface);
  EXPECT_EQ(g.c.thunks[1].handler, &add_ref);
  EXPECT_EQ(g.c.thunks[2].handler, &release);
  const char* names[] = {"IDirectInput method 0xc",  "IDirectInput method 0x10", "IDirectInput method 0x14",
                         "IDirectInput method 0x18", "IDirectInput method 0x1c"};
  for (uint32_t k = 3; k < 8; ++k) {
    EXPECT_EQ(g.c.thunks[k].name, names[k - 3]);
    EXPECT_EQ(g.c.thunks[k].handler, nullptr);
  }
  EXPECT_EQ(g.c.thunks[0].name, "IDirectInput method 0x0");
}

TEST(ComObject, EveryTableGetsItsOwnThunks) {
  TestGuest g;
  const ComSlotEntry entries[] = {{4, 1, &add_ref}};
  const uint32_t first = make_com_object(g.c, "IDirectSound", 3, entries);
  const uint32_t second = make_com_object(g.c, "IDirectSound", 3, entries);
  EXPECT_NE(first, second);
  EXPECT_EQ(g.c.thunks.size(), 6u);
  EXPECT_NE(r32(g.c, first + 4), r32(g.c, second + 4));
  EXPECT_EQ(g.c.thunks[r32(g.c, second + 4) - kThunkBase].handler, &add_ref);

  const size_t before = g.c.thunks.size();
  const uint32_t empty = make_com_object(g.c, "IDirectSound", 0, {});
  EXPECT_NE(empty, 0u);
  EXPECT_EQ(g.c.thunks.size(), before);
}

TEST(ComObject, GuestCallsThroughTheTable) {
  TestGuest g;
  const ComSlotEntry entries[] = {{4, 1, &add_ref}};
  const uint32_t table = make_com_object(g.c, "IDirectSound", 12, entries);
  const uint32_t object = g.alloc(8);
  w32(g.c, object, table);
  EXPECT_EQ(g.call_std<uint32_t>(r32(g.c, r32(g.c, object) + 4), object), 1u);
  EXPECT_STOP(g.call_std<uint32_t>(r32(g.c, r32(g.c, object) + 0x2c), object),
              "the runtime doesn't have IDirectSound method 0x2c yet");
}

}  // namespace
}  // namespace recomp

// Tests of byteorder.h over the module profiles.
#include "modules/framework/byteorder.h"

#include <bit>
#include <cstdint>
#include <type_traits>

#include "cgame/framework/profile.h"
#include "engine/framework/profile.h"
#include "modules/framework/testing/module_guest.h"

namespace recomp::fw::testing {
namespace {

template <class P>
class ByteOrderTest : public ::testing::Test {};
using ByteOrderProfiles = ::testing::Types<cgame::CgameFw, engine::EngineFw>;
TYPED_TEST_SUITE(ByteOrderTest, ByteOrderProfiles);

TYPED_TEST(ByteOrderTest, InitFillsTheLittleEndianColumnEveryTime) {
  constexpr ByteOrderProfile b = TypeParam::kByteOrder;
  ModuleGuest<TypeParam> g;
  w32(g.c, b.big_endian_flag, 0xFFFFFFFFu);
  for (uint32_t slot = 0; slot < 8; ++slot) w32(g.c, b.table + 4 * slot, 0xCCCCCCCCu);
  for (int pass = 0; pass < 2; ++pass) {
    g.call_c(b.init);
    EXPECT_EQ(r32(g.c, b.big_endian_flag), 0u);
    const uint32_t expected[8] = {b.keep_float, b.swap16_wide, b.swap_float, b.keep32,
                                  b.keep16,     b.keep16,      b.swap16,     b.swap32};
    for (uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(r32(g.c, b.table + 4 * slot), expected[slot]) << slot;
  }
  if constexpr (std::is_same_v<TypeParam, cgame::CgameFw>) {
    EXPECT_EQ(r32(g.c, b.table + 16), 0x120328f0u);
  }
  if constexpr (std::is_same_v<TypeParam, engine::EngineFw>) {
    EXPECT_EQ(r32(g.c, b.table + 16), 0xD0000000u);  // the project's address of KeepBytes16
  }
}

TYPED_TEST(ByteOrderTest, IntegerSwapsAndKeeps) {
  constexpr ByteOrderProfile b = TypeParam::kByteOrder;
  ModuleGuest<TypeParam> g;
  struct Case {
    uint32_t routine, argument, result;
  };
  const Case cases[] = {
      {b.swap16, 0x1234, 0x3412},          {b.swap16, 0x00FF, 0xFF00},         {b.swap16, 0xFFFF1234, 0x3412},
      {b.swap16_wide, 0xABCD1234, 0x3412}, {b.swap32, 0x12345678, 0x78563412}, {b.keep32, 0x89ABCDEF, 0x89ABCDEF},
  };
  for (const Case& k : cases) {
    g.c.eax = 0xDEADBEEF;
    EXPECT_EQ(g.template call_c<uint32_t>(k.routine, k.argument), k.result) << std::hex << k.routine;
  }
}

// The 16-bit keep and the little-endian wrapper change only AX.
TYPED_TEST(ByteOrderTest, SixteenBitKeepLeavesTheUpperHalfOfEax) {
  constexpr ByteOrderProfile b = TypeParam::kByteOrder;
  ModuleGuest<TypeParam> g;
  g.call_c(b.init);
  for (uint32_t routine : {b.keep16, b.to_little_endian16}) {
    g.c.eax = 0xCAFE5555;
    g.call_c(routine, 0xFFFF1234u);
    EXPECT_EQ(g.c.eax, 0xCAFE1234u) << std::hex << routine;
  }
  // The wrapper goes through its slot: a swapping routine there swaps.
  w32(g.c, b.table + 4 * ByteOrderSlot::k16Little, b.swap16);
  g.c.eax = 0xCAFE5555;
  g.call_c(b.to_little_endian16, 0x1234u);
  EXPECT_EQ(g.c.eax, 0x3412u);
}

// The further wrappers, where a copy has them: each goes through its own slot.
TYPED_TEST(ByteOrderTest, FurtherWrappersCallThroughTheirSlots) {
  constexpr ByteOrderProfile b = TypeParam::kByteOrder;
  if constexpr (b.to_big_endian16 == 0) {
    GTEST_SKIP() << "this copy has only ToLittleEndian16";
  } else {
    ModuleGuest<TypeParam> g;
    g.call_c(b.init);
    g.c.eax = 0xCAFE5555;
    g.call_c(b.to_big_endian16, 0x1234u);
    EXPECT_EQ(g.c.eax, 0x3412u);
    g.c.eax = 0xCAFE5555;
    g.call_c(b.to_little_endian16_alt, 0xFFFF1234u);
    EXPECT_EQ(g.c.eax, 0xCAFE1234u);
    EXPECT_EQ(g.template call_c<uint32_t>(b.to_little_endian32, 0x12345678u), 0x12345678u);
    EXPECT_EQ(g.template call_c<double>(b.to_little_endian_float, 0x3F800000u), 1.0);
    // Swapping routines in the slots: the wrappers follow the table, not a fixed routine.
    w32(g.c, b.table + 4 * ByteOrderSlot::k16Big, b.keep16);
    w32(g.c, b.table + 4 * ByteOrderSlot::k16WideLittle, b.swap16_wide);
    w32(g.c, b.table + 4 * ByteOrderSlot::k32Little, b.swap32);
    w32(g.c, b.table + 4 * ByteOrderSlot::kFloatLittle, b.swap_float);
    g.c.eax = 0xCAFE5555;
    g.call_c(b.to_big_endian16, 0x1234u);
    EXPECT_EQ(g.c.eax, 0xCAFE1234u);
    g.call_c(b.to_little_endian16_alt, 0xFFFF1234u);
    EXPECT_EQ(g.c.eax, 0x3412u);
    EXPECT_EQ(g.template call_c<uint32_t>(b.to_little_endian32, 0x12345678u), 0x78563412u);
    EXPECT_EQ(g.template call_c<double>(b.to_little_endian_float, 0x0000803Fu), 1.0);
  }
}

TYPED_TEST(ByteOrderTest, FloatsComeBackThroughTheX87) {
  constexpr ByteOrderProfile b = TypeParam::kByteOrder;
  ModuleGuest<TypeParam> g;
  // Bytes 00 00 80 3F reversed are 3F 80 00 00: the bit pattern turns round, not the value.
  EXPECT_EQ(std::bit_cast<uint64_t>(g.template call_c<double>(b.swap_float, 0x3F800000u)),
            std::bit_cast<uint64_t>(static_cast<double>(std::bit_cast<float>(0x0000803Fu))));
  EXPECT_EQ(g.template call_c<double>(b.swap_float, 0x0000803Fu), 1.0);
  EXPECT_EQ(g.template call_c<double>(b.keep_float, 0xC0490FDBu), static_cast<double>(-3.14159274f));
  // A signalling NaN is loaded as the quiet NaN of the same payload.
  constexpr uint64_t kQuiet = 0x7FF8000020000000u;
  EXPECT_EQ(std::bit_cast<uint64_t>(g.template call_c<double>(b.keep_float, 0x7F800001u)), kQuiet);
  EXPECT_EQ(std::bit_cast<uint64_t>(g.template call_c<double>(b.swap_float, 0x0100807Fu)), kQuiet);
}

}  // namespace
}  // namespace recomp::fw::testing

// Tests of the generator, the byte clamp and the colour packing at their engine addresses.
#include "engine/utilities/random/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/globals.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kNextRandomAt = 0x43bb80;
constexpr uint32_t kRandomFractionAt = 0x43bba0;
constexpr uint32_t kClampAt = 0x43bbd0;
constexpr uint32_t kPack4At = 0x43bc30;

TEST(EngineRandom, TheGeneratorStepsAndWrapsOnItsSeed) {
  EngineGuest g;
  const uint32_t seed = g.alloc(4);
  g.words(seed, {0});
  EXPECT_EQ(g.call_c<int32_t>(kNextRandomAt, seed), 1);
  EXPECT_EQ(g.call_c<int32_t>(kNextRandomAt, seed), 69070);
  EXPECT_EQ(g.word(seed), 69070);
  g.words(seed, {0x80000000u});
  const uint32_t wrapped = 0x80000000u * 69069u + 1u;
  EXPECT_EQ(static_cast<uint32_t>(g.call_c<int32_t>(kNextRandomAt, seed)), wrapped);
}

TEST(EngineRandom, TheFractionScalesTheLow16BitsOfTheNextSeed) {
  EngineGuest g;
  g.f32(kRandomFractionScale, 0.25f);
  const uint32_t seed = g.alloc(4);
  g.words(seed, {0x1234});
  const uint32_t next = 0x1234u * 69069u + 1u;
  EXPECT_EQ(g.call_c<double>(kRandomFractionAt, seed), (next & 0xFFFF) * 0.25);
  EXPECT_EQ(static_cast<uint32_t>(g.word(seed)), next);
}

TEST(EngineRandom, TheClampAnswersInALOnly) {
  EngineGuest g;
  const struct {
    int32_t in;
    uint8_t out;
  } cases[] = {{-129, 0x80},
               {-128, 0x80},
               {-1, 0xFF},
               {0, 0},
               {127, 0x7F},
               {128, 0x7F},
               {300, 0x7F},
               {std::numeric_limits<int32_t>::min(), 0x80},
               {std::numeric_limits<int32_t>::max(), 0x7F}};
  for (const auto& k : cases) {
    g.c.eax = 0xA5A5A5A5u;
    EXPECT_EQ(g.call_c<uint32_t>(kClampAt, k.in), 0xA5A5A500u | k.out) << k.in;
  }
}

TEST(EngineRandom, ColoursAreTruncatedAndCutToTheirLowByte) {
  EngineGuest g;
  g.f32(kColorByteScale, 1.0f);
  EXPECT_EQ(g.call_c<uint32_t>(kPack4At, 0.0f, 127.9f, 255.0f, 256.0f), 0x00FF7F00u);
  // Below zero wraps; NaN and out of range convert to 0x8000000000000000, whose low byte is 0.
  EXPECT_EQ(g.call_c<uint32_t>(kPack4At, -1.0f, std::numeric_limits<float>::quiet_NaN(), 3e30f, 0.99f), 0x000000FFu);
  g.f32(kColorByteScale, 255.0f);
  EXPECT_EQ(g.call_c<uint32_t>(kPack4At, 1.0f, 0.5f, 0.0f, 1.0f), 0xFF007FFFu);
  // Three components: byte 3 is the top byte of r's bit pattern (1.0f: 0x3F800000).
  EXPECT_EQ((recomp::call_c<uint32_t, kPackColorBytes3>(g.c, 1.0f, 0.5f, 0.0f)), 0x3F007FFFu);
}

}  // namespace
}  // namespace recomp::engine::testing

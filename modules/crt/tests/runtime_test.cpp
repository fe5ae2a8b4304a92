// Module-private state (strtok, environment, time texts), qsort with a guest comparator, the
// x87 control word, bounded formatting and calloc's size check.
#include <algorithm>
#include <random>

#include "modules/crt/tests/crt_fixture.h"

namespace recomp::crt {
namespace {

struct Runtime : ::testing::Test {
  Runtime() {
    g.install(engine_crt_entries());
    g.install(game_crt_entries());
    g.install(cgame_crt_entries());
  }
  uint32_t text(std::string_view s) {
    const uint32_t a = g.alloc(static_cast<uint32_t>(s.size() + 1));
    g.text(a, s);
    return a;
  }
  testing::CrtGuest g;
};

TEST_F(Runtime, StrtokKeepsOnePositionPerModule) {
  const uint32_t space = text(" ");
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(0x4C23AE, text("a b"), space)), "a");
  EXPECT_EQ(api<GameCrt>::strtok(g.c, 0, space), 0u);
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(0x4C23AE, 0u, space)), "b");
  EXPECT_EQ(g.call_c<uint32_t>(0x4C23AE, 0u, space), 0u);
  const uint32_t line = text(",,x,,y,");
  const uint32_t comma = text(",");
  EXPECT_EQ(api<CgameCrt>::strtok(g.c, line, comma), line + 2);
  EXPECT_EQ(api<CgameCrt>::strtok(g.c, 0, comma), line + 5);
  EXPECT_EQ(api<CgameCrt>::strtok(g.c, 0, comma), 0u);
}

TEST_F(Runtime, EnvironmentIsPrivateToEachModule) {
  const uint32_t x = text("X");
  EXPECT_EQ(g.call_c<uint32_t>(0x4C29D0, x), 0u);
  EXPECT_EQ(g.call_c<int32_t>(0x4CF446, text("X=1")), 0);
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(0x4C29D0, text("x"))), "1");
  EXPECT_EQ(api<GameCrt>::getenv(g.c, x), 0u);
  EXPECT_EQ(g.call_c<int32_t>(0x4CF446, text("X=22")), 0);
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(0x4C29D0, x)), "22");
  EXPECT_EQ(g.call_c<int32_t>(0x4CF446, text("X=")), 0);
  EXPECT_EQ(g.call_c<uint32_t>(0x4C29D0, x), 0u);
  EXPECT_EQ(g.call_c<int32_t>(0x4CF446, text("novalue")), -1);
}

TEST_F(Runtime, LocaltimeAsctimeCtime) {
  const uint32_t t = g.alloc(4);
  w32(g.c, t, 315626635);
  const uint32_t tm = g.call_c<uint32_t>(0x4C3027, t);
  const int32_t expected[9] = {55, 3, 2, 2, 0, 80, 3, 1, 0};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(static_cast<int32_t>(r32(g.c, tm + 4 * i)), expected[i]) << i;
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(0x4C2F35, tm)), "Wed Jan 02 02:03:55 1980\n");
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(0x4C264C, t)), "Wed Jan 02 02:03:55 1980\n");
  w32(g.c, t, 0xFFFFFFFF);
  EXPECT_EQ(g.call_c<uint32_t>(0x4C264C, t), 0u);
  EXPECT_EQ(g.call_c<uint32_t>(0x4C3027, t), 0u);
  const int32_t now = g.call_c<int32_t>(0x4C3187, t);
  EXPECT_EQ(static_cast<int32_t>(r32(g.c, t)), now);
  EXPECT_GT(now, 1600000000);
}

TEST_F(Runtime, QsortWithAGuestComparator) {
  // Records of 8 bytes, keyed by their first word.
  const uint32_t base = g.alloc(40);
  g.words(base, {5, 50, 3, 30, 9, 90, 1, 10, 3, 31});
  const uint32_t ascending = g.stub([](CpuContext& c) {
    const int32_t a = static_cast<int32_t>(r32(c, arg(c, 1)));
    const int32_t b = static_cast<int32_t>(r32(c, arg(c, 2)));
    c.eax = static_cast<uint32_t>((a > b) - (a < b));
    ret(c);
  });
  g.call_c(0x4C3F6E, base, 5u, 8u, ascending);
  std::vector<uint32_t> keys;
  for (uint32_t i = 0; i < 5; ++i) keys.push_back(r32(g.c, base + 8 * i));
  EXPECT_EQ(keys, (std::vector<uint32_t>{1, 3, 3, 5, 9}));
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(r32(g.c, base + 8 * i + 4) / 10, keys[i]);  // records moved whole

  // A comparator with random answers only ever sees element addresses; the array stays a permutation.
  constexpr uint32_t n = 40;
  const uint32_t many = g.alloc(4 * n);
  for (uint32_t i = 0; i < n; ++i) w32(g.c, many + 4 * i, i);
  std::mt19937 random(3);
  bool inside = true;
  const uint32_t chaotic = g.stub([&](CpuContext& c) {
    for (uint32_t k = 1; k <= 2; ++k) {
      const uint32_t p = arg(c, k);
      inside = inside && p >= many && p < many + 4 * n && (p - many) % 4 == 0;
    }
    c.eax = static_cast<uint32_t>(static_cast<int32_t>(random() % 3) - 1);
    ret(c);
  });
  g.call_c(0x4C3F6E, many, n, 4u, chaotic);
  EXPECT_TRUE(inside);
  std::vector<uint32_t> values;
  for (uint32_t i = 0; i < n; ++i) values.push_back(r32(g.c, many + 4 * i));
  std::sort(values.begin(), values.end());
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(values[i], i);
}

TEST_F(Runtime, ControlfpMapsTheAbstractWord) {
  g.c.fpu_control = 0x27F;
  EXPECT_EQ(g.call_c<uint32_t>(0x4C4A18, 0xFFFFFFFFu, 0x8001Fu), 0x9001Fu);
  EXPECT_EQ(g.c.fpu_control, 0x27F);
  // Chop rounding and an unmasked zero-divide reach the control word and come back.
  EXPECT_EQ(g.call_c<uint32_t>(0x4C4A18, 0x300u, 0x308u), 0x90317u);
  EXPECT_EQ(g.c.fpu_control, 0xE7B);
  EXPECT_EQ(g.call_c<uint32_t>(0x4C4A18, 0u, 0u), 0x90317u);
}

TEST_F(Runtime, FormatCutKeepsTheBufferAndReturnsTheFullLength) {
  const uint32_t buffer = g.alloc(16);
  std::memset(g.c.memory + buffer, 'X', 16);
  Local args(g.c, 4);
  w32(g.c, args.address(), text("abcdefghij"));
  EXPECT_EQ(api<EngineCrt>::format_cut(g.c, buffer, 5, text("%s!"), VaArgs{args.address()}), 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g.c.memory + buffer), 6), std::string("abcd\0X", 6));
}

TEST_F(Runtime, SprintfWritesStopAtTheTopOfGuestMemory) {
  EXPECT_STOP(api<EngineCrt>::vsprintf(g.c, 0xFFFFFFFE, text("abcd"), VaArgs{g.c.esp}),
              "guest range 0xfffffffe + 4 runs past the end of the game's memory");
}

TEST_F(Runtime, CallocChecksTheProductAndClears) {
  EXPECT_EQ(api<EngineCrt>::calloc(g.c, 0x10000, 0x10001), 0u);  // product past 32 bits
  std::memset(g.c.memory + g.runtime.heap.heap_top, 0xCD, 64);
  const uint32_t p = api<EngineCrt>::calloc(g.c, 4, 6);
  for (uint32_t i = 0; i < 24; ++i) EXPECT_EQ(g.c.memory[p + i], 0) << i;
}

TEST_F(Runtime, GetcwdAnswersTheGameFolderWhenItFits) {
  const uint32_t buffer = g.alloc(128);
  EXPECT_EQ(g.call_c<uint32_t>(0x4C3E3B, buffer, 128), buffer);
  EXPECT_EQ(g.text_at(buffer), "C:\\GAME");
  g.text(buffer, "old");
  EXPECT_EQ(g.call_c<uint32_t>(0x4C3E3B, buffer, 5), 0u);
  EXPECT_EQ(g.text_at(buffer), "old");
}

TEST_F(Runtime, PrintfGoesToStandardOutputWithoutCarriageReturns) {
  const std::string out =
      recomp::testing::capture_stdout([&] { EXPECT_EQ(g.call_c<int32_t>(0x4C2ABF, text("%s %d\n"), text("a"), 5), 4); });
  EXPECT_EQ(out, "a 5\n");
}

}  // namespace
}  // namespace recomp::crt

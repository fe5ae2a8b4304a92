#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/src/host/kernel32/search.h"
#include "runtime/src/host/kernel32/tests/kernel32_fixture.h"
#include "runtime/src/host/kernel32/text.h"
#include "runtime/src/sys/guest_memory.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::Kernel32Test;

constexpr uint32_t kWhole = 0xFFFFFFFFu;

TEST_F(Kernel32Test, EightBitTextFunctions) {
  const uint32_t word = text("a\xE9z");
  EXPECT_EQ(call("lstrlenA", word), 3u);
  const uint32_t buffer = g.alloc(16);
  EXPECT_EQ(call("lstrcpyA", buffer, word), buffer);
  EXPECT_EQ(call("lstrcatA", buffer, text("q")), buffer);
  EXPECT_EQ(guest_text(buffer), "a\xE9zq");

  struct Compare {
    const char *a, *b;
    uint32_t flags, a_count, b_count, result;
  } compares[] = {
      {"ABC", "abc", 1, kWhole, kWhole, 2}, {"ABC", "abc", 0, kWhole, kWhole, 1},
      {"ab", "abc", 0, kWhole, kWhole, 1},  {"abX", "abY", 0, 2, 2, 2},
      {"\xC9t\xE9", "\xE9T\xC9", 1, kWhole, kWhole, 2},  // Latin-1 letters fold too
      {"b", "a\xFF", 0, kWhole, kWhole, 3},
  };
  for (const Compare& k : compares)
    EXPECT_EQ(call("CompareStringA", 0x409, k.flags, text(k.a), k.a_count, text(k.b), k.b_count), k.result)
        << k.a << " / " << k.b;

  const uint32_t mapped = g.alloc(8);
  std::memset(guest_span(g.c, mapped, 8), '#', 8);
  EXPECT_EQ(call("LCMapStringA", 0x409, 0x200, text("a1z"), kWhole, mapped, 8), 4u);
  EXPECT_EQ(guest_text(mapped), "A1Z");
  std::memset(guest_span(g.c, mapped, 8), '#', 8);
  EXPECT_EQ(call("LCMapStringA", 0x409, 0x200, text("a1z"), kWhole, mapped, 0), 4u);
  EXPECT_EQ(g.c.memory[mapped], '#');
  EXPECT_EQ(call("LCMapStringA", 0x409, 0x300, text("aB"), 2, mapped, 1), 2u);  // cut, full count
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g.c.memory + mapped), 2), "A#");

  const uint8_t sample[] = {'g', 'a', 'F', '7', ' ', '\t', '~', 0xC9};
  const uint16_t types[] = {0x302, 0x382, 0x381, 0x284, 0x248, 0x228, 0x210, 0x200};
  const uint32_t source = g.alloc(9), out = g.alloc(32);
  std::memcpy(guest_span(g.c, source, 8), sample, 8);
  EXPECT_EQ(call("GetStringTypeA", 0x409, 1, source, 8, out), 1u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(r16(g.c, out + 2 * i), types[i]) << i;
  // -1: through the terminating 0, which gets its own word.
  w16(g.c, out + 18, 0xEEEE);
  EXPECT_EQ(call("GetStringTypeA", 0x409, 1, source, kWhole, out), 1u);
  EXPECT_EQ(r16(g.c, out + 16), 0x220);
  EXPECT_EQ(r16(g.c, out + 18), 0xEEEE);
}

TEST_F(Kernel32Test, CountsNeverRunPastTheTopOfGuestMemory) {
  const uint32_t types = g.alloc(0x40);
  std::memset(g.c.memory + 0xFFFFFFF0u, 'x', 16);
  std::memset(g.c.memory + kGuestSpace, 0x5A, 16);  // the guard tail
  EXPECT_EQ(call("GetStringTypeA", 0, 1, 0xFFFFFFF0u, 0x7FFFFFFFu, types), 1u);
  EXPECT_EQ(r16(g.c, types + 30), 0x302);
  EXPECT_EQ(r16(g.c, types + 32), 0);
  EXPECT_EQ(call("GetStringTypeA", 0, 1, 0xFFFFFFF0u, kWhole, types), 1u);
  EXPECT_EQ(call("GetStringTypeW", 1, types, 0x7FFFFFFFu, 0xFFFFFFF8u), 1u);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(g.c.memory[kGuestSpace + i], 0x5A) << i;
  EXPECT_EQ(call("lstrlenA", 0xFFFFFFF0u), 16u);
  EXPECT_EQ(call("MultiByteToWideChar", 0, 0, 0xFFFFFFF0u, kWhole, 0, 0), 16u);
}

TEST_F(Kernel32Test, WideTextFunctions) {
  const uint32_t abc = g.alloc(8), lower = g.alloc(8);
  write_guest_wide_string(g.c, abc, "ABC");
  write_guest_wide_string(g.c, lower, "abc");
  EXPECT_EQ(call("CompareStringW", 0, 1, abc, kWhole, lower, kWhole), 1u);  // case always counts
  EXPECT_EQ(call("CompareStringW", 0, 0, abc, 2, abc, 3), 1u);

  const uint32_t unit = g.alloc(4), mapped = g.alloc(4);
  g.words(unit, {0x0141});
  EXPECT_EQ(call("LCMapStringW", 0, 0x100, unit, 1, mapped, 2), 1u);
  EXPECT_EQ(r16(g.c, mapped), 0x0061);
  EXPECT_EQ(call("LCMapStringW", 0, 0, unit, 1, mapped, 2), 1u);
  EXPECT_EQ(r16(g.c, mapped), 0x0141);

  const uint32_t hi = text("hi"), wide = g.alloc(8);
  g.words(wide, {0xEEEEEEEE, 0xEEEEEEEE});
  EXPECT_EQ(call("MultiByteToWideChar", 1252, 0, hi, kWhole, wide, 0), 3u);
  EXPECT_EQ(r32(g.c, wide), 0xEEEEEEEEu);
  EXPECT_EQ(call("MultiByteToWideChar", 1252, 0, hi, kWhole, wide, 2), 3u);
  EXPECT_EQ(r32(g.c, wide), 0x00690068u);
  EXPECT_EQ(r16(g.c, wide + 4), 0xEEEE);

  const uint32_t smile = g.alloc(4), narrow = g.alloc(4);
  g.words(smile, {0x263A});
  EXPECT_EQ(call("WideCharToMultiByte", 0, 0, smile, kWhole, narrow, 4, 0, 0), 2u);
  EXPECT_EQ(g.c.memory[narrow], 0x3A);
  EXPECT_EQ(call("WideCharToMultiByte", 0, 0, smile, 0, narrow, 4, 0, 0), 0u);

  const uint32_t info = g.alloc(20);
  std::memset(guest_span(g.c, info, 20), 0x77, 20);
  EXPECT_EQ(call("GetCPInfo", 1252, info), 1u);
  EXPECT_EQ(r32(g.c, info), 1u);
  EXPECT_EQ(g.c.memory[info + 4], '?');
  EXPECT_EQ(g.c.memory[info + 17], 0);
  EXPECT_EQ(g.c.memory[info + 18], 0x77);
}

TEST(MulDiv, RoundsAsTheFormulaSays) {
  struct Case {
    int32_t a, b, c, result;
  } cases[] = {
      {10, 3, 4, 8},   {-10, 3, 4, -7}, {1, 1, 0, -1},        {7, 1, 2, 4},
      {100000, 100000, 1000, 10000000}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {0x40000000, 8, 2, 0},  // 2^33 / 2 keeps its low 32 bits
  };
  for (const Case& k : cases) EXPECT_EQ(kernel32::mul_div(k.a, k.b, k.c), k.result) << k.a << " " << k.b << " " << k.c;
}

TEST(Wildcards, MatchAsTheGuestExpects) {
  struct Case {
    const char *pattern, *name;
    bool match;
  } cases[] = {
      {"*.BSP", "a.bsp", true}, {"?.bsp", "ab.bsp", false}, {"?.bsp", "a.bsp", true},
      {"a*b", "ab", true},      {"a*b", "axxb", true},      {"a*b", "abx", false},
      {"*", "README", true},    {"*.*", "README", false},   {"", "", true},
      {"*a*b", "xaxxab", true}, {"a?", "a", false},         {"**", "", true},
  };
  for (const Case& k : cases) EXPECT_EQ(match_wildcard(k.pattern, k.name), k.match) << k.pattern << " " << k.name;
  std::string pattern;
  for (int i = 0; i < 30; ++i) pattern += "*a";
  EXPECT_FALSE(match_wildcard(pattern, std::string(199, 'a') + "b"));
  EXPECT_TRUE(match_wildcard(pattern + "*", std::string(199, 'a') + "b"));
}

TEST_F(Kernel32Test, DirectorySearchSnapshot) {
  parent.write("game/maps/b.bsp", "bb");
  parent.write("game/maps/A.bsp", "a");
  parent.write("game/maps/c.txt", "c");
  parent.write("game/README", "r");
  fs::create_directories(game() / "maps/d.bsp");
  fs::create_symlink("nowhere", game() / "maps/e.bsp");
  const uint32_t data = g.alloc(320);
  std::memset(guest_span(g.c, data, 320), 0x77, 320);

  const uint32_t search = call("FindFirstFileA", text("MAPS\\*.bsp"), data);
  ASSERT_NE(search, 0xFFFFFFFFu);
  EXPECT_EQ(r32(g.c, data), 0x20u);
  EXPECT_EQ(r32(g.c, data + 32), 1u);
  EXPECT_EQ(guest_text(data + 44), "A.bsp");
  for (uint32_t at = 4; at < 320; ++at) {
    const bool size_or_name = (at >= 32 && at < 36) || (at >= 44 && at < 49);
    if (!size_or_name) {
      ASSERT_EQ(g.c.memory[data + at], 0) << at;
    }
  }

  fs::remove(game() / "maps/b.bsp");  // the snapshot doesn't see later changes
  EXPECT_EQ(call("FindNextFileA", search, data), 1u);
  EXPECT_EQ(guest_text(data + 44), "b.bsp");
  EXPECT_EQ(r32(g.c, data + 32), 2u);
  EXPECT_EQ(call("FindNextFileA", search, data), 1u);
  EXPECT_EQ(guest_text(data + 44), "d.bsp");
  EXPECT_EQ(r32(g.c, data), 0x10u);
  EXPECT_EQ(call("FindNextFileA", search, data), 1u);
  EXPECT_EQ(guest_text(data + 44), "e.bsp");  // a dangling link stays, not a folder
  EXPECT_EQ(r32(g.c, data), 0x20u);
  g.runtime.last_error = 0;
  EXPECT_EQ(call("FindNextFileA", search, data), 0u);
  EXPECT_EQ(g.runtime.last_error, 18u);
  EXPECT_EQ(call("FindClose", search), 1u);
  g.runtime.last_error = 0;
  EXPECT_EQ(call("FindNextFileA", search, data), 0u);
  EXPECT_EQ(g.runtime.last_error, 18u);

  const uint32_t all = call("FindFirstFileA", text("*.*"), data);
  EXPECT_EQ(guest_text(data + 44), "README");
  EXPECT_EQ(call("FindNextFileA", all, data), 1u);
  EXPECT_EQ(guest_text(data + 44), "maps");
  EXPECT_EQ(call("FindFirstFileA", text("READ*"), data), all + 4);  // no slash: the game folder

  g.runtime.last_error = 0;
  const uint32_t next = g.runtime.next_handle;
  EXPECT_EQ(call("FindFirstFileA", text("nothing\\*"), data), 0xFFFFFFFFu);
  EXPECT_EQ(g.runtime.last_error, 2u);
  EXPECT_EQ(call("FindFirstFileA", text("maps\\*.wav"), data), 0xFFFFFFFFu);
  EXPECT_EQ(g.runtime.next_handle, next);  // no handle used up
}

}  // namespace
}  // namespace recomp

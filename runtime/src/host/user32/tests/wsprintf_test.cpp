#include "runtime/src/host/user32/wsprintf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/src/host/mod/import_table.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::TestGuest;

// wsprintfA through its thunk with the C convention: the helper checks that the handler popped
// only its return address.
std::string wsprintf(TestGuest& g, const std::string& format, const std::vector<uint32_t>& args,
                     uint32_t* result = nullptr) {
  const uint32_t buffer = g.alloc(1100), fmt = g.alloc(static_cast<uint32_t>(format.size() + 1));
  g.text(fmt, format);
  const uint32_t target = g.thunk("user32.dll!wsprintfA", resolve_import("user32.dll", "wsprintfA"));
  // Up to four argument words; unused ones are zero.
  std::vector<uint32_t> w = args;
  w.resize(4, 0);
  const uint32_t n = g.call_c<uint32_t>(target, buffer, fmt, w[0], w[1], w[2], w[3]);
  if (result) *result = n;
  return std::string(reinterpret_cast<const char*>(g.c.memory + buffer));
}

TEST(Wsprintf, ConversionTable) {
  TestGuest g;
  const uint32_t ab = g.alloc(8), long_text = g.alloc(8);
  g.text(ab, "ab");
  g.text(long_text, "abcdef");
  struct Case {
    const char* format;
    std::vector<uint32_t> args;
    std::string expected;
  };
  const Case cases[] = {
      {"%-4s|", {ab}, "ab  |"},
      {"%04x", {255}, "00ff"},
      {"%X", {3054}, "BEE"},
      {"%%", {}, "%"},
      {"a%qb", {}, "ab"},
      {"%06d", {static_cast<uint32_t>(-42)}, "000-42"},  // the fill goes before the sign
      {"%d %i %u", {static_cast<uint32_t>(-1), 0x80000000u, 0xFFFFFFFFu}, "-1 -2147483648 4294967295"},
      {"%s|", {0}, "|"},
      {"x%-5", {}, "x     "},
      {"%5.2s", {long_text}, "   ab"},
      {"%.3d", {7}, "007"},
      {"%.3d", {static_cast<uint32_t>(-7)}, "-007"},
      {"%#x %#X", {255, 255}, "0xff 0XFF"},
      {"%lu %hd %ld", {5, 6, 7}, "5 6 7"},
      {"%+ d", {3}, "3"},
      {"%c%c", {0x141, 'z'}, "Az"},  // the low byte
  };
  for (const Case& k : cases) EXPECT_EQ(wsprintf(g, k.format, k.args), k.expected) << k.format;
}

TEST(Wsprintf, CharacterAboveAsciiIsOneByte) {
  TestGuest g;
  uint32_t n = 0;
  EXPECT_EQ(wsprintf(g, "%c", {0xE9}, &n), "\xE9");
  EXPECT_EQ(n, 1u);
}

TEST(Wsprintf, OutputStopsAtWindowsLimit) {
  TestGuest g;
  const uint32_t text = g.alloc(2001), buffer = g.alloc(1100), fmt = g.alloc(4);
  g.text(text, std::string(2000, 'x'));
  g.text(fmt, "%s");
  w8(g.c, buffer + 1024, 0x5A);  // canary
  const uint32_t target = g.thunk("user32.dll!wsprintfA", resolve_import("user32.dll", "wsprintfA"));
  EXPECT_EQ(g.call_c<uint32_t>(target, buffer, fmt, text), 1023u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.c.memory + buffer)), std::string(1023, 'x'));
  EXPECT_EQ(r8(g.c, buffer + 1024), 0x5Au);

  // A width far past the limit neither overflows nor fills past it.
  EXPECT_EQ(wsprintf(g, "%99999999999999999999d", {1}).size(), 1023u);
}

TEST(Wsprintf, TextRunningIntoTheTopOfMemoryStops) {
  TestGuest g;
  for (uint32_t a = 0xFFFFFFFC; a != 0; ++a) w8(g.c, a, 'y');
  EXPECT_STOP(wsprintf(g, "%s", {0xFFFFFFFC}), "guest range 0xfffffffc + 5 runs past the end of the game's memory");
  w8(g.c, 0xFFFFFFFF, 0);
  EXPECT_EQ(wsprintf(g, "%s", {0xFFFFFFFC}), "yyy");
}

TEST(Wsprintf, WvsprintfTakesAnArgumentListAndPopsTwelve) {
  TestGuest g;
  const uint32_t buffer = g.alloc(64), fmt = g.alloc(16), list = g.alloc(8);
  g.text(fmt, "%d-%x");
  g.words(list, {12, 0xab});
  const uint32_t target = g.thunk("user32.dll!wvsprintfA", resolve_import("user32.dll", "wvsprintfA"));
  const uint32_t esp = g.c.esp;
  EXPECT_EQ(g.call_std<uint32_t>(target, buffer, fmt, list), 5u);  // checks the 12 bytes popped
  EXPECT_EQ(g.c.esp, esp);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.c.memory + buffer)), "12-ab");
}

}  // namespace
}  // namespace recomp

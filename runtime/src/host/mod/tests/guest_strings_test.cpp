#include "runtime/src/host/mod/guest_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/src/cpu/guest.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::TestGuest;

constexpr uint32_t kAt = 0x20000000u;

std::vector<uint16_t> units(const CpuContext& c, uint32_t address, size_t count) {
  std::vector<uint16_t> out;
  for (size_t i = 0; i < count; ++i) out.push_back(r16(c, address + 2 * static_cast<uint32_t>(i)));
  return out;
}

TEST(GuestStrings, EightBitTextReadsAsLatin1OrRawBytes) {
  TestGuest g;
  g.text(kAt, "A\x80\xE9\xFFz");
  EXPECT_EQ(read_guest_string(g.c, kAt), "A\xC2\x80\xC3\xA9\xC3\xBFz");
  EXPECT_EQ(read_guest_bytes(g.c, kAt), "A\x80\xE9\xFFz");
  EXPECT_EQ(read_guest_string(g.c, kAt + 5), "");
}

TEST(GuestStrings, AddressZeroReadsEmpty) {
  TestGuest g;
  g.text(0, "not a string");
  EXPECT_EQ(read_guest_string(g.c, 0), "");
  EXPECT_EQ(read_guest_bytes(g.c, 0), "");
  EXPECT_EQ(read_guest_wide_string(g.c, 0), "");
}

TEST(GuestStrings, WideTextReplacesEverySurrogateUnit) {
  TestGuest g;
  // A, e-acute, euro, a valid pair (U+1F600), a lone low surrogate, B.
  const uint16_t text[] = {0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xDC00, 0x42, 0, 0x43};
  for (size_t i = 0; i < std::size(text); ++i) w16(g.c, kAt + 2 * static_cast<uint32_t>(i), text[i]);
  EXPECT_EQ(read_guest_wide_string(g.c, kAt), "A\xC3\xA9\xE2\x82\xAC???B");
}

TEST(GuestStrings, WideWritesOneUnitPerCharacterThenZero) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<uint16_t> units;  // including the 0 unit
  };
  const Case cases[] = {
      {"empty", "", {0}},
      {"BMP characters", "A\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF", {0x41, 0xE9, 0x20AC, 0xFFFF, 0}},
      {"above U+FFFF", "a\xF0\x9F\x98\x80z", {'a', '?', 'z', 0}},
      {"lone continuation byte", "\x80", {'?', 0}},
      {"byte never in UTF-8", "\xFF", {'?', 0}},
      {"lead byte before ASCII", "\xC3" "A", {'?', 'A', 0}},
      {"encoded surrogate", "\xED\xA0\x80", {'?', 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestGuest g;
    for (uint32_t i = 0; i < 16; ++i) w16(g.c, kAt + 2 * i, 0x5555);
    write_guest_wide_string(g.c, kAt, k.text);
    std::vector<uint16_t> expected = k.units;
    expected.push_back(0x5555);  // the unit after the 0 is untouched
    EXPECT_EQ(units(g.c, kAt, expected.size()), expected);
  }
}

TEST(GuestStrings, WideTextRoundTrips) {
  TestGuest g;
  const std::string text = "Caf\xC3\xA9 \xE2\x82\xAC" "5 \xE4\xB8\xAD";
  write_guest_wide_string(g.c, kAt, text);
  EXPECT_EQ(read_guest_wide_string(g.c, kAt), text);
}

TEST(GuestStrings, EightBitWritesTheBytesThenZero) {
  TestGuest g;
  g.words(kAt, {0x55555555u, 0x55555555u});
  write_guest_string(g.c, kAt, std::string("a\xE9\xFF", 3));
  EXPECT_EQ(r32(g.c, kAt), 0x00FFE961u);
  EXPECT_EQ(r8(g.c, kAt + 4), 0x55u);
  write_guest_string(g.c, kAt, "");
  EXPECT_EQ(r8(g.c, kAt), 0u);
  EXPECT_EQ(r8(g.c, kAt + 1), 0xE9u);
}

}  // namespace
}  // namespace recomp

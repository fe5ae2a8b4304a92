// The bounded copies, the comparisons, case and slash changes, printable-text cleaning and the
// two formatters at their engine addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kFormatToStaticBufferAt = 0x43d610;
constexpr uint32_t kAppendStringBoundedAt = 0x43dc70;
constexpr uint32_t kLowercaseStringAt = 0x43dcd0;
constexpr uint32_t kCopyStringBoundedAt = 0x43dd10;
constexpr uint32_t kCompareStringsNoCaseAt = 0x43dd60;
constexpr uint32_t kCompareNoCaseAt = 0x43de00;
constexpr uint32_t kFormatStringAt = 0x43de20;
constexpr uint32_t kConvertBackslashesAt = 0x43deb0;
constexpr uint32_t kCleanPrintableTextAt = 0x43df10;

// A guest buffer of n bytes filled with 0xCD.
uint32_t filled(EngineGuest& g, uint32_t n) {
  const uint32_t a = g.alloc(n);
  for (uint32_t i = 0; i < n; ++i) w8(g.c, a + i, 0xCD);
  return a;
}

std::string bytes(EngineGuest& g, uint32_t a, uint32_t n) {
  std::string s(n, '\0');
  for (uint32_t i = 0; i < n; ++i) s[i] = static_cast<char>(r8(g.c, a + i));
  return s;
}

TEST(EngineStrings, ComparisonsFoldLettersUpAndAnswerOnlyMinusOneZeroOrOne) {
  EngineGuest g;
  struct Row {
    const char* a;
    const char* b;
    int32_t count;  // -2: CompareNoCase
    int32_t expected;
  };
  const Row rows[] = {
      {"Colour", "cOLOUR", -2, 0},
      {"a", "z", -2, -1},  // one, not the distance
      {"z", "a", -2, 1},
      {"abc", "ab", -2, 1},
      {"_", "a", -2, 1},      // 'a' compares as 'A', below '_'
      {"\xE9", "a", -2, -1},  // signed bytes: 0x80-0xFF before ASCII
      {"[", "{", -2, -1},     // only letters fold
      {"abcdef", "ABCxyz", 3, 0},
      {"abcdef", "ABCxyz", 4, -1},
      {"a", "b", 0, 0},
      {"ab", "AB", 99, 0},  // equal up to the terminator
  };
  for (const Row& r : rows) {
    const uint32_t a = g.put_text(r.a), b = g.put_text(r.b);
    const int32_t got = r.count == -2 ? g.call_c<int32_t>(kCompareNoCaseAt, a, b)
                                      : g.call_c<int32_t>(kCompareStringsNoCaseAt, a, b, r.count);
    EXPECT_EQ(got, r.expected) << r.a << " / " << r.b << " / " << r.count;
  }
}

TEST(EngineStrings, BoundedCopiesTerminateZeroFillAndReport) {
  EngineGuest g;
  struct Row {
    std::string source;
    int32_t size;
    std::string result;  // all size bytes
  };
  const Row rows[] = {
      {"abcdefgh", 4, std::string("abc\0", 4)},
      {"ab", 6, std::string("ab\0\0\0\0", 6)},
      {"ab", 1, std::string("\0", 1)},  // just the terminator
  };
  for (const Row& r : rows) {
    const uint32_t to = filled(g, 8);
    g.call_c(kCopyStringBoundedAt, to, g.put_text(r.source), r.size);
    EXPECT_EQ(bytes(g, to, static_cast<uint32_t>(r.size)), r.result) << r.size;
    EXPECT_EQ(r8(g.c, to + static_cast<uint32_t>(r.size)), 0xCD) << r.size;
  }
  const uint32_t to = filled(g, 4);
  const Reported none = g.report_of([&] { g.call_c(kCopyStringBoundedAt, to, 0u, 4); });
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.text, "copy: no source");
  const Reported no_room = g.report_of([&] { g.call_c(kCopyStringBoundedAt, to, g.put_text("x"), 0); });
  EXPECT_EQ(no_room.code, 0);
  EXPECT_EQ(no_room.text, "copy: size below 1");
  EXPECT_EQ(r8(g.c, to), 0xCD);

  struct AppendRow {
    std::string destination;
    std::string source;
    int32_t size;
    std::string result;  // all size bytes
  };
  const AppendRow appends[] = {
      {"ab", "cdef", 5, std::string("abcd\0", 5)},
      {"ab", "c", 6, std::string("abc\0\0\0", 6)},
      {"", "xyz", 1, std::string("\0", 1)},
  };
  for (const AppendRow& r : appends) {
    const uint32_t buffer = filled(g, 8);
    g.text(buffer, r.destination);
    g.call_c(kAppendStringBoundedAt, buffer, r.size, g.put_text(r.source));
    EXPECT_EQ(bytes(g, buffer, static_cast<uint32_t>(r.size)), r.result) << r.destination << r.source;
    EXPECT_EQ(r8(g.c, buffer + static_cast<uint32_t>(r.size)), 0xCD);
  }
  // Already full, or no room at all: fatal, nothing written.
  for (const int32_t size : {5, 0, -1}) {
    const uint32_t buffer = filled(g, 8);
    g.text(buffer, "abcde");
    const Reported full =
        g.report_of([&] { g.call_c(kAppendStringBoundedAt, buffer, size, g.put_text("f")); });
    EXPECT_EQ(full.code, 0);
    EXPECT_EQ(full.text, "append: already full");
    EXPECT_EQ(bytes(g, buffer, 7), std::string("abcde\0\xCD", 7));
  }
}

TEST(EngineStrings, CaseSlashesAndPrintableTextChangeInPlace) {
  EngineGuest g;
  const uint32_t mixed = g.put_text("MiXeD_\xC9Z9");
  EXPECT_EQ(g.call_c<uint32_t>(kLowercaseStringAt, mixed), mixed);
  EXPECT_EQ(g.text_at(mixed), "mixed_\xC9z9");  // the runtime's tolower: only A-Z

  const uint32_t path = g.put_text("a\\b\\\\c/");
  g.call_c(kConvertBackslashesAt, path);
  EXPECT_EQ(g.text_at(path), "a/b//c/");
  g.call_c(kConvertBackslashesAt, 0u);  // nothing to change

  struct Row {
    std::string text;
    std::string clean;
  };
  const Row rows[] = {
      {"^1Hi^^2 there\t", "Hi^ there"},
      {"end^", "end^"},
      {"^^", "^^"},
      {"a\x80\x7F\x1B[b~", "a[b~"},
      {"", ""},
  };
  for (const Row& r : rows) {
    const uint32_t text = g.put_text(r.text);
    EXPECT_EQ(g.call_c<uint32_t>(kCleanPrintableTextAt, text), text);
    EXPECT_EQ(g.text_at(text), r.clean) << r.text;
  }
}

TEST(EngineStrings, StaticBuffersTakeTurnsAndHoldAtMost16383Characters) {
  EngineGuest g;
  g.words(kStaticFormatCounter, {0});
  const uint32_t format = g.put_text("call %d");
  const uint32_t first = g.call_c<uint32_t>(kFormatToStaticBufferAt, format, 1);
  const uint32_t second = g.call_c<uint32_t>(kFormatToStaticBufferAt, format, 2);
  EXPECT_EQ(first, kStaticFormatBufferA);
  EXPECT_EQ(second, kStaticFormatBufferB);
  EXPECT_EQ(g.text_at(first), "call 1");  // two results live together
  EXPECT_EQ(g.call_c<uint32_t>(kFormatToStaticBufferAt, format, 3), first);
  EXPECT_EQ(g.text_at(first), "call 3");
  EXPECT_EQ(g.text_at(second), "call 2");
  EXPECT_EQ(g.word(kStaticFormatCounter), 3);

  // A longer text is cut in its buffer (the guest's unbounded vsprintf ran past it).
  const uint32_t past = kStaticFormatBufferB + 16384;
  w8(g.c, past, 'P');
  const uint32_t text = g.put_text(std::string(20000, 'x'));
  uint32_t cut = 0;
  const std::string note =
      g.trace_of([&] { cut = g.call_c<uint32_t>(kFormatToStaticBufferAt, g.put_text("%s"), text); });
  EXPECT_EQ(cut, kStaticFormatBufferB);
  EXPECT_EQ(g.text_at(cut), std::string(16383, 'x'));
  EXPECT_EQ(r8(g.c, past), 'P');
  EXPECT_NE(note.find("16383"), std::string::npos) << note;
}

TEST(EngineStrings, FormatStringWarnsWithTheFullLengthAndCuts) {
  EngineGuest g;
  struct Row {
    std::string text;
    std::vector<std::string> warned;
    std::string result;
  };
  const Row rows[] = {
      {"abcdefghij", {"10 chars do not fit in 8 bytes"}, "abcdefg"},
      {"abcdefgh", {"8 chars do not fit in 8 bytes"}, "abcdefg"},
      {"abcdefg", {}, "abcdefg"},
      {"ab", {}, std::string("ab\0\0\0\0\0", 7)},  // zero-filled to size - 1
  };
  const uint32_t format = g.put_text("%s");
  for (const Row& r : rows) {
    g.printed.clear();
    const uint32_t to = filled(g, 12);
    EXPECT_EQ(g.call_c<uint32_t>(kFormatStringAt, to, 8, format, g.put_text(r.text)), to);
    EXPECT_EQ(g.printed_on(kConsole), r.warned) << r.text;
    EXPECT_EQ(bytes(g, to, 8), std::string(r.result).append(8 - r.result.size(), '\0')) << r.text;
    EXPECT_EQ(r8(g.c, to + 8), 0xCD);
  }

  // Past the 65,536-byte work buffer the text is cut there; the warning still has the full length.
  g.printed.clear();
  const uint32_t big = g.alloc(70001);
  const std::string note = g.trace_of([&] {
    g.call_c<uint32_t>(kFormatStringAt, big, 70001, format, g.put_text(std::string(70000, 'y')));
  });
  EXPECT_EQ(g.text_at(big), std::string(65535, 'y'));
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{});
  EXPECT_NE(note.find("65535"), std::string::npos) << note;

  // A destination without room gets nothing (the guest's copy count wrapped to 4 GiB).
  const uint32_t none = filled(g, 4);
  const std::string nothing = g.trace_of([&] { g.call_c<uint32_t>(kFormatStringAt, none, 0, format, g.put_text("ab")); });
  EXPECT_EQ(bytes(g, none, 4), std::string(4, '\xCD'));
  EXPECT_NE(nothing.find("nothing written"), std::string::npos) << nothing;
}

}  // namespace
}  // namespace recomp::engine::testing

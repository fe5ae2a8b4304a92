// Tests of text.h over the module profiles.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cgame/framework/profile.h"
#include "game/framework/profile.h"
#include "modules/framework/testing/module_guest.h"
#include "modules/framework/text.h"

namespace recomp::fw::testing {
namespace {

template <class P>
class TextTest : public ::testing::Test {
 protected:
  static constexpr const TextProfile& t = P::kText;

  TextTest() {
    g.print_at(t.print_warning, "warning");
    g.error_at(t.report_error);
    if (t.format_too_long_text) g.text(t.format_too_long_text, "%i of %i");
    if (t.copy_null_source_text) g.text(t.copy_null_source_text, "null source");
    if (t.copy_size_below_one_text) g.text(t.copy_size_below_one_text, "size below one");
    if (t.key_text_too_long_text) g.text(t.key_text_too_long_text, "key text too long");
    g.text(t.empty_text, "");
  }

  // A guest buffer of n bytes filled with 0xCD.
  uint32_t filled(uint32_t n) {
    const uint32_t a = g.alloc(n);
    for (uint32_t i = 0; i < n; ++i) w8(g.c, a + i, 0xCD);
    return a;
  }
  std::string bytes(uint32_t a, uint32_t n) {
    std::string s(n, '\0');
    for (uint32_t i = 0; i < n; ++i) s[i] = static_cast<char>(r8(g.c, a + i));
    return s;
  }
  // Runs a call that must end in the error report; returns what was reported.
  template <class F>
  Reported reported(F&& call) {
    try {
      call();
    } catch (const Reported& r) {
      return r;
    }
    ADD_FAILURE() << "nothing was reported";
    return {-1, ""};
  }

  ModuleGuest<P> g;
};
using TextProfiles = ::testing::Types<game::GameFw, cgame::CgameFw>;
TYPED_TEST_SUITE(TextTest, TextProfiles);

TYPED_TEST(TextTest, CompareFoldsOnlyLettersUpAndComparesSignedBytes) {
  auto& g = this->g;
  struct Row {
    const char* a;
    const char* b;
    int32_t count;  // -2: the routine without a count
    int32_t expected;
  };
  const Row rows[] = {
      {"Light", "LIGHT", -2, 0},
      {"a", "B", -2, -1},
      {"abc", "ab", -2, 1},
      {"ab", "abc", -2, -1},
      {"[", "{", -2, -1},     // '{' is not folded
      {"_", "a", -2, 1},      // 'a' compares as 'A'; stricmp would say -1
      {"\xE9", "a", -2, -1},  // signed: 0x80-0xFF before ASCII
      {"abcdef", "ABCxyz", 3, 0},
      {"abcdef", "ABCxyz", 4, -1},
      {"a", "b", 0, 0},
      {"abc", "abd", -1, -1},  // a negative count sets no limit
  };
  for (const Row& r : rows) {
    const uint32_t a = g.put_text(r.a), b = g.put_text(r.b);
    const int32_t got = r.count == -2 ? g.template call_c<int32_t>(this->t.compare_no_case, a, b)
                                      : g.template call_c<int32_t>(this->t.compare_no_case_n, a, b, r.count);
    EXPECT_EQ(got, r.expected) << r.a << " / " << r.b << " / " << r.count;
  }
}

TYPED_TEST(TextTest, StaticBuffersTakeTurnsAndCutALongText) {
  auto& g = this->g;
  const auto& t = this->t;
  const uint32_t d = g.put_text("%d");
  const uint32_t first = g.template call_c<uint32_t>(t.format_to_static, d, 1);
  const uint32_t second = g.template call_c<uint32_t>(t.format_to_static, d, 2);
  const uint32_t third = g.template call_c<uint32_t>(t.format_to_static, d, 3);
  EXPECT_EQ(first, t.format_buffers[0]);
  EXPECT_EQ(second, t.format_buffers[1]);
  EXPECT_EQ(third, t.format_buffers[0]);
  EXPECT_EQ(g.text_at(second), "2");
  EXPECT_EQ(g.text_at(third), "3");
  EXPECT_EQ(r32(g.c, t.format_counter), 3u);

  // The next call takes the second buffer; the word after it must survive a 20,000-character text.
  const uint32_t after = t.format_buffers[1] + 16384;
  g.words(after, {0x5A5A5A5A});
  const uint32_t s = g.put_text("%s");
  const uint32_t cut = g.template call_c<uint32_t>(t.format_to_static, s, g.put_text(std::string(20000, 'x')));
  EXPECT_EQ(cut, t.format_buffers[1]);
  EXPECT_EQ(g.text_at(cut), std::string(16383, 'x'));
  EXPECT_EQ(r32(g.c, after), 0x5A5A5A5Au);
}

TYPED_TEST(TextTest, FormatStringWarnsAndCutsToTheSize) {
  auto& g = this->g;
  const auto& t = this->t;
  const uint32_t s = g.put_text("%s");
  struct Row {
    std::string text;
    int32_t size;
    std::string expected;  // the first size + 1 bytes afterwards (or 4 when nothing is written)
    bool warned;
  };
  const Row rows[] = {
      {"abcdef", 4, std::string("abc\0\xCD", 5), true},
      {"abcdef", 6, std::string("abcde\0\xCD", 7), true},  // no room for the terminator
      {"abcdef", 7, std::string("abcdef\0\xCD", 8), false},
      {"ab", 6, std::string("ab\0\0\0\0\xCD", 7), false},  // zero-filled to the end
      {"abcdef", 0, std::string(4, '\xCD'), true},        // nothing written
      {"abcdef", -5, std::string(4, '\xCD'), true},
  };
  for (const Row& r : rows) {
    g.printed.clear();
    const uint32_t dst = this->filled(16);
    g.template call_c(t.format_string, dst, r.size, s, g.put_text(r.text));
    EXPECT_EQ(this->bytes(dst, static_cast<uint32_t>(r.expected.size())), r.expected) << r.text << " " << r.size;
    const std::vector<Printed> warning{{"warning", std::to_string(r.text.size()) + " of " + std::to_string(r.size)}};
    EXPECT_EQ(g.printed, r.warned ? warning : std::vector<Printed>{}) << r.size;
  }

  // Longer than the 64 KiB work area: the warning has the full length, the copy its head.
  g.printed.clear();
  const uint32_t dst = this->filled(100);
  g.template call_c(t.format_string, dst, 100, s, g.put_text(std::string(70000, 'y')));
  EXPECT_EQ(g.text_at(dst), std::string(99, 'y'));
  EXPECT_EQ(g.printed, (std::vector<Printed>{{"warning", "70000 of 100"}}));
}

TYPED_TEST(TextTest, CopyStringBoundedCutsTerminatesAndReports) {
  auto& g = this->g;
  const auto& t = this->t;
  const uint32_t five = g.put_text("abcde");
  struct Row {
    uint32_t source;
    int32_t size;
    std::string expected;
  };
  const Row rows[] = {
      {five, 3, std::string("ab\0\xCD", 4)},
      {five, 1, std::string("\0\xCD", 2)},
      {g.put_text("ab"), 6, std::string("ab\0\0\0\0\xCD", 7)},
  };
  for (const Row& r : rows) {
    const uint32_t dst = this->filled(16);
    g.template call_c(t.copy_bounded, dst, r.source, r.size);
    EXPECT_EQ(this->bytes(dst, static_cast<uint32_t>(r.expected.size())), r.expected) << r.size;
  }

  const uint32_t dst = this->filled(16);
  const Reported null_source = this->reported([&] { g.template call_c(t.copy_bounded, dst, 0u, 8); });
  EXPECT_EQ(null_source.code, 0);
  EXPECT_EQ(null_source.text, "null source");
  const Reported no_room = this->reported([&] { g.template call_c(t.copy_bounded, dst, five, 0); });
  EXPECT_EQ(no_room.code, 0);
  EXPECT_EQ(no_room.text, "size below one");
  EXPECT_EQ(this->bytes(dst, 4), std::string(4, '\xCD'));
}

TYPED_TEST(TextTest, FindValueInKeyTextSearchesPairsCaseSensitively) {
  auto& g = this->g;
  const auto& t = this->t;
  struct Row {
    const char* text;
    const char* key;
    const char* value;  // nullptr: the empty text itself
  };
  const Row rows[] = {
      {"\\name\\Player\\model\\blue", "model", "blue"},
      {"name\\Player", "name", "Player"},  // no leading backslash
      {"\\name\\Player", "Name", nullptr},
      {"\\name\\", "name", ""},  // a value buffer holding an empty value
      {"\\name\\", "model", nullptr},
      {"\\name", "name", nullptr},  // the key runs into the terminator
      {"\\a\\1\\a\\2", "a", "1"},
  };
  for (const Row& r : rows) {
    const uint32_t got = g.template call_c<uint32_t>(t.find_value, g.put_text(r.text), g.put_text(r.key));
    if (r.value == nullptr) {
      EXPECT_EQ(got, t.empty_text) << r.text << " " << r.key;
    } else {
      EXPECT_TRUE(got == t.value_buffers[0] || got == t.value_buffers[1]) << r.text;
      EXPECT_EQ(g.text_at(got), r.value) << r.text << " " << r.key;
    }
  }
  EXPECT_EQ(g.template call_c<uint32_t>(t.find_value, 0u, g.put_text("a")), t.empty_text);
  EXPECT_EQ(g.template call_c<uint32_t>(t.find_value, g.put_text("\\a\\1"), 0u), t.empty_text);
}

TYPED_TEST(TextTest, FindValueInKeyTextTakesTurnsReportsLongTextsAndCutsSegments) {
  auto& g = this->g;
  const auto& t = this->t;
  const uint32_t text = g.put_text("\\k\\v");
  const uint32_t key = g.put_text("k");
  EXPECT_EQ(g.template call_c<uint32_t>(t.find_value, text, key), t.value_buffers[1]);
  EXPECT_EQ(g.template call_c<uint32_t>(t.find_value, text, key), t.value_buffers[0]);
  EXPECT_EQ(g.template call_c<uint32_t>(t.find_value, text, key), t.value_buffers[1]);

  // 1,023 characters are accepted, 1,024 reported with code 1.
  EXPECT_EQ(g.template call_c<uint32_t>(t.find_value, g.put_text("\\k\\" + std::string(1020, 'v')), key),
            t.value_buffers[0]);
  const uint32_t too_long = g.put_text("\\k\\" + std::string(1021, 'v'));
  const Reported r = this->reported([&] { g.template call_c<uint32_t>(t.find_value, too_long, key); });
  EXPECT_EQ(r.code, 1);
  if (t.key_text_too_long_text) {
    EXPECT_EQ(r.text, "key text too long");
  }

  // A 600-character value stays inside its 512-byte buffer (the format counter follows it).
  w32(g.c, t.value_selector, 0);
  g.words(t.format_counter, {0x5A5A5A5A});
  const uint32_t got = g.template call_c<uint32_t>(t.find_value, g.put_text("\\k\\" + std::string(600, 'v')), key);
  EXPECT_EQ(got, t.value_buffers[1]);
  EXPECT_EQ(g.text_at(got), std::string(511, 'v'));
  EXPECT_EQ(r32(g.c, t.format_counter), 0x5A5A5A5Au);
}

// Game only: the name cut at the extension and the two name tables.
TEST(GameText, CopyNameWithoutExtensionCutsAtTheFirstDot) {
  ModuleGuest<game::GameFw> g;
  const auto& t = game::GameFw::kText;
  for (auto [in, out] : {std::pair{"models/a.b/c.tik", "models/a"}, {"noext", "noext"}, {".tik", ""}}) {
    const uint32_t dst = g.alloc(32);
    g.call_c(t.copy_name_without_extension, g.put_text(in), dst);
    EXPECT_EQ(g.text_at(dst), out);
  }
}

TEST(GameText, NameTablesFindWithStricmpAndLookUpInRange) {
  ModuleGuest<game::GameFw> g;
  const auto& t = game::GameFw::kText;
  g.text(t.empty_text, "");
  for (const NameTable& table : {t.short_names, t.named}) {
    for (int32_t i = 0; i < table.count; ++i) g.text(table.address + 16 * i, "n" + std::to_string(i));
    g.text(table.address + 16 * 2, "Head_A");
    g.text(table.address + 16 * 3, "head_a");  // a later equal entry is never found
  }
  struct Lookup {
    uint32_t find;
    uint32_t entry;
    NameTable table;
  };
  for (const Lookup& l : {Lookup{t.find_short_name_index, t.lookup_short_name, t.short_names},
                          Lookup{t.find_named_index, t.named_table_entry, t.named}}) {
    EXPECT_EQ(g.call_c<int32_t>(l.find, g.put_text("HEAD_a")), 2);
    EXPECT_EQ(g.call_c<int32_t>(l.find, g.put_text("n" + std::to_string(l.table.count - 1))), l.table.count - 1);
    EXPECT_EQ(g.call_c<int32_t>(l.find, g.put_text("n" + std::to_string(l.table.count))), -1);
    EXPECT_EQ(g.call_c<int32_t>(l.find, 0u), -1);
    EXPECT_EQ(g.call_c<uint32_t>(l.entry, 3), l.table.address + 48);
    EXPECT_EQ(g.call_c<uint32_t>(l.entry, l.table.count - 1), l.table.address + 16 * (l.table.count - 1));
    EXPECT_EQ(g.call_c<uint32_t>(l.entry, l.table.count), t.empty_text);
    EXPECT_EQ(g.call_c<uint32_t>(l.entry, -1), t.empty_text);
  }
}

// The mended paths (cut texts, a destination without room) leave one line under RECOMP_TRACE.
TEST(GameText, MendedPathsLeaveATraceNote) {
  ModuleGuest<game::GameFw> g;
  const auto& t = game::GameFw::kText;
  g.print_at(t.print_warning, "warning");
  g.text(t.format_too_long_text, "%i of %i");
  const uint32_t s = g.put_text("%s");
  const uint32_t long_text = g.put_text(std::string(20000, 'x'));
  const uint32_t value_text = g.put_text("\\k\\" + std::string(600, 'v'));
  const uint32_t key = g.put_text("k");
  const char* before = std::getenv("RECOMP_TRACE");
  const std::string saved = before ? before : "";
  setenv("RECOMP_TRACE", "1", 1);
  const std::string out = recomp::testing::capture_stdout([&] {
    g.call_c(t.format_string, g.alloc(4), 0, s, g.put_text("ab"));
    g.call_c<uint32_t>(t.format_to_static, s, long_text);
    g.call_c<uint32_t>(t.find_value, value_text, key);
  });
  if (before)
    setenv("RECOMP_TRACE", saved.c_str(), 1);
  else
    unsetenv("RECOMP_TRACE");
  EXPECT_EQ(out,
            "  gamex86.dll: FormatString: size 0, nothing written\n"
            "  gamex86.dll: FormatToStaticBuffer: a text of 20000 characters cut to 16383\n"
            "  gamex86.dll: FindValueInKeyText: a key or value cut to 511 characters\n");
}

}  // namespace
}  // namespace recomp::fw::testing

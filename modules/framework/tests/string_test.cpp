// Tests of string.h over the module profiles: each routine called at the module's address, with
// the format texts seeded where the module keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cgame/framework/profile.h"
#include "engine/framework/profile.h"
#include "game/framework/profile.h"
#include "modules/framework/testing/module_guest.h"

namespace recomp::fw::testing::string_test {

using std::string_literals::operator""s;

template <class P>
class StringTest : public ::testing::Test {
 protected:
  static constexpr const StringProfile& S = P::kString;

  void SetUp() override {
    g.text(S.number_format, "%d");
    g.text(S.number_format_b, "%u");
    g.text(S.float_format, "%f");
    if (S.float_format_32 != 0) g.text(S.float_format_32, "%f");
    if (S.true_text != 0) {
      g.text(S.false_text, "false");
      g.text(S.true_text, "true");
    }
  }

  // A String constructed empty, then given the text.
  uint32_t make(std::string_view text) {
    const uint32_t w = g.alloc(4);
    g.template call_this<uint32_t>(S.construct, w);
    g.template call_this<uint32_t>(S.assign_text, w, g.put_text(text));
    return w;
  }
  // A second String sharing w's representation.
  uint32_t share(uint32_t w) {
    const uint32_t other = make("");
    g.template call_this<uint32_t>(S.assign_string, other, w);
    return other;
  }
  uint32_t zero_word() {
    const uint32_t w = g.alloc(4);
    w32(g.c, w, 0);
    return w;
  }
  StringRep::View rep(uint32_t w) { return {g.c, r32(g.c, w)}; }
  std::string text(uint32_t w) { return g.text_at(rep(w).data()); }
  // The stored text by its length, embedded zero bytes included.
  std::string bytes(uint32_t w) {
    std::string out;
    for (int32_t i = 0; i < rep(w).length(); ++i) out += static_cast<char>(r8(g.c, rep(w).data() + i));
    return out;
  }
  bool freed(uint32_t block) {
    const auto& f = g.runtime.heap.freed_blocks;
    return std::find(f.begin(), f.end(), block) != f.end();
  }

  void reserve(uint32_t w, int32_t size, uint32_t keep = 1) { g.template call_this<void>(S.reserve, w, size, keep); }

  ModuleGuest<P> g;
};

using Profiles = ::testing::Types<game::GameFw, engine::EngineFw, cgame::CgameFw>;
TYPED_TEST_SUITE(StringTest, Profiles);

#define SKIP_WITHOUT(field) \
  if (TestFixture::S.field == 0) GTEST_SKIP() << "this copy has no " #field

// Saves and restores RECOMP_TRACE around a test that reads trace lines.
class ScopedTrace {
 public:
  ScopedTrace() {
    if (const char* v = std::getenv("RECOMP_TRACE")) saved_ = v;
    setenv("RECOMP_TRACE", "1", 1);
  }
  ~ScopedTrace() {
    if (saved_)
      setenv("RECOMP_TRACE", saved_->c_str(), 1);
    else
      unsetenv("RECOMP_TRACE");
  }

 private:
  std::optional<std::string> saved_;
};

// ---------------------------------------------------------------- Reserve, Detach, Truncate

TYPED_TEST(StringTest, ReserveOnANullWordRoundsTheCapacity) {
  auto& g = this->g;
  const std::pair<int32_t, int32_t> rows[] = {{1, 1}, {2, 20}, {20, 20}, {21, 40}, {40, 40}, {0, 0}};
  for (auto [size, capacity] : rows) {
    const uint32_t w = this->zero_word();
    this->reserve(w, size);
    ASSERT_NE(r32(g.c, w), 0u) << size;
    EXPECT_EQ(this->rep(w).capacity(), capacity) << size;
    EXPECT_NE(this->rep(w).data(), 0u) << size;  // size 0 too: a real 0-byte block
    EXPECT_EQ(this->rep(w).extra_owners(), 0) << size;
    EXPECT_EQ(this->rep(w).length(), 0) << size;
  }
}

TYPED_TEST(StringTest, ReserveAtTheCapacityReplacesTheBuffer) {
  const uint32_t w = this->make("abc");
  ASSERT_EQ(this->rep(w).capacity(), 20);
  const uint32_t old = this->rep(w).data();
  this->reserve(w, 20);
  EXPECT_NE(this->rep(w).data(), old);
  EXPECT_TRUE(this->freed(old));
  EXPECT_EQ(this->text(w), "abc");
  EXPECT_EQ(this->rep(w).capacity(), 20);

  // Below the capacity nothing moves; above it the text is kept only when asked.
  const uint32_t now = this->rep(w).data();
  this->reserve(w, 19);
  EXPECT_EQ(this->rep(w).data(), now);
  this->reserve(w, 21);
  EXPECT_EQ(this->rep(w).capacity(), 40);
  EXPECT_EQ(this->text(w), "abc");
}

TYPED_TEST(StringTest, ReserveBelowTheCapacitySplitsASharedRepresentation) {
  const uint32_t a = this->make("hello");
  const uint32_t b = this->share(a);
  const uint32_t shared = r32(this->g.c, a);
  const uint32_t buffer = this->rep(b).data();
  this->reserve(a, 5);
  EXPECT_NE(r32(this->g.c, a), shared);
  EXPECT_EQ(r32(this->g.c, b), shared);
  EXPECT_EQ(this->rep(b).extra_owners(), 0);
  EXPECT_EQ(this->rep(b).data(), buffer);
  EXPECT_EQ(this->text(a), "hello");
  EXPECT_EQ(this->text(b), "hello");
  EXPECT_EQ(this->rep(a).length(), 5);
  EXPECT_EQ(this->rep(a).extra_owners(), 0);
}

TYPED_TEST(StringTest, ReservePastWhatAHeapHoldsStops) {
  const uint32_t w = this->make("abc");
  EXPECT_STOP(this->reserve(w, 0x7FFFFFFF),
              std::string(TypeParam::kName) + ": the C runtime heap gave no 2147483660 bytes for a String");
}

TYPED_TEST(StringTest, DetachLeavesTheOtherOwnersOnTheOldRepresentation) {
  auto& g = this->g;
  const uint32_t a = this->make("abc");
  const uint32_t b = this->share(a);
  const uint32_t c = this->share(a);
  const uint32_t old = r32(g.c, a);
  ASSERT_EQ(this->rep(a).extra_owners(), 2);
  g.template call_this<void>(this->S.detach, a);
  EXPECT_NE(r32(g.c, a), old);
  EXPECT_EQ(r32(g.c, b), old);
  EXPECT_EQ(r32(g.c, c), old);
  EXPECT_EQ(this->rep(b).extra_owners(), 1);
  EXPECT_EQ(this->rep(a).extra_owners(), 0);
  EXPECT_EQ(this->text(a), "abc");
  EXPECT_EQ(this->rep(a).length(), 3);

  // Unshared: nothing changes.
  const uint32_t mine = r32(g.c, a);
  const uint32_t data = this->rep(a).data();
  g.template call_this<void>(this->S.detach, a);
  EXPECT_EQ(r32(g.c, a), mine);
  EXPECT_EQ(this->rep(a).data(), data);
}

TYPED_TEST(StringTest, Truncate) {
  auto& g = this->g;
  const uint32_t a = this->make("abcdef");
  const uint32_t b = this->share(a);
  g.template call_this<void>(this->S.truncate, a, 6);
  EXPECT_EQ(r32(g.c, a), r32(g.c, b));  // not shortened: still shared

  g.template call_this<void>(this->S.truncate, a, 2);
  EXPECT_EQ(this->text(a), "ab");
  EXPECT_EQ(this->text(b), "abcdef");

  g.template call_this<void>(this->S.truncate, a, 0);
  EXPECT_EQ(this->text(a), "");
  EXPECT_EQ(this->rep(a).length(), 0);
  EXPECT_EQ(this->rep(a).capacity(), 20);

  // A negative count empties the text and writes nothing before the buffer.
  const uint32_t c = this->make("xyz");
  const uint8_t before = r8(g.c, this->rep(c).data() - 1);
  g.template call_this<void>(this->S.truncate, c, -3);
  EXPECT_EQ(this->text(c), "");
  EXPECT_EQ(this->rep(c).length(), 0);
  EXPECT_EQ(r8(g.c, this->rep(c).data() - 1), before);
}

// ---------------------------------------------------------------- numbers

TYPED_TEST(StringTest, AppendsFormattedNumbersWithinTheirBuffer) {
  auto& g = this->g;
  const auto& S = this->S;
  const uint32_t a = this->make("x");
  const uint32_t b = this->share(a);
  EXPECT_EQ(g.template call_this<uint32_t>(S.append_number, a, 42), a);
  EXPECT_EQ(this->text(a), "x42");
  EXPECT_EQ(this->rep(a).length(), 3);
  EXPECT_EQ(this->text(b), "x");  // the other owner keeps its text
  EXPECT_EQ(this->rep(b).extra_owners(), 0);

  g.template call_this<uint32_t>(S.append_number_b, a, -1);
  EXPECT_EQ(this->text(a), "x424294967295");
  const uint32_t f = this->make("");
  g.template call_this<uint32_t>(S.append_float, f, 1.5f);
  EXPECT_EQ(this->text(f), "1.500000");

  // "%f" of 1e30 is 38 characters (17 significant digits, then zeros): the first 19 fit the
  // 20-byte buffer.
  const uint32_t big = this->make("");
  g.template call_this<uint32_t>(S.append_float, big, 1e30f);
  EXPECT_EQ(this->text(big), "1000000015047466200");
  EXPECT_EQ(this->rep(big).length(), 19);
}

TYPED_TEST(StringTest, ConcatenateNumberLeavesItsSourceAlone) {
  SKIP_WITHOUT(concatenate_number);
  auto& g = this->g;
  const uint32_t source = this->make("ab");
  const uint32_t other = this->share(source);
  const uint32_t result = g.alloc(4);
  EXPECT_EQ(g.template call_c<uint32_t>(this->S.concatenate_number, result, source, 7), result);
  EXPECT_EQ(this->text(result), "ab7");
  EXPECT_EQ(this->rep(result).length(), 3);
  EXPECT_EQ(this->rep(result).extra_owners(), 0);
  EXPECT_EQ(this->text(source), "ab");
  EXPECT_EQ(r32(g.c, other), r32(g.c, source));
  EXPECT_EQ(this->rep(source).extra_owners(), 1);
}

TYPED_TEST(StringTest, ConstructorsFromNumbers) {
  SKIP_WITHOUT(construct_from_float);
  auto& g = this->g;
  const auto& S = this->S;
  const uint32_t w = g.alloc(4);
  w32(g.c, w, 0xCDCDCDCD);
  g.template call_this<uint32_t>(S.construct_from_integer, w, -12);
  EXPECT_EQ(this->text(w), "-12");
  g.template call_this<uint32_t>(S.construct_from_integer_b, w, -1);
  EXPECT_EQ(this->text(w), "4294967295");
  EXPECT_EQ(this->rep(w).length(), 10);
  // The float constructor's buffer holds 31 characters.
  g.template call_this<uint32_t>(S.construct_from_float, w, 1e30f);
  EXPECT_EQ(this->text(w), "1000000015047466200000000000000");
}

// ---------------------------------------------------------------- static text routines

TYPED_TEST(StringTest, Comparisons) {
  auto& g = this->g;
  const auto& S = this->S;
  struct Row {
    uint32_t routine;
    std::string a, b;
    int32_t count;  // for the counted forms
    int32_t expected;
  };
  const Row rows[] = {
      {S.compare_no_case, "abc", "ABD", 0, -1},
      {S.compare_no_case, "_", "a", 0, 1},  // folded up, '_' sorts after the letters
      {S.compare_no_case, "a", "A", 0, 0},
      {S.compare_no_case, "\xE9", "a", 0, -1},
      {S.compare_no_case_n, "abcd", "ABCe", 3, 0},
      {S.compare_no_case_n, "abcd", "ABCe", 4, -1},
      {S.compare_no_case_n, "x", "y", 0, 0},
      {S.compare_no_case_n, "abc", "ABD", -1, -1},  // no practical limit
      {S.compare_no_case_n, "abc", "ABC", -1, 0},
      {S.compare, "a", "b", 0, -1},
      {S.compare, "abc", "ab", 0, 1},
      {S.compare, "a", "a\xE9", 0, 1},  // 0xE9 is negative
      {S.compare, "a", "A", 0, 1},
      {S.compare_n, "abc", "abd", 2, 0},
      {S.compare_n, "abc", "abd", 0, 0},
      {S.compare_n, "abc", "abd", -1, -1},
  };
  for (const Row& r : rows) {
    const bool counted = r.routine == S.compare_no_case_n || r.routine == S.compare_n;
    const int32_t got = counted ? g.template call_c<int32_t>(r.routine, g.put_text(r.a), g.put_text(r.b), r.count)
                                : g.template call_c<int32_t>(r.routine, g.put_text(r.a), g.put_text(r.b));
    EXPECT_EQ(got, r.expected) << r.a << " / " << r.b << " / " << r.count;
  }
}

TYPED_TEST(StringTest, IsNumberText) {
  auto& g = this->g;
  for (std::string text : {"", "-", ".", "-.5", "12.5", "007"})
    EXPECT_TRUE(g.template call_c<bool>(this->S.is_number_text, g.put_text(text))) << text;
  for (std::string text : {"1.2.3", "+1", " 1", "1e5", "--1", "1-", "\xB2"})
    EXPECT_FALSE(g.template call_c<bool>(this->S.is_number_text, g.put_text(text))) << text;
}

TYPED_TEST(StringTest, CaseConversionInPlace) {
  auto& g = this->g;
  const uint32_t lower = g.put_text("AbC\xE9z");
  EXPECT_EQ(g.template call_c<uint32_t>(this->S.to_lower_text, lower), lower);
  EXPECT_EQ(g.text_at(lower), "abc\xE9z");
  const uint32_t upper = g.put_text("AbC\xE9z");
  EXPECT_EQ(g.template call_c<uint32_t>(this->S.to_upper_text, upper), upper);
  EXPECT_EQ(g.text_at(upper), "ABC\xE9Z");
}

TYPED_TEST(StringTest, BackslashesToSlashesRunsByTheLength) {
  auto& g = this->g;
  const uint32_t a = this->make("\\a\\");
  w8(g.c, this->rep(a).data() + 1, 0);  // an embedded zero does not end the loop
  g.template call_this<void>(this->S.backslashes_to_slashes, a);
  EXPECT_EQ(this->bytes(a), "/\0/"s);

  const uint32_t c = this->make("a\\b");
  const uint32_t d = this->share(c);
  g.template call_this<void>(this->S.backslashes_to_slashes, c);
  EXPECT_EQ(this->text(c), "a/b");
  EXPECT_EQ(this->text(d), "a\\b");
}

TYPED_TEST(StringTest, FormatIntoBuffer) {
  auto& g = this->g;
  const uint32_t format = g.put_text("%s");
  const uint32_t dst = g.alloc(8);
  const auto fill = [&] {
    for (uint32_t i = 0; i < 8; ++i) w8(g.c, dst + i, 0xCD);
  };
  const auto byte = [&](uint32_t i) { return r8(g.c, dst + i); };

  fill();
  EXPECT_EQ(g.template call_c<uint32_t>(this->S.format_into_buffer, dst, 4, format, g.put_text("0123456789")), dst);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.c.memory + dst), 3), "012");
  EXPECT_EQ(byte(3), 0xCD);

  fill();
  g.template call_c<uint32_t>(this->S.format_into_buffer, dst, 4, format, g.put_text("ab"));
  EXPECT_EQ(g.text_at(dst), "ab");
  EXPECT_EQ(byte(3), 0xCD);

  for (int32_t size : {0, -5}) {
    fill();
    g.template call_c<uint32_t>(this->S.format_into_buffer, dst, size, format, g.put_text("ab"));
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(byte(i), 0xCD) << size;
  }

  // The stack buffer holds 65,535 characters; a longer text is cut there.
  const uint32_t wide = g.alloc(100000);
  g.template call_c<uint32_t>(this->S.format_into_buffer, wide, 100000, format, g.put_text(std::string(70000, 'x')));
  EXPECT_EQ(g.text_at(wide).size(), 65535u);
}

TYPED_TEST(StringTest, StringEqualsText) {
  SKIP_WITHOUT(string_equals_text);
  auto& g = this->g;
  const uint32_t empty = this->make("");
  const uint32_t abc = this->make("Abc");
  EXPECT_FALSE(g.template call_c<bool>(this->S.string_equals_text, empty, 0u));
  EXPECT_TRUE(g.template call_c<bool>(this->S.string_equals_text, empty, g.put_text("")));
  EXPECT_FALSE(g.template call_c<bool>(this->S.string_equals_text, abc, g.put_text("abc")));
  EXPECT_TRUE(g.template call_c<bool>(this->S.string_equals_text, abc, g.put_text("Abc")));
  EXPECT_FALSE(g.template call_c<bool>(this->S.string_equals_text, abc, g.put_text("Ab")));
}

// ---------------------------------------------------------------- members

TYPED_TEST(StringTest, ConstructorsOfTextsAndCharacters) {
  SKIP_WITHOUT(construct_from_text);
  auto& g = this->g;
  const auto& S = this->S;
  const uint32_t none = g.alloc(4);
  const uint32_t empty = g.alloc(4);
  EXPECT_EQ(g.template call_this<uint32_t>(S.construct_from_text, none, 0u), none);
  g.template call_this<uint32_t>(S.construct_from_text, empty, g.put_text(""));
  for (uint32_t w : {none, empty}) {
    EXPECT_EQ(this->text(w), "");
    EXPECT_EQ(this->rep(w).length(), 0);
    EXPECT_EQ(this->rep(w).capacity(), 1);
  }
  const uint32_t zero = g.alloc(4);
  g.template call_this<uint32_t>(S.construct_from_char, zero, 0u);
  EXPECT_EQ(this->rep(zero).capacity(), 20);
  EXPECT_EQ(this->rep(zero).length(), 1);
  EXPECT_EQ(g.template call_this<int32_t>(S.length, zero), 1);

  const uint32_t copy = g.alloc(4);
  const uint32_t source = this->make("abc");
  g.template call_this<uint32_t>(S.construct_copy, copy, source);
  EXPECT_EQ(r32(g.c, copy), r32(g.c, source));
  EXPECT_EQ(this->rep(copy).extra_owners(), 1);
  EXPECT_EQ(g.template call_this<uint32_t>(S.text, copy), this->rep(source).data());
}

TYPED_TEST(StringTest, Substrings) {
  SKIP_WITHOUT(construct_substring);
  auto& g = this->g;
  const uint32_t source = this->make("abcdef");
  const struct {
    int32_t start, end;
    std::string expected;
  } rows[] = {{2, 4, "cd"}, {4, 2, ""}, {2, 100, "cdef"}, {-2, 2, "\0\0ab"s}, {100, 200, ""}};
  for (const auto& r : rows) {
    // The caller hands over a word on which it took an owner; the routine releases it.
    this->rep(source).set_extra_owners(this->rep(source).extra_owners() + 1);
    const uint32_t w = g.alloc(4);
    g.template call_this<uint32_t>(this->S.construct_substring, w, r32(g.c, source), r.start, r.end);
    EXPECT_EQ(this->bytes(w), r.expected) << r.start << ", " << r.end;
    EXPECT_EQ(this->rep(source).extra_owners(), 0);
  }
}

TYPED_TEST(StringTest, AssignmentsFromItsOwnText) {
  auto& g = this->g;
  const auto& S = this->S;
  const uint32_t w = this->make("abcdef");
  const uint32_t data = this->rep(w).data();
  g.template call_this<uint32_t>(S.assign_text, w, data);
  EXPECT_EQ(this->text(w), "abcdef");
  EXPECT_EQ(this->rep(w).data(), data);

  g.template call_this<uint32_t>(S.assign_text, w, data + 2);
  EXPECT_EQ(this->text(w), "cdef");
  EXPECT_EQ(this->rep(w).length(), 4);
  EXPECT_EQ(this->rep(w).data(), data);

  const uint32_t rep = r32(g.c, w);
  g.template call_this<uint32_t>(S.assign_string, w, w);
  EXPECT_EQ(r32(g.c, w), rep);
  EXPECT_EQ(this->rep(w).extra_owners(), 0);

  // A text in a buffer shared with another string is copied; the other keeps it.
  const uint32_t other = this->share(w);
  g.template call_this<uint32_t>(S.assign_text, w, this->rep(other).data() + 1);
  EXPECT_EQ(this->text(w), "def");
  EXPECT_EQ(this->text(other), "cdef");
  EXPECT_EQ(this->rep(other).extra_owners(), 0);

  // A null text is the empty text.
  g.template call_this<uint32_t>(S.assign_text, w, 0u);
  EXPECT_EQ(this->text(w), "");
  EXPECT_EQ(this->rep(w).length(), 0);
}

TYPED_TEST(StringTest, AssignStringReleasesTheOldRepresentation) {
  auto& g = this->g;
  const uint32_t a = this->make("abc");
  const uint32_t b = this->make("xyz");
  const uint32_t old = r32(g.c, b);
  const uint32_t old_data = this->rep(b).data();
  g.template call_this<uint32_t>(this->S.assign_string, b, a);
  EXPECT_EQ(r32(g.c, b), r32(g.c, a));
  EXPECT_EQ(this->rep(a).extra_owners(), 1);
  EXPECT_TRUE(this->freed(old));
  EXPECT_TRUE(this->freed(old_data));
}

TYPED_TEST(StringTest, CharacterAccess) {
  auto& g = this->g;
  const auto& S = this->S;
  const uint32_t a = this->make("abc");
  const uint32_t b = this->share(a);
  const uint32_t at = g.template call_this<uint32_t>(S.char_at, a, 1);
  EXPECT_EQ(at, this->rep(a).data() + 1);
  EXPECT_NE(r32(g.c, a), r32(g.c, b));  // writable access detaches
  for (int32_t index : {3, -1, 100}) EXPECT_EQ(g.template call_this<uint32_t>(S.char_at, a, index), S.spare_char);

  if (S.char_at_const == 0) return;
  EXPECT_EQ(g.template call_this<uint8_t>(S.char_at_const, b, 2), 'c');
  w8(g.c, this->rep(b).data() - 1, 'Z');
  EXPECT_EQ(g.template call_this<uint8_t>(S.char_at_const, b, -1), 0);
  EXPECT_EQ(g.template call_this<uint8_t>(S.char_at_const, b, 3), 0);
}

TYPED_TEST(StringTest, DestroyReleasesOneOwner) {
  auto& g = this->g;
  const uint32_t a = this->make("abc");
  const uint32_t b = this->share(a);
  const uint32_t rep = r32(g.c, a);
  const uint32_t data = this->rep(a).data();
  g.template call_this<void>(this->S.destroy, a);
  EXPECT_EQ(r32(g.c, a), 0u);
  EXPECT_EQ(this->rep(b).extra_owners(), 0);
  EXPECT_FALSE(this->freed(rep));
  g.template call_this<void>(this->S.destroy, b);
  EXPECT_EQ(r32(g.c, b), 0u);
  EXPECT_TRUE(this->freed(rep));
  EXPECT_TRUE(this->freed(data));
  g.template call_this<void>(this->S.destroy, b);  // a destroyed string: nothing happens
}

TYPED_TEST(StringTest, RepresentationRelease) {
  SKIP_WITHOUT(rep_release);
  auto& g = this->g;
  const uint32_t a = this->make("abc");
  this->share(a);
  const uint32_t rep = r32(g.c, a);
  const uint32_t data = this->rep(a).data();
  EXPECT_FALSE(g.template call_this<bool>(this->S.rep_release, rep));
  EXPECT_EQ(this->rep(a).extra_owners(), 0);
  EXPECT_TRUE(g.template call_this<bool>(this->S.rep_release, rep));
  EXPECT_TRUE(this->freed(rep));
  EXPECT_TRUE(this->freed(data));
}

TYPED_TEST(StringTest, AppendingANullTextLeavesASharedTextShared) {
  auto& g = this->g;
  const uint32_t a = this->make("abc");
  const uint32_t b = this->share(a);
  g.template call_this<void>(this->S.append_text, a, 0u);
  EXPECT_EQ(r32(g.c, a), r32(g.c, b));
  g.template call_this<void>(this->S.append_text, a, g.put_text(""));
  EXPECT_NE(r32(g.c, a), r32(g.c, b));
  EXPECT_EQ(this->text(a), "abc");

  g.template call_this<void>(this->S.append_text, a, g.put_text("defghijklmnopqrstuvwxyz"));
  EXPECT_EQ(this->text(a), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(this->rep(a).length(), 26);
  EXPECT_EQ(this->rep(a).capacity(), 40);
  EXPECT_EQ(this->text(b), "abc");
}

TYPED_TEST(StringTest, AppendingItsOwnTextDoubles) {
  auto& g = this->g;
  const auto& S = this->S;
  // Nineteen characters: the doubled text needs a new buffer, so the old one is freed first.
  const uint32_t a = this->make("0123456789abcdefghi");
  g.template call_this<void>(S.append_text, a, this->rep(a).data());
  EXPECT_EQ(this->text(a), "0123456789abcdefghi0123456789abcdefghi");
  EXPECT_EQ(this->rep(a).length(), 38);
  // And a tail of it within the same buffer.
  const uint32_t b = this->make("abc");
  g.template call_this<void>(S.append_text, b, this->rep(b).data() + 1);
  EXPECT_EQ(this->text(b), "abcbc");

  if (S.plus_string == 0) return;
  const uint32_t s = this->make("xy");
  EXPECT_EQ(g.template call_this<uint32_t>(S.plus_string, s, s), s);
  EXPECT_EQ(this->text(s), "xyxy");
  g.template call_this<void>(S.append_string, s, s);
  EXPECT_EQ(this->text(s), "xyxyxyxy");
  EXPECT_EQ(this->rep(s).length(), 8);
}

TYPED_TEST(StringTest, AppendChar) {
  auto& g = this->g;
  const auto& S = this->S;
  const uint32_t a = this->make("ab");
  const uint32_t b = this->share(a);
  EXPECT_EQ(g.template call_this<uint32_t>(S.append_char, a, static_cast<uint32_t>('x') | 0xFFFFFF00u), a);
  EXPECT_EQ(this->text(a), "abx");
  EXPECT_EQ(this->rep(a).length(), 3);
  EXPECT_EQ(this->text(b), "ab");
  // The zero character appends nothing but detaches.
  const uint32_t c = this->share(b);
  g.template call_this<uint32_t>(S.append_char, c, 0u);
  EXPECT_NE(r32(g.c, c), r32(g.c, b));
  EXPECT_EQ(this->text(c), "ab");
  EXPECT_EQ(this->rep(c).length(), 2);
}

TYPED_TEST(StringTest, OperatorPlusForms) {
  SKIP_WITHOUT(plus_truth);
  auto& g = this->g;
  const auto& S = this->S;
  const uint32_t a = this->make("");
  g.template call_this<uint32_t>(S.plus_truth, a, 0x100u);  // only the low byte counts
  g.template call_this<uint32_t>(S.plus_truth, a, 1u);
  EXPECT_EQ(this->text(a), "falsetrue");
  EXPECT_EQ(g.template call_this<uint32_t>(S.plus_text, a, 0u), a);
  g.template call_this<uint32_t>(S.plus_text, a, g.put_text("!"));
  EXPECT_EQ(this->text(a), "falsetrue!");
}

TYPED_TEST(StringTest, MemberComparisonsCaseAndNumberTest) {
  SKIP_WITHOUT(compare_no_case_text);
  auto& g = this->g;
  const auto& S = this->S;
  const uint32_t a = this->make("Abc");
  const uint32_t b = this->make("abd");
  EXPECT_EQ(g.template call_this<int32_t>(S.compare_no_case_text, a, g.put_text("ABC")), 0);
  EXPECT_EQ(g.template call_this<int32_t>(S.compare_no_case_string, a, b), -1);
  EXPECT_EQ(g.template call_this<int32_t>(S.compare_no_case_n_text, a, g.put_text("abX"), 2), 0);
  EXPECT_EQ(g.template call_this<int32_t>(S.compare_no_case_n_string, b, a, 3), 1);
  EXPECT_EQ(g.template call_this<int32_t>(S.compare_n_text, a, g.put_text("Abd"), 2), 0);
  EXPECT_EQ(g.template call_this<int32_t>(S.compare_n_string, a, b, 3), -1);  // 'A' < 'a'

  const uint32_t other = this->share(a);
  const uint32_t upper = g.template call_this<uint32_t>(S.to_upper, a);
  EXPECT_EQ(upper, this->rep(a).data());
  EXPECT_EQ(this->text(a), "ABC");
  EXPECT_EQ(this->text(other), "Abc");
  g.template call_this<uint32_t>(S.to_lower, a);
  EXPECT_EQ(this->text(a), "abc");

  EXPECT_FALSE(g.template call_this<bool>(S.is_number, a));
  EXPECT_TRUE(g.template call_this<bool>(S.is_number, this->make("-1.5")));
}

TYPED_TEST(StringTest, ConcatenateText) {
  auto& g = this->g;
  const uint32_t left = this->make("ab");
  const uint32_t same = g.alloc(4);
  EXPECT_EQ(g.template call_c<uint32_t>(this->S.concatenate_text, same, left, 0u), same);
  EXPECT_EQ(r32(g.c, same), r32(g.c, left));
  EXPECT_EQ(this->rep(left).extra_owners(), 1);

  const uint32_t joined = g.alloc(4);
  g.template call_c<uint32_t>(this->S.concatenate_text, joined, left, g.put_text("cd"));
  EXPECT_EQ(this->text(joined), "abcd");
  EXPECT_EQ(this->rep(joined).extra_owners(), 0);
  EXPECT_EQ(this->text(left), "ab");
  EXPECT_EQ(this->rep(left).extra_owners(), 1);
}

// ---------------------------------------------------------------- mended paths

TYPED_TEST(StringTest, MendedPathsLeaveATraceLine) {
  auto& g = this->g;
  const auto& S = this->S;
  const std::string module = TypeParam::kName;
  ScopedTrace trace;
  const uint32_t w = this->make("abc");
  const uint32_t dst = g.alloc(4);
  const std::string out = recomp::testing::capture_stdout([&] {
    g.template call_this<void>(S.truncate, w, -3);
    g.template call_c<uint32_t>(S.format_into_buffer, dst, 0, g.put_text("x"));
    g.template call_this<uint32_t>(S.append_float, w, 1e30f);
  });
  EXPECT_EQ(out, module + ": String::Truncate to -3 gives the empty text\n" + module +
                     ": FormatIntoBuffer into 0 bytes writes nothing\n" + module +
                     ": String::AppendFloat cut a number of 38 characters to 19\n");
}

}  // namespace recomp::fw::testing::string_test

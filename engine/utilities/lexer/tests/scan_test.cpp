// The lexer's scan on host data, without a guest. Every text lies right in front of an
// inaccessible page, so a read at or past its end faults.
#include "engine/utilities/lexer/scan.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace recomp::engine::lexer {
namespace {

// The bytes end where a page without access begins.
class GuardedText {
 public:
  explicit GuardedText(std::string_view bytes) : size_(bytes.size()) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    mapped_ = (size_ + page - 1) / page * page + page;
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap");
    base_ = static_cast<uint8_t*>(p);
    mprotect(base_ + mapped_ - page, page, PROT_NONE);
    data_ = base_ + mapped_ - page - size_;
    std::memcpy(data_, bytes.data(), size_);
  }
  GuardedText(const GuardedText&) = delete;
  GuardedText& operator=(const GuardedText&) = delete;
  ~GuardedText() { munmap(base_, mapped_); }
  Cursor cursor() const { return Cursor{{data_, size_}}; }

 private:
  size_t size_, mapped_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
};

struct Recorded : Notes {
  std::vector<std::pair<Note, int32_t>> notes;
  void note(Note what, int32_t line) override { notes.emplace_back(what, line); }
};

struct Reading {
  std::vector<std::string> tokens;
  int32_t line = 0;
  std::vector<std::pair<Note, int32_t>> notes;
};

// Every token up to the end of the text.
Reading read_all(std::string_view text, bool cross = true) {
  GuardedText g(text);
  Cursor t = g.cursor();
  Recorded notes;
  std::array<uint8_t, kTokenBytes> token{};
  Reading out;
  while (auto n = next_token(t, cross, token, notes)) {
    EXPECT_LE(*n, kTokenMax);
    EXPECT_EQ(token[*n], 0);
    out.tokens.emplace_back(reinterpret_cast<const char*>(token.data()), *n);
    if (out.tokens.size() > 100000) break;
  }
  EXPECT_TRUE(t.at_end);
  EXPECT_EQ(t.at, t.text.size());
  out.line = t.line;
  out.notes = std::move(notes.notes);
  return out;
}

using Tokens = std::vector<std::string>;

TEST(LexerScan, TokensEndAtBlanksCommentsAndTheEnd) {
  const struct {
    std::string text;
    Tokens tokens;
  } cases[] = {
      {"a;b", {"a"}},
      {"a/b", {"a/b"}},
      {"a//b", {"a"}},
      {"a#b c\nd", {"a", "d"}},
      {"{x,[y]} \"q\"r", {"{x,[y]}", "q", "r"}},  // a quote opens a token only at its start
      {"a\xE9"
       "b",
       {"a", "b"}},
      {"\"a\xE9"
       "b\"",
       {"a\xE9"
        "b"}},
      {"\"\"", {""}},
      {"\"a b;c//d#e\" f", {"a b;c//d#e", "f"}},
      {"x /* c */ y\nz", {"x", "z"}},      // the rest of the closing line belongs to the comment
      {"x /*/ y\nz", {"x", "z"}},           // the opener's '*' closes it
      {"x /* open\n\nnever closed", {"x"}},  // runs to the end of the text
      {"x /* open *", {"x"}},                // a '*' as the last character closes nothing
      {"a\r\nb\r\n", {"a", "b"}},
      {"  \t\n", {}},
  };
  for (const auto& k : cases) EXPECT_EQ(read_all(k.text).tokens, k.tokens) << k.text;
}

TEST(LexerScan, EscapesStoreOneCharacter) {
  const struct {
    std::string text;
    std::string token;
  } cases[] = {
      {R"(a\nb)", "a\nb"},    {R"(a\rb)", "a\nb"},     {R"("\"")", "\""},     {R"(\')", "'"},
      {R"(\\)", "\\"},        {R"(\t)", "t"},          {R"(\0)", "0"},        {R"(a\ b)", "a b"},
      {R"(a\;b)", "a;b"},     {"\"a\\\nb\"", "a\nb"},  {"\\\xE9", "\xE9"},    {R"(\s)", "s"},
      {R"(a\)", "a\\"},  // a backslash as the text's last character stays
  };
  for (const auto& k : cases) EXPECT_EQ(read_all(k.text).tokens, Tokens{k.token}) << k.text;
  // The table: 'n' and 'r' give a line feed, everything else from '"' to 'r' itself.
  for (uint32_t e = 0; e < 256; ++e)
    EXPECT_EQ(escape(static_cast<uint8_t>(e)), e == 'n' || e == 'r' ? '\n' : e) << e;
}

TEST(LexerScan, LineEndsAndTheLineCounter) {
  GuardedText g("x\ny");
  std::array<uint8_t, kTokenBytes> token{};
  {
    Cursor t = g.cursor();
    Recorded notes;
    ASSERT_EQ(next_token(t, true, token, notes), 1u);
    EXPECT_FALSE(has_token(t, false));
    EXPECT_EQ(t.here(), '\n');
    EXPECT_TRUE(has_token(t, true));
    EXPECT_EQ(t.line, 2);
    EXPECT_TRUE(notes.notes.empty());
  }
  {
    Cursor t = g.cursor();
    Recorded notes;
    ASSERT_EQ(next_token(t, true, token, notes), 1u);
    ASSERT_EQ(next_token(t, false, token, notes), 1u);
    EXPECT_EQ(token[0], 'y');
    EXPECT_EQ(t.line, 1);
    EXPECT_EQ(notes.notes, (std::vector<std::pair<Note, int32_t>>{{Note::LineEnd, 1}}));
  }
  // Line feeds inside a block comment are not counted; the others are, CR LF alike.
  EXPECT_EQ(read_all("/* a\nb\nc */ d\ne").line, 2);
  EXPECT_EQ(read_all("a\r\n\r\nb ; c\r\n").line, 4);
}

TEST(LexerScan, TheEndIsNotedOnEveryRead) {
  GuardedText g("last ");
  Cursor t = g.cursor();
  Recorded notes;
  std::array<uint8_t, kTokenBytes> token{};
  ASSERT_EQ(next_token(t, true, token, notes), 4u);
  EXPECT_FALSE(has_token(t, true));
  EXPECT_TRUE(notes.notes.empty());
  EXPECT_FALSE(t.at_end);  // has_token never sets it
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(next_token(t, true, token, notes).has_value());
  EXPECT_EQ(notes.notes.size(), 3u);
  for (const auto& n : notes.notes) EXPECT_EQ(n.first, Note::EndOfText);
}

TEST(LexerScan, QuotedTokensThatEndEarly) {
  const struct {
    std::string text;
    Tokens tokens;
    std::vector<std::pair<Note, int32_t>> notes;  // before the final end of text
  } cases[] = {
      {"a\n\"", {"a", ""}, {{Note::QuoteUnclosed, 2}}},
      {"\n\"ab\ncd\"", {"ab", "cd\""}, {{Note::QuoteLineFeed, 2}}},
      {"\"a\nb", {"a", "b"}, {{Note::QuoteLineFeed, 1}}},
      {"\n\"abc", {"abc"}, {{Note::QuoteUnclosed, 2}}},
  };
  for (const auto& k : cases) {
    Reading r = read_all(k.text);
    EXPECT_EQ(r.tokens, k.tokens) << k.text;
    ASSERT_FALSE(r.notes.empty());
    EXPECT_EQ(r.notes.back().first, Note::EndOfText);
    r.notes.pop_back();
    EXPECT_EQ(r.notes, k.notes) << k.text;
  }
}

TEST(LexerScan, TokensAreCutAt255Characters) {
  const std::string a254(254, 'a'), a255(255, 'a'), a300(300, 'a');
  const struct {
    std::string text;
    Tokens tokens;
    size_t cut_notes;
  } cases[] = {
      {a254 + " b", {a254, "b"}, 0},
      {a255 + " b", {a255, "b"}, 1},
      {a300, {a255, std::string(45, 'a')}, 1},
      {"\"" + a254 + "\"", {a254}, 0},
      {"\"" + a255 + "b c\"", {a255, "b", "c\""}, 1},  // the rest is read as plain text
  };
  for (const auto& k : cases) {
    const Reading r = read_all(k.text);
    EXPECT_EQ(r.tokens, k.tokens) << k.text.size();
    size_t cut = 0;
    for (const auto& n : r.notes) cut += n.first == Note::TokenTooLong || n.first == Note::QuotedTooLong;
    EXPECT_EQ(cut, k.cut_notes) << k.text.size();
  }
}

TEST(LexerScan, PlainTokensMarkTheirUnescapedDollars) {
  const struct {
    std::string text;
    int32_t first, last;
  } cases[] = {{"abc", -1, -1}, {"a$b", 1, 1}, {"$a$b$", 0, 4}, {R"(a\$b)", -1, -1}, {R"(\$a$)", 2, 2}};
  for (const auto& k : cases) {
    GuardedText g(k.text);
    Cursor t = g.cursor();
    Recorded notes;
    std::array<uint8_t, kTokenBytes> token{};
    const PlainToken p = read_plain_token(t, token, notes);
    EXPECT_EQ(p.first_dollar, k.first) << k.text;
    EXPECT_EQ(p.last_dollar, k.last) << k.text;
  }
}

TEST(LexerScan, DirectivesSplitOnlyWhatTheFormatCanTake) {
  const std::string a300(300, 'a');
  const struct {
    std::string text;
    std::string split;
    bool ran_out;
  } cases[] = {
      {"$define colour red\nnext", "$define colour red", false},
      {"$define colour\n\n\t blue tail", "$define colour blue", false},  // words from later lines
      {"$define colour red", "$define colour red", true},               // the format looks past "red"
      {"$define colour", "$define colour", true},
      {"$include   ", "$include", true},
      {"$x " + a300 + " y", "$x " + a300, false},  // the format reads the 45 after the first 255 as a word
      {std::string("$define a\0 b c", 14), "$define a", false},  // the format stops at a 0 byte
      {"$\xE9word a b c", "$\xE9word a b", false},  // blank to the lexer, not to the format
  };
  for (const auto& k : cases) {
    GuardedText g(k.text);
    const DirectiveText d = directive_text(g.cursor());
    EXPECT_EQ(d.text, k.split) << k.text;
    EXPECT_EQ(d.ran_out, k.ran_out) << k.text;
    EXPECT_LE(d.text.size(), kDirectiveTextMax);
  }
  const std::string longest = "$" + std::string(3 * 300, 'w');
  GuardedText g(longest);
  EXPECT_EQ(directive_text(g.cursor()).text.size(), 1 + 3 * 255u);
}

TEST(LexerScan, ReferencesReplaceFromTheFirstDollarToTheLast) {
  const std::optional<std::string> red = "red";
  const struct {
    std::string token;
    int32_t first, last;
    std::optional<std::string> value;
    std::string name, result;
  } cases[] = {
      {"$colour", 0, 0, red, "colour", "red"},
      {"$colour$", 0, 7, red, "colour", "red"},
      {"a$colour$b", 1, 8, red, "colour", "aredb"},
      {"a$nothing$b", 1, 9, std::nullopt, "nothing", "a$nothing$b"},
      {"a$$b", 1, 2, std::nullopt, "", "a$b"},
      {"a$", 1, 1, std::nullopt, "", "a$"},
      {"$a$b$", 0, 4, std::nullopt, "a$b", "$a$b$"},
      {"x$v$" + std::string(250, 'y'), 1, 3, std::string(10, 'z'), "v",
       "x" + std::string(10, 'z') + std::string(244, 'y')},
  };
  for (const auto& k : cases) {
    const Reference ref = split_reference(k.token, PlainToken{static_cast<uint32_t>(k.token.size()), k.first, k.last});
    EXPECT_EQ(ref.name, k.name) << k.token;
    const Replaced out = replace_reference(k.token, ref, k.value);
    EXPECT_EQ(out.token, k.result) << k.token;
    EXPECT_EQ(out.cut, k.token.size() > 200) << k.token;
  }
}

// ---- real text files ----

std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string with_crlf(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out.push_back('\r');
    out.push_back(ch);
  }
  return out;
}

// An oracle that knows nothing of the lexer's steps: each line cut at its first ';', '#' or
// "//", split on bytes whose signed value is at most 32.
Tokens oracle(std::string_view text) {
  Tokens out;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    const size_t cut = std::min({line.find(';'), line.find('#'), line.find("//")});
    if (cut != std::string::npos) line.resize(cut);
    std::string word;
    for (char ch : line + " ") {
      if (static_cast<int8_t>(ch) <= 32) {
        if (!word.empty()) out.push_back(word);
        word.clear();
      } else {
        word.push_back(ch);
      }
    }
  }
  return out;
}

constexpr const char* kLicence = "/usr/share/common-licenses/GPL-3";
constexpr const char* kZlibHeader = "/usr/include/zlib.h";

TEST(LexerScan, LicenceLinesGiveTheOraclesTokens) {
  const std::string licence = file_bytes(kLicence);
  if (licence.empty()) GTEST_SKIP() << kLicence << " is not installed";
  std::string plain;
  std::istringstream lines(licence);
  size_t kept = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_of("\"\\$") != std::string::npos || line.find("/*") != std::string::npos) continue;
    plain += line + "\n";
    ++kept;
  }
  ASSERT_GT(kept, 600u);
  const Tokens expected = oracle(plain);
  for (const std::string& text : {plain, with_crlf(plain)}) {
    const Reading r = read_all(text);
    EXPECT_EQ(r.tokens, expected);
    EXPECT_EQ(r.line, static_cast<int32_t>(kept) + 1);
  }
}

TEST(LexerScan, WholeFilesReadToTheEndTwiceAlike) {
  std::vector<std::string> texts;
  for (const char* path : {kLicence, kZlibHeader}) {
    const std::string bytes = file_bytes(path);
    if (bytes.empty()) continue;
    texts.push_back(bytes);
    texts.push_back(with_crlf(bytes));
  }
  if (texts.empty()) GTEST_SKIP() << "neither text file is installed";
  texts.push_back(
      "caf\xC3\xA9 \xE2\x82\xAC" "5 \"na\xC3\xAFve \xF0\x9F\x98\x80\" // \xC3\xBC\n"
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E;\xD0\xB4\xD0\xB0\n\"\xCF\x80\\n\"");
  for (const std::string& text : texts) {
    const Reading first = read_all(text);
    EXPECT_FALSE(first.tokens.empty());
    EXPECT_EQ(read_all(text).tokens, first.tokens);  // from the start again
  }
  // Bytes from 0x80 up are blanks outside quotes.
  EXPECT_EQ(read_all(texts.back()).tokens, (Tokens{"caf", "5", "na\xC3\xAFve \xF0\x9F\x98\x80", "\xCF\x80\n"}));
}

}  // namespace
}  // namespace recomp::engine::lexer

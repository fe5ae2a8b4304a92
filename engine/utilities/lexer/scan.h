#pragma once
// The script lexer's scan over the bytes of one text, free of the guest: blanks, the three kinds
// of comment, line counting, plain and quoted tokens with their escapes, and the steps of the
// directives and references that need no definitions. The natives (lexer.h) load a lexer's
// position, line and end flag into a Cursor, run a step and store it back; reading never goes
// at or past the end of the text, which has no terminator.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace recomp::engine::lexer {

// A token holds at most this many characters and a terminator.
inline constexpr uint32_t kTokenMax = 255;
inline constexpr uint32_t kTokenBytes = kTokenMax + 1;

// What the scan reports on its way; the natives print each as a developer message.
enum class Note {
  EndOfText,      // a skip found the end of the text
  LineEnd,        // a skip that may not cross lines passed a line feed
  TokenTooLong,   // a plain token was cut at 255 characters
  QuoteLineFeed,  // a line feed inside a quoted token
  QuoteUnclosed,  // the text ended inside a quoted token (line: the opening quote's)
  QuotedTooLong,  // a quoted token was cut at 255 characters
};

class Notes {
 public:
  virtual void note(Note what, int32_t line) = 0;

 protected:
  ~Notes() = default;
};

// One text from where a scan starts up to its end.
struct Cursor {
  std::span<const uint8_t> text;
  uint32_t at = 0;  // the next character: text[at]; text.size() is the end
  int32_t line = 1;
  bool at_end = false;  // a skip found the end: reads give the empty text until the next start

  bool done() const { return at >= text.size(); }
  // Callers check done() (or that a second character lies before the end) first.
  uint8_t here() const { return text[at]; }
  bool next_is(uint8_t ch) const { return at + 1 < text.size() && text[at + 1] == ch; }
};

// Bytes read as signed values of at most 32: controls, the space and everything from 0x80 up.
constexpr bool is_blank(uint8_t b) { return static_cast<int8_t>(b) <= 32; }

// The byte that a backslash and e store.
uint8_t escape(uint8_t e);

// Sets the end flag, with its note, when the cursor is at the end.
void note_end_of_text(Cursor& t, Notes& notes);
void skip_blanks(Cursor& t, bool cross, Notes& notes);
// true when it reached the end of the text, false on a line feed (not passed).
bool SkipRestOfLine(Cursor& t);
bool comment_starts_here(const Cursor& t);
bool block_comment_starts_here(const Cursor& t);
void skip_block_comment(Cursor& t, Notes& notes);
// Blanks and comments in front of a token (the directives are the natives' next step).
void skip_blanks_and_comments(Cursor& t, bool cross, Notes& notes);
bool directive_starts_here(const Cursor& t);
// Whether a token follows, on this line only unless cross; no notes, no end flag.
bool has_token(Cursor& t, bool cross);
bool quote_here(const Cursor& t);

// A plain token from the cursor into token (terminated). first_dollar and last_dollar are the
// places of the first and last '$' that no backslash escaped, or -1.
struct PlainToken {
  uint32_t length = 0;
  int32_t first_dollar = -1;
  int32_t last_dollar = -1;
};
PlainToken read_plain_token(Cursor& t, std::span<uint8_t, kTokenBytes> token, Notes& notes);
// The quoted token whose opening quote is at the cursor; its length.
uint32_t read_quoted_token(Cursor& t, std::span<uint8_t, kTokenBytes> token, Notes& notes);

// The token with its reference replaced: the name runs from the first '$' to the last one (or
// to the token's end when there is one), an empty name stands for one '$', and a name that
// lookup does not know leaves the token as it was. The result is cut to 255 characters.
struct Reference {
  std::string name;  // empty when the name is empty
  std::string front, back;
};
Reference split_reference(std::string_view token, const PlainToken& found);
struct Replaced {
  std::string token;
  bool cut = false;
};
Replaced replace_reference(std::string_view token, const Reference& ref, const std::optional<std::string>& value);

// The bytes that the directive format ("%c%255s %255s %255s") can take from the cursor on: one
// character, then three words of at most 255 characters, each after its run of white space in
// the C runtime's sense (kept as one space, which the format skips alike). It stops at a 0 byte,
// where the format stops as well; ran_out is set when the text ended before the format was done
// with it, so that the split reads a terminated copy and never the bytes behind the text.
struct DirectiveText {
  std::string text;
  bool ran_out = false;
};
inline constexpr uint32_t kDirectiveWords = 3;
inline constexpr uint32_t kDirectiveTextMax = 1 + kDirectiveWords * (1 + kTokenMax);
DirectiveText directive_text(const Cursor& t);

// A reader of one text without directives or included texts, for host use: the next token, or
// nothing at the end of the text (where the natives return the empty text).
std::optional<uint32_t> next_token(Cursor& t, bool cross, std::span<uint8_t, kTokenBytes> token, Notes& notes);

}  // namespace recomp::engine::lexer

#include "engine/utilities/lexer/scan.h"

#include "engine/data/supplied.h"
#include "modules/crt/scan.h"

namespace recomp::engine::lexer {
namespace {

// has_token prints nothing: the one note its block-comment skip could make needs the end of the
// text at the comment's '/', which cannot be.
class Silent final : public Notes {
 public:
  void note(Note, int32_t) override {}
};

}  // namespace

uint8_t escape(uint8_t e) {
  if (e < kLexerEscapeFirst || e > kLexerEscapeLast) return e;
  return static_cast<uint8_t>(kLexerEscapes[e - kLexerEscapeFirst]);
}

void note_end_of_text(Cursor& t, Notes& notes) {
  if (!t.done()) return;
  t.at_end = true;
  notes.note(Note::EndOfText, t.line);
}

void skip_blanks(Cursor& t, bool cross, Notes& notes) {
  note_end_of_text(t, notes);
  if (t.at_end) return;
  for (;;) {
    const uint8_t b = t.here();
    if (!is_blank(b)) return;
    ++t.at;
    if (b == '\n') {
      if (!cross) {
        // Passed, not counted: the skip stops at the start of the next line.
        notes.note(Note::LineEnd, t.line);
        return;
      }
      ++t.line;
    }
    note_end_of_text(t, notes);
    if (t.at_end) return;
  }
}

bool SkipRestOfLine(Cursor& t) {
  for (; !t.done(); ++t.at)
    if (t.here() == '\n') return false;
  return true;
}

bool comment_starts_here(const Cursor& t) {
  if (t.done()) return false;
  const uint8_t b = t.here();
  return b == ';' || b == '#' || (b == '/' && (t.next_is('/') || t.next_is('*')));
}

bool block_comment_starts_here(const Cursor& t) { return !t.done() && t.here() == '/' && t.next_is('*'); }

// Stops on the '*' of the closing pair, or on the text's last character; line feeds on the way
// are not counted.
void skip_block_comment(Cursor& t, Notes& notes) {
  note_end_of_text(t, notes);
  if (t.at_end) return;
  for (; t.at + 1 < t.text.size(); ++t.at)
    if (t.here() == '*' && t.text[t.at + 1] == '/') return;
}

void skip_blanks_and_comments(Cursor& t, bool cross, Notes& notes) {
  skip_blanks(t, cross, notes);
  if (t.at_end) return;
  while (comment_starts_here(t)) {
    // A block comment ends with the line of its closing pair.
    if (block_comment_starts_here(t)) skip_block_comment(t, notes);
    SkipRestOfLine(t);
    skip_blanks(t, cross, notes);
    if (t.at_end) return;
  }
}

bool directive_starts_here(const Cursor& t) {
  return t.at + 1 < t.text.size() && t.here() == '$' && t.text[t.at + 1] != '$';
}

bool has_token(Cursor& t, bool cross) {
  Silent silent;
  if (t.done()) return false;
  for (;;) {
    const uint8_t b = t.here();
    if (is_blank(b)) {
      if (b == '\n') {
        if (!cross) return false;  // on the line feed
        ++t.line;
      }
      ++t.at;
      if (t.done()) return false;
    } else if (comment_starts_here(t)) {
      if (block_comment_starts_here(t)) skip_block_comment(t, silent);
      if (SkipRestOfLine(t)) return false;
    } else {
      return true;
    }
  }
}

bool quote_here(const Cursor& t) { return !t.done() && t.here() == '"'; }

PlainToken read_plain_token(Cursor& t, std::span<uint8_t, kTokenBytes> token, Notes& notes) {
  PlainToken out;
  uint32_t& n = out.length;
  // Empty when a skip that may not cross lines stopped right after a line feed.
  if (!t.done() && !is_blank(t.here())) {
    for (;;) {
      if (comment_starts_here(t)) break;  // left for the next skip
      const uint8_t b = t.here();
      if (b == '\\' && t.at + 1 < t.text.size()) {
        ++t.at;
        token[n++] = escape(t.here());
      } else {
        if (b == '$') {
          if (out.first_dollar < 0) out.first_dollar = static_cast<int32_t>(n);
          out.last_dollar = static_cast<int32_t>(n);
        }
        token[n++] = b;
      }
      ++t.at;
      if (n == kTokenMax) {
        notes.note(Note::TokenTooLong, t.line);  // the rest is the next token
        break;
      }
      if (t.done() || is_blank(t.here())) break;
    }
  }
  token[n] = 0;
  return out;
}

uint32_t read_quoted_token(Cursor& t, std::span<uint8_t, kTokenBytes> token, Notes& notes) {
  const int32_t opening_line = t.line;
  uint32_t n = 0;
  ++t.at;
  if (t.done()) {
    notes.note(Note::QuoteUnclosed, opening_line);
    token[n] = 0;
    return n;
  }
  for (;;) {
    const uint8_t b = t.here();
    if (b == '"') {
      token[n] = 0;
      ++t.at;
      return n;
    }
    if (b == '\n') {
      notes.note(Note::QuoteLineFeed, t.line);  // left on the line feed
      break;
    }
    if (b == '\\' && t.at + 1 < t.text.size()) {
      ++t.at;
      token[n++] = escape(t.here());
    } else {
      token[n++] = b;
    }
    ++t.at;
    if (t.done()) {
      notes.note(Note::QuoteUnclosed, opening_line);
      break;
    }
    if (n == kTokenMax) {
      notes.note(Note::QuotedTooLong, t.line);  // the rest is read as plain text
      break;
    }
  }
  token[n] = 0;
  return n;
}

Reference split_reference(std::string_view token, const PlainToken& found) {
  const auto first = static_cast<size_t>(found.first_dollar);
  const auto last = static_cast<size_t>(found.last_dollar);
  Reference out;
  out.front = std::string(token.substr(0, first));
  if (first == last) {
    out.name = std::string(token.substr(first + 1));
  } else {
    out.name = std::string(token.substr(first + 1, last - first - 1));
    out.back = std::string(token.substr(last + 1));
  }
  return out;
}

Replaced replace_reference(std::string_view token, const Reference& ref, const std::optional<std::string>& value) {
  Replaced out;
  if (ref.name.empty())
    out.token = ref.front + "$" + ref.back;
  else if (!value)
    out.token = std::string(token);
  else
    out.token = ref.front + *value + ref.back;
  if (out.token.size() > kTokenMax) {
    out.token.resize(kTokenMax);
    out.cut = true;
  }
  return out;
}

DirectiveText directive_text(const Cursor& t) {
  DirectiveText out;
  const std::span<const uint8_t> s = t.text;
  size_t i = t.at;
  if (i >= s.size()) {
    out.ran_out = true;
    return out;
  }
  if (s[i] == 0) return out;
  out.text.push_back(static_cast<char>(s[i++]));  // the first conversion takes one character
  for (uint32_t word = 0; word < kDirectiveWords; ++word) {
    bool space = false;
    for (; i < s.size() && crt::is_space(s[i]); ++i) space = true;
    if (i >= s.size()) {
      out.ran_out = true;
      return out;
    }
    if (s[i] == 0) return out;
    if (space) out.text.push_back(' ');
    uint32_t k = 0;
    for (; k < kTokenMax && i < s.size() && s[i] != 0 && !crt::is_space(s[i]); ++k, ++i)
      out.text.push_back(static_cast<char>(s[i]));
    // A word short of the width ends at the byte after it, which the format reads.
    if (k < kTokenMax && i >= s.size()) {
      out.ran_out = true;
      return out;
    }
    if (i < s.size() && s[i] == 0) return out;
  }
  return out;
}

std::optional<uint32_t> next_token(Cursor& t, bool cross, std::span<uint8_t, kTokenBytes> token, Notes& notes) {
  skip_blanks_and_comments(t, cross, notes);
  if (t.at_end) return std::nullopt;
  if (quote_here(t)) return read_quoted_token(t, token, notes);
  return read_plain_token(t, token, notes).length;
}

}  // namespace recomp::engine::lexer

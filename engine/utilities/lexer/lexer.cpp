#include "engine/utilities/lexer/lexer.h"

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/lexer/scan.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using L = ScriptLexer;
using D = ScriptDefinition;
using Crt = crt::api<crt::EngineCrt>;
using lexer::kTokenBytes;
using lexer::kTokenMax;

// The number that the full-table message shows (the table holds 48).
constexpr int32_t kDefinitionsFullNumber = 36;

bool flag(const CpuContext& c, uint32_t at) { return r32(c, at) != 0; }

int32_t definition_count(const CpuContext& c, uint32_t self) {
  const auto n = static_cast<int32_t>(r32(c, self + L::kDefinitionCount));
  return n < 0 ? 0 : (n > L::kDefinitionMax ? L::kDefinitionMax : n);
}

uint32_t definition(uint32_t self, int32_t i) {
  return self + L::kDefinitions + D::kSize * static_cast<uint32_t>(i);
}

int32_t compare_no_case(CpuContext& c, uint32_t a, uint32_t b) {
  return call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, a, b);
}

// A guest text of at most 255 characters (the rest is cut).
std::string read_cut(const CpuContext& c, uint32_t from, bool* cut = nullptr) {
  std::string out;
  for (uint32_t n = 0;; ++n) {
    const uint8_t b = r8(c, from + n);
    if (b == 0) break;
    if (n == kTokenMax) {
      if (cut) *cut = true;
      break;
    }
    out.push_back(static_cast<char>(b));
  }
  return out;
}

void write_text(CpuContext& c, uint32_t to, std::string_view s) {
  uint8_t* bytes = guest_span(c, to, s.size() + 1);
  std::memcpy(bytes, s.data(), s.size());
  bytes[s.size()] = 0;
}

std::span<uint8_t, kTokenBytes> token_of(CpuContext& c, uint32_t self) {
  return std::span<uint8_t, kTokenBytes>(guest_span(c, self + L::kToken, kTokenBytes), kTokenBytes);
}

// The scan state of a lexer: its text from the position on, the line and the end flag.
struct Scan {
  uint32_t origin;
  lexer::Cursor t;
};

Scan load(CpuContext& c, uint32_t self) {
  const uint32_t position = r32(c, self + L::kPosition), end = r32(c, self + L::kEnd);
  const uint32_t n = end > position ? end - position : 0;
  Scan s{position, {}};
  s.t.text = std::span<const uint8_t>(guest_span(c, position, n), n);
  s.t.line = static_cast<int32_t>(r32(c, self + L::kLine));
  s.t.at_end = flag(c, self + L::kAtEnd);
  return s;
}

void store(CpuContext& c, uint32_t self, const Scan& s) {
  w32(c, self + L::kPosition, s.origin + s.t.at);
  w32(c, self + L::kLine, static_cast<uint32_t>(s.t.line));
  w32(c, self + L::kAtEnd, s.t.at_end ? 1 : 0);
}

// The scan's notes as developer messages that name the text.
class Messages final : public lexer::Notes {
 public:
  Messages(CpuContext& c, uint32_t self) : c_(c), name_(self + L::kName) {}
  void note(lexer::Note what, int32_t line) override {
    switch (what) {
      case lexer::Note::EndOfText:
        print_developer(c_, supplied(c_, Supplied::LexerEndOfText), name_);
        return;
      case lexer::Note::LineEnd:
        return with_line(Supplied::LexerLineEnd, line);
      case lexer::Note::TokenTooLong:
        return with_line(Supplied::LexerTokenTooLong, line);
      case lexer::Note::QuoteLineFeed:
        return with_line(Supplied::LexerQuoteLineFeed, line);
      case lexer::Note::QuoteUnclosed:
        return with_line(Supplied::LexerQuoteUnclosed, line);
      case lexer::Note::QuotedTooLong:
        return with_line(Supplied::LexerQuotedTooLong, line);
    }
  }

 private:
  void with_line(Supplied text, int32_t line) { print_developer(c_, supplied(c_, text), line, name_); }
  CpuContext& c_;
  uint32_t name_;
};

// The depth in the chain of the lexer whose inclusion is being opened. While it opens, its
// includer link is not set yet (so that definitions at the start of its text stay in it), and
// the directives at that start run inside the includer's ProcessDirective. Host state only
// while such a call runs: zero between calls, and a report's unwind restores it.
thread_local int32_t g_opening_depth = 0;

class Opening {
 public:
  explicit Opening(int32_t depth) : saved_(g_opening_depth) { g_opening_depth = depth; }
  Opening(const Opening&) = delete;
  Opening& operator=(const Opening&) = delete;
  ~Opening() { g_opening_depth = saved_; }

 private:
  int32_t saved_;
};

// Lexers in the chain from the outermost down to this one.
int32_t chain_depth(const CpuContext& c, uint32_t self) {
  if (r32(c, self + L::kIncluder) == 0) return g_opening_depth != 0 ? g_opening_depth : 1;
  int32_t depth = 1;
  for (uint32_t l = r32(c, self + L::kIncluder); l != 0 && depth <= L::kChainMax; l = r32(c, l + L::kIncluder))
    ++depth;
  return depth;
}

// ProcessDirective's inclusion, after the directive's line: a new lexer on the file, with this
// lexer's definitions, linked once its first directives have run.
void open_included(CpuContext& c, uint32_t self, uint32_t file, int32_t cross) {
  // The engine's own code has no limit: a text that includes itself recursed until memory ran out.
  const int32_t depth = chain_depth(c, self);
  if (depth >= L::kChainMax) {
    note_mended("ScriptLexer::ProcessDirective", "inclusion refused: 16 texts nested already");
    print_developer(c, supplied(c, Supplied::LexerIncludeTooDeep), file, self + L::kName);
    return;
  }
  const uint32_t included = Crt::operator_new(c, L::kSize);
  if (included == 0) {
    note_mended("ScriptLexer::ProcessDirective", "inclusion refused: no memory for its lexer");
    print_developer(c, supplied(c, Supplied::LexerIncludeNoMemory), file, self + L::kName);
    return;
  }
  call_this<uint32_t, kLexerConstruct>(c, included);
  w32(c, self + L::kIncluded, included);
  // The constructor leaves the name as it was: give it the file's, so that its messages name it
  // even when the file cannot be read.
  write_text(c, included + L::kName, read_cut(c, file));
  {
    Opening opening(depth + 1);
    call_this<uint32_t, kLexerLoadTextFile>(c, included, file, 0);
    call_this<void, kLexerSkipToToken>(c, included, cross);
  }
  const int32_t count = definition_count(c, self);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t d = definition(self, i);
    call_this<void, kLexerAddDefinition>(c, included, d + D::kName, d + D::kValue);
  }
  w32(c, included + L::kIncluder, self);
}

// ReadToken's last step: the token's reference replaced by its definition.
void replace_reference(CpuContext& c, uint32_t self, const lexer::PlainToken& found) {
  const uint32_t token = self + L::kToken;
  const std::string current(reinterpret_cast<const char*>(guest_span(c, token, found.length)), found.length);
  const lexer::Reference ref = lexer::split_reference(current, found);
  std::optional<std::string> value;
  if (!ref.name.empty()) {
    Local name(c, kTokenBytes);
    write_text(c, name.address(), ref.name);
    const uint32_t found_value = call_this<uint32_t, kLexerLookUpDefinition>(c, self, name.address());
    if (found_value != 0) value = read_cut(c, found_value);
  }
  const lexer::Replaced out = lexer::replace_reference(current, ref, value);
  // The engine's code assembled the result in a buffer of 256 bytes, unbounded.
  if (out.cut) note_mended("ScriptLexer::ReadToken", "reference result cut at 255 characters");
  write_text(c, token, out.token);
}

}  // namespace

// ---- life ----

uint32_t LexerConstruct(CpuContext& c, uint32_t self) {
  for (const uint32_t field : {L::kAtEnd, L::kPushedBack, L::kIncluded, L::kIncluder, L::kPosition, L::kEnd,
                               L::kDefinitionCount, L::kLine, L::kOwnsText, L::kText})
    w32(c, self + field, 0);
  std::memset(guest_span(c, self + L::kToken, kTokenBytes), 0, kTokenBytes);
  return self;
}

void LexerDestruct(CpuContext& c, uint32_t self) { call_this<void, kLexerRelease>(c, self); }

// The name, the includer and the length stay.
void LexerRelease(CpuContext& c, uint32_t self) {
  call_this<void, kLexerCloseIncludedText>(c, self);
  const uint32_t text = r32(c, self + L::kText);
  if (flag(c, self + L::kOwnsText) && text != 0) call_c<void, kFreeMemory>(c, text);
  for (const uint32_t field : {L::kText, L::kPosition, L::kEnd, L::kLine, L::kAtEnd, L::kOwnsText, L::kPushedBack,
                               L::kDefinitionCount})
    w32(c, self + field, 0);
  std::memset(guest_span(c, self + L::kToken, kTokenBytes), 0, kTokenBytes);
}

void LexerSetText(CpuContext& c, uint32_t self, uint32_t text, int32_t length, uint32_t name) {
  call_this<void, kLexerRelease>(c, self);
  w32(c, self + L::kText, text);
  call_this<void, kLexerRewind>(c, self);
  w32(c, self + L::kEnd, r32(c, self + L::kPosition) + static_cast<uint32_t>(length));
  w32(c, self + L::kLength, static_cast<uint32_t>(length));
  write_text(c, self + L::kName, read_cut(c, name));
}

uint32_t LexerLoadTextFile(CpuContext& c, uint32_t self, uint32_t name, int32_t quiet) {
  call_this<void, kLexerRelease>(c, self);
  Local buffer(c, 4);
  w32(c, buffer.address(), 0);
  // By address: every whole-file read passes the options-menu override.
  const auto length = call_c<int32_t>(c, service::kReadWholeFile, name, buffer.address(), quiet);
  if (length < 0) {
    if (quiet == 0) print_developer(c, kLexerFileMissingText, name);
    return 0;
  }
  const uint32_t copy = call_c<uint32_t, kAllocateGeneralMemory>(c, length);
  const uint32_t file = r32(c, buffer.address());
  Crt::memcpy(c, copy, file, static_cast<uint32_t>(length));
  call_c(c, service::kFreeFile, file);
  call_this<void, kLexerSetText>(c, self, copy, length, name);
  w32(c, self + L::kOwnsText, 1);
  return 1;
}

// The end stays where it was.
void LexerRewind(CpuContext& c, uint32_t self) {
  call_this<void, kLexerCloseIncludedText>(c, self);
  w32(c, self + L::kDefinitionCount, 0);
  w32(c, self + L::kAtEnd, 0);
  w32(c, self + L::kPosition, r32(c, self + L::kText));
  w32(c, self + L::kLine, 1);
  w32(c, self + L::kPushedBack, 0);
}

int32_t LexerCurrentLine(CpuContext& c, uint32_t self) { return static_cast<int32_t>(r32(c, self + L::kLine)); }

uint32_t LexerAtEndOfText(CpuContext& c, uint32_t self) {
  return r32(c, self + L::kPosition) >= r32(c, self + L::kEnd) ? 1 : 0;
}

// ---- reading ----

uint32_t LexerHasToken(CpuContext& c, uint32_t self, int32_t cross) {
  const uint32_t included = r32(c, self + L::kIncluded);
  if (included != 0) {
    if (call_this<uint32_t, kLexerHasToken>(c, included, cross) != 0) return 1;
    if (cross == 0) return 0;
    if (r32(c, included + L::kPosition) < r32(c, included + L::kEnd)) return 0;
    call_this<void, kLexerCloseIncludedText>(c, self);
  }
  if (flag(c, self + L::kPushedBack)) return 1;
  Scan s = load(c, self);
  const bool found = lexer::has_token(s.t, cross != 0);
  store(c, self, s);
  return found ? 1 : 0;
}

uint32_t LexerReadToken(CpuContext& c, uint32_t self, int32_t cross) {
  uint32_t included = r32(c, self + L::kIncluded);
  if (included != 0) {
    const uint32_t token = call_this<uint32_t, kLexerReadToken>(c, included, cross);
    if (r8(c, token) != 0 || cross == 0) return token;
    if (r32(c, included + L::kPosition) < r32(c, included + L::kEnd)) return token;
    call_this<void, kLexerCloseIncludedText>(c, self);
  }
  const uint32_t token = self + L::kToken;
  if (flag(c, self + L::kPushedBack)) {
    w32(c, self + L::kPushedBack, 0);
    return token;
  }
  call_this<void, kLexerSkipToToken>(c, self, cross);
  included = r32(c, self + L::kIncluded);
  if (included != 0) return call_this<uint32_t, kLexerReadToken>(c, included, cross);  // just opened
  if (flag(c, self + L::kAtEnd)) return kEmptyText;
  Scan s = load(c, self);
  if (lexer::quote_here(s.t)) return call_this<uint32_t, kLexerReadQuotedToken>(c, self);
  Messages messages(c, self);
  const lexer::PlainToken plain = lexer::read_plain_token(s.t, token_of(c, self), messages);
  store(c, self, s);
  if (plain.first_dollar >= 0) replace_reference(c, self, plain);
  return token;
}

void LexerPushBackToken(CpuContext& c, uint32_t self) {
  uint32_t innermost = self;
  for (uint32_t l = r32(c, self + L::kIncluded); l != 0; l = r32(c, l + L::kIncluded)) innermost = l;
  w32(c, innermost + L::kPushedBack, 1);
}

int32_t LexerReadInteger(CpuContext& c, uint32_t self, int32_t cross) {
  return Crt::atoi(c, call_this<uint32_t, kLexerReadToken>(c, self, cross));
}

double LexerReadDouble(CpuContext& c, uint32_t self, int32_t cross) {
  return Crt::atof(c, call_this<uint32_t, kLexerReadToken>(c, self, cross));
}

double LexerReadFloat(CpuContext& c, uint32_t self, int32_t cross) {
  return call_this<double, kLexerReadDouble>(c, self, cross);
}

// ---- the scan's steps ----

void LexerNoteEndOfText(CpuContext& c, uint32_t self) {
  Scan s = load(c, self);
  Messages messages(c, self);
  lexer::note_end_of_text(s.t, messages);
  store(c, self, s);
}

void LexerSkipBlanks(CpuContext& c, uint32_t self, int32_t cross) {
  Scan s = load(c, self);
  Messages messages(c, self);
  lexer::skip_blanks(s.t, cross != 0, messages);
  store(c, self, s);
}

uint32_t LexerSkipRestOfLine(CpuContext& c, uint32_t self) {
  Scan s = load(c, self);
  const bool ended = lexer::SkipRestOfLine(s.t);
  store(c, self, s);
  return ended ? 1 : 0;
}

uint32_t LexerCommentStartsHere(CpuContext& c, uint32_t self) {
  return lexer::comment_starts_here(load(c, self).t) ? 1 : 0;
}

uint32_t LexerBlockCommentStartsHere(CpuContext& c, uint32_t self) {
  return lexer::block_comment_starts_here(load(c, self).t) ? 1 : 0;
}

void LexerSkipBlockComment(CpuContext& c, uint32_t self) {
  Scan s = load(c, self);
  Messages messages(c, self);
  lexer::skip_block_comment(s.t, messages);
  store(c, self, s);
}

void LexerSkipToToken(CpuContext& c, uint32_t self, int32_t cross) {
  Scan s = load(c, self);
  Messages messages(c, self);
  lexer::skip_blanks_and_comments(s.t, cross != 0, messages);
  store(c, self, s);
  if (s.t.at_end) return;
  while (call_this<uint32_t, kLexerDirectiveStartsHere>(c, self) != 0) {
    if (call_this<uint32_t, kLexerProcessDirective>(c, self, cross) == 0) return;  // read as a token
    if (r32(c, self + L::kIncluded) != 0 || flag(c, self + L::kAtEnd)) return;
  }
}

uint32_t LexerReadQuotedToken(CpuContext& c, uint32_t self) {
  Scan s = load(c, self);
  Messages messages(c, self);
  lexer::read_quoted_token(s.t, token_of(c, self), messages);
  store(c, self, s);
  return self + L::kToken;
}

// ---- definitions and included texts ----

uint32_t LexerDirectiveStartsHere(CpuContext& c, uint32_t self) {
  return lexer::directive_starts_here(load(c, self).t) ? 1 : 0;
}

uint32_t LexerProcessDirective(CpuContext& c, uint32_t self, int32_t cross) {
  // The engine's code split the text in place, which has no terminator: the scan went on into
  // whatever lay behind a directive at the end of the text. It splits a terminated copy of the
  // bytes the format can take.
  const lexer::DirectiveText directive = lexer::directive_text(load(c, self).t);
  if (directive.ran_out) note_mended("ScriptLexer::ProcessDirective", "directive at the end of the text, split there");
  Local input(c, lexer::kDirectiveTextMax + 1);
  write_text(c, input.address(), directive.text);
  // The four fields, cleared: a word the directive lacks is empty.
  constexpr uint32_t kFirst = 0, kWord = 4, kArgument1 = kWord + kTokenBytes, kArgument2 = kArgument1 + kTokenBytes;
  Local fields(c, kArgument2 + kTokenBytes);
  std::memset(guest_span(c, fields.address(), kArgument2 + kTokenBytes), 0, kArgument2 + kTokenBytes);
  const uint32_t word = fields.address() + kWord;
  const uint32_t argument1 = fields.address() + kArgument1, argument2 = fields.address() + kArgument2;
  Local pointers(c, 16);
  w32(c, pointers.address(), fields.address() + kFirst);
  w32(c, pointers.address() + 4, word);
  w32(c, pointers.address() + 8, argument1);
  w32(c, pointers.address() + 12, argument2);
  Crt::sscanf(c, input.address(), supplied(c, Supplied::LexerDirectiveFormat), VaArgs{pointers.address()});

  if (compare_no_case(c, word, supplied(c, Supplied::LexerDefineKeyword)) == 0) {
    call_this<void, kLexerAddDefinition>(c, self, argument1, argument2);
    call_this<uint32_t, kLexerSkipRestOfLine>(c, self);
    call_this<void, kLexerSkipBlanks>(c, self, cross);
    return 1;
  }
  if (compare_no_case(c, word, supplied(c, Supplied::LexerIncludeKeyword)) == 0) {
    call_this<uint32_t, kLexerSkipRestOfLine>(c, self);
    call_this<void, kLexerSkipBlanks>(c, self, cross);
    open_included(c, self, argument1, cross);
    return 1;
  }
  return 0;
}

// This lexer, then each includer up the chain, until one already has the name.
void LexerAddDefinition(CpuContext& c, uint32_t self, uint32_t name, uint32_t value) {
  for (uint32_t l = self; l != 0; l = r32(c, l + L::kIncluder)) {
    const int32_t count = definition_count(c, l);
    for (int32_t i = 0; i < count; ++i)
      if (compare_no_case(c, definition(l, i) + D::kName, name) == 0) return;
    if (count >= L::kDefinitionMax) {
      print_developer(c, supplied(c, Supplied::LexerDefinitionsFull), kDefinitionsFullNumber, l + L::kName);
      continue;
    }
    // The engine's code copied without a bound; every field holds 255 characters and a terminator.
    bool cut = false;
    const std::string name_text = read_cut(c, name, &cut), value_text = read_cut(c, value, &cut);
    if (cut) note_mended("ScriptLexer::AddDefinition", "name or value cut at 255 characters");
    write_text(c, definition(l, count) + D::kName, name_text);
    write_text(c, definition(l, count) + D::kValue, value_text);
    w32(c, l + L::kDefinitionCount, static_cast<uint32_t>(count + 1));
  }
}

uint32_t LexerLookUpDefinition(CpuContext& c, uint32_t self, uint32_t name) {
  const int32_t count = definition_count(c, self);
  for (int32_t i = 0; i < count; ++i)
    if (compare_no_case(c, definition(self, i) + D::kName, name) == 0) return definition(self, i) + D::kValue;
  return 0;
}

// Releasing the included lexer closes the chain below it first.
void LexerCloseIncludedText(CpuContext& c, uint32_t self) {
  const uint32_t included = r32(c, self + L::kIncluded);
  if (included == 0) return;
  call_this<void, kLexerRelease>(c, included);
  call_this<void, kLexerDestruct>(c, included);
  Crt::operator_delete(c, included);
  w32(c, self + L::kIncluded, 0);
}

std::vector<DispatchEntry> lexer_entries() {
  return {kLexerConstruct, kLexerRelease,     kLexerCurrentLine, kLexerHasToken,    kLexerPushBackToken,
          kLexerReadToken, kLexerReadInteger, kLexerReadFloat,   kLexerLoadTextFile};
}

}  // namespace recomp::engine

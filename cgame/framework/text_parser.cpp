#include "cgame/framework/text_parser.h"

#include <string>

#include "modules/framework/object.h"
#include "modules/framework/string.h"
#include "runtime/src/sys/stop.h"

namespace recomp::cgame {

namespace text_parser_detail {

using T = TextParser;
using R = TextParserRoutines;
using X = TextParserTexts;
using Crt = crt::api<CgameFw::Crt>;

uint32_t service(const CpuContext& c, uint32_t slot) { return fw::service_slot(c, CgameFw::kServiceTable, slot); }

uint32_t position(const CpuContext& c, uint32_t self) { return r32(c, self + T::kPosition); }
void set_position(CpuContext& c, uint32_t self, uint32_t p) { w32(c, self + T::kPosition, p); }
uint32_t end_of(const CpuContext& c, uint32_t self) { return r32(c, self + T::kEnd); }
int32_t line_of(const CpuContext& c, uint32_t self) { return static_cast<int32_t>(r32(c, self + T::kLine)); }
// Characters are signed: everything up to 32, bytes 0x80-0xFF included, is white space.
int32_t char_at(const CpuContext& c, uint32_t a) { return static_cast<int8_t>(r8(c, a)); }
bool truth(uint32_t word) { return (word & 0xFF) != 0; }

uint32_t name_text(const CpuContext& c, uint32_t self) { return fw::string_text(c, self + T::kName); }

// ClientReportError with code 1; it does not return.
template <class... A>
[[noreturn]] void report(CpuContext& c, const char* routine, uint32_t format, A... values) {
  call_c<void>(c, kClientReportError, 1, format, values...);
  fw::returned(CgameFw::kName, routine);
}

// The character an escape stores: \n and \r a line feed, anything else itself.
uint8_t escaped(uint8_t ch) { return ch == 'n' || ch == 'r' ? '\n' : ch; }

void zero_state(CpuContext& c, uint32_t self) {
  w32(c, self + T::kStart, 0);
  set_position(c, self, 0);
  w32(c, self + T::kEnd, 0);
  w32(c, self + T::kLine, 0);
  w8(c, self + T::kReady, 0);
  w8(c, self + T::kOwnsText, 0);
  for (uint32_t i = 0; i < T::kTokenBytes; i += 4) w32(c, self + T::kToken + i, 0);
}

uint32_t TextParserConstructor(CpuContext& c, uint32_t self);
void TextParserDestructor(CpuContext& c, uint32_t self);
void Close(CpuContext& c, uint32_t self);
void Reset(CpuContext& c, uint32_t self);
bool SkipToEndOfLine(CpuContext& c, uint32_t self);
void CheckNotAtEnd(CpuContext& c, uint32_t self);
void SkipWhiteSpace(CpuContext& c, uint32_t self, uint32_t cross);
bool AtComment(CpuContext& c, uint32_t self);
void SkipNonToken(CpuContext& c, uint32_t self, uint32_t cross);
uint32_t ReadQuotedToken(CpuContext& c, uint32_t self, uint32_t cross);
void LoadText(CpuContext& c, uint32_t self, uint32_t text, int32_t length, uint32_t name);

constexpr DispatchEntry kConstruct = this_entry<R::kConstruct, &TextParserConstructor, 0>;
constexpr DispatchEntry kDestruct = this_entry<R::kDestruct, &TextParserDestructor, 0>;
constexpr DispatchEntry kClose = this_entry<R::kClose, &Close, 0>;
constexpr DispatchEntry kReset = this_entry<R::kReset, &Reset, 0>;
constexpr DispatchEntry kSkipToEndOfLine = this_entry<R::kSkipToEndOfLine, &SkipToEndOfLine, 0>;
constexpr DispatchEntry kCheckNotAtEnd = this_entry<R::kCheckNotAtEnd, &CheckNotAtEnd, 0>;
constexpr DispatchEntry kSkipWhiteSpace = this_entry<R::kSkipWhiteSpace, &SkipWhiteSpace, 4>;
constexpr DispatchEntry kAtComment = this_entry<R::kAtComment, &AtComment, 0>;
constexpr DispatchEntry kSkipNonToken = this_entry<R::kSkipNonToken, &SkipNonToken, 4>;
constexpr DispatchEntry kReadQuotedToken = this_entry<R::kReadQuotedToken, &ReadQuotedToken, 4>;
constexpr DispatchEntry kLoadText = this_entry<R::kLoadText, &LoadText, 12>;

// ---- life ----

uint32_t TextParserConstructor(CpuContext& c, uint32_t self) {
  call_this<uint32_t, fw::kClassRootConstruct<CgameFw>>(c, self);
  call_this<uint32_t, fw::kStringConstruct<CgameFw>>(c, self + T::kName);
  w32(c, self, T::kVtable);
  zero_state(c, self);  // the length is left as it was
  return self;
}

void TextParserDestructor(CpuContext& c, uint32_t self) {
  w32(c, self, T::kVtable);
  call_this<void, kClose>(c, self);
  call_this<void, fw::kStringDestroy<CgameFw>>(c, self + T::kName);
  call_this<void, fw::kClassRootDestruct<CgameFw>>(c, self);
}

uint32_t DeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags) {
  call_this<void, kDestruct>(c, self);
  if ((flags & 1) != 0) call_c<void, fw::kFreeObject<CgameFw>>(c, self);
  return self;
}

uint32_t GetClassRecord(CpuContext&, uint32_t) { return kTextParserClass.record; }

uint32_t Factory(CpuContext& c) {
  const uint32_t object = call_c<uint32_t, fw::kAllocateObject<CgameFw>>(c, T::kSize);
  if (object == 0) return 0;
  return call_this<uint32_t, kConstruct>(c, object);
}

// ---- the text ----

void Close(CpuContext& c, uint32_t self) {
  const uint32_t start = r32(c, self + T::kStart);
  if (r8(c, self + T::kOwnsText) != 0 && start != 0)
    call_c<void>(c, service(c, TextParserServices::kFreeMemory), start);
  zero_state(c, self);  // the name and the length stay
}

int32_t GetLineNumber(CpuContext& c, uint32_t self) { return line_of(c, self); }

void Reset(CpuContext& c, uint32_t self) {
  set_position(c, self, r32(c, self + T::kStart));
  w32(c, self + T::kLine, 1);
  w8(c, self + T::kReady, 0);
}

void LoadText(CpuContext& c, uint32_t self, uint32_t text, int32_t length, uint32_t name) {
  call_this<void, kClose>(c, self);
  w32(c, self + T::kStart, text);
  call_this<void, kReset>(c, self);
  w32(c, self + T::kEnd, position(c, self) + static_cast<uint32_t>(length));
  w32(c, self + T::kLength, static_cast<uint32_t>(length));
  call_this<uint32_t, fw::kAssignText<CgameFw>>(c, self + T::kName, name);
}

// The parser keeps its own copy of the file, allocated on the engine's heap.
void LoadFile(CpuContext& c, uint32_t self, uint32_t name) {
  call_this<void, kClose>(c, self);
  Local buffer(c, 4);
  w32(c, buffer.address(), 0);
  const int32_t length = static_cast<int32_t>(
      call_c<uint32_t>(c, service(c, TextParserServices::kReadWholeFile), name, buffer.address(), 0u));
  if (length == -1) {
    call_c<void, fw::kRaiseClassError<CgameFw>>(c, self, X::kLoadFileWhere, X::kLoadFileFormat, name);
    fw::returned(CgameFw::kName, "TextParser::LoadFile");
  }
  const uint32_t copy =
      call_c<uint32_t>(c, service(c, TextParserServices::kAllocate), static_cast<uint32_t>(length));
  const uint32_t file = r32(c, buffer.address());
  Crt::memcpy(c, copy, file, static_cast<uint32_t>(length));
  call_c<void>(c, service(c, TextParserServices::kFreeFile), file);
  call_this<void, kLoadText>(c, self, copy, length, name);
  w8(c, self + T::kOwnsText, 1);
}

// ---- reading ----

void CheckNotAtEnd(CpuContext& c, uint32_t self) {
  if (position(c, self) >= end_of(c, self)) report(c, "TextParser::CheckNotAtEnd", X::kAtEnd, name_text(c, self));
}

bool SkipToEndOfLine(CpuContext& c, uint32_t self) {
  for (;; set_position(c, self, position(c, self) + 1)) {
    if (position(c, self) >= end_of(c, self)) return true;
    if (r8(c, position(c, self)) == '\n') return false;
  }
}

bool AtComment(CpuContext& c, uint32_t self) {
  const uint32_t p = position(c, self), end = end_of(c, self);
  if (p >= end) return false;
  const uint8_t ch = r8(c, p);
  return ch == ';' || (ch == '/' && p + 1 < end && r8(c, p + 1) == '/');
}

// Never returns at the end of the text: the end is an error.
void SkipWhiteSpace(CpuContext& c, uint32_t self, uint32_t cross) {
  call_this<void, kCheckNotAtEnd>(c, self);
  for (;;) {
    const uint32_t p = position(c, self);
    const int32_t ch = char_at(c, p);
    if (ch > 32 && ch != ',') return;
    set_position(c, self, p + 1);
    if (ch == '\n') {
      if (!truth(cross))
        report(c, "TextParser::SkipWhiteSpace", X::kLineEnd, line_of(c, self), name_text(c, self));
      w32(c, self + T::kLine, static_cast<uint32_t>(line_of(c, self) + 1));
    }
    call_this<void, kCheckNotAtEnd>(c, self);
  }
}

void SkipNonToken(CpuContext& c, uint32_t self, uint32_t cross) {
  call_this<void, kSkipWhiteSpace>(c, self, cross);
  while (call_this<bool, kAtComment>(c, self)) {
    call_this<bool, kSkipToEndOfLine>(c, self);
    call_this<void, kSkipWhiteSpace>(c, self, cross);
  }
}

// Commas are not skipped here: one is found as a token character, and the next read skips it.
bool TokenAvailable(CpuContext& c, uint32_t self, uint32_t cross) {
  if (position(c, self) >= end_of(c, self)) return false;
  for (;;) {
    for (uint32_t p = position(c, self); char_at(c, p) <= 32; p = position(c, self)) {
      if (r8(c, p) == '\n') {
        if (!truth(cross)) return false;  // on the line feed
        w32(c, self + T::kLine, static_cast<uint32_t>(line_of(c, self) + 1));
      }
      set_position(c, self, p + 1);
      if (p + 1 >= end_of(c, self)) return false;
    }
    if (!call_this<bool, kAtComment>(c, self)) return true;
    if (call_this<bool, kSkipToEndOfLine>(c, self)) return false;
  }
}

uint32_t GetToken(CpuContext& c, uint32_t self, uint32_t cross) {
  const uint32_t token = self + T::kToken;
  if (r8(c, self + T::kReady) != 0) {
    w8(c, self + T::kReady, 0);
    return token;
  }
  call_this<void, kSkipNonToken>(c, self, cross);
  if (r8(c, position(c, self)) == '"') return call_this<uint32_t, kReadQuotedToken>(c, self, cross);
  uint32_t n = 0;
  for (;;) {
    uint32_t p = position(c, self);
    const int32_t ch = char_at(c, p);
    if (ch <= 32 || ch == ',' || call_this<bool, kAtComment>(c, self)) break;
    uint8_t stored = r8(c, p);
    if (stored == '\\' && p + 1 < end_of(c, self)) stored = escaped(r8(c, ++p));
    w8(c, token + n++, stored);
    set_position(c, self, p + 1);
    if (n == T::kTokenBytes)
      report(c, "TextParser::GetToken", X::kTokenTooLong, line_of(c, self), name_text(c, self));
    if (p + 1 >= end_of(c, self)) break;
  }
  w8(c, token + n, 0);
  return token;
}

uint32_t ReadQuotedToken(CpuContext& c, uint32_t self, uint32_t cross) {
  constexpr const char* kRoutine = "TextParser::ReadQuotedToken";
  const uint32_t token = self + T::kToken;
  if (r8(c, self + T::kReady) != 0) {
    w8(c, self + T::kReady, 0);
    return token;
  }
  call_this<void, kSkipNonToken>(c, self, cross);
  if (r8(c, position(c, self)) != '"')
    report(c, kRoutine, X::kQuoteExpected, line_of(c, self), name_text(c, self));
  set_position(c, self, position(c, self) + 1);
  const int32_t first_line = line_of(c, self);
  uint32_t n = 0;
  for (;;) {
    uint32_t p = position(c, self);
    if (p >= end_of(c, self)) {
      // An opening quote as the text's last character: the guest code read the byte behind the
      // text. That is the unclosed quote it would report a character later.
      trace_note(std::string(CgameFw::kName) +
                 ": TextParser::ReadQuotedToken at the end of the text, not read past it");
      report(c, kRoutine, X::kQuoteUnclosed, first_line, name_text(c, self));
    }
    uint8_t ch = r8(c, p);
    if (ch == '"') break;
    if (ch == '\n') report(c, kRoutine, X::kQuoteLineFeed, line_of(c, self), name_text(c, self));
    if (ch == '\\' && p + 1 < end_of(c, self)) ch = escaped(r8(c, ++p));
    w8(c, token + n++, ch);
    set_position(c, self, p + 1);
    if (p + 1 >= end_of(c, self)) report(c, kRoutine, X::kQuoteUnclosed, first_line, name_text(c, self));
    if (n == T::kTokenBytes) report(c, kRoutine, X::kQuotedTooLong, line_of(c, self), name_text(c, self));
  }
  w8(c, token + n, 0);
  set_position(c, self, position(c, self) + 1);
  return token;
}

}  // namespace text_parser_detail

std::vector<DispatchEntry> text_parser_entries() {
  using namespace text_parser_detail;
  std::vector<DispatchEntry> out = {
      c_entry<R::kFactory, &Factory>,
      this_entry<R::kGetClassRecord, &GetClassRecord, 0>,
      kDestruct,
      this_entry<R::kDeletingDestructor, &DeletingDestructor, 4>,
      kConstruct,
      kClose,
      this_entry<R::kGetLineNumber, &GetLineNumber, 0>,
      kReset,
      kSkipToEndOfLine,
      kCheckNotAtEnd,
      kSkipWhiteSpace,
      kAtComment,
      kSkipNonToken,
      this_entry<R::kTokenAvailable, &TokenAvailable, 4>,
      this_entry<R::kGetToken, &GetToken, 4>,
      kReadQuotedToken,
      kLoadText,
      this_entry<R::kLoadFile, &LoadFile, 4>,
  };
  fw::ClassStatic<CgameFw, kTextParserClass>::add_entries(out);
  return out;
}

}  // namespace recomp::cgame

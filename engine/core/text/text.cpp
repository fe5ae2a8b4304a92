#include "engine/core/text/text.h"

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/tokenizer.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {

namespace {
using TextCrt = crt::api<crt::EngineCrt>;
}  // namespace

// At the end of the text the position stays on its terminator, never past it, so the next
// reader sees the end. A used-up text (null) stays used up.
void SkipRestOfLine(CpuContext& c, uint32_t position) {
  uint32_t at = r32(c, position);
  if (at == 0) return;
  for (uint8_t ch = r8(c, at); ch != 0; ch = r8(c, at)) {
    ++at;
    if (ch == '\n') break;
  }
  w32(c, position, at);
}

// A brace counts only as a token of its own; an unbalanced section ends with the text.
void SkipBracedSection(CpuContext& c, uint32_t position) {
  int32_t depth = 0;
  do {
    const uint32_t token = call_c<uint32_t, fw::kParseTextToken<EngineFw>>(c, position, uint32_t{1});
    if (r8(c, token + 1) == 0) {
      const uint8_t ch = r8(c, token);
      if (ch == '{') ++depth;
      if (ch == '}') --depth;
    }
  } while (depth != 0 && r32(c, position) != 0);
}

// The size is signed: a destination of size 0 or less is as full as one whose text fills it,
// so the count handed to strncpy is never negative.
void AppendStringBounded(CpuContext& c, uint32_t destination, int32_t size, uint32_t source) {
  const auto length = static_cast<int32_t>(TextCrt::strlen(c, destination));
  if (length >= size) report_error(c, "AppendStringBounded", 0, kAppendFullText);
  TextCrt::strncpy(c, destination + static_cast<uint32_t>(length), source, static_cast<uint32_t>(size - 1 - length));
  w8(c, destination + static_cast<uint32_t>(size - 1), 0);
}

// The runtime's tolower gets each byte as the guest's signed char; only A-Z change.
uint32_t LowercaseString(CpuContext& c, uint32_t text) {
  for (uint32_t at = text; r8(c, at) != 0; ++at)
    w8(c, at, static_cast<uint8_t>(TextCrt::tolower(c, static_cast<int8_t>(r8(c, at)))));
  return text;
}

void ConvertBackslashesToSlashes(CpuContext& c, uint32_t text) {
  if (text == 0) return;
  const uint32_t length = TextCrt::strlen(c, text);
  for (uint32_t i = 0; i < length; ++i)
    if (r8(c, text + i) == '\\') w8(c, text + i, '/');
}

// Drops colour codes ('^' and the character after it, unless that is '^' or the end) and every
// character outside 32-126; of "^^" the first caret stays.
uint32_t CleanPrintableText(CpuContext& c, uint32_t text) {
  uint32_t read = text, write = text;
  for (auto ch = static_cast<int8_t>(r8(c, read)); ch != 0; ch = static_cast<int8_t>(r8(c, read))) {
    if (ch == '^') {
      const uint8_t next = r8(c, read + 1);
      if (next != 0 && next != '^') {
        read += 2;
        continue;
      }
    }
    if (ch >= 32 && ch <= 126) w8(c, write++, static_cast<uint8_t>(ch));
    ++read;
  }
  w8(c, write, 0);
  return text;
}

std::vector<DispatchEntry> text_entries() {
  return {kSkipRestOfLine,  kSkipBracedSection, kAppendStringBounded, kLowercaseString, kConvertBackslashesToSlashes,
          kCleanPrintableText, kRemoveInfoKey,  kSetInfoValue,        kNextInfoPair};
}

}  // namespace recomp::engine

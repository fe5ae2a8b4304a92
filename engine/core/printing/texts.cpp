// The small text routines that share the printing object: a heap copy of a text, the key/value
// printer, substring search and the wildcard match.
#include <string>

#include "engine/core/printing/printing.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using TextCrt = crt::api<crt::EngineCrt>;

constexpr uint32_t kInfoFieldSize = 512;   // PrintInfoText's key and value buffers
constexpr uint32_t kInfoKeyWidth = 20;     // keys are padded with blanks to this width
constexpr uint32_t kWildcardRunSize = 1024;  // MatchWildcard's literal run

// Copies the characters up to the next backslash or the end of an info text into a buffer of
// `size` bytes; returns where the copy stopped in the text and the characters kept. A longer
// key or value would run past the buffer: it keeps what fits.
struct Field {
  uint32_t end;
  uint32_t kept;
};
Field copy_info_field(CpuContext& c, uint32_t from, uint32_t to, uint32_t size) {
  uint32_t n = 0;
  for (uint8_t ch = r8(c, from); ch != 0 && ch != '\\'; ch = r8(c, ++from), ++n)
    if (n < size - 1) w8(c, to + n, ch);
  if (n > size - 1) {
    note_mended("PrintInfoText", "a key or value of " + std::to_string(n) + " characters cut to 511");
    n = size - 1;
  }
  w8(c, to + n, 0);
  return {from, n};
}

int32_t fold(CpuContext& c, uint8_t ch, int32_t case_sensitive) {
  const auto v = static_cast<int32_t>(static_cast<int8_t>(ch));
  return case_sensitive != 0 ? v : TextCrt::toupper(c, v);
}

}  // namespace

namespace printing {

uint32_t CopyString(CpuContext& c, uint32_t text) {
  const uint32_t n = TextCrt::strlen(c, text);
  const uint32_t copy = call_c<uint32_t, kAllocateMemory>(c, static_cast<int32_t>(n + 1), memory_tag::kCommands);
  TextCrt::strcpy(c, copy, text);
  return copy;
}

void PrintInfoText(CpuContext& c, uint32_t text) {
  Local key(c, kInfoFieldSize);
  Local value(c, kInfoFieldSize);
  uint32_t at = text;
  if (r8(c, at) == '\\') ++at;
  while (r8(c, at) != 0) {
    const Field k = copy_info_field(c, at, key.address(), kInfoFieldSize);
    at = k.end;
    for (uint32_t n = k.kept; n < kInfoKeyWidth; ++n) w8(c, key.address() + n, ' ');
    if (k.kept < kInfoKeyWidth) w8(c, key.address() + kInfoKeyWidth, 0);
    call_c<void, kPrintMessage>(c, kTextFormat, key.address());
    if (r8(c, at) == 0) {
      call_c<void, kPrintMessage>(c, kInfoMissingValueText);
      return;
    }
    at = copy_info_field(c, at + 1, value.address(), kInfoFieldSize).end;
    if (r8(c, at) != 0) ++at;
    call_c<void, kPrintMessage>(c, kTextLineFormat, value.address());
  }
}

uint32_t FindSubstring(CpuContext& c, uint32_t text, uint32_t part, int32_t case_sensitive) {
  const auto last = static_cast<int32_t>(TextCrt::strlen(c, text) - TextCrt::strlen(c, part));
  for (int32_t i = 0; i <= last; ++i) {
    const uint32_t start = text + static_cast<uint32_t>(i);
    uint32_t j = 0;
    for (; r8(c, part + j) != 0; ++j)
      if (fold(c, r8(c, start + j), case_sensitive) != fold(c, r8(c, part + j), case_sensitive)) break;
    if (r8(c, part + j) == 0) return start;
  }
  return 0;
}

uint32_t MatchWildcard(CpuContext& c, uint32_t filter, uint32_t name, int32_t case_sensitive) {
  Local run(c, kWildcardRunSize);
  while (r8(c, filter) != 0) {
    const uint8_t ch = r8(c, filter);
    if (ch == '*') {
      ++filter;
      uint32_t n = 0;
      for (uint8_t f = r8(c, filter); f != 0 && f != '*' && f != '?'; f = r8(c, ++filter)) {
        // A longer run would run past the buffer. It is cut, and the filter goes on at the cut,
        // so the rest of the run must follow the found part literally: a cut never makes a
        // name match that the whole filter would refuse.
        if (n == kWildcardRunSize - 1) {
          note_mended("MatchWildcard", "a literal run longer than 1023 characters cut there");
          break;
        }
        w8(c, run.address() + n++, f);
      }
      w8(c, run.address() + n, 0);
      if (n == 0) continue;
      const uint32_t found = call_c<uint32_t, kFindSubstring>(c, name, run.address(), case_sensitive);
      if (found == 0) return 0;
      name = found + n;
    } else if (ch == '?') {
      ++filter;
      if (r8(c, name) == 0) return 0;
      ++name;
    } else {
      if (fold(c, ch, case_sensitive) != fold(c, r8(c, name), case_sensitive)) return 0;
      ++filter;
      ++name;
    }
  }
  return 1;
}

}  // namespace printing
}  // namespace recomp::engine

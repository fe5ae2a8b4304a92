// String, ctype, conversion and sort routines over guest memory.
#include <cstring>
#include <string>

#include "modules/crt/api.h"
#include "modules/crt/scan.h"
#include "modules/crt/sort.h"
#include "modules/crt/state.h"
#include "modules/crt/text.h"
#include "runtime/src/host/mod/guest_strings.h"

namespace recomp::crt::body {
namespace {

// Length of the guest text at s, stopping at the top of guest memory.
uint32_t text_length(CpuContext& c, uint32_t s) {
  uint64_t a = s;
  while (a < (1ull << 32) && c.memory[a] != 0) ++a;
  if (a >= (1ull << 32)) guest_span(c, s, a - s + 1);  // a text without end: the stop names it
  return static_cast<uint32_t>(a - s);
}

std::string_view text_view(CpuContext& c, uint32_t s) {
  return {reinterpret_cast<const char*>(c.memory + s), text_length(c, s)};
}

}  // namespace

uint32_t strlen(CpuContext& c, uint32_t s) { return text_length(c, s); }

uint32_t strchr(CpuContext& c, uint32_t s, int32_t ch) {
  const uint8_t want = static_cast<uint8_t>(ch);
  const uint32_t n = text_length(c, s);
  for (uint32_t i = 0; i <= n; ++i)
    if (c.memory[s + i] == want) return s + i;
  return 0;
}

uint32_t strrchr(CpuContext& c, uint32_t s, int32_t ch) {
  const uint8_t want = static_cast<uint8_t>(ch);
  const uint32_t n = text_length(c, s);
  for (uint32_t i = n + 1; i-- > 0;)
    if (c.memory[s + i] == want) return s + i;
  return 0;
}

uint32_t strstr(CpuContext& c, uint32_t haystack, uint32_t needle) {
  const std::string_view h = text_view(c, haystack);
  const std::string_view n = text_view(c, needle);
  const size_t at = h.find(n);
  return at == std::string_view::npos ? 0 : haystack + static_cast<uint32_t>(at);
}

int32_t strcmp(CpuContext& c, uint32_t a, uint32_t b) { return strncmp(c, a, b, UINT32_MAX); }

int32_t strncmp(CpuContext& c, uint32_t a, uint32_t b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t x = c.memory[a + i], y = c.memory[b + i];
    if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
    if (x == 0) return 0;
  }
  return 0;
}

int32_t stricmp(CpuContext& c, uint32_t a, uint32_t b) { return strnicmp(c, a, b, UINT32_MAX); }

int32_t strnicmp(CpuContext& c, uint32_t a, uint32_t b, uint32_t n) {
  return compare_folded_bytes([&](uint32_t i) { return c.memory[a + i]; },
                              [&](uint32_t i) { return c.memory[b + i]; }, n);
}

uint32_t strcpy(CpuContext& c, uint32_t dst, uint32_t src) {
  const uint32_t n = text_length(c, src) + 1;
  std::memmove(guest_span(c, dst, n), c.memory + src, n);
  return dst;
}

uint32_t strncpy(CpuContext& c, uint32_t dst, uint32_t src, uint32_t n) {
  // Pads with zeros; a source of n bytes or more leaves dst unterminated.
  uint8_t* out = guest_span(c, dst, n);
  uint32_t i = 0;
  for (; i < n && c.memory[src + i] != 0; ++i) out[i] = c.memory[src + i];
  if (i < n) std::memset(out + i, 0, n - i);
  return dst;
}

uint32_t strcat(CpuContext& c, uint32_t dst, uint32_t src) {
  strcpy(c, dst + text_length(c, dst), src);
  return dst;
}

uint32_t strncat(CpuContext& c, uint32_t dst, uint32_t src, uint32_t n) {
  uint32_t end = dst + text_length(c, dst);
  uint32_t i = 0;
  for (; i < n && c.memory[src + i] != 0; ++i) *guest_span(c, end + i, 1) = c.memory[src + i];
  *guest_span(c, end + i, 1) = 0;
  return dst;
}

uint32_t memmove(CpuContext& c, uint32_t dst, uint32_t src, uint32_t n) {
  if (n != 0) std::memmove(guest_span(c, dst, n), guest_span(c, src, n), n);
  return dst;
}

uint32_t strlwr(CpuContext& c, uint32_t s) {
  const uint32_t n = text_length(c, s);
  for (uint32_t i = 0; i < n; ++i) c.memory[s + i] = fold_lower(c.memory[s + i]);
  return s;
}

int32_t tolower(CpuContext&, int32_t v) { return to_lower(v); }
int32_t toupper(CpuContext&, int32_t v) { return to_upper(v); }
int32_t isdigit(CpuContext&, int32_t v) { return is_digit(v); }
int32_t isupper(CpuContext&, int32_t v) { return is_upper(v); }

int32_t atol(CpuContext& c, uint32_t text) { return atol_value(text_view(c, text)); }
double atof(CpuContext& c, uint32_t text) { return atof_value(text_view(c, text)); }

uint32_t strtok(CpuContext& c, Module m, uint32_t s, uint32_t delimiters) {
  ModuleCrt& state = module_crt(c, m);
  if (s == 0) {
    if (!state.strtok_next) return 0;
    s = *state.strtok_next;
  }
  bool is_delimiter[256] = {};
  for (uint8_t b : text_view(c, delimiters)) is_delimiter[b] = true;
  while (c.memory[s] != 0 && is_delimiter[c.memory[s]]) ++s;
  const uint32_t token = s;
  for (; c.memory[s] != 0; ++s) {
    if (is_delimiter[c.memory[s]]) {
      c.memory[s++] = 0;
      break;
    }
  }
  state.strtok_next = s;
  return token == s ? 0 : token;
}

void qsort(CpuContext& c, uint32_t base, uint32_t count, uint32_t width, uint32_t compare) {
  if (count < 2 || width == 0) return;
  guest_span(c, base, uint64_t{count} * width);  // the whole array lies in guest memory
  sort_indices(
      count,
      [&](uint32_t i, uint32_t j) { return call_c<int32_t>(c, compare, base + i * width, base + j * width); },
      [&](uint32_t i, uint32_t j) {
        uint8_t* a = c.memory + base + i * width;
        uint8_t* b = c.memory + base + j * width;
        for (uint32_t k = 0; k < width; ++k) std::swap(a[k], b[k]);
      });
}

}  // namespace recomp::crt::body

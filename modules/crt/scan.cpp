#include "modules/crt/scan.h"

#include <charconv>
#include <cmath>
#include <string>

namespace recomp::crt {
namespace {

constexpr bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }

int digit_value(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return 99;
}

}  // namespace

NumberScan scan_number(std::string_view text, size_t max_length, bool d_exponent) {
  const size_t limit = text.size() < max_length ? text.size() : max_length;
  auto at = [&](size_t i) -> uint8_t { return i < limit ? static_cast<uint8_t>(text[i]) : 0; };
  size_t i = 0;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') negative = at(i++) == '-';
  std::string kept;  // significant digits, at most 17
  int64_t scale = 0;  // decimal exponent correction for digits dropped or after the point
  bool any = false;
  for (; is_digit(at(i)); ++i) {
    any = true;
    if (kept.empty() && at(i) == '0') continue;
    if (kept.size() < 17)
      kept += static_cast<char>(at(i));
    else
      ++scale;
  }
  if (at(i) == '.') {
    ++i;
    for (; is_digit(at(i)); ++i) {
      any = true;
      if (kept.empty() && at(i) == '0') {
        --scale;
        continue;
      }
      if (kept.size() < 17) {
        kept += static_cast<char>(at(i));
        --scale;
      }
    }
  }
  if (!any) return {};
  const uint8_t e = at(i);
  if (e == 'e' || e == 'E' || (d_exponent && (e == 'd' || e == 'D'))) {
    size_t j = i + 1;
    bool exp_negative = false;
    if (at(j) == '+' || at(j) == '-') exp_negative = at(j++) == '-';
    if (is_digit(at(j))) {
      int64_t x = 0;
      for (; is_digit(at(j)); ++j)
        if (x < 100000) x = x * 10 + (at(j) - '0');
      scale += exp_negative ? -x : x;
      i = j;
    }
  }
  NumberScan out;
  out.length = i;
  if (kept.empty()) {
    out.value = negative ? -0.0 : 0.0;
    return out;
  }
  const std::string number = kept + "e" + std::to_string(scale);
  double v = 0.0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
  if (r.ec == std::errc::result_out_of_range) v = scale > 0 ? HUGE_VAL : 0.0;
  out.value = negative ? -v : v;
  return out;
}

double atof_value(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_space(static_cast<uint8_t>(text[i]))) ++i;
  return scan_number(text.substr(i), SIZE_MAX, true).value;
}

int32_t atol_value(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_space(static_cast<uint8_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t v = 0;
  for (; i < text.size() && is_digit(static_cast<uint8_t>(text[i])); ++i) v = v * 10 + (text[i] - '0');
  return static_cast<int32_t>(negative ? 0u - v : v);
}

int32_t scan(std::string_view input, std::string_view fmt, ScanTargets& targets) {
  size_t in = 0;
  int32_t assigned = 0;
  bool converted = false;
  bool input_failure = false;
  auto peek = [&]() -> uint8_t { return in < input.size() ? static_cast<uint8_t>(input[in]) : 0; };
  auto skip_space = [&] {
    while (in < input.size() && is_space(peek())) ++in;
  };
  size_t i = 0;
  while (i < fmt.size()) {
    const uint8_t f = static_cast<uint8_t>(fmt[i]);
    if (is_space(f)) {
      while (i < fmt.size() && is_space(static_cast<uint8_t>(fmt[i]))) ++i;
      skip_space();
      continue;
    }
    if (f != '%' || (i + 1 < fmt.size() && fmt[i + 1] == '%')) {
      if (f == '%') {
        ++i;
        skip_space();
      }
      if (in >= input.size()) {
        input_failure = true;
        break;
      }
      if (peek() != static_cast<uint8_t>(fmt[i])) break;
      ++in;
      ++i;
      continue;
    }
    ++i;
    bool suppress = false;
    if (i < fmt.size() && fmt[i] == '*') {
      suppress = true;
      ++i;
    }
    size_t width = 0;
    for (; i < fmt.size() && is_digit(static_cast<uint8_t>(fmt[i])); ++i)
      width = width > 100000000 ? width : width * 10 + static_cast<size_t>(fmt[i] - '0');
    uint32_t int_bytes = 4;
    bool wide_real = false;
    if (i < fmt.size()) {
      if (fmt[i] == 'h') {
        int_bytes = 2;
        ++i;
      } else if (fmt[i] == 'l' || fmt[i] == 'L') {
        wide_real = true;
        ++i;
      } else if (fmt.substr(i, 3) == "I64") {
        int_bytes = 8;
        i += 3;
      }
    }
    if (i >= fmt.size()) break;
    const char conv = fmt[i++];
    if (conv == 'n') {
      if (!suppress) targets.store_int(in, int_bytes);
      continue;
    }
    if (conv != 'c' && conv != '[') skip_space();
    if (in >= input.size()) {
      input_failure = true;
      break;
    }
    const size_t limit = width == 0 ? SIZE_MAX : width;
    const std::string_view rest = input.substr(in);
    bool ok = true;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'p': {
        size_t k = 0;
        auto at = [&](size_t j) -> uint8_t { return j < limit && j < rest.size() ? static_cast<uint8_t>(rest[j]) : 0; };
        bool negative = false;
        if (at(k) == '+' || at(k) == '-') negative = at(k++) == '-';
        unsigned base = (conv == 'o') ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : 10;
        bool any = false;
        if (conv == 'i') {
          if (at(k) == '0') {
            base = 8;
            any = true;
            ++k;
            if (at(k) == 'x' || at(k) == 'X') {
              base = 16;
              ++k;
            }
          }
        } else if (base == 16 && at(k) == '0' && (at(k + 1) == 'x' || at(k + 1) == 'X')) {
          any = true;
          k += 2;
        }
        uint64_t v = 0;
        for (; digit_value(at(k)) < static_cast<int>(base); ++k) {
          v = v * base + static_cast<uint64_t>(digit_value(at(k)));
          any = true;
        }
        if (!any) {
          ok = false;
          break;
        }
        in += k;
        if (negative) v = 0 - v;
        if (!suppress) targets.store_int(v, int_bytes);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        const NumberScan n = scan_number(rest, limit, false);
        if (n.length == 0) {
          ok = false;
          break;
        }
        in += n.length;
        if (!suppress) targets.store_real(n.value, wide_real);
        break;
      }
      case 'c': {
        const size_t count = width == 0 ? 1 : width;
        const std::string_view bytes = rest.substr(0, count);
        in += bytes.size();
        if (!suppress) targets.store_bytes(bytes, false);
        break;
      }
      case 's': {
        size_t k = 0;
        while (k < limit && k < rest.size() && !is_space(static_cast<uint8_t>(rest[k]))) ++k;
        in += k;
        if (!suppress) targets.store_bytes(rest.substr(0, k), true);
        break;
      }
      case '[': {
        bool member[256] = {};
        bool negate = false;
        if (i < fmt.size() && fmt[i] == '^') {
          negate = true;
          ++i;
        }
        bool first = true;
        for (; i < fmt.size() && (first || fmt[i] != ']'); ++i, first = false) {
          const uint8_t lo = static_cast<uint8_t>(fmt[i]);
          if (i + 2 < fmt.size() && fmt[i + 1] == '-' && fmt[i + 2] != ']') {
            const uint8_t hi = static_cast<uint8_t>(fmt[i + 2]);
            for (unsigned b = lo < hi ? lo : hi; b <= (lo < hi ? hi : lo); ++b) member[b] = true;
            i += 2;
          } else {
            member[lo] = true;
          }
        }
        if (i < fmt.size()) ++i;  // ']'
        size_t k = 0;
        while (k < limit && k < rest.size() && member[static_cast<uint8_t>(rest[k])] != negate) ++k;
        if (k == 0) {
          ok = false;
          break;
        }
        in += k;
        if (!suppress) targets.store_bytes(rest.substr(0, k), true);
        break;
      }
      default:
        ok = false;
        break;
    }
    if (!ok) break;
    converted = true;
    if (!suppress) ++assigned;
  }
  if (input_failure && !converted && assigned == 0) return -1;
  return assigned;
}

}  // namespace recomp::crt

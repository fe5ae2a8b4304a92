#include "modules/crt/format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace recomp::crt {
namespace {

// The guest runtime caps precision at its conversion buffer.
constexpr int kMaxPrecision = 512;

struct Conversion {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: not given
  enum class Size { Default, Short, Long64 } size = Size::Default;
};

void pad(FormatSink& sink, char fill, int64_t count) {
  static const std::string kSpaces(64, ' ');
  static const std::string kZeros(64, '0');
  const std::string& block = fill == '0' ? kZeros : kSpaces;
  while (count > 0) {
    const size_t n = count > 64 ? 64 : static_cast<size_t>(count);
    sink.put(std::string_view(block.data(), n));
    count -= static_cast<int64_t>(n);
  }
}

// Writes prefix (sign, 0x) and body within the field width; returns the characters written.
int64_t emit(FormatSink& sink, const Conversion& s, std::string_view prefix, std::string_view body, bool zero_pad) {
  const int64_t len = static_cast<int64_t>(prefix.size() + body.size());
  const int64_t fill = s.width > len ? s.width - len : 0;
  if (s.left) {
    sink.put(prefix);
    sink.put(body);
    pad(sink, ' ', fill);
  } else if (zero_pad) {
    sink.put(prefix);
    pad(sink, '0', fill);
    sink.put(body);
  } else {
    pad(sink, ' ', fill);
    sink.put(prefix);
    sink.put(body);
  }
  return len + fill;
}

// The first n significant digits of d rounded half-up on the digit string. A carry out of the
// first digit gives n + 1 digits ("100…") and raises exponent by one. n < 0: nothing (zero).
std::string round_digits(const DecimalDigits& d, int n, int& exponent) {
  exponent = d.exponent;
  if (n < 0) return {};
  auto at = [&](int i) { return i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0'; };
  std::string out;
  out.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i < n; ++i) out += at(i);
  if (at(n) >= '5') {
    int i = n - 1;
    for (; i >= 0; --i) {
      if (out[i] == '9') {
        out[i] = '0';
      } else {
        ++out[i];
        break;
      }
    }
    if (i < 0) {
      out.insert(out.begin(), '1');
      ++exponent;
    }
  }
  return out;
}

std::string exponent_text(int x, bool upper) {
  std::string out(1, upper ? 'E' : 'e');
  out += x < 0 ? '-' : '+';
  const std::string digits = std::to_string(x < 0 ? -x : x);
  if (digits.size() < 3) out.append(3 - digits.size(), '0');
  out += digits;
  return out;
}

std::string e_style(const DecimalDigits& d, int precision, bool alt, bool upper) {
  int x;
  const std::string r = round_digits(d, precision + 1, x);
  std::string out(1, r[0]);
  if (precision > 0 || alt) out += '.';
  out.append(r, 1, static_cast<size_t>(precision));
  return out + exponent_text(x, upper);
}

std::string f_style(const DecimalDigits& d, int precision, bool alt) {
  int x;
  const std::string r = round_digits(d, d.exponent + 1 + precision, x);
  auto at = [&](int i) { return i >= 0 && i < static_cast<int>(r.size()) ? r[i] : '0'; };
  std::string out;
  if (x >= 0 && !r.empty()) {
    for (int i = 0; i <= x; ++i) out += at(i);
  } else {
    out = "0";
    if (r.empty()) x = -1 - precision;  // all zeros
  }
  if (precision > 0 || alt) out += '.';
  for (int k = 1; k <= precision; ++k) out += at(x + k);
  return out;
}

void strip_zeros(std::string& text) {
  const size_t e = text.find_first_of("eE");
  std::string tail = e == std::string::npos ? "" : text.substr(e);
  std::string head = e == std::string::npos ? text : text.substr(0, e);
  if (head.find('.') != std::string::npos) {
    while (!head.empty() && head.back() == '0') head.pop_back();
    if (!head.empty() && head.back() == '.') head.pop_back();
  }
  text = head + tail;
}

std::string g_style(const DecimalDigits& d, int precision, bool alt, bool upper) {
  const int p = precision == 0 ? 1 : precision;
  int x;
  round_digits(d, p, x);
  std::string out = (x < -4 || x >= p) ? e_style(d, p - 1, alt, upper) : f_style(d, p - 1 - x, alt);
  if (!alt) strip_zeros(out);
  return out;
}

int64_t format_double(FormatSink& sink, const Conversion& s, char conv, double value) {
  const DecimalDigits d = decimal_digits(value);
  const int precision = s.precision < 0 ? 6 : s.precision;
  std::string body;
  switch (conv) {
    case 'e':
    case 'E':
      body = e_style(d, precision, s.alt, conv == 'E');
      break;
    case 'f':
      body = f_style(d, precision, s.alt);
      break;
    default:
      body = g_style(d, precision, s.alt, conv == 'G');
      break;
  }
  const char* sign = d.negative ? "-" : s.plus ? "+" : s.space ? " " : "";
  return emit(sink, s, sign, body, s.zero && !s.left);
}

int64_t format_integer(FormatSink& sink, const Conversion& s, char conv, uint64_t raw) {
  bool negative = false;
  uint64_t magnitude = raw;
  const bool is_signed = conv == 'd' || conv == 'i';
  if (is_signed) {
    int64_t v;
    if (s.size == Conversion::Size::Long64)
      v = static_cast<int64_t>(raw);
    else if (s.size == Conversion::Size::Short)
      v = static_cast<int16_t>(raw);
    else
      v = static_cast<int32_t>(raw);
    negative = v < 0;
    magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  } else if (s.size == Conversion::Size::Short) {
    magnitude = raw & 0xFFFF;
  } else if (s.size != Conversion::Size::Long64) {
    magnitude = raw & 0xFFFFFFFFu;
  }
  const unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : 10;
  const char* digits = (conv == 'X' || conv == 'p') ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string body;
  for (uint64_t v = magnitude; v != 0; v /= base) body.insert(body.begin(), digits[v % base]);
  const int precision = conv == 'p' ? 8 : s.precision;
  if (precision >= 0 && static_cast<int>(body.size()) < precision)
    body.insert(0, static_cast<size_t>(precision) - body.size(), '0');
  else if (precision < 0 && body.empty())
    body = "0";
  std::string prefix;
  if (is_signed) prefix = negative ? "-" : s.plus ? "+" : s.space ? " " : "";
  if (s.alt && magnitude != 0) {
    if (conv == 'x') prefix = "0x";
    if (conv == 'X') prefix = "0X";
    if (conv == 'o' && body[0] != '0') body.insert(body.begin(), '0');
  }
  return emit(sink, s, prefix, body, s.zero && !s.left && precision < 0);
}

}  // namespace

DecimalDigits decimal_digits(double value) {
  DecimalDigits d;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  d.negative = (bits >> 63) != 0;
  if (std::isinf(value)) {
    d.digits = "1#INF";
    return d;
  }
  if (std::isnan(value)) {
    const uint64_t mantissa = bits & 0x000FFFFFFFFFFFFFull;
    const bool quiet = (mantissa >> 51) != 0;
    if (!quiet)
      d.digits = "1#SNAN";
    else if (d.negative && mantissa == (1ull << 51))
      d.digits = "1#IND";
    else
      d.digits = "1#QNAN";
    return d;
  }
  char text[40];
  const auto r = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 16);
  // "d.dddddddddddddddde±xx"
  const char* e = static_cast<const char*>(std::memchr(text, 'e', static_cast<size_t>(r.ptr - text)));
  d.digits.assign(1, text[0]);
  d.digits.append(text + 2, static_cast<size_t>(e - (text + 2)));
  const char* exp_begin = e + 1;
  if (*exp_begin == '+') ++exp_begin;
  std::from_chars(exp_begin, r.ptr, d.exponent);
  return d;
}

int32_t format(std::string_view fmt, FormatArgs& args, FormatSink& sink) {
  int64_t count = 0;
  size_t i = 0;
  while (i < fmt.size()) {
    const size_t literal_end = fmt.find('%', i);
    if (literal_end != i) {
      const size_t end = literal_end == std::string_view::npos ? fmt.size() : literal_end;
      sink.put(fmt.substr(i, end - i));
      count += static_cast<int64_t>(end - i);
      i = end;
      continue;
    }
    ++i;  // '%'
    Conversion s;
    for (; i < fmt.size(); ++i) {
      const char f = fmt[i];
      if (f == '-')
        s.left = true;
      else if (f == '+')
        s.plus = true;
      else if (f == ' ')
        s.space = true;
      else if (f == '#')
        s.alt = true;
      else if (f == '0')
        s.zero = true;
      else
        break;
    }
    if (i < fmt.size() && fmt[i] == '*') {
      const int32_t w = static_cast<int32_t>(args.next_u32());
      if (w < 0) {
        s.left = true;
        s.width = w == INT32_MIN ? INT32_MAX : -w;
      } else {
        s.width = w;
      }
      ++i;
    } else {
      for (; i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9'; ++i)
        s.width = s.width > 100000000 ? s.width : s.width * 10 + (fmt[i] - '0');
    }
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      s.precision = 0;
      if (i < fmt.size() && fmt[i] == '*') {
        const int32_t p = static_cast<int32_t>(args.next_u32());
        s.precision = p < 0 ? -1 : p;
        ++i;
      } else {
        for (; i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9'; ++i)
          s.precision = s.precision > 100000000 ? s.precision : s.precision * 10 + (fmt[i] - '0');
      }
    }
    if (s.precision > kMaxPrecision) s.precision = kMaxPrecision;
    if (i < fmt.size()) {
      const char z = fmt[i];
      if (z == 'h') {
        s.size = Conversion::Size::Short;
        ++i;
      } else if (z == 'l' || z == 'L') {
        ++i;  // the guest's long double is the 8-byte double
      } else if (z == 'I') {
        ++i;
        if (fmt.substr(i, 2) == "64") {
          s.size = Conversion::Size::Long64;
          i += 2;
        } else if (fmt.substr(i, 2) == "32") {
          i += 2;
        }
      }
    }
    if (i >= fmt.size()) break;
    const char conv = fmt[i++];
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const uint64_t v = s.size == Conversion::Size::Long64 ? args.next_u64() : args.next_u32();
        count += format_integer(sink, s, conv, v);
        break;
      }
      case 'p':
        count += format_integer(sink, s, 'p', args.next_u32());
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        count += format_double(sink, s, conv, args.next_double());
        break;
      case 'c': {
        const char ch = static_cast<char>(args.next_u32() & 0xFF);
        count += emit(sink, s, "", std::string_view(&ch, 1), s.zero && !s.left);
        break;
      }
      case 's': {
        const uint32_t limit = s.precision < 0 ? UINT32_MAX : static_cast<uint32_t>(s.precision);
        std::optional<std::string> text = args.next_string(limit);
        std::string body = text ? std::move(*text) : std::string("(null)");
        if (body.size() > limit) body.resize(limit);
        count += emit(sink, s, "", body, s.zero && !s.left);
        break;
      }
      case 'n':
        args.store_count(static_cast<uint32_t>(count), s.size == Conversion::Size::Short ? 2 : 4);
        break;
      default:
        // '%%' and unknown conversions print the character itself.
        sink.put(std::string_view(&conv, 1));
        ++count;
        break;
    }
  }
  return static_cast<int32_t>(count);
}

// ---- host ends ----

const HostArg* HostArgs::take() { return next_ < values_.size() ? &values_[next_++] : nullptr; }

uint64_t HostArgs::next_u64() {
  const HostArg* a = take();
  if (!a) return 0;
  if (const auto* i = std::get_if<int64_t>(a)) return static_cast<uint64_t>(*i);
  if (const auto* d = std::get_if<double>(a)) return std::bit_cast<uint64_t>(*d);
  return 0;
}

double HostArgs::next_double() {
  const HostArg* a = take();
  if (!a) return 0.0;
  if (const auto* d = std::get_if<double>(a)) return *d;
  if (const auto* i = std::get_if<int64_t>(a)) return std::bit_cast<double>(*i);
  return 0.0;
}

std::optional<std::string> HostArgs::next_string(uint32_t max_bytes) {
  const HostArg* a = take();
  if (!a || std::holds_alternative<NullArg>(*a)) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(a)) {
    const size_t end = s->find('\0');
    std::string out = s->substr(0, end);
    if (out.size() > max_bytes) out.resize(max_bytes);
    return out;
  }
  return std::string();
}

std::string format_host(std::string_view fmt, std::vector<HostArg> values) {
  HostArgs args(std::move(values));
  StringSink sink;
  format(fmt, args, sink);
  return std::move(sink.text);
}

}  // namespace recomp::crt

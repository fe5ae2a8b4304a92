#include "runtime/src/host/user32/wsprintf.h"

#include <algorithm>
#include <cstring>

#include "runtime/src/cpu/guest.h"

namespace recomp {
namespace {

// Bounded output: everything past the limit is dropped.
class Output {
 public:
  void put(char ch) {
    if (text_.size() < kWsprintfLimit) text_.push_back(ch);
  }
  void put(std::string_view s) {
    for (char ch : s) put(ch);
  }
  void fill(char ch, size_t n) { text_.append(std::min(n, kWsprintfLimit - text_.size()), ch); }
  size_t room() const { return kWsprintfLimit - text_.size(); }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// Widths and precisions past the output limit change nothing; capping them keeps the numbers small.
size_t read_number(std::string_view f, size_t& i) {
  size_t n = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    n = std::min<size_t>(n * 10 + static_cast<size_t>(f[i] - '0'), kWsprintfLimit + 1);
    ++i;
  }
  return n;
}

std::string digits(uint32_t v, unsigned base, bool capitals) {
  const char* set = capitals ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  do {
    out.push_back(set[v % base]);
    v /= base;
  } while (v != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

// The text at a guest address, at most `limit` bytes, up to its NUL. The bytes read stay inside
// guest memory; a text that runs into the top of it is a stop.
std::string guest_text(const CpuContext& c, uint32_t address, size_t limit) {
  if (address == 0 || limit == 0) return {};
  const uint64_t room = (1ull << 32) - address;
  const uint64_t want = std::min<uint64_t>(limit, room);
  const uint8_t* p = guest_span(c, address, want);
  const void* nul = std::memchr(p, 0, want);
  const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : want;
  if (!nul && want < limit) guest_span(c, address, want + 1);  // ran off the top: the stop
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

std::string format_wsprintf(const CpuContext& c, std::string_view f, uint32_t args) {
  Output out;
  auto next = [&] {
    const uint32_t v = r32(c, args);
    args += 4;
    return v;
  };
  size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '%') {
      out.put(f[i++]);
      continue;
    }
    ++i;
    bool left = false, zero = false, prefix = false;
    for (; i < f.size(); ++i) {
      const char ch = f[i];
      if (ch == '-')
        left = true;
      else if (ch == '0')
        zero = true;
      else if (ch == '#')
        prefix = true;
      else if (ch != ' ' && ch != '+')
        break;
    }
    const size_t width = read_number(f, i);
    bool has_precision = false;
    size_t precision = 0;
    if (i < f.size() && f[i] == '.') {
      ++i;
      has_precision = true;
      precision = read_number(f, i);
    }
    while (i < f.size() && (f[i] == 'h' || f[i] == 'l')) ++i;

    std::string text;
    if (i < f.size()) {
      const char conversion = f[i++];
      switch (conversion) {
        case '%':
          text = "%";
          break;
        case 'c':
          text.push_back(static_cast<char>(next() & 0xFF));
          break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
          const uint32_t v = next();
          const bool is_signed = conversion == 'd' || conversion == 'i';
          const bool negative = is_signed && static_cast<int32_t>(v) < 0;
          const uint32_t magnitude = negative ? 0u - v : v;
          const bool hex = conversion == 'x' || conversion == 'X';
          std::string number = digits(magnitude, hex ? 16 : 10, conversion == 'X');
          if (has_precision && precision > number.size()) number.insert(0, precision - number.size(), '0');
          if (negative) text = "-";
          if (hex && prefix) text = conversion == 'X' ? "0X" : "0x";
          text += number;
          break;
        }
        case 's':
          text = guest_text(c, next(), has_precision ? std::min(precision, out.room()) : out.room());
          break;
        default:
          break;  // an unknown conversion gives nothing and uses no argument
      }
    }
    // The fill goes before the whole text, a sign included.
    const size_t fill = width > text.size() ? width - text.size() : 0;
    if (left) {
      out.put(text);
      out.fill(' ', fill);
    } else {
      out.fill(zero ? '0' : ' ', fill);
      out.put(text);
    }
  }
  return out.take();
}

}  // namespace recomp

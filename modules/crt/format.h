#pragma once
// The printf formatter of the guest C runtime. Its conventions are the guest's, not glibc's:
// three-digit exponents, 17 significant digits then zeros, half-up rounding of that digit
// string, "1#INF"-style specials, %p as eight upper-case hex digits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace recomp::crt {

// Where the arguments come from: a guest va_list or a host list.
class FormatArgs {
 public:
  virtual ~FormatArgs() = default;
  virtual uint32_t next_u32() = 0;
  virtual uint64_t next_u64() = 0;
  virtual double next_double() = 0;
  // %s: the bytes of the next string argument, at most max_bytes of them; nullopt for a null.
  virtual std::optional<std::string> next_string(uint32_t max_bytes) = 0;
  // %n: stores count (2 or 4 bytes) through the next pointer argument.
  virtual void store_count(uint32_t count, uint32_t bytes) = 0;
};

// Where the characters go.
class FormatSink {
 public:
  virtual ~FormatSink() = default;
  virtual void put(std::string_view bytes) = 0;
};

// Formats fmt (the bytes before its terminator); returns the number of characters written.
int32_t format(std::string_view fmt, FormatArgs& args, FormatSink& sink);

// ---- host ends, for natives and tests ----

struct NullArg {};
using HostArg = std::variant<int64_t, double, std::string, NullArg>;

class HostArgs final : public FormatArgs {
 public:
  explicit HostArgs(std::vector<HostArg> values) : values_(std::move(values)) {}
  uint32_t next_u32() override { return static_cast<uint32_t>(next_u64()); }
  uint64_t next_u64() override;
  double next_double() override;
  std::optional<std::string> next_string(uint32_t max_bytes) override;
  void store_count(uint32_t count, uint32_t) override { counts.push_back(count); }
  std::vector<uint32_t> counts;

 private:
  const HostArg* take();
  std::vector<HostArg> values_;
  size_t next_ = 0;
};

class StringSink final : public FormatSink {
 public:
  void put(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// format() into a host string.
std::string format_host(std::string_view fmt, std::vector<HostArg> values);

// ---- number pieces shared with the other routines ----

// The decimal form of |value|: 17 significant digits correctly rounded (later ones '0'), or the
// special text ("1#INF", "1#IND", "1#QNAN", "1#SNAN"); exponent is that of the first digit.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
  bool negative = false;
};
DecimalDigits decimal_digits(double value);

}  // namespace recomp::crt

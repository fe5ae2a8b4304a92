#pragma once
// The guest runtime's number readers and its sscanf core.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace recomp::crt {

// isspace in the C locale: 0x09-0x0D and 0x20.
constexpr bool is_space(uint8_t b) { return b == 0x20 || (b >= 0x09 && b <= 0x0D); }

// A decimal number at the start of text, at most max_length bytes: sign, digits, '.', digits,
// exponent (e/E, and d/D when allowed). No hex floats, "inf" or "nan". Only the first 17
// significant digits count. length 0: no digits, nothing consumed.
struct NumberScan {
  double value = 0.0;
  size_t length = 0;
};
NumberScan scan_number(std::string_view text, size_t max_length = SIZE_MAX, bool d_exponent = false);

// atof: whitespace skipped, no digits gives 0.
double atof_value(std::string_view text);
// atol/atoi: whitespace, one sign, decimal digits, modulo 2^32.
int32_t atol_value(std::string_view text);

// Where sscanf's fields go; each store takes the next pointer argument.
class ScanTargets {
 public:
  virtual ~ScanTargets() = default;
  virtual void store_int(uint64_t value, uint32_t bytes) = 0;
  virtual void store_real(double value, bool as_double) = 0;
  // %c without terminator, %s and %[ with one.
  virtual void store_bytes(std::string_view bytes, bool terminate) = 0;
};

// sscanf over input (the bytes before its terminator): fields assigned, or -1 when the input
// ends before the first conversion.
int32_t scan(std::string_view input, std::string_view fmt, ScanTargets& targets);

}  // namespace recomp::crt

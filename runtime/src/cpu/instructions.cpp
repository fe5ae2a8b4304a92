#include "runtime/src/cpu/instructions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/sys/stop.h"

namespace recomp {

// ---- integer ----

void cpu_div(CpuContext& c, uint32_t divisor) {
  if (divisor == 0) stop("attempt to divide by zero");
  const uint64_t dividend = uint64_t{c.edx} << 32 | c.eax;
  // A quotient past 32 bits keeps its low half instead of faulting.
  c.eax = static_cast<uint32_t>(dividend / divisor);
  c.edx = static_cast<uint32_t>(dividend % divisor);
}

void cpu_idiv(CpuContext& c, int32_t divisor) {
  if (divisor == 0) stop("attempt to divide by zero");
  const auto dividend = static_cast<int64_t>(uint64_t{c.edx} << 32 | c.eax);
  // The one quotient that doesn't fit in 64 bits either.
  if (divisor == -1 && dividend == std::numeric_limits<int64_t>::min()) stop("attempt to divide with overflow");
  c.eax = static_cast<uint32_t>(dividend / divisor);
  c.edx = static_cast<uint32_t>(dividend % divisor);
}

uint32_t cpu_eflags(const CpuContext& c) {
  uint32_t flags = 0x202;  // bit 1 and IF always read as set
  if (c.cf) flags |= 1u << 0;
  if (std::popcount(c.parity_source) % 2 == 0) flags |= 1u << 2;
  if (c.zf) flags |= 1u << 6;
  if (c.sf) flags |= 1u << 7;
  if (c.df) flags |= 1u << 10;
  if (c.of) flags |= 1u << 11;
  return flags;
}

void cpu_pushad(CpuContext& c) {
  const uint32_t s = c.esp;
  const uint32_t values[8] = {c.eax, c.ecx, c.edx, c.ebx, s, c.ebp, c.esi, c.edi};
  for (uint32_t i = 0; i < 8; ++i) w32(c, s - 4 * (i + 1), values[i]);
  c.esp = s - 32;
}

// ---- string instructions ----

namespace {

uint32_t element_size(uint32_t size) { return size == 1 || size == 2 ? size : 4; }

uint32_t step_of(const CpuContext& c, uint32_t size) { return c.df ? 0u - size : size; }

// Host bytes of `count` (>= 1) elements starting at `address` and walking in the DF direction:
// the lowest byte, or nullptr when an element address wraps past the top. The last element may
// reach into the guard tail, which the element loop would touch just the same.
uint8_t* flat_run(const CpuContext& c, uint32_t address, uint32_t count, uint32_t size) {
  const uint64_t span = uint64_t{count - 1} * size;
  if (!c.df) return uint64_t{address} + span <= 0xFFFFFFFFu ? c.memory + address : nullptr;
  return address >= span ? c.memory + (address - span) : nullptr;
}

uint32_t read_element(const CpuContext& c, uint32_t address, uint32_t size) {
  switch (size) {
    case 1:
      return r8(c, address);
    case 2:
      return r16(c, address);
    default:
      return r32(c, address);
  }
}

void write_element(CpuContext& c, uint32_t address, uint32_t value, uint32_t size) {
  switch (size) {
    case 1:
      w8(c, address, static_cast<uint8_t>(value));
      break;
    case 2:
      w16(c, address, static_cast<uint16_t>(value));
      break;
    default:
      w32(c, address, value);
      break;
  }
}

// CMP a, b at the element width.
void compare(CpuContext& c, uint32_t a, uint32_t b, uint32_t size) {
  const uint32_t top = 1u << (8 * size - 1);
  const uint32_t mask = top * 2 - 1;
  a &= mask;
  b &= mask;
  const uint32_t r = (a - b) & mask;
  c.cf = a < b;
  c.zf = r == 0;
  c.sf = (r & top) != 0;
  c.of = ((a ^ r) & (a ^ b) & top) != 0;
  c.parity_source = static_cast<uint8_t>(r);
}

template <uint32_t S>
void movs_loop(CpuContext& c, uint32_t n, uint32_t step) {
  uint32_t s = c.esi, d = c.edi;
  for (; n != 0; --n) {
    uint8_t element[S];
    std::memcpy(element, c.memory + s, S);
    std::memcpy(c.memory + d, element, S);
    s += step;
    d += step;
  }
}

template <uint32_t S>
void stos_loop(CpuContext& c, uint32_t n, uint32_t step) {
  uint32_t d = c.edi;
  for (; n != 0; --n, d += step) std::memcpy(c.memory + d, &c.eax, S);
}

// The element-by-element result of a forward copy whose destination starts `distance` bytes
// into its source: the first `distance` source bytes repeat, since every element read past them
// was written by this copy. Holds for any distance that is a whole number of elements.
void repeat_pattern(uint8_t* src, uint64_t distance, uint64_t bytes) {
  uint8_t* dst = src + distance;
  if (distance == 1) {
    std::memset(dst, *src, bytes);
    return;
  }
  // [src, dst + done) is periodic and a whole number of periods long, so copying its prefix
  // continues the pattern; the chunk doubles each round.
  uint64_t done = 0;
  while (done < bytes) {
    const uint64_t chunk = std::min(distance + done, bytes - done);
    std::memcpy(dst + done, src, chunk);
    done += chunk;
  }
}

// One element of `value`, repeated over [dst, dst + bytes); bytes is a multiple of size.
void fill_pattern(uint8_t* dst, uint64_t bytes, uint32_t value, uint32_t size) {
  const auto low = static_cast<uint8_t>(value);
  const uint64_t word = size == 2 ? (value & 0xFFFFu) * 0x0001000100010001ull : uint64_t{value} * 0x0000000100000001ull;
  if (size == 1 || word == low * 0x0101010101010101ull) {
    std::memset(dst, low, bytes);
    return;
  }
  uint8_t block[64];
  for (uint32_t i = 0; i < sizeof block; i += 8) std::memcpy(block + i, &word, 8);
  for (; bytes >= sizeof block; bytes -= sizeof block, dst += sizeof block) std::memcpy(dst, block, sizeof block);
  std::memcpy(dst, block, bytes);
}

}  // namespace

void cpu_movs(CpuContext& c, uint32_t size, uint32_t rep) {
  size = element_size(size);
  const uint32_t step = step_of(c, size);
  if (!rep) {
    const uint32_t element = read_element(c, c.esi, size);
    write_element(c, c.edi, element, size);
    c.esi += step;
    c.edi += step;
    return;
  }
  const uint32_t n = c.ecx;
  if (n == 0) return;
  const uint64_t bytes = uint64_t{n} * size;
  uint8_t* src = flat_run(c, c.esi, n, size);
  uint8_t* dst = flat_run(c, c.edi, n, size);
  bool done = false;
  if (src && dst) {
    const int64_t distance = dst - src;
    const uint64_t gap = distance < 0 ? 0 - static_cast<uint64_t>(distance) : static_cast<uint64_t>(distance);
    // Whether a later element reads bytes an earlier one wrote: ascending copies with the
    // destination above the source, descending ones with it below.
    const bool ahead = gap != 0 && gap < bytes && (distance > 0) == !c.df;
    if (!ahead) {
      std::memmove(dst, src, bytes);
      done = true;
    } else if (!c.df && gap % size == 0) {
      repeat_pattern(src, gap, bytes);
      done = true;
    }
  }
  if (!done) {
    switch (size) {
      case 1:
        movs_loop<1>(c, n, step);
        break;
      case 2:
        movs_loop<2>(c, n, step);
        break;
      default:
        movs_loop<4>(c, n, step);
        break;
    }
  }
  c.esi += n * step;
  c.edi += n * step;
  c.ecx = 0;
}

void cpu_stos(CpuContext& c, uint32_t size, uint32_t rep) {
  size = element_size(size);
  const uint32_t step = step_of(c, size);
  if (!rep) {
    write_element(c, c.edi, c.eax, size);
    c.edi += step;
    return;
  }
  const uint32_t n = c.ecx;
  if (n == 0) return;
  if (uint8_t* dst = flat_run(c, c.edi, n, size)) {
    fill_pattern(dst, uint64_t{n} * size, c.eax, size);
  } else {
    switch (size) {
      case 1:
        stos_loop<1>(c, n, step);
        break;
      case 2:
        stos_loop<2>(c, n, step);
        break;
      default:
        stos_loop<4>(c, n, step);
        break;
    }
  }
  c.edi += n * step;
  c.ecx = 0;
}

void cpu_scas(CpuContext& c, uint32_t size, uint32_t mode) {
  size = element_size(size);
  const uint32_t step = step_of(c, size);
  if (mode == 0) {
    compare(c, c.eax, read_element(c, c.edi, size), size);
    c.edi += step;
    return;
  }
  // REPE ends on the first difference, REPNE on the first match.
  const bool until_equal = mode != 1;
  while (c.ecx != 0) {
    compare(c, c.eax, read_element(c, c.edi, size), size);
    c.edi += step;
    --c.ecx;
    if ((c.zf != 0) == until_equal) break;
  }
}

void cpu_cmps(CpuContext& c, uint32_t size, uint32_t mode) {
  size = element_size(size);
  const uint32_t step = step_of(c, size);
  if (mode == 0) {
    compare(c, read_element(c, c.esi, size), read_element(c, c.edi, size), size);
    c.esi += step;
    c.edi += step;
    return;
  }
  const bool until_equal = mode != 1;
  while (c.ecx != 0) {
    compare(c, read_element(c, c.esi, size), read_element(c, c.edi, size), size);
    c.esi += step;
    c.edi += step;
    --c.ecx;
    if ((c.zf != 0) == until_equal) break;
  }
}

// ---- x87 ----

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rounds to an integer under the control word's rounding field without touching the host's
// rounding mode.
double round_integer(const CpuContext& c, double v) {
  if (!std::isfinite(v)) return v;
  switch ((c.fpu_control >> 10) & 3) {
    case 1:
      return std::floor(v);
    case 2:
      return std::ceil(v);
    case 3:
      return std::trunc(v);
    default:
      break;
  }
  // trunc keeps the sign of a zero result (-0.4 gives -0); stepping away from zero never makes one.
  double whole = std::trunc(v);
  const double fraction = std::fabs(v - whole);  // exact
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += std::copysign(1.0, v);
  return whole;
}

}  // namespace

double x87_load_extended(const CpuContext& c, uint32_t address) {
  // Ten contiguous bytes: past the top they run into the guard tail rather than wrapping.
  uint64_t significand;
  uint16_t sign_exponent;
  std::memcpy(&significand, c.memory + address, 8);
  std::memcpy(&sign_exponent, c.memory + address + 8, 2);
  const int exponent = sign_exponent & 0x7FFF;
  double v;
  if (exponent == 0x7FFF) {
    v = (significand << 1) == 0 ? kInfinity : kNaN;
  } else {
    // m * 2^(e - 16446) in two steps: the literal product of two doubles underflows for small
    // exponents whose results are still representable. Zero stays zero.
    v = std::ldexp(static_cast<double>(significand), exponent - 16446);
  }
  return std::copysign(v, (sign_exponent & 0x8000) ? -1.0 : 1.0);
}

void x87_store_extended(CpuContext& c, uint32_t address, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  const auto biased = static_cast<uint32_t>(bits >> 52 & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
  uint64_t significand = 0;
  uint32_t exponent = 0;
  if (biased == 0x7FF) {
    significand = fraction << 11 | kIntegerBit;
    exponent = 0x7FFF;
  } else if (biased != 0) {
    significand = fraction << 11 | kIntegerBit;
    exponent = biased + 15360;
  } else if (fraction != 0) {
    // A double subnormal is a normal extended number.
    const int z = std::countl_zero(fraction);
    significand = fraction << z;
    exponent = static_cast<uint32_t>(15372 - z);
  }
  const auto sign_exponent = static_cast<uint16_t>(exponent | (bits >> 63) << 15);
  std::memcpy(c.memory + address, &significand, 8);
  std::memcpy(c.memory + address + 8, &sign_exponent, 2);
}

double x87_round(const CpuContext& c, double value) { return round_integer(c, value); }

int32_t x87_to_int32(const CpuContext& c, double value) {
  const double r = round_integer(c, value);
  // NaN fails both comparisons; out of range is the integer indefinite.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

int64_t x87_to_int64(const CpuContext& c, double value) {
  const double r = round_integer(c, value);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

int64_t x87_truncate_to_int64(const CpuContext&, double value) {
  const double r = std::trunc(value);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

void x87_scale(CpuContext& c) {
  const double t = st(c, 1);
  double& v = st(c, 0);
  if (std::isnan(v)) return;
  if (std::isnan(t)) {
    v = t;
  } else if (std::isinf(t)) {
    // 0 * 2^+inf and inf * 2^-inf have no value.
    if (t > 0) {
      v = v == 0 ? kNaN : std::copysign(kInfinity, v);
    } else {
      v = std::isinf(v) ? kNaN : std::copysign(0.0, v);
    }
  } else {
    // Past +-2200 every finite non-zero double already overflows or underflows.
    const double clamped = std::fmax(-2200.0, std::fmin(2200.0, std::trunc(t)));
    v = std::ldexp(v, static_cast<int>(clamped));
  }
}

void untranslated_instruction(uint32_t address, std::string_view mnemonic) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08x", address);
  stop(std::string(mnemonic) + " at " + text + " isn't translated yet");
}

}  // namespace recomp

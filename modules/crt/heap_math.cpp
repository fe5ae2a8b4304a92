// Allocation, array iterators and the x87-facing routines.
#include <bit>
#include <cmath>
#include <cstring>

#include "modules/crt/api.h"
#include "modules/crt/state.h"
#include "runtime/src/cpu/instructions.h"
#include "runtime/src/host/mod/guest_heap.h"

namespace recomp::crt::body {
namespace {

// The guest runtime refuses these sizes before asking its heap.
constexpr uint32_t kLargestRequest = 0xFFFFFFE0u;
constexpr uint32_t kDomainError = 33;  // EDOM
constexpr uint64_t kDefaultNan = 0xFFF8000000000000ull;

}  // namespace

uint32_t malloc(CpuContext& c, uint32_t size) {
  if (size > kLargestRequest) return 0;
  return guest_heap_alloc(c, size);
}

uint32_t nh_malloc(CpuContext& c, uint32_t size) { return malloc(c, size); }

uint32_t calloc(CpuContext& c, uint32_t count, uint32_t size) {
  // The sizes may come from a file: a product past 32 bits is a failure, not a short block.
  const uint64_t bytes = uint64_t{count} * size;
  if (bytes > kLargestRequest) return 0;
  const uint32_t p = guest_heap_alloc(c, static_cast<uint32_t>(bytes));
  std::memset(guest_span(c, p, bytes), 0, bytes);
  return p;
}

void free(CpuContext& c, uint32_t p) {
  // The heap itself ignores (and traces) addresses it never handed out.
  if (p != 0) guest_heap_free(c, p);
}

void array_construct(CpuContext& c, uint32_t array, uint32_t size, int32_t count, uint32_t ctor, uint32_t) {
  for (int32_t i = 0; i < count; ++i) call_this(c, ctor, array + static_cast<uint32_t>(i) * size);
}

void array_destruct(CpuContext& c, uint32_t array, uint32_t size, int32_t count, uint32_t dtor) {
  for (int32_t i = count - 1; i >= 0; --i) call_this(c, dtor, array + static_cast<uint32_t>(i) * size);
}

void ftol(CpuContext& c) {
  // FISTP m64 under chop; the caller's rounding field is left as it was.
  const auto v = static_cast<uint64_t>(x87_truncate_to_int64(c, fpop(c)));
  c.eax = static_cast<uint32_t>(v);
  c.edx = static_cast<uint32_t>(v >> 32);
  ret(c);
}

void chkstk(CpuContext& c) {
  // ESP ends at (ESP before the call) - EAX with the return address consumed.
  c.esp = c.esp + 4 - c.eax;
}

double asin(CpuContext& c, Module m, double x) {
  if (x < -1.0 || x > 1.0) {
    error_number(c, m) = kDomainError;
    return std::bit_cast<double>(kDefaultNan);
  }
  return std::asin(x);
}

double acos(CpuContext& c, Module m, double x) {
  if (x < -1.0 || x > 1.0) {
    error_number(c, m) = kDomainError;
    return std::bit_cast<double>(kDefaultNan);
  }
  return std::acos(x);
}

void asin_st0(CpuContext& c, Module m) {
  st(c, 0) = asin(c, m, st(c, 0));
  ret(c);
}

void acos_st0(CpuContext& c, Module m) {
  st(c, 0) = acos(c, m, st(c, 0));
  ret(c);
}

double floor(CpuContext&, double x) { return std::floor(x); }
double ceil(CpuContext&, double x) { return std::ceil(x); }
double pow(CpuContext&, double x, double y) { return std::pow(x, y); }

uint32_t controlfp(CpuContext& c, uint32_t value, uint32_t mask) {
  // Exception masks: abstract bit -> x87 bit.
  static constexpr uint32_t kMasks[6][2] = {{0x10, 0x01},    {0x80000, 0x02}, {0x8, 0x04},
                                            {0x4, 0x08},     {0x2, 0x10},     {0x1, 0x20}};
  const uint32_t cw = c.fpu_control;
  uint32_t abstract = 0;
  for (const auto& m : kMasks)
    if (cw & m[1]) abstract |= m[0];
  static constexpr uint32_t kRounding[4] = {0x000, 0x100, 0x200, 0x300};  // near, down, up, chop
  abstract |= kRounding[(cw >> 10) & 3];
  static constexpr uint32_t kPrecision[4] = {0x20000, 0x20000, 0x10000, 0x00000};  // 24, -, 53, 64
  abstract |= kPrecision[(cw >> 8) & 3];
  if (cw & 0x1000) abstract |= 0x40000;

  abstract = (abstract & ~mask) | (value & mask);

  uint32_t out = cw & ~0x1F3Fu;
  for (const auto& m : kMasks)
    if (abstract & m[0]) out |= m[1];
  out |= ((abstract >> 8) & 3) << 10;
  const uint32_t pc = abstract & 0x30000;
  out |= (pc == 0 ? 3u : pc == 0x10000 ? 2u : 0u) << 8;
  if (abstract & 0x40000) out |= 0x1000;
  c.fpu_control = static_cast<uint16_t>(out);
  return abstract;
}

uint32_t getptd(CpuContext& c, Module m) { return ptd_block(c, m); }

}  // namespace recomp::crt::body

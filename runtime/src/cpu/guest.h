#pragma once
// Guest memory accessors, the guest stack and the x87 register stack.
// Guest addresses are uint32_t and wrap; an element that straddles 0xFFFFFFFF lands in the
// guard tail of the reservation, so no single access can fault.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "runtime/src/sys/source_location.h"
#include <string>
#include <type_traits>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/sys/stop.h"

namespace recomp {

template <class T>
inline T load(const CpuContext& c, uint32_t address) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, c.memory + address, sizeof(T));
  return value;
}

template <class T>
inline void store(CpuContext& c, uint32_t address, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(c.memory + address, &value, sizeof(T));
}

inline uint8_t r8(const CpuContext& c, uint32_t a) { return c.memory[a]; }
inline uint16_t r16(const CpuContext& c, uint32_t a) { return load<uint16_t>(c, a); }
inline uint32_t r32(const CpuContext& c, uint32_t a) { return load<uint32_t>(c, a); }
inline uint64_t r64(const CpuContext& c, uint32_t a) { return load<uint64_t>(c, a); }
inline void w8(CpuContext& c, uint32_t a, uint8_t v) { c.memory[a] = v; }
inline void w16(CpuContext& c, uint32_t a, uint16_t v) { store(c, a, v); }
inline void w32(CpuContext& c, uint32_t a, uint32_t v) { store(c, a, v); }
inline void w64(CpuContext& c, uint32_t a, uint64_t v) { store(c, a, v); }

// A 32-bit guest float widened exactly.
inline double ldf(const CpuContext& c, uint32_t a) { return static_cast<double>(load<float>(c, a)); }
// A double rounded once to a 32-bit guest float.
inline void stf(CpuContext& c, uint32_t a, double v) { store(c, a, static_cast<float>(v)); }

// Host bytes of the guest range [address, address + length). A range past the top of the
// 4 GiB space is a stop. Every handler that copies a guest-sized length goes through here.
inline uint8_t* guest_span(CpuContext& c, uint32_t address, uint64_t length,
                           std::source_location where = std::source_location::current()) {
  if (uint64_t{address} + length > (1ull << 32)) {
    char text[96];
    std::snprintf(text, sizeof text, "guest range 0x%08x + %llu runs past the end of the game's memory", address,
                  static_cast<unsigned long long>(length));
    stop(text, where);
  }
  return c.memory + address;
}
inline const uint8_t* guest_span(const CpuContext& c, uint32_t address, uint64_t length,
                                 std::source_location where = std::source_location::current()) {
  return guest_span(const_cast<CpuContext&>(c), address, length, where);
}

// ---- guest stack ----

// Argument word k (1-based) of the current call: the word at ESP + 4k.
inline uint32_t arg(const CpuContext& c, uint32_t k) { return r32(c, c.esp + 4 * k); }
inline void push(CpuContext& c, uint32_t v) {
  c.esp -= 4;
  w32(c, c.esp, v);
}
inline uint32_t pop(CpuContext& c) {
  uint32_t v = r32(c, c.esp);
  c.esp += 4;
  return v;
}
// RET imm: removes the return address and `pops` bytes of arguments.
inline void ret(CpuContext& c, uint32_t pops = 0) { c.esp += 4 + pops; }

// ---- x87 ----

inline double& st(CpuContext& c, uint32_t i) { return c.st[(c.top + i) & 7]; }
inline double st(const CpuContext& c, uint32_t i) { return c.st[(c.top + i) & 7]; }
inline void fpush(CpuContext& c, double v) {
  c.top = (c.top - 1) & 7;
  c.st[c.top] = v;
}
inline double fpop(CpuContext& c) {
  double v = c.st[c.top & 7];
  c.top = (c.top + 1) & 7;
  return v;
}
inline uint16_t fpu_status(const CpuContext& c) {
  return static_cast<uint16_t>(c.c0 << 8 | c.c1 << 9 | c.c2 << 10 | (c.top & 7) << 11 | c.c3 << 14);
}

namespace x87 {
enum class Order { Less, Equal, Greater, Unordered };
// Callers spell out what a NaN means.
inline Order cmp(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return Order::Unordered;
  if (a < b) return Order::Less;
  if (a > b) return Order::Greater;
  return Order::Equal;
}
}  // namespace x87

}  // namespace recomp

#pragma once
// What every shared framework template needs of a module profile: its entries, checked
// addresses, service routes and bounded formatting. See docs/module-code.md.
#include <cstdint>
#include <string>
#include <vector>

#include "modules/crt/api.h"
#include "runtime/src/cpu/abi.h"
#include "runtime/src/sys/stop.h"

namespace recomp::fw {

// An address of module code: 0 (no such routine in this copy) or inside [base, runtime_start)
// of the module's C runtime profile.
template <class Crt>
constexpr bool in_module_code(uint32_t address) {
  return address == 0 || (address >= Crt::kProfile.base && address < Crt::kProfile.runtime_start);
}

template <class Crt, class Profile>
constexpr bool all_in_code(const Profile& profile) {
  for (uint32_t a : profile.routines())
    if (!in_module_code<Crt>(a)) return false;
  return true;
}

// ---- entry lists: an address of 0 makes no entry ----

template <uint32_t Addr, GuestFn Fn>
void traced(CpuContext& c) {
  if (c.profile) trace_entry(c, Addr);
  Fn(c);
}

template <uint32_t Addr, auto Body, uint32_t Pops>
void add_this(std::vector<DispatchEntry>& out) {
  if constexpr (Addr != 0) out.push_back(this_entry<Addr, Body, Pops>);
}
template <uint32_t Addr, auto Body, uint32_t Pops>
void add_std(std::vector<DispatchEntry>& out) {
  if constexpr (Addr != 0) out.push_back(std_entry<Addr, Body, Pops>);
}
template <uint32_t Addr, auto Body>
void add_c(std::vector<DispatchEntry>& out) {
  if constexpr (Addr != 0) out.push_back(c_entry<Addr, Body>);
}
// A native that reads its own stack (a routine that changes only AX, say); traced like the rest.
template <uint32_t Addr, GuestFn Fn>
void add_raw(std::vector<DispatchEntry>& out) {
  if constexpr (Addr != 0) out.push_back(raw_entry(Addr, &traced<Addr, Fn>));
}

inline void append(std::vector<DispatchEntry>& out, const std::vector<DispatchEntry>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// ---- entries named for direct calls: refused for a copy without the routine ----

template <uint32_t Addr, auto Body, uint32_t Pops>
inline constexpr DispatchEntry this_at = [] {
  static_assert(Addr != 0, "this module's copy has no such routine");
  return this_entry<Addr, Body, Pops>;
}();
template <uint32_t Addr, auto Body, uint32_t Pops>
inline constexpr DispatchEntry std_at = [] {
  static_assert(Addr != 0, "this module's copy has no such routine");
  return std_entry<Addr, Body, Pops>;
}();
template <uint32_t Addr, auto Body>
inline constexpr DispatchEntry c_at = [] {
  static_assert(Addr != 0, "this module's copy has no such routine");
  return c_entry<Addr, Body>;
}();

// ---- service routes ----

// The game and the client game reach engine services through their copy of the table the engine
// handed them; the slot word is read at every call, since a slot may be replaced later.
inline uint32_t service_slot(const CpuContext& c, uint32_t table, uint32_t slot) { return r32(c, table + 4 * slot); }

// ---- formatting ----

// Writes the arguments as guest words into a Local and formats at most size - 1 characters
// and a terminator with the module's runtime; returns the full length.
template <class Crt, class... A>
int32_t format_cut(CpuContext& c, uint32_t dst, uint32_t size, uint32_t fmt, const A&... args) {
  constexpr uint32_t bytes = detail::total_bytes<A...>();
  Local words(c, bytes == 0 ? 4 : bytes);
  [[maybe_unused]] uint32_t at = words.address();
  ((detail::put_arg(c, at, args), at += detail::stack_bytes<A>()), ...);
  return crt::api<Crt>::format_cut(c, dst, size, fmt, VaArgs{words.address()});
}

// A call the module's code never returns from (an error report) came back.
[[noreturn]] inline void returned(const char* module, const char* routine) {
  stop(std::string(module) + ": " + routine + " returned");
}

}  // namespace recomp::fw

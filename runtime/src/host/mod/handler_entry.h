#pragma once
// Import handlers written as typed bodies: uint32_t f(CpuContext&, uint32_t a, ...). The
// generated handler reads the argument words at ESP + 4k, puts the result in EAX and pops the
// return address and Pops bytes (stdcall). A Pops that differs from the body's parameters fails
// to compile, so a handler can't unbalance the guest stack by a signature slip.
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

#include "runtime/src/cpu/abi.h"
#include "runtime/src/host/mod/import_binding.h"

namespace recomp {
namespace detail {

template <auto Body, uint32_t Pops>
void std_handler_native(CpuContext& c) {
  using T = body_traits<decltype(Body)>;
  run_body<Body, false, typename T::result>(c, c.esp + 4, static_cast<typename T::args*>(nullptr),
                                            std::make_index_sequence<std::tuple_size_v<typename T::args>>{});
  c.esp += 4 + Pops;
}

}  // namespace detail

// Imports are traced and timed by the dispatcher, so the handler doesn't call trace_entry.
template <auto Body, uint32_t Pops>
inline constexpr GuestApiHandler std_handler = [] {
  using T = detail::body_traits<decltype(Body)>;
  static_assert(!detail::tuple_has_va<typename T::args>::value, "a stdcall handler can't be variadic");
  static_assert(Pops == T::bytes, "pop count differs from the stack bytes of the body's parameters");
  return &detail::std_handler_native<Body, Pops>;
}();

// A handler that only answers a constant and pops Pops bytes of arguments.
template <uint32_t Result, uint32_t Pops>
void constant_handler(CpuContext& c) {
  c.eax = Result;
  ret(c, Pops);
}

// A stdcall handler whose body reads its own arguments (out-records, COM methods): the body's
// result in EAX, then Bytes of arguments popped.
template <uint32_t Bytes, uint32_t (*Body)(CpuContext&)>
void stdcall_body(CpuContext& c) {
  c.eax = Body(c);
  ret(c, Bytes);
}

// A COM method of Words argument words, the object pointer included.
template <uint32_t Words, uint32_t (*Body)(CpuContext&)>
void com_method(CpuContext& c) {
  stdcall_body<4 * Words, Body>(c);
}

// A body that only answers Value.
template <uint32_t Value>
uint32_t answer(CpuContext&) {
  return Value;
}

// One row of a resolver's table.
struct NamedHandler {
  std::string_view name;
  GuestApiHandler handler;
};

// Exact, case-sensitive lookup; none for a name the table doesn't hold.
inline GuestApiHandler find_handler(std::span<const NamedHandler> table, std::string_view name) {
  for (const NamedHandler& row : table)
    if (row.name == name) return row.handler;
  return nullptr;
}

}  // namespace recomp

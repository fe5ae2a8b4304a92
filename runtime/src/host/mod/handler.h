#pragma once
// Import handlers written as typed bodies, like the module natives (docs/guest-abi.md): the
// adapter reads the argument words, sets EAX and pops. A stdcall pop count that differs from the
// body's parameters fails to compile.
#include <cstdint>
#include <tuple>
#include <utility>

#include "runtime/src/cpu/abi.h"
#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

namespace detail {

template <auto Body, uint32_t Pops, bool CallerPops>
void handler_native(CpuContext& c) {
  using T = body_traits<decltype(Body)>;
  run_body<Body, false, typename T::result>(c, c.esp + 4, static_cast<typename T::args*>(nullptr),
                                            std::make_index_sequence<std::tuple_size_v<typename T::args>>{});
  c.esp += CallerPops ? 4 : 4 + Pops;
}

}  // namespace detail

// stdcall: the handler removes the return address and Pops bytes of arguments.
template <auto Body, uint32_t Pops>
inline constexpr GuestApiHandler std_handler = [] {
  using T = detail::body_traits<decltype(Body)>;
  static_assert(!detail::tuple_has_va<typename T::args>::value, "a stdcall handler can't be variadic");
  static_assert(Pops == T::bytes, "pop count differs from the stack bytes of the body's parameters");
  return &detail::handler_native<Body, Pops, false>;
}();

// C convention (wsprintfA): only the return address is removed.
template <auto Body>
inline constexpr GuestApiHandler c_handler = &detail::handler_native<Body, 0, true>;

}  // namespace recomp

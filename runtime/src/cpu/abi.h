#pragma once
// How natives are written and how they call each other. See docs/guest-abi.md.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/cpu/guest.h"

namespace recomp {

// Return address pushed by the call helpers unless the caller names one.
inline constexpr uint32_t kReturnMarker = 0xEFFFFFF0u;

// Guest functions that the game-specific overrides replace. Module code reaches them only by
// address, through dispatch_indirect, so that the override is what runs.
inline constexpr uint32_t kOverriddenAddresses[] = {
    0x42E850,    // frame function (error recovery)
    0x4C3264,    // engine C-runtime longjmp
    0x430DF0,    // read whole file (options menu)
    0x40AB60,    // video menu refresh
    0x1202B4B0,  // client-game field of view
    0x424150,    // screen helper
    0x457490,    // mouse button event
    0x41E100,    // cursor update
};
constexpr bool is_overridden(uint64_t address) {
  for (uint32_t a : kOverriddenAddresses)
    if (a == address) return true;
  return false;
}

// ---- argument and parameter kinds ----

// An N-byte by-value object in the argument area; make(c, address) builds it there.
template <size_t N>
struct InSlot {
  std::function<void(CpuContext&, uint32_t)> make;
};

// Parameter of a typed body: the guest address of an N-byte by-value argument.
template <size_t N>
struct Slot {
  uint32_t address;
};

// Last parameter of a variadic body: a cursor over the remaining stack words.
struct VaArgs {
  uint32_t address;
  uint32_t next_u32(const CpuContext& c) {
    uint32_t v = r32(c, address);
    address += 4;
    return v;
  }
  int32_t next_i32(const CpuContext& c) { return static_cast<int32_t>(next_u32(c)); }
  double next_double(const CpuContext& c) {
    double v = load<double>(c, address);
    address += 8;
    return v;
  }
};

// Names the return address a call helper pushes.
struct ReturnTo {
  uint32_t address;
};

namespace detail {

template <class T>
struct is_in_slot : std::false_type {};
template <size_t N>
struct is_in_slot<InSlot<N>> : std::true_type {
  static constexpr size_t size = N;
};
template <class T>
struct is_slot : std::false_type {};
template <size_t N>
struct is_slot<Slot<N>> : std::true_type {
  static constexpr size_t size = N;
};

constexpr uint32_t round4(size_t n) { return static_cast<uint32_t>((n + 3) & ~size_t{3}); }

template <class T>
constexpr bool is_word_v = (std::is_integral_v<T> || std::is_enum_v<T>) && sizeof(T) <= 4;

// Stack bytes one argument takes.
template <class T>
constexpr uint32_t stack_bytes() {
  using U = std::remove_cvref_t<T>;
  if constexpr (is_word_v<U> || std::is_same_v<U, float>) {
    return 4;
  } else if constexpr (std::is_same_v<U, double>) {
    return 8;
  } else if constexpr (is_in_slot<U>::value) {
    return round4(is_in_slot<U>::size);
  } else if constexpr (is_slot<U>::value) {
    return round4(is_slot<U>::size);
  } else if constexpr (std::is_same_v<U, VaArgs>) {
    return 0;
  } else {
    static_assert(sizeof(U) == 0,
                  "guest arguments are 32-bit integers, float, double, InSlot<N> or Slot<N>; pass guest addresses "
                  "as uint32_t");
    return 0;
  }
}

template <class... A>
constexpr uint32_t total_bytes() {
  return (uint32_t{0} + ... + stack_bytes<A>());
}

template <class T>
void put_arg(CpuContext& c, uint32_t at, const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    w32(c, at, v ? 1u : 0u);
  } else if constexpr (is_word_v<U>) {
    // Signed values are sign-extended to the word, as a PUSH of a register would hold them.
    w32(c, at, static_cast<uint32_t>(static_cast<int64_t>(v)));
  } else if constexpr (std::is_same_v<U, float>) {
    w32(c, at, std::bit_cast<uint32_t>(v));
  } else if constexpr (std::is_same_v<U, double>) {
    store(c, at, v);
  } else if constexpr (is_in_slot<U>::value) {
    if (v.make) v.make(c, at);
  }
}

template <class T>
T get_arg(const CpuContext& c, uint32_t at) {
  if constexpr (std::is_same_v<T, bool>) {
    return r32(c, at) != 0;
  } else if constexpr (is_word_v<T>) {
    return static_cast<T>(r32(c, at));
  } else if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<float>(r32(c, at));
  } else if constexpr (std::is_same_v<T, double>) {
    return load<double>(c, at);
  } else if constexpr (is_slot<T>::value) {
    return T{at};
  } else if constexpr (std::is_same_v<T, VaArgs>) {
    return VaArgs{at};
  } else {
    static_assert(sizeof(T) == 0, "unsupported parameter type of a typed native");
  }
}

template <class R>
constexpr void check_result_type() {
  static_assert(std::is_void_v<R> || std::is_integral_v<R> || std::is_enum_v<R> || std::is_same_v<R, double>,
                "results are void, integers (EAX, EDX:EAX) or double (ST0)");
  if constexpr (std::is_integral_v<R>) static_assert(sizeof(R) <= 8);
}

[[noreturn]] void unbalanced_stack(uint32_t target, uint32_t esp_after, uint32_t esp_expected);
[[noreturn]] void unbalanced_x87(uint32_t target, uint32_t top_after, uint32_t top_expected);

enum class Convention { Caller, Callee };

template <class R, class... A>
R call(CpuContext& c, uint32_t return_address, uint32_t target, GuestFn direct, Convention conv, bool thiscall,
       uint32_t self, const A&... args) {
  check_result_type<R>();
  constexpr uint32_t total = total_bytes<A...>();
  const uint32_t esp_before = c.esp;
  const uint32_t top_before = c.top & 7;
  c.esp -= total;
  if constexpr (sizeof...(A) > 0) {
    uint32_t at = c.esp;
    ((put_arg(c, at, args), at += stack_bytes<A>()), ...);
  }
  if (thiscall) c.ecx = self;
  push(c, return_address);
  if (direct)
    direct(c);
  else
    dispatch_indirect(c, target);
  const uint32_t esp_expected = conv == Convention::Callee ? esp_before : esp_before - total;
  if (c.esp != esp_expected) unbalanced_stack(target, c.esp, esp_expected);
  if (conv == Convention::Caller) c.esp += total;
  if constexpr (std::is_same_v<R, double>) {
    const uint32_t top_expected = (top_before - 1) & 7;
    if ((c.top & 7) != top_expected) unbalanced_x87(target, c.top & 7, top_expected);
    return fpop(c);
  } else {
    if ((c.top & 7) != top_before) unbalanced_x87(target, c.top & 7, top_before);
    if constexpr (std::is_same_v<R, bool>) {
      return (c.eax & 0xFF) != 0;
    } else if constexpr (std::is_integral_v<R>) {
      if constexpr (sizeof(R) == 8)
        return static_cast<R>((uint64_t{c.edx} << 32) | c.eax);
      else
        return static_cast<R>(c.eax);
    } else if constexpr (std::is_enum_v<R>) {
      return static_cast<R>(c.eax);
    }
  }
}

template <const DispatchEntry& E>
constexpr void check_direct() {
  static_assert(!is_overridden(E.address),
                "this address is replaced by an override: call it by address so the override runs");
}

}  // namespace detail

// ---- calls out of native code ----
// C convention: the caller pops. stdcall and thiscall: the callee pops.

template <class R = void, class... A>
R call_c(CpuContext& c, uint32_t target, const A&... args) {
  return detail::call<R>(c, kReturnMarker, target, nullptr, detail::Convention::Caller, false, 0, args...);
}
template <class R = void, class... A>
R call_c(CpuContext& c, ReturnTo from, uint32_t target, const A&... args) {
  return detail::call<R>(c, from.address, target, nullptr, detail::Convention::Caller, false, 0, args...);
}
template <class R, const DispatchEntry& E, class... A>
R call_c(CpuContext& c, const A&... args) {
  detail::check_direct<E>();
  return detail::call<R>(c, kReturnMarker, static_cast<uint32_t>(E.address), E.fn, detail::Convention::Caller,
                         false, 0, args...);
}

template <class R = void, class... A>
R call_std(CpuContext& c, uint32_t target, const A&... args) {
  return detail::call<R>(c, kReturnMarker, target, nullptr, detail::Convention::Callee, false, 0, args...);
}
template <class R = void, class... A>
R call_std(CpuContext& c, ReturnTo from, uint32_t target, const A&... args) {
  return detail::call<R>(c, from.address, target, nullptr, detail::Convention::Callee, false, 0, args...);
}
template <class R, const DispatchEntry& E, class... A>
R call_std(CpuContext& c, const A&... args) {
  detail::check_direct<E>();
  return detail::call<R>(c, kReturnMarker, static_cast<uint32_t>(E.address), E.fn, detail::Convention::Callee,
                         false, 0, args...);
}

// thiscall: ECX = self, set after the pushes.
template <class R = void, class... A>
R call_this(CpuContext& c, uint32_t target, uint32_t self, const A&... args) {
  return detail::call<R>(c, kReturnMarker, target, nullptr, detail::Convention::Callee, true, self, args...);
}
template <class R = void, class... A>
R call_this(CpuContext& c, ReturnTo from, uint32_t target, uint32_t self, const A&... args) {
  return detail::call<R>(c, from.address, target, nullptr, detail::Convention::Callee, true, self, args...);
}
template <class R, const DispatchEntry& E, class... A>
R call_this(CpuContext& c, uint32_t self, const A&... args) {
  detail::check_direct<E>();
  return detail::call<R>(c, kReturnMarker, static_cast<uint32_t>(E.address), E.fn, detail::Convention::Callee,
                         true, self, args...);
}

// thiscall through slot k of the method table at [self].
template <class R = void, class... A>
R call_virtual(CpuContext& c, uint32_t self, uint32_t slot, const A&... args) {
  const uint32_t target = r32(c, r32(c, self) + 4 * slot);
  return call_this<R>(c, target, self, args...);
}

// ---- typed entries ----

namespace detail {

template <class F>
struct body_traits;
template <class R, class... A>
struct body_traits<R (*)(CpuContext&, A...)> {
  using result = R;
  using args = std::tuple<A...>;
  static constexpr uint32_t bytes = total_bytes<A...>();
};

template <class Tuple>
struct offsets;
template <class... A>
struct offsets<std::tuple<A...>> {
  static constexpr std::array<uint32_t, sizeof...(A)> value = [] {
    std::array<uint32_t, sizeof...(A)> out{};
    [[maybe_unused]] uint32_t at = 0;  // unused for a body without parameters
    [[maybe_unused]] size_t i = 0;
    ((out[i++] = at, at += stack_bytes<A>()), ...);
    return out;
  }();
};

template <class... A>
constexpr bool va_last() {
  constexpr size_t n = sizeof...(A);
  constexpr bool flags[] = {std::is_same_v<A, VaArgs>..., false};
  for (size_t i = 0; i + 1 < n; ++i)
    if (flags[i]) return false;
  return true;
}
template <class... A>
constexpr bool has_va() {
  return (false || ... || std::is_same_v<A, VaArgs>);
}

template <class R>
void set_result(CpuContext& c, R value) {
  check_result_type<R>();
  if constexpr (std::is_same_v<R, double>) {
    fpush(c, value);
  } else if constexpr (std::is_same_v<R, bool>) {
    c.eax = value ? 1 : 0;
  } else if constexpr (sizeof(R) == 8) {
    c.eax = static_cast<uint32_t>(static_cast<uint64_t>(value));
    c.edx = static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32);
  } else {
    c.eax = static_cast<uint32_t>(static_cast<int64_t>(value));
  }
}

// Runs a typed body with arguments starting at `first` (ESP + 4 on entry) and, for thiscall,
// self prepended.
template <auto Body, bool This, class R, class... A, size_t... I>
void run_body(CpuContext& c, [[maybe_unused]] uint32_t first, std::tuple<A...>*, std::index_sequence<I...>) {
  static_assert(va_last<A...>(), "VaArgs must be the last parameter");
  constexpr auto& off = offsets<std::tuple<A...>>::value;
  const uint32_t self = c.ecx;
  std::tuple<A...> values{get_arg<A>(c, first + off[I])...};
  if constexpr (std::is_void_v<R>) {
    if constexpr (This)
      Body(c, self, std::get<I>(values)...);
    else
      Body(c, std::get<I>(values)...);
  } else {
    R r;
    if constexpr (This)
      r = Body(c, self, std::get<I>(values)...);
    else
      r = Body(c, std::get<I>(values)...);
    set_result<R>(c, r);
  }
}

template <class F>
struct this_traits;
template <class R, class... A>
struct this_traits<R (*)(CpuContext&, uint32_t, A...)> {
  using result = R;
  using args = std::tuple<A...>;
  static constexpr uint32_t bytes = total_bytes<A...>();
};

template <uint32_t Addr, auto Body>
void c_native(CpuContext& c) {
  using T = body_traits<decltype(Body)>;
  if (c.profile) trace_entry(c, Addr);
  run_body<Body, false, typename T::result>(c, c.esp + 4, static_cast<typename T::args*>(nullptr),
                                            std::make_index_sequence<std::tuple_size_v<typename T::args>>{});
  c.esp += 4;
}

template <uint32_t Addr, auto Body, uint32_t Pops>
void std_native(CpuContext& c) {
  using T = body_traits<decltype(Body)>;
  if (c.profile) trace_entry(c, Addr);
  run_body<Body, false, typename T::result>(c, c.esp + 4, static_cast<typename T::args*>(nullptr),
                                            std::make_index_sequence<std::tuple_size_v<typename T::args>>{});
  c.esp += 4 + Pops;
}

template <uint32_t Addr, auto Body, uint32_t Pops>
void this_native(CpuContext& c) {
  using T = this_traits<decltype(Body)>;
  if (c.profile) trace_entry(c, Addr);
  run_body<Body, true, typename T::result>(c, c.esp + 4, static_cast<typename T::args*>(nullptr),
                                           std::make_index_sequence<std::tuple_size_v<typename T::args>>{});
  c.esp += 4 + Pops;
}

template <class Tuple>
struct tuple_has_va;
template <class... A>
struct tuple_has_va<std::tuple<A...>> : std::bool_constant<has_va<A...>()> {};

}  // namespace detail

// A C-convention native from a typed body R f(CpuContext&, A...); the caller pops.
template <uint32_t Addr, auto Body>
inline constexpr DispatchEntry c_entry{Addr, &detail::c_native<Addr, Body>};

// A stdcall native; Pops (bytes) must equal the stack bytes of the body's parameters.
template <uint32_t Addr, auto Body, uint32_t Pops>
inline constexpr DispatchEntry std_entry = [] {
  using T = detail::body_traits<decltype(Body)>;
  static_assert(!detail::tuple_has_va<typename T::args>::value, "a stdcall native can't be variadic");
  static_assert(Pops == T::bytes, "pop count differs from the stack bytes of the body's parameters");
  return DispatchEntry{Addr, &detail::std_native<Addr, Body, Pops>};
}();

// A thiscall native R f(CpuContext&, uint32_t self, A...); self comes from ECX.
template <uint32_t Addr, auto Body, uint32_t Pops>
inline constexpr DispatchEntry this_entry = [] {
  using T = detail::this_traits<decltype(Body)>;
  static_assert(!detail::tuple_has_va<typename T::args>::value, "a thiscall native can't be variadic");
  static_assert(Pops == T::bytes, "pop count differs from the stack bytes of the body's parameters");
  return DispatchEntry{Addr, &detail::this_native<Addr, Body, Pops>};
}();

// Anything irregular: the native handles its own stack.
constexpr DispatchEntry raw_entry(uint32_t address, GuestFn fn) { return DispatchEntry{address, fn}; }

// ---- guest stack space ----

// Guest stack bytes for buffers and temporaries that need guest addresses. Restores ESP on
// destruction (LIFO); runs no guest code.
class Local {
 public:
  Local(CpuContext& c, uint32_t bytes) : c_(c), saved_(c.esp) {
    c.esp -= (bytes + 3) & ~3u;
    address_ = c.esp;
  }
  Local(const Local&) = delete;
  Local& operator=(const Local&) = delete;
  ~Local() { c_.esp = saved_; }
  uint32_t address() const { return address_; }

 private:
  CpuContext& c_;
  uint32_t saved_;
  uint32_t address_;
};

}  // namespace recomp

#include "runtime/src/cpu/abi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::TestGuest;

// ---- typed natives used below ----

uint32_t add3(CpuContext&, uint32_t a, uint32_t b, uint32_t c) { return a + 2 * b + 3 * c; }
constexpr DispatchEntry kAdd3 = std_entry<0x401000, &add3, 12>;

double mixed(CpuContext&, int32_t i, float f, double d, uint32_t u) { return i + f * 10.0 + d * 100.0 + u * 1000.0; }
constexpr DispatchEntry kMixed = c_entry<0x401010, &mixed>;

int64_t method(CpuContext&, uint32_t self, int32_t x) { return (int64_t{self} << 32) | static_cast<uint32_t>(x); }
constexpr DispatchEntry kMethod = this_entry<0x401020, &method, 4>;

// Sums n variadic words after the count.
uint32_t sum_va(CpuContext& c, uint32_t n, VaArgs va) {
  uint32_t total = 0;
  for (uint32_t i = 0; i < n; ++i) total += va.next_u32(c);
  return total;
}
constexpr DispatchEntry kSumVa = c_entry<0x401030, &sum_va>;

// Takes a 12-byte by-value object and returns its first and third words summed.
uint32_t by_value(CpuContext& c, uint32_t before, Slot<12> object, uint32_t after) {
  return before + r32(c, object.address) + r32(c, object.address + 8) + after;
}
constexpr DispatchEntry kByValue = std_entry<0x401040, &by_value, 20>;

bool is_even(CpuContext&, uint32_t v) { return v % 2 == 0; }
constexpr DispatchEntry kIsEven = std_entry<0x401050, &is_even, 4>;

TEST(GuestAbi, TypedEntriesReadArgumentsAndSetResultsOnTheGuestStack) {
  TestGuest g;
  g.install({kAdd3, kMixed, kMethod, kSumVa, kByValue, kIsEven});
  const uint32_t esp = g.c.esp;

  EXPECT_EQ((call_std<uint32_t, kAdd3>(g.c, 1u, 2u, 3u)), 14u);
  EXPECT_EQ(g.call_std<uint32_t>(0x401000, 1u, 2u, 3u), 14u);

  EXPECT_DOUBLE_EQ(g.call_c<double>(0x401010, -2, 0.5f, 0.25, 3u), -2 + 5 + 25 + 3000);

  EXPECT_EQ(g.call_this<int64_t>(0x401020, 0x1234u, -1), int64_t{0x1234FFFFFFFF});
  EXPECT_EQ(g.c.ecx, 0x1234u);

  EXPECT_EQ(g.call_c<uint32_t>(0x401030, 3u, 10u, 20u, 30u), 60u);

  const InSlot<12> object{[](CpuContext& c, uint32_t at) {
    w32(c, at, 100);
    w32(c, at + 4, 200);
    w32(c, at + 8, 300);
  }};
  EXPECT_EQ(g.call_std<uint32_t>(0x401040, 1u, object, 2u), 403u);

  g.c.eax = 0xFFFFFF00u;
  EXPECT_TRUE(g.call_std<bool>(0x401050, 4u));
  EXPECT_FALSE(g.call_std<bool>(0x401050, 5u));

  EXPECT_EQ(g.c.esp, esp);
  EXPECT_EQ(g.c.top, 0u);
}

TEST(GuestAbi, CallsPushTheReturnMarkerUnlessTheCallerNamesOne) {
  TestGuest g;
  std::vector<uint32_t> seen;
  const uint32_t f = g.stub([&](CpuContext& c) {
    seen.push_back(r32(c, c.esp));
    ret(c, 4);
  });
  call_std(g.c, f, 7u);
  call_std(g.c, ReturnTo{0x42E850}, f, 7u);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kReturnMarker, 0x42E850}));
}

TEST(GuestAbi, VirtualCallsGoThroughTheMethodTable) {
  TestGuest g;
  const uint32_t f = g.stub([](CpuContext& c) {
    c.eax = c.ecx + arg(c, 1);
    ret(c, 4);
  });
  const uint32_t table = g.alloc(16), self = g.alloc(8);
  w32(g.c, table + 8, f);
  w32(g.c, self, table);
  EXPECT_EQ(call_virtual<uint32_t>(g.c, self, 2, 5u), self + 5);
}

TEST(GuestAbi, UnbalancedCalleesStopNamingTheTarget) {
  TestGuest g;
  const uint32_t pops_too_much = g.stub([](CpuContext& c) { ret(c, 8); });
  const uint32_t pops_too_little = g.stub([](CpuContext& c) { ret(c, 0); });
  const uint32_t leaves_x87 = g.stub([](CpuContext& c) {
    fpush(c, 1.0);
    ret(c, 0);
  });
  const uint32_t esp = g.c.esp;
  EXPECT_STOP(g.call_std(pops_too_much, 1u),
              "unbalanced call of 0xe0000000: ESP 0x6fffff04 afterwards, expected 0x6fffff00");
  g.c.esp = esp;
  EXPECT_STOP(g.call_std(pops_too_little, 1u),
              "unbalanced call of 0xe0000010: ESP 0x6ffffefc afterwards, expected 0x6fffff00");
  g.c.esp = esp;
  // A C-convention callee must leave the arguments to the caller.
  EXPECT_STOP(g.call_c(pops_too_much, 1u),
              "unbalanced call of 0xe0000000: ESP 0x6fffff04 afterwards, expected 0x6ffffefc");
  g.c.esp = esp;
  EXPECT_STOP(g.call_c(leaves_x87), "unbalanced call of 0xe0000020: x87 top 7 afterwards, expected 0");
  g.c.esp = esp;
  g.c.top = 0;
  // A double result is expected one slot lower, then popped.
  EXPECT_DOUBLE_EQ(g.call_c<double>(leaves_x87), 1.0);
  EXPECT_EQ(g.c.top, 0u);
  EXPECT_EQ(g.c.esp, esp);
  EXPECT_STOP(g.call_c<double>(pops_too_little), "unbalanced call of 0xe0000010: x87 top 0 afterwards, expected 7");
}

TEST(GuestAbi, StubAtReplacesTheEntryOfItsAddress) {
  TestGuest g;
  g.install({DispatchEntry{0x401000, [](CpuContext& c) {
    c.eax = 1;
    ret(c);
  }}});
  EXPECT_EQ(g.stub_at(0x401000, [](CpuContext& c) {
    c.eax = 2;
    ret(c);
  }), 0x401000u);
  EXPECT_EQ(g.call_c<uint32_t>(0x401000), 2u);
}

TEST(GuestAbi, LocalRestoresEspAcrossNesting) {
  TestGuest g;
  const uint32_t esp = g.c.esp;
  {
    Local a(g.c, 10);
    EXPECT_EQ(a.address(), esp - 12);
    {
      Local b(g.c, 4);
      EXPECT_EQ(b.address(), esp - 16);
      w32(g.c, b.address(), 1);
    }
    EXPECT_EQ(g.c.esp, esp - 12);
    // Calls made while a Local is live put their arguments below it.
    const uint32_t f = g.stub([&](CpuContext& c) {
      EXPECT_LT(c.esp + 8, a.address() + 1);
      ret(c, 4);
    });
    g.call_std(f, 1u);
  }
  EXPECT_EQ(g.c.esp, esp);
}

// Counts live host RAII objects on the native frames the exception passes through.
int live_guards = 0;
struct Guard {
  Guard() { ++live_guards; }
  ~Guard() { --live_guards; }
};
struct TestUnwind {
  int payload;
};

TEST(GuestAbi, AHostUnwindPassesThroughNativesAndReleasesTheirState) {
  TestGuest g;
  int guest_calls_after = 0;
  const uint32_t innermost = g.stub([](CpuContext&) { throw TestUnwind{0xAD}; });
  const uint32_t middle = g.stub([&](CpuContext& c) {
    Guard guard;
    Local buffer(c, 64);
    call_std(c, innermost);
    ++guest_calls_after;
  });
  const uint32_t outer = g.stub([&](CpuContext& c) {
    Guard guard;
    push(c, kReturnMarker);
    dispatch_indirect(c, middle);
    ++guest_calls_after;
  });
  const uint32_t esp = g.c.esp;
  try {
    g.call_std(outer);
    FAIL() << "the unwind didn't arrive";
  } catch (const TestUnwind& u) {
    EXPECT_EQ(u.payload, 0xAD);
  }
  EXPECT_EQ(live_guards, 0);
  EXPECT_EQ(guest_calls_after, 0);
  // The stack is the catcher's to restore; Local only gives back its own bytes.
  g.c.esp = esp;
}

TEST(GuestAbi, ProfiledEntriesCountThemselves) {
  TestGuest g;
  g.install({kAdd3});
  g.c.profile = 1;
  call_std<uint32_t, kAdd3>(g.c, 1u, 1u, 1u);
  call_std<uint32_t>(g.c, 0x401000, 1u, 1u, 1u);
  EXPECT_EQ(g.c.entry_counts[0x401000], 2u);
}

}  // namespace
}  // namespace recomp

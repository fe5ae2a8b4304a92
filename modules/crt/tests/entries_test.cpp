// The cross-module case table: each routine called by its guest address through dispatch.
#include <bit>
#include <cmath>
#include <numbers>

#include "modules/crt/tests/crt_fixture.h"
#include "runtime/src/host/mod/guest_strings.h"

namespace recomp::crt {
namespace {

template <class M>
class CrtEntries : public ::testing::Test {
 protected:
  static constexpr const CrtProfile& P = M::kProfile;
  static constexpr Module kModule = M::kProfile.module;
  CrtEntries() { g.install(testing::entries_for<M>()); }
  uint32_t text(std::string_view s) {
    const uint32_t a = g.alloc(static_cast<uint32_t>(s.size() + 1));
    g.text(a, s);
    return a;
  }
  testing::CrtGuest g;
};

using Modules = ::testing::Types<EngineCrt, GameCrt, CgameCrt>;
TYPED_TEST_SUITE(CrtEntries, Modules);

#define NEED(field)                                              \
  do {                                                           \
    if (this->P.field == 0) GTEST_SKIP() << "no " #field " here"; \
  } while (0)

TYPED_TEST(CrtEntries, ExitListRunsLastFirstOnce) {
  NEED(atexit);
  auto& g = this->g;
  std::string ran;
  const uint32_t a = g.stub([&](CpuContext& c) { ran += 'A'; ret(c); });
  const uint32_t b = g.stub([&](CpuContext& c) { ran += 'B'; ret(c); });
  const uint32_t d = g.stub([&](CpuContext& c) { ran += 'C'; ret(c); });
  for (uint32_t fn : {a, b, d}) EXPECT_EQ(g.template call_c<int32_t>(this->P.atexit, fn), 0);
  if constexpr (TypeParam::kProfile.module == Module::Engine) {
    int32_t exit_code = -1;
    g.import(Module::Engine, "kernel32.dll!ExitProcess", [&](CpuContext& c) {
      exit_code = static_cast<int32_t>(arg(c, 1));
      ret(c, 4);
    });
    EXPECT_STOP(g.call_c(this->P.exit, 7), "kernel32.dll!ExitProcess returned to exit");
    EXPECT_EQ(exit_code, 7);
  } else {
    g.install({dll_startup_entry(this->kModule, 0x10001000)});
    EXPECT_EQ(g.template call_std<int32_t>(0x10001000, this->P.base, 0u, 0u), 1);
    EXPECT_EQ(g.template call_std<int32_t>(0x10001000, this->P.base, 0u, 0u), 1);
  }
  EXPECT_EQ(ran, "CBA");
}

TYPED_TEST(CrtEntries, NewLeavesHeapBytesAndDeleteAcceptsZero) {
  auto& g = this->g;
  // The next block comes from the bump area: dirty it first, as a reused block would be.
  std::memset(g.c.memory + g.runtime.heap.heap_top, 0xCD, 256);
  const uint32_t p = g.template call_c<uint32_t>(this->P.op_new, 24u);
  EXPECT_EQ(p % 16, 0u);
  EXPECT_GE(p, 0x20000000u);
  EXPECT_LT(p, 0x60000000u);
  EXPECT_EQ(r32(g.c, p - 12), 24u);
  for (uint32_t i = 0; i < 24; ++i) ASSERT_EQ(g.c.memory[p + i], 0xCD) << i;
  g.call_c(this->P.op_delete, 0u);
  g.call_c(this->P.op_delete, p);
  g.call_c(this->P.free, 0x12345678u);  // not a heap block: ignored
  EXPECT_EQ(g.template call_c<uint32_t>(this->P.op_new, 0xFFFFFFF0u), 0u);
  EXPECT_EQ(g.template call_c<uint32_t>(this->P.nh_malloc, 0xFFFFFFE1u, 1u), 0u);
}

TYPED_TEST(CrtEntries, ArrayIteratorsWalkTheElements) {
  auto& g = this->g;
  std::vector<uint32_t> seen;
  const uint32_t ctor = g.stub([&](CpuContext& c) {
    seen.push_back(c.ecx);
    c.eax = c.ecx;
    ret(c);
  });
  const uint32_t a = g.alloc(36);
  g.template call_std<void>(this->P.array_construct, a, 12u, 3, ctor, 0u);
  EXPECT_EQ(seen, (std::vector<uint32_t>{a, a + 12, a + 24}));
  seen.clear();
  g.template call_std<void>(this->P.array_destruct, a, 12u, 3, ctor);
  EXPECT_EQ(seen, (std::vector<uint32_t>{a + 24, a + 12, a}));
  seen.clear();
  g.template call_std<void>(this->P.array_construct, a, 12u, -1, ctor, 0u);
  g.template call_std<void>(this->P.array_destruct, a, 12u, 0, ctor);
  EXPECT_TRUE(seen.empty());
}

TYPED_TEST(CrtEntries, FtolChopsToSixtyFourBits) {
  auto& g = this->g;
  const struct {
    double v;
    uint64_t expected;
  } rows[] = {
      {12.9, 12},
      {-3.7, 0xFFFFFFFFFFFFFFFDull},
      {-0.5, 0},
      {2147483648.0, 0x80000000ull},
      {4294967296.5, 0x100000000ull},
      {-9223372036854775808.0, 0x8000000000000000ull},
      {9223372036854775808.0, 0x8000000000000000ull},
      {NAN, 0x8000000000000000ull},
      {INFINITY, 0x8000000000000000ull},
      {-INFINITY, 0x8000000000000000ull},
  };
  g.c.fpu_control = 0xA7F;  // round up: _ftol chops whatever the control word says
  for (const auto& r : rows) {
    const uint32_t esp = g.c.esp, top = g.c.top;
    fpush(g.c, r.v);
    g.c.ecx = 0x5EC5EC;
    g.call_raw(this->P.ftol);
    EXPECT_EQ((uint64_t{g.c.edx} << 32) | g.c.eax, r.expected) << r.v;
    EXPECT_EQ(g.c.esp, esp);
    EXPECT_EQ(g.c.top, top);  // ST0 popped
    EXPECT_EQ(g.c.ecx, 0x5EC5ECu);
  }
  EXPECT_EQ(g.c.fpu_control, 0xA7F);
}

TYPED_TEST(CrtEntries, ChkstkLowersTheStack) {
  auto& g = this->g;
  for (uint32_t size : {0x1010u, 65840u, 0u}) {
    const uint32_t esp = g.c.esp;
    g.c.eax = size;
    g.c.ecx = 0x11111111;
    g.c.edx = 0x22222222;
    g.call_raw(this->P.chkstk);
    EXPECT_EQ(g.c.esp, esp - size);
    EXPECT_EQ(g.c.ecx, 0x11111111u);
    EXPECT_EQ(g.c.edx, 0x22222222u);
    g.c.esp = esp;
  }
}

TYPED_TEST(CrtEntries, RandSharesTheSeedOfThePerThreadBlock) {
  auto& g = this->g;
  auto block = [&] {
    return this->P.getptd ? g.template call_c<uint32_t>(this->P.getptd) : api<TypeParam>::getptd(g.c);
  };
  EXPECT_EQ(g.template call_c<int32_t>(this->P.rand), 41);
  EXPECT_EQ(r32(g.c, block() + 20), 0x0029E2C0u);
  EXPECT_EQ(g.template call_c<int32_t>(this->P.rand), 18467);
  EXPECT_EQ(api<TypeParam>::rand(g.c), 6334);  // an inlined draw advances the same seed
  w32(g.c, block() + 20, 1001);
  EXPECT_EQ(g.template call_c<int32_t>(this->P.rand), 3307);
}

TYPED_TEST(CrtEntries, PrintfAndScanfFamilies) {
  auto& g = this->g;
  const uint32_t buffer = g.alloc(64);
  EXPECT_EQ(g.template call_c<int32_t>(this->P.sprintf, buffer, this->text("%e"), 1000.0), 13);
  EXPECT_EQ(g.text_at(buffer), "1.000000e+003");
  const uint32_t list = g.alloc(16);
  g.words(list, {this->text("ab"), 0xFFFFFFFFu});
  EXPECT_EQ(g.template call_c<int32_t>(this->P.vsprintf, buffer, this->text("[%s|%u]"), list), 15);
  EXPECT_EQ(g.text_at(buffer), "[ab|4294967295]");

  const uint32_t v = g.alloc(12);
  g.f32(v + 8, 9.5f);
  const uint32_t three = this->text("%f %f %f");
  EXPECT_EQ(g.template call_c<int32_t>(this->P.sscanf, this->text("1 2 3"), three, v, v + 4, v + 8), 3);
  EXPECT_EQ(ldf(g.c, v + 8), 3.0);
  g.f32(v + 8, 9.5f);
  EXPECT_EQ(g.template call_c<int32_t>(this->P.sscanf, this->text("1 2"), three, v, v + 4, v + 8), 2);
  EXPECT_EQ(ldf(g.c, v + 4), 2.0);
  EXPECT_EQ(ldf(g.c, v + 8), 9.5);  // not reached: memory kept
}

TYPED_TEST(CrtEntries, NumberConversions) {
  auto& g = this->g;
  const struct {
    const char* text;
    int32_t expected;
  } ints[] = {{"  -42x", -42}, {"4294967297", 1}, {"+7", 7}};
  for (const auto& r : ints) {
    EXPECT_EQ(g.template call_c<int32_t>(this->P.atoi, this->text(r.text)), r.expected) << r.text;
    EXPECT_EQ(g.template call_c<int32_t>(this->P.atol, this->text(r.text)), r.expected) << r.text;
  }
  const struct {
    const char* text;
    double expected;
  } reals[] = {{" -1.5e2xyz", -150.0}, {"inf", 0.0}, {"", 0.0}};
  for (const auto& r : reals) EXPECT_EQ(g.template call_c<double>(this->P.atof, this->text(r.text)), r.expected);
}

TYPED_TEST(CrtEntries, StringRoutines) {
  auto& g = this->g;
  const uint32_t abc = this->text("abc");
  EXPECT_EQ(g.template call_c<uint32_t>(this->P.strchr, abc, 'c'), abc + 2);
  EXPECT_EQ(g.template call_c<uint32_t>(this->P.strchr, abc, 'z'), 0u);
  EXPECT_EQ(g.template call_c<uint32_t>(this->P.strstr, abc, this->text("")), abc);
  EXPECT_EQ(g.template call_c<uint32_t>(this->P.strstr, abc, this->text("bc")), abc + 1);
  const uint32_t dst = g.alloc(16);
  std::memset(g.c.memory + dst, 'X', 16);
  EXPECT_EQ(g.template call_c<uint32_t>(this->P.strncpy, dst, this->text("abcdefg"), 5u), dst);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g.c.memory + dst), 6), "abcdeX");
  g.template call_c<uint32_t>(this->P.strncpy, dst, this->text("ab"), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g.c.memory + dst), 6), std::string("ab\0\0\0X", 6));

  EXPECT_LT(g.template call_c<int32_t>(this->P.stricmp, this->text("_z"), this->text("a")), 0);
  EXPECT_EQ(g.template call_c<int32_t>(this->P.stricmp, this->text("ABC"), abc), 0);
  if (this->P.strnicmp) {
    EXPECT_EQ(g.template call_c<int32_t>(this->P.strnicmp, abc, this->text("abd"), 2u), 0);
  }

  EXPECT_EQ(g.template call_c<int32_t>(this->P.tolower, 'A'), 'a');
  EXPECT_EQ(g.template call_c<int32_t>(this->P.tolower, -23), -23);
  EXPECT_EQ(g.template call_c<int32_t>(this->P.toupper, -23), -23);
  EXPECT_EQ(g.template call_c<int32_t>(this->P.isdigit, '5'), 4);
  EXPECT_EQ(g.template call_c<int32_t>(this->P.isdigit, 0xE9), 0);
  if (this->P.isupper) {
    EXPECT_EQ(g.template call_c<int32_t>(this->P.isupper, 'Q'), 1);
    EXPECT_EQ(g.template call_c<int32_t>(this->P.isupper, 0xE9), 0);
  }
}

TYPED_TEST(CrtEntries, ArcSineAndCosineOnSt0) {
  NEED(asin);
  auto& g = this->g;
  auto st0_call = [&](uint32_t target, double x) {
    const uint32_t esp = g.c.esp, top = g.c.top;
    fpush(g.c, x);
    g.call_raw(target);
    EXPECT_EQ(g.c.esp, esp);
    EXPECT_EQ(g.c.top, (top - 1) & 7);  // depth unchanged by the call
    return fpop(g.c);
  };
  const double sixth = st0_call(this->P.asin, 0.5);
  EXPECT_LE(std::fabs(sixth - std::numbers::pi / 6), std::nextafter(std::numbers::pi / 6, 1.0) - std::numbers::pi / 6);
  EXPECT_EQ(st0_call(this->P.acos, 1.0), 0.0);
  EXPECT_EQ(std::bit_cast<uint64_t>(st0_call(this->P.asin, 2.0)), 0xFFF8000000000000ull);
  EXPECT_EQ(body::error_number(g.c, this->kModule), 33);
}

}  // namespace
}  // namespace recomp::crt

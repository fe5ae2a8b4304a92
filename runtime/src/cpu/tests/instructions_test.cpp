// The shared instruction routines against the host processor: an x86-64 host still runs 32-bit
// DIV/IDIV, the string instructions and the whole x87 unit, so each case runs both ways.
#include "runtime/src/cpu/instructions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::TestGuest;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();

// CF, bit 1, PF, ZF, SF, IF, DF, OF: the bits cpu_eflags models.
constexpr uint64_t kFlagMask = 0xEC7;

bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// ---- host oracles ----

std::pair<uint32_t, uint32_t> host_div(uint32_t edx, uint32_t eax, uint32_t divisor) {
  asm("divl %[d]" : "+a"(eax), "+d"(edx) : [d] "r"(divisor) : "cc");
  return {eax, edx};
}

std::pair<uint32_t, uint32_t> host_idiv(uint32_t edx, uint32_t eax, uint32_t divisor) {
  asm("idivl %[d]" : "+a"(eax), "+d"(edx) : [d] "r"(divisor) : "cc");
  return {eax, edx};
}

// Registers around one host string instruction; rsi/rdi are host addresses.
struct HostString {
  uint64_t rax = 0, rcx = 0, rsi = 0, rdi = 0, flags = 0;
};
using HostOp = void (*)(HostString&, bool df);

// Sets DF as asked, runs the instruction, reads the flags (below the red zone) and clears DF.
#define HOST_STRING(name, text)                                                                   \
  void name(HostString& r, bool df) {                                                             \
    asm volatile("test %[df], %[df]\n\tjz 1f\n\tstd\n1:\n\t" text                                 \
                 "\n\tlea -128(%%rsp), %%rsp\n\tpushfq\n\tpopq %[flags]\n\tlea 128(%%rsp), %%rsp" \
                 "\n\tcld"                                                                        \
                 : "+a"(r.rax), "+c"(r.rcx), "+S"(r.rsi), "+D"(r.rdi), [flags] "=&r"(r.flags)     \
                 : [df] "r"(uint64_t{df})                                                         \
                 : "memory", "cc");                                                               \
  }

HOST_STRING(host_movsb, "movsb")
HOST_STRING(host_movsw, "movsw")
HOST_STRING(host_movsl, "movsl")
HOST_STRING(host_rep_movsb, "rep movsb")
HOST_STRING(host_rep_movsw, "rep movsw")
HOST_STRING(host_rep_movsl, "rep movsl")
HOST_STRING(host_stosb, "stosb")
HOST_STRING(host_stosw, "stosw")
HOST_STRING(host_stosl, "stosl")
HOST_STRING(host_rep_stosb, "rep stosb")
HOST_STRING(host_rep_stosw, "rep stosw")
HOST_STRING(host_rep_stosl, "rep stosl")
HOST_STRING(host_scasb, "scasb")
HOST_STRING(host_scasw, "scasw")
HOST_STRING(host_scasl, "scasl")
HOST_STRING(host_repe_scasb, "repe scasb")
HOST_STRING(host_repe_scasw, "repe scasw")
HOST_STRING(host_repe_scasl, "repe scasl")
HOST_STRING(host_repne_scasb, "repne scasb")
HOST_STRING(host_repne_scasw, "repne scasw")
HOST_STRING(host_repne_scasl, "repne scasl")
HOST_STRING(host_cmpsb, "cmpsb")
HOST_STRING(host_cmpsw, "cmpsw")
HOST_STRING(host_cmpsl, "cmpsl")
HOST_STRING(host_repe_cmpsb, "repe cmpsb")
HOST_STRING(host_repe_cmpsw, "repe cmpsw")
HOST_STRING(host_repe_cmpsl, "repe cmpsl")
HOST_STRING(host_repne_cmpsb, "repne cmpsb")
HOST_STRING(host_repne_cmpsw, "repne cmpsw")
HOST_STRING(host_repne_cmpsl, "repne cmpsl")
#undef HOST_STRING

// [width index][rep or repeat mode]
constexpr HostOp kHostMovs[3][2] = {
    {host_movsb, host_rep_movsb}, {host_movsw, host_rep_movsw}, {host_movsl, host_rep_movsl}};
constexpr HostOp kHostStos[3][2] = {
    {host_stosb, host_rep_stosb}, {host_stosw, host_rep_stosw}, {host_stosl, host_rep_stosl}};
constexpr HostOp kHostScas[3][3] = {{host_scasb, host_repe_scasb, host_repne_scasb},
                                    {host_scasw, host_repe_scasw, host_repne_scasw},
                                    {host_scasl, host_repe_scasl, host_repne_scasl}};
constexpr HostOp kHostCmps[3][3] = {{host_cmpsb, host_repe_cmpsb, host_repne_cmpsb},
                                    {host_cmpsw, host_repe_cmpsw, host_repne_cmpsw},
                                    {host_cmpsl, host_repe_cmpsl, host_repne_cmpsl}};

int width_index(uint32_t size) { return size == 1 ? 0 : size == 2 ? 1 : 2; }

// x87 control word with a rounding field, as the guest's 0x27F default.
uint16_t control_word(uint32_t rounding) { return static_cast<uint16_t>(0x27F | rounding << 10); }

double host_load80(const uint8_t (&bytes)[10]) {
  double out;
  uint16_t saved;
  const uint16_t cw = control_word(0);
  asm volatile("fnstcw %[saved]\n\tfldcw %[cw]\n\tfldt %[in]\n\tfstpl %[out]\n\tfldcw %[saved]"
               : [out] "=m"(out), [saved] "=m"(saved)
               : [in] "m"(bytes), [cw] "m"(cw)
               : "st");
  return out;
}

void host_store80(double v, uint8_t (&bytes)[10]) {
  asm volatile("fldl %[in]\n\tfstpt %[out]" : [out] "=m"(bytes) : [in] "m"(v) : "st");
}

double host_frndint(double v, uint32_t rounding) {
  double out;
  uint16_t saved;
  const uint16_t cw = control_word(rounding);
  asm volatile("fnstcw %[saved]\n\tfldcw %[cw]\n\tfldl %[in]\n\tfrndint\n\tfstpl %[out]\n\tfldcw %[saved]"
               : [out] "=m"(out), [saved] "=m"(saved)
               : [in] "m"(v), [cw] "m"(cw)
               : "st");
  return out;
}

int32_t host_fist32(double v, uint32_t rounding) {
  int32_t out;
  uint16_t saved;
  const uint16_t cw = control_word(rounding);
  asm volatile("fnstcw %[saved]\n\tfldcw %[cw]\n\tfldl %[in]\n\tfistpl %[out]\n\tfldcw %[saved]"
               : [out] "=m"(out), [saved] "=m"(saved)
               : [in] "m"(v), [cw] "m"(cw)
               : "st");
  return out;
}

int64_t host_fist64(double v, uint32_t rounding) {
  int64_t out;
  uint16_t saved;
  const uint16_t cw = control_word(rounding);
  asm volatile("fnstcw %[saved]\n\tfldcw %[cw]\n\tfldl %[in]\n\tfistpll %[out]\n\tfldcw %[saved]"
               : [out] "=m"(out), [saved] "=m"(saved)
               : [in] "m"(v), [cw] "m"(cw)
               : "st");
  return out;
}

double host_fscale(double st0, double st1) {
  double out;
  uint16_t saved;
  const uint16_t cw = control_word(0);
  asm volatile(
      "fnstcw %[saved]\n\tfldcw %[cw]\n\tfldl %[st1]\n\tfldl %[st0]\n\tfscale\n\tfstpl %[out]\n\tfstp %%st(0)\n\t"
      "fldcw %[saved]"
      : [out] "=m"(out), [saved] "=m"(saved)
      : [st0] "m"(st0), [st1] "m"(st1), [cw] "m"(cw)
      : "st", "st(1)");
  return out;
}

// ---- guest areas with host twins ----

// The host instruction runs on a copy of the guest bytes this far above them.
constexpr uint32_t kTwinOffset = 0x20000000;
constexpr uint32_t kArea = 0x10000000;

uint8_t* twin(TestGuest& g, uint32_t a) { return g.c.memory + uint64_t{a} + kTwinOffset; }

HostString host_view(TestGuest& g) {
  HostString h;
  h.rax = g.c.eax;
  h.rcx = g.c.ecx;
  h.rsi = reinterpret_cast<uint64_t>(twin(g, g.c.esi));
  h.rdi = reinterpret_cast<uint64_t>(twin(g, g.c.edi));
  return h;
}

uint32_t guest_address(TestGuest& g, uint64_t host) {
  return static_cast<uint32_t>(host - reinterpret_cast<uint64_t>(g.c.memory) - kTwinOffset);
}

struct Span {
  uint32_t lo, hi;
};

// The bytes `count` elements from `start` touch, with a margin that catches overruns.
Span span_of(uint32_t start, uint32_t count, uint32_t size, bool df) {
  constexpr uint32_t kMargin = 8;
  if (count == 0) return {start - kMargin, start + kMargin};
  if (!df) return {start - kMargin, start + count * size + kMargin};
  return {start - (count - 1) * size - kMargin, start + size + kMargin};
}

void scramble(TestGuest& g, Span s, uint64_t& seed) {
  for (uint32_t a = s.lo; a < s.hi; a += 8) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    std::memcpy(g.c.memory + a, &seed, std::min<uint32_t>(8, s.hi - a));
  }
}

void mirror(TestGuest& g, Span s) { std::memcpy(twin(g, s.lo), g.c.memory + s.lo, s.hi - s.lo); }

void expect_twin_equal(TestGuest& g, Span s) {
  const uint8_t* guest = g.c.memory + s.lo;
  const uint8_t* host = twin(g, s.lo);
  if (std::memcmp(guest, host, s.hi - s.lo) == 0) return;
  uint32_t i = 0;
  while (guest[i] == host[i]) ++i;
  ADD_FAILURE() << "first different byte at 0x" << std::hex << s.lo + i << ": guest 0x" << +guest[i] << ", host 0x"
                << +host[i];
}

void put(TestGuest& g, uint32_t a, uint32_t value, uint32_t size) {
  if (size == 1)
    w8(g.c, a, static_cast<uint8_t>(value));
  else if (size == 2)
    w16(g.c, a, static_cast<uint16_t>(value));
  else
    w32(g.c, a, value);
}

std::string hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
  return text;
}

// ---- division ----

TEST(InstrDivision, DivAndIdivMatchTheHostWhenTheQuotientFits) {
  struct Case {
    uint32_t edx, eax, divisor;
  };
  const Case unsigned_cases[] = {
      {0, 0, 1},
      {0, 1, 1},
      {0, 0xFFFFFFFF, 1},
      {0, 0xFFFFFFFF, 0xFFFFFFFF},
      {0, 100, 7},
      {5, 0x12345678, 6},
      {0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF},
      {1, 0, 3},
      {0x7FFFFFFF, 0xFFFFFFFF, 0x80000000},
  };
  for (const Case& k : unsigned_cases) {
    SCOPED_TRACE(hex(k.edx) + ":" + hex(k.eax) + " / " + hex(k.divisor));
    TestGuest g;
    g.c.edx = k.edx;
    g.c.eax = k.eax;
    cpu_div(g.c, k.divisor);
    const auto [eax, edx] = host_div(k.edx, k.eax, k.divisor);
    EXPECT_EQ(g.c.eax, eax);
    EXPECT_EQ(g.c.edx, edx);
  }
  // Sign-extended 32-bit dividends and a few that need EDX.
  const Case signed_cases[] = {
      {0, 0, 1},
      {0xFFFFFFFF, static_cast<uint32_t>(-7), 2},
      {0, 7, static_cast<uint32_t>(-2)},
      {0xFFFFFFFF, static_cast<uint32_t>(-7), static_cast<uint32_t>(-2)},
      {0xFFFFFFFF, 0x80000000, 1},
      {0, 0x7FFFFFFF, static_cast<uint32_t>(-1)},
      {0xFFFFFFFF, 0xFFFFFFFF, 0x80000000},
      {1, 0, 3},
      {0xFFFFFFFF, 0, 3},
      {0x3FFFFFFF, 0x00000000, 0x7FFFFFFF},
      {0xC0000001, 0x00000000, 0x7FFFFFFF},
  };
  for (const Case& k : signed_cases) {
    SCOPED_TRACE(hex(k.edx) + ":" + hex(k.eax) + " idiv " + hex(k.divisor));
    TestGuest g;
    g.c.edx = k.edx;
    g.c.eax = k.eax;
    cpu_idiv(g.c, static_cast<int32_t>(k.divisor));
    const auto [eax, edx] = host_idiv(k.edx, k.eax, k.divisor);
    EXPECT_EQ(g.c.eax, eax);
    EXPECT_EQ(g.c.edx, edx);
  }
  TestGuest g;
  g.c.edx = 0xFFFFFFFF;
  g.c.eax = static_cast<uint32_t>(-7);
  cpu_idiv(g.c, 2);
  EXPECT_EQ(static_cast<int32_t>(g.c.eax), -3);
  EXPECT_EQ(static_cast<int32_t>(g.c.edx), -1);
}

TEST(InstrDivision, OversizedQuotientsKeepTheirLowHalf) {
  struct Case {
    bool is_signed;
    uint32_t edx, eax, divisor, quotient, remainder;
  };
  const Case cases[] = {
      {false, 1, 0, 1, 0, 0},
      {false, 0xFFFFFFFF, 0xFFFFFFFF, 2, 0xFFFFFFFF, 1},
      {true, 0, 0x80000000, 1, 0x80000000, 0},                    // 2^31
      {true, 0xFFFFFFFF, 0x80000000, 0xFFFFFFFF, 0x80000000, 0},  // -2^31 / -1
      {true, 0x00000100, 0x00000003, 2, 0x00000001, 1},           // (2^40 + 3) / 2
      {true, 0xFFFFFEFF, 0xFFFFFFFD, 2, 0xFFFFFFFF, 0xFFFFFFFF},  // (-2^40 - 3) / 2
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(hex(k.edx) + ":" + hex(k.eax) + " / " + hex(k.divisor));
    TestGuest g;
    g.c.edx = k.edx;
    g.c.eax = k.eax;
    if (k.is_signed)
      cpu_idiv(g.c, static_cast<int32_t>(k.divisor));
    else
      cpu_div(g.c, k.divisor);
    EXPECT_EQ(g.c.eax, k.quotient);
    EXPECT_EQ(g.c.edx, k.remainder);
  }
}

TEST(InstrDivision, DivisionByZeroAndTheOneOverflowStopWithRegistersIntact) {
  TestGuest g;
  g.c.edx = 0x12;
  g.c.eax = 0x34;
  EXPECT_STOP(cpu_div(g.c, 0), "attempt to divide by zero");
  EXPECT_STOP(cpu_idiv(g.c, 0), "attempt to divide by zero");
  EXPECT_EQ(g.c.edx, 0x12u);
  EXPECT_EQ(g.c.eax, 0x34u);
  g.c.edx = 0x80000000;
  g.c.eax = 0;
  EXPECT_STOP(cpu_idiv(g.c, -1), "attempt to divide with overflow");
  EXPECT_EQ(g.c.edx, 0x80000000u);
  EXPECT_EQ(g.c.eax, 0u);
}

// ---- flags and PUSHAD ----

TEST(InstrFlags, ScasAndCmpsSetTheFlagsOfTheHostCompare) {
  TestGuest g;
  const uint32_t a_addr = kArea, b_addr = kArea + 0x10;
  for (uint32_t size : {1u, 2u, 4u}) {
    const uint32_t top = 1u << (8 * size - 1);
    const uint32_t edges[] = {0, 1, top - 1, top, top * 2 - 1};
    const uint32_t junk = size == 4 ? 0 : 0xA5A5A5A5u & ~(top * 2 - 1);  // ignored high bits of EAX
    for (uint32_t a : edges) {
      for (uint32_t b : edges) {
        for (bool df : {false, true}) {
          SCOPED_TRACE("size " + std::to_string(size) + " a " + hex(a) + " b " + hex(b) + " df " + std::to_string(df));
          put(g, a_addr, a, size);
          put(g, b_addr, b, size);
          mirror(g, {a_addr, b_addr + 4});
          g.c.df = df;
          g.c.eax = a | junk;
          g.c.esi = a_addr;
          g.c.edi = b_addr;
          HostString h = host_view(g);
          kHostScas[width_index(size)][0](h, df);
          cpu_scas(g.c, size, 0);
          EXPECT_EQ(cpu_eflags(g.c), h.flags & kFlagMask) << "scas";
          g.c.edi = b_addr;
          h = host_view(g);
          kHostCmps[width_index(size)][0](h, df);
          cpu_cmps(g.c, size, 0);
          EXPECT_EQ(cpu_eflags(g.c), h.flags & kFlagMask) << "cmps";
        }
      }
    }
  }
}

TEST(InstrFlags, EflagsImage) {
  struct Case {
    uint8_t cf, zf, sf, of, df, parity_source;
    uint32_t image;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 1, 0x202},    {1, 0, 0, 0, 0, 1, 0x203}, {0, 0, 0, 0, 0, 0, 0x206},
      {0, 0, 0, 0, 0, 0x81, 0x206}, {0, 1, 0, 0, 0, 1, 0x242}, {0, 0, 1, 0, 0, 1, 0x282},
      {0, 0, 0, 0, 1, 1, 0x602},    {0, 0, 0, 1, 0, 1, 0xA02}, {1, 1, 1, 1, 1, 0xFF, 0xEC7},
  };
  for (const Case& k : cases) {
    TestGuest g;
    g.c.cf = k.cf;
    g.c.zf = k.zf;
    g.c.sf = k.sf;
    g.c.of = k.of;
    g.c.df = k.df;
    g.c.parity_source = k.parity_source;
    EXPECT_EQ(cpu_eflags(g.c), k.image) << hex(k.image);
  }
}

TEST(InstrFlags, PushadStoresEightRegistersWithTheEntryEsp) {
  TestGuest g;
  g.c.eax = 0xA;
  g.c.ecx = 0xC;
  g.c.edx = 0xD;
  g.c.ebx = 0xB;
  g.c.ebp = 0xBB;
  g.c.esi = 0x51;
  g.c.edi = 0xD1;
  const uint32_t s = g.c.esp;
  w32(g.c, s - 36, 0xFEEDu);
  cpu_pushad(g.c);
  EXPECT_EQ(g.c.esp, s - 32);
  const uint32_t expected[] = {0xD1, 0x51, 0xBB, s, 0xB, 0xD, 0xC, 0xA};  // from the new ESP up
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(r32(g.c, s - 32 + 4 * i), expected[i]) << i;
  EXPECT_EQ(r32(g.c, s - 36), 0xFEEDu);
}

TEST(InstrMisc, UntranslatedInstructionsStopWithTheirMnemonic) {
  TestGuest g;
  for (const char* mnemonic : {"Aaa",    "Aad",    "Aas",    "Arpl",   "Bound",  "Cli",  "Daa",   "Das",  "Enter",
                               "Fcmovu", "Fisttp", "Fnsave", "Frstor", "In",     "Insb", "Insd",  "Insw", "Int",
                               "Int1",   "Int3",   "Into",   "Les",    "Movups", "Out",  "Outsb", "Retf"}) {
    EXPECT_STOP(untranslated_instruction(0x0040a1b0, mnemonic),
                std::string(mnemonic) + " at 0x0040a1b0 isn't translated yet");
  }
}

// ---- string instructions ----

TEST(InstrStrings, MovsMatchesTheHost) {
  TestGuest g;
  const uint32_t counts[] = {0, 1, 31, 32, 33, 1000, 70000};
  const int32_t distances[] = {-5, 0, 1, 2, 3, 31, 32, 33, 0x50000};
  const uint32_t src = kArea + 0x200000;
  uint64_t seed = 1;
  for (uint32_t size : {1u, 2u, 4u}) {
    for (bool df : {false, true}) {
      for (int32_t distance : distances) {
        const uint32_t dst = src + static_cast<uint32_t>(distance);
        for (int round = 0; round <= 7; ++round) {
          const bool rep = round < 7;
          const uint32_t count = rep ? counts[round] : 1;
          SCOPED_TRACE("size " + std::to_string(size) + " df " + std::to_string(df) + " distance " +
                       std::to_string(distance) + (rep ? " rep count " + std::to_string(count) : " single"));
          const Span spans[] = {span_of(src, count, size, df), span_of(dst, count, size, df)};
          for (Span s : spans) scramble(g, s, seed);
          for (Span s : spans) mirror(g, s);
          g.c.df = df;
          g.c.esi = src;
          g.c.edi = dst;
          g.c.ecx = rep ? count : 5;
          HostString h = host_view(g);
          kHostMovs[width_index(size)][rep](h, df);
          cpu_movs(g.c, size, rep);
          for (Span s : spans) expect_twin_equal(g, s);
          EXPECT_EQ(g.c.esi, guest_address(g, h.rsi));
          EXPECT_EQ(g.c.edi, guest_address(g, h.rdi));
          EXPECT_EQ(g.c.ecx, h.rcx);
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

TEST(InstrStrings, StosMatchesTheHost) {
  TestGuest g;
  const uint32_t dst = kArea + 0x100000;
  uint64_t seed = 2;
  // The second and third values have uniform low bytes at some widths.
  for (uint32_t value : {0xA1B2C3D4u, 0x5A5A5A5Au, 0x12347777u}) {
    for (uint32_t size : {1u, 2u, 4u}) {
      for (bool df : {false, true}) {
        for (int round = 0; round <= 4; ++round) {
          const uint32_t counts[] = {0, 1, 32, 4097};
          const bool rep = round < 4;
          const uint32_t count = rep ? counts[round] : 1;
          SCOPED_TRACE("value " + hex(value) + " size " + std::to_string(size) + " df " + std::to_string(df) +
                       (rep ? " rep count " + std::to_string(count) : " single"));
          const Span span = span_of(dst, count, size, df);
          scramble(g, span, seed);
          mirror(g, span);
          g.c.df = df;
          g.c.eax = value;
          g.c.edi = dst;
          g.c.ecx = rep ? count : 5;
          HostString h = host_view(g);
          kHostStos[width_index(size)][rep](h, df);
          cpu_stos(g.c, size, rep);
          expect_twin_equal(g, span);
          EXPECT_EQ(g.c.edi, guest_address(g, h.rdi));
          EXPECT_EQ(g.c.ecx, h.rcx);
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

// Nine elements; the odd one sits at walk position `odd` (-1: none). REPE stops at it, REPNE
// stops at it, so each case ends there or runs out.
TEST(InstrStrings, ScasAndCmpsMatchTheHost) {
  TestGuest g;
  constexpr uint32_t kCount = 9;
  const uint32_t a_base = kArea + 0x1000, b_base = kArea + 0x2000;
  for (bool cmps : {false, true}) {
    for (uint32_t size : {1u, 2u, 4u}) {
      // Differs from `same` only in the top bit of the element, so narrower compares miss it.
      const uint32_t same = 0x11223344u & (size == 4 ? 0xFFFFFFFFu : (1u << 8 * size) - 1);
      const uint32_t other = same ^ (1u << (8 * size - 1));
      for (bool df : {false, true}) {
        for (uint32_t mode : {0u, 1u, 2u}) {
          for (int odd : {-1, 0, 4, 8}) {
            for (uint32_t ecx : {kCount, 0u}) {
              SCOPED_TRACE(std::string(cmps ? "cmps" : "scas") + " size " + std::to_string(size) + " df " +
                           std::to_string(df) + " mode " + std::to_string(mode) + " odd " + std::to_string(odd) +
                           " ecx " + std::to_string(ecx));
              // REPNE looks for the odd element among mismatching ones.
              const uint32_t usual = mode == 2 ? other : same, unusual = mode == 2 ? same : other;
              const uint32_t first_a = df ? a_base + (kCount - 1) * size : a_base;
              const uint32_t first_b = df ? b_base + (kCount - 1) * size : b_base;
              const uint32_t step = df ? 0u - size : size;
              for (uint32_t k = 0; k < kCount; ++k) {
                put(g, first_a + k * step, same, size);
                put(g, first_b + k * step, static_cast<int>(k) == odd ? unusual : usual, size);
              }
              mirror(g, {a_base, a_base + kCount * 4});
              mirror(g, {b_base, b_base + kCount * 4});
              g.c.df = df;
              g.c.eax = same | (size == 4 ? 0 : 0xDEAD0000u & ~((1u << 8 * size) - 1));
              g.c.esi = first_a;
              g.c.edi = first_b;
              g.c.ecx = ecx;
              g.c.cf = 1;
              g.c.zf = 0;
              g.c.sf = 1;
              g.c.of = 1;
              g.c.parity_source = 3;
              const uint32_t flags_before = cpu_eflags(g.c);
              HostString h = host_view(g);
              if (cmps) {
                kHostCmps[width_index(size)][mode](h, df);
                cpu_cmps(g.c, size, mode);
                EXPECT_EQ(g.c.esi, guest_address(g, h.rsi));
              } else {
                kHostScas[width_index(size)][mode](h, df);
                cpu_scas(g.c, size, mode);
              }
              EXPECT_EQ(g.c.edi, guest_address(g, h.rdi));
              EXPECT_EQ(g.c.ecx, h.rcx);
              if (mode != 0 && ecx == 0) {
                EXPECT_EQ(cpu_eflags(g.c), flags_before);
              } else {
                EXPECT_EQ(cpu_eflags(g.c), h.flags & kFlagMask);
              }
              if (::testing::Test::HasFailure()) return;
            }
          }
        }
      }
    }
  }
}

TEST(InstrStrings, EdgeCases) {
  {
    SCOPED_TRACE("REP MOVSB 100 -> 101 repeats the first byte");
    TestGuest g;
    for (uint32_t a = 100; a < 150; ++a) w8(g.c, a, static_cast<uint8_t>(a));
    g.c.esi = 100;
    g.c.edi = 101;
    g.c.ecx = 40;
    cpu_movs(g.c, 1, 1);
    for (uint32_t a = 100; a <= 140; ++a) EXPECT_EQ(r8(g.c, a), 100) << a;
    EXPECT_EQ(r8(g.c, 141), 141);
    EXPECT_EQ(g.c.esi, 140u);
    EXPECT_EQ(g.c.edi, 141u);
    EXPECT_EQ(g.c.ecx, 0u);
  }
  {
    SCOPED_TRACE("REP STOSD walking down");
    TestGuest g;
    const uint32_t start = kArea + 0x100;
    g.c.df = 1;
    g.c.eax = 0xCAFEF00D;
    g.c.edi = start;
    g.c.ecx = 5;
    cpu_stos(g.c, 4, 1);
    EXPECT_EQ(g.c.edi, start - 20);
    EXPECT_EQ(g.c.ecx, 0u);
    for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(r32(g.c, start - 4 * k), 0xCAFEF00Du) << k;
    EXPECT_EQ(r32(g.c, start - 20), 0u);
    EXPECT_EQ(r32(g.c, start + 4), 0u);
  }
  {
    SCOPED_TRACE("REPE CMPSB");
    TestGuest g;
    struct Case {
      const char* b;
      uint32_t ecx;
      uint8_t zf;
    };
    for (const Case& k : {Case{"hello", 0, 1}, Case{"heLlo", 2, 0}}) {
      g.text(kArea, "hello");
      g.text(kArea + 0x10, k.b);
      g.c.esi = kArea;
      g.c.edi = kArea + 0x10;
      g.c.ecx = 5;
      cpu_cmps(g.c, 1, 1);
      EXPECT_EQ(g.c.ecx, k.ecx) << k.b;
      EXPECT_EQ(g.c.zf, k.zf) << k.b;
      EXPECT_EQ(g.c.esi, kArea + 5 - k.ecx) << k.b;
    }
  }
}

TEST(InstrStrings, RunsThatCrossTheTopWrapPerElement) {
  TestGuest g;
  uint8_t* const tail = g.c.memory + (1ull << 32);
  {
    SCOPED_TRACE("REP MOVSD source passes 0xFFFFFFFC");
    g.words(0xFFFFFFF8u, {0x11111111, 0x22222222});
    g.words(0, {0x33333333, 0x44444444});
    g.c.esi = 0xFFFFFFF8u;
    g.c.edi = kArea;
    g.c.ecx = 4;
    cpu_movs(g.c, 4, 1);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(r32(g.c, kArea + 4 * k), 0x11111111u * (k + 1)) << k;
    EXPECT_EQ(g.c.esi, 8u);
    EXPECT_EQ(g.c.edi, kArea + 16);
  }
  {
    SCOPED_TRACE("REP MOVSD destination passes 0xFFFFFFFC, then back down with DF");
    g.words(kArea + 0x100, {0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC});
    g.c.esi = kArea + 0x100;
    g.c.edi = 0xFFFFFFF8u;
    g.c.ecx = 3;
    cpu_movs(g.c, 4, 1);
    EXPECT_EQ(r32(g.c, 0xFFFFFFF8u), 0xAAAAAAAAu);
    EXPECT_EQ(r32(g.c, 0xFFFFFFFCu), 0xBBBBBBBBu);
    EXPECT_EQ(r32(g.c, 0), 0xCCCCCCCCu);
    g.c.df = 1;
    g.c.esi = 0;
    g.c.edi = kArea + 0x208;
    g.c.ecx = 3;
    cpu_movs(g.c, 4, 1);
    EXPECT_EQ(r32(g.c, kArea + 0x200), 0xAAAAAAAAu);
    EXPECT_EQ(r32(g.c, kArea + 0x204), 0xBBBBBBBBu);
    EXPECT_EQ(r32(g.c, kArea + 0x208), 0xCCCCCCCCu);
    EXPECT_EQ(g.c.esi, 0xFFFFFFF4u);
    g.c.df = 0;
  }
  {
    SCOPED_TRACE("a dword at 0xFFFFFFFE spills into the guard tail");
    std::memcpy(g.c.memory + 0xFFFFFFFEu, "\x01\x02\x03\x04", 4);
    w16(g.c, 0, 0x9999);
    g.c.esi = 0xFFFFFFFEu;
    g.c.edi = kArea + 0x300;
    cpu_movs(g.c, 4, 0);
    EXPECT_EQ(r32(g.c, kArea + 0x300), 0x04030201u);
    EXPECT_EQ(g.c.esi, 2u);
    g.c.eax = 0x0A0B0C0D;
    g.c.edi = 0xFFFFFFFEu;
    g.c.ecx = 2;
    cpu_stos(g.c, 4, 1);
    EXPECT_EQ(tail[0], 0x0B);
    EXPECT_EQ(tail[1], 0x0A);
    EXPECT_EQ(r16(g.c, 0), 0x9999);  // the straddling element didn't wrap
    EXPECT_EQ(r32(g.c, 2), 0x0A0B0C0Du);
    EXPECT_EQ(g.c.edi, 6u);
  }
  {
    SCOPED_TRACE("REP STOSB down through 0");
    g.c.df = 1;
    g.c.eax = 0x77;
    g.c.edi = 1;
    g.c.ecx = 4;
    cpu_stos(g.c, 1, 1);
    EXPECT_EQ(r8(g.c, 1), 0x77);
    EXPECT_EQ(r8(g.c, 0), 0x77);
    EXPECT_EQ(r8(g.c, 0xFFFFFFFFu), 0x77);
    EXPECT_EQ(r8(g.c, 0xFFFFFFFEu), 0x77);
    EXPECT_EQ(g.c.edi, 0xFFFFFFFDu);
    g.c.df = 0;
  }
}

// ---- x87 ----

struct Extended {
  uint16_t sign_exponent;
  uint64_t significand;
};

// Ten contiguous host bytes, as the guard tail allows at the top.
void put_extended(TestGuest& g, uint32_t a, Extended x) {
  std::memcpy(g.c.memory + a, &x.significand, 8);
  std::memcpy(g.c.memory + a + 8, &x.sign_exponent, 2);
}

TEST(InstrX87, LoadExtendedMatchesTheHostForDoubleRangeResults) {
  const Extended cases[] = {
      {0x0000, 0},                   // +0
      {0x8000, 0},                   // -0
      {0x3FFF, 0x8000000000000000},  // 1
      {0xBFFF, 0xC000000000000000},  // -1.5
      {0x4000, 0xC90FDAA22168C235},  // pi, rounded
      {0x3FFF, 0xFFFFFFFFFFFFFFFF},  // rounds up to 2
      {0x3FFF, 0x8000000000000400},  // tie, stays even
      {0x3FFF, 0x8000000000000C00},  // tie, up to even
      {0x43FE, 0xFFFFFFFFFFFFF800},  // largest double
      {0xC3FE, 0xFFFFFFFFFFFFFBFF},  // just under the tie: -largest
      {0x43FE, 0xFFFFFFFFFFFFFC00},  // tie past the largest: inf
      {0x43FF, 0x8000000000000000},  // 2^1024
      {0xFFFE, 0x8000000000000000},  // far past: -inf
      {0x3C01, 0x8000000000000000},  // smallest normal double
      {0x0000, 0x0000000000000001},  // extended denormals
      {0x8000, 0x7FFFFFFFFFFFFFFF},
      {0x0001, 0x8000000000000000},  // smallest extended normal
      {0x7FFF, 0x8000000000000000},
      {0xFFFF, 0x8000000000000000},  // infinities
      {0x7FFF, 0xC000000000000000},
      {0x7FFF, 0x8000000000000001},  // NaNs
      {0xFFFF, 0xC000000000000000},
  };
  TestGuest g;
  for (const Extended& x : cases) {
    SCOPED_TRACE(hex(x.sign_exponent) + " " + hex(x.significand));
    uint8_t bytes[10];
    std::memcpy(bytes, &x.significand, 8);
    std::memcpy(bytes + 8, &x.sign_exponent, 2);
    put_extended(g, kArea, x);
    const double ours = x87_load_extended(g.c, kArea);
    const double host = host_load80(bytes);
    EXPECT_TRUE(same_double(ours, host)) << ours << " vs host " << host;
  }
}

// Results below the normal doubles, unnormals, pseudo-denormals and the special values: the
// significand converts to a double first, then scales.
TEST(InstrX87, LoadExtendedFollowsTheConversionThenTheProduct) {
  struct Case {
    Extended x;
    double value;
  };
  const Case cases[] = {
      {{0x3C00, 0x8000000000000000}, std::ldexp(1.0, -1023)},
      {{0x3BCD, 0x8000000000000000}, kDenormMin},
      {{0x3BCC, 0x8000000000000000}, 0.0},                   // half the smallest: ties to 0
      {{0xBBCD, 0xC000000000000000}, -2 * kDenormMin},       // 1.5 units ties to 2
      {{0x3BCD, 0xBFFFFFFFFFFFFFFF}, 2 * kDenormMin},        // the host rounds once, to 1 unit
      {{0x3FFF, 0x4000000000000000}, 0.5},                   // unnormal
      {{0x4000, 0x0000000000000001}, std::ldexp(1.0, -62)},  // unnormal
      {{0xBFFF, 0x0000000000000000}, -0.0},                  // unnormal zero
      {{0x0000, 0x8000000000000000}, 0.0},                   // pseudo-denormal
      {{0x7FFF, 0x0000000000000000}, kInf},                  // pseudo-infinity
      {{0x7FFF, 0x8000000000000000}, kInf},
      {{0xFFFF, 0x8000000000000000}, -kInf},
      {{0x7FFF, 0x4000000000000000}, kNaN},
  };
  TestGuest g;
  for (const Case& k : cases) {
    SCOPED_TRACE(hex(k.x.sign_exponent) + " " + hex(k.x.significand));
    put_extended(g, kArea, k.x);
    const double v = x87_load_extended(g.c, kArea);
    EXPECT_TRUE(same_double(v, k.value)) << v << " expected " << k.value;
  }
  // Ten contiguous bytes at the top of the space: the exponent sits in the guard tail.
  put_extended(g, 0xFFFFFFF8u, {0xC000, 0xA000000000000000});
  EXPECT_EQ(x87_load_extended(g.c, 0xFFFFFFF8u), -2.5);
}

TEST(InstrX87, StoreExtendedMatchesTheHostAndRoundTrips) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -2.5,
                           3.141592653589793,
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::min(),
                           kDenormMin,
                           -3 * kDenormMin,
                           std::bit_cast<double>(uint64_t{0x000FFFFFFFFFFFFF}),
                           std::bit_cast<double>(uint64_t{0x0000000080000001}),
                           kInf,
                           -kInf,
                           kNaN,
                           -kNaN,
                           std::bit_cast<double>(uint64_t{0x7FF8000000000123})};
  TestGuest g;
  for (double v : values) {
    SCOPED_TRACE(hex(std::bit_cast<uint64_t>(v)));
    x87_store_extended(g.c, kArea, v);
    uint8_t host[10];
    host_store80(v, host);
    EXPECT_EQ(std::memcmp(g.c.memory + kArea, host, 10), 0);
    EXPECT_TRUE(same_double(x87_load_extended(g.c, kArea), v));
  }
  x87_store_extended(g.c, kArea, 1.0);
  EXPECT_EQ(r64(g.c, kArea), 0x8000000000000000u);
  EXPECT_EQ(r16(g.c, kArea + 8), 0x3FFF);
}

TEST(InstrX87, RoundingAndIntegerConversionMatchTheHost) {
  const double two31 = 2147483648.0, two63 = 9223372036854775808.0;
  const double values[] = {0.0,         -0.0,   0.5,          -0.5,          1.5,
                           -1.5,        2.5,    -2.5,         -0.3,          0.49999999999999994,
                           two31 - 0.5, two31,  -two31,       -two31 - 0.5,  -two31 - 1,
                           two63,       -two63, two63 - 1024, -two63 - 2048, 4503599627370497.0,
                           1e300,       -1e300, kInf,         -kInf,         kNaN};
  TestGuest g;
  for (uint32_t rounding = 0; rounding < 4; ++rounding) {
    g.c.fpu_control = control_word(rounding);
    for (double v : values) {
      SCOPED_TRACE("rounding " + std::to_string(rounding) + " value " + std::to_string(v));
      const double r = x87_round(g.c, v);
      EXPECT_TRUE(same_double(r, host_frndint(v, rounding))) << r;
      EXPECT_EQ(x87_to_int32(g.c, v), host_fist32(v, rounding));
      EXPECT_EQ(x87_to_int64(g.c, v), host_fist64(v, rounding));
    }
  }
}

TEST(InstrX87, IntegerConversionEdges) {
  struct Case {
    double value;
    int32_t nearest, down, up, zero;
  };
  const Case cases[] = {
      {2.5, 2, 2, 3, 2},
      {-2.5, -2, -3, -2, -2},
      {2147483648.0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {2147483647.5, INT32_MIN, 2147483647, INT32_MIN, 2147483647},
  };
  TestGuest g;
  for (const Case& k : cases) {
    const int32_t expected[] = {k.nearest, k.down, k.up, k.zero};
    for (uint32_t rounding = 0; rounding < 4; ++rounding) {
      g.c.fpu_control = control_word(rounding);
      EXPECT_EQ(x87_to_int32(g.c, k.value), expected[rounding]) << k.value << " rounding " << rounding;
    }
  }
  g.c.fpu_control = control_word(0);
  EXPECT_EQ(x87_to_int64(g.c, 9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(x87_to_int64(g.c, -9223372036854775808.0), INT64_MIN);  // in range: the same bits
  EXPECT_EQ(x87_to_int64(g.c, 9223372036854774784.0), 9223372036854774784);
}

TEST(InstrX87, TruncationToInt64ChopsWhateverTheRoundingField) {
  TestGuest g;
  g.c.fpu_control = control_word(2);  // round up: truncation ignores it
  EXPECT_EQ(x87_truncate_to_int64(g.c, 2.9), 2);
  EXPECT_EQ(x87_truncate_to_int64(g.c, -2.9), -2);
  EXPECT_EQ(x87_truncate_to_int64(g.c, 9223372036854775808.0), INT64_MIN);  // 2^63
  EXPECT_EQ(x87_truncate_to_int64(g.c, std::nan("")), INT64_MIN);
  EXPECT_EQ(x87_truncate_to_int64(g.c, -9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(g.c.fpu_control, control_word(2));
}

TEST(InstrX87, ScaleMatchesTheHost) {
  const double tiny = std::ldexp(1.0, -100);
  const std::pair<double, double> cases[] = {
      {3.0, 0},         {3.0, 1},     {3.0, -1},     {1.0, 1023},  {1.0, -1023},        {1.5, 1100},
      {1.5, -1100},     {-1.5, 1100}, {5.0, 2.7},    {5.0, -2.7},  {3 * kDenormMin, 1}, {3 * kDenormMin, -1},
      {kDenormMin, 60}, {tiny, 1050}, {-0.0, 5},     {1.0, 1e300}, {0.0, 1e300},        {1.0, -1e300},
      {kInf, 3},        {-kInf, -3},  {1.0, kInf},   {-2.0, kInf}, {0.0, kInf},         {-0.0, kInf},
      {kInf, kInf},     {1.0, -kInf}, {-2.0, -kInf}, {0.0, -kInf}, {kInf, -kInf},       {-kInf, -kInf},
      {kNaN, 1},        {1.0, kNaN},  {kNaN, kInf},
  };
  TestGuest g;
  for (const auto& [st0, st1] : cases) {
    SCOPED_TRACE(std::to_string(st0) + " scaled by " + std::to_string(st1));
    g.c.top = 3;
    fpush(g.c, st1);
    fpush(g.c, st0);
    x87_scale(g.c);
    EXPECT_EQ(g.c.top, 1u);
    EXPECT_TRUE(same_double(st(g.c, 1), st1));
    const double host = host_fscale(st0, st1);
    EXPECT_TRUE(same_double(st(g.c, 0), host)) << st(g.c, 0) << " vs host " << host;
  }
}

}  // namespace
}  // namespace recomp

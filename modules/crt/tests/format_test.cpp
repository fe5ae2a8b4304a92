#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>

#include "modules/crt/format.h"

namespace recomp::crt {
namespace {

struct Row {
  const char* fmt;
  HostArg value;
  std::string expected;
};

double bits(uint64_t b) { return std::bit_cast<double>(b); }

TEST(Format, KnownOutputsOfTheGuestConventions) {
  const Row rows[] = {
      {"%e", 1000.0, "1.000000e+003"},
      {"%E", 1.5e-10, "1.500000E-010"},
      {"%e", 0.0, "0.000000e+000"},
      {"%.3e", 123456.0, "1.235e+005"},
      {"%.20e", 1.0 / 3.0, "3.33333333333333310000e-001"},
      {"%g", 1e-5, "1e-005"},
      {"%g", 0.0001, "0.0001"},
      {"%g", 100000.0, "100000"},
      {"%g", 1e6, "1e+006"},
      {"%g", 123456789.0, "1.23457e+008"},
      {"%G", 1e-10, "1E-010"},
      {"%#g", 1.0, "1.00000"},
      {"%g", 0.0, "0"},
      {"%.0f", std::ldexp(1.0, 80), "1208925819614629200000000"},
      {"%.20f", 0.1, "0.10000000000000001000"},
      {"%f", 1e20, "100000000000000000000.000000"},
      {"%.0f", 0.5, "1"},
      {"%.0f", 2.5, "3"},
      {"%.1f", 0.25, "0.3"},
      {"%.2f", 0.125, "0.13"},
      {"%.2f", 1.005, "1.00"},
      {"%.2f", 0.004, "0.00"},
      {"%.2f", 0.0004, "0.00"},
      {"%.1f", 9.96, "10.0"},
      {"%f", -2.0, "-2.000000"},
      {"%+08.2f", 3.14159, "+0003.14"},
      {"%-8.1f|", 3.0, "3.0     |"},
      {"%f", INFINITY, "1.#INF00"},
      {"%f", -INFINITY, "-1.#INF00"},
      {"%f", bits(0xFFF8000000000000ull), "-1.#IND00"},
      {"%f", bits(0x7FF8000000000000ull), "1.#QNAN0"},
      {"%f", bits(0x7FF0000000000001ull), "1.#SNAN0"},
      {"%.2f", INFINITY, "1.#J"},
      {"%e", INFINITY, "1.#INF00e+000"},
      {"%g", INFINITY, "1.#INF"},
      {"%g", bits(0xFFF8000000000000ull), "-1.#IND"},
      {"%p", int64_t{0x12FF7C}, "0012FF7C"},
      {"%s", NullArg{}, "(null)"},
      {"%5.2s", std::string("abcdef"), "   ab"},
      {"%-4s|", std::string("ab"), "ab  |"},
      {"%X", int64_t{3054}, "BEE"},
      {"%#x", int64_t{255}, "0xff"},
      {"%#x", int64_t{0}, "0"},
      {"%04x", int64_t{255}, "00ff"},
      {"%hd", int64_t{65535}, "-1"},
      {"%u", int64_t{0xFFFFFFFF}, "4294967295"},
      {"%d", int64_t{0xFFFFFFFF}, "-1"},
      {"%I64d", int64_t{1} << 40, "1099511627776"},
      {"%.3d", int64_t{-5}, "-005"},
      {"%05d", int64_t{-42}, "-0042"},
      {"% d", int64_t{42}, " 42"},
      {"%.0d", int64_t{0}, ""},
      {"%#o", int64_t{8}, "010"},
      {"%q", int64_t{0}, "q"},
      {"100%%", int64_t{0}, "100%"},
  };
  for (const Row& r : rows) EXPECT_EQ(format_host(r.fmt, {r.value}), r.expected) << r.fmt;
}

TEST(Format, CharacterWritesItsByteEvenWhenNul) {
  HostArgs args({int64_t{0xE9}});
  StringSink sink;
  EXPECT_EQ(format("%c", args, sink), 1);
  EXPECT_EQ(sink.text, "\xE9");
  HostArgs nul({int64_t{0}});
  StringSink sink2;
  EXPECT_EQ(format("a%cb", nul, sink2), 3);
  EXPECT_EQ(sink2.text, std::string("a\0b", 3));
}

TEST(Format, StarWidthAndPrecisionAndCount) {
  EXPECT_EQ(format_host("%*d|%-*d|%.*f", {int64_t{4}, int64_t{7}, int64_t{-3}, int64_t{1}, int64_t{2}, 1.5}),
            "   7|1  |1.50");
  HostArgs args({std::string("abc")});
  StringSink sink;
  format("%s%n", args, sink);
  ASSERT_EQ(args.counts.size(), 1u);
  EXPECT_EQ(args.counts[0], 3u);
}

TEST(Format, SeventeenDigitsReadBackToTheSameDouble) {
  std::mt19937_64 random(20240607);
  for (int i = 0; i < 20000; ++i) {
    double v;
    do v = std::bit_cast<double>(random());
    while (!std::isfinite(v));
    const std::string text = format_host("%.16e", {v});
    double back = 0;
    std::string plain = text;  // from_chars wants no more than the digits it reads
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), back);
    ASSERT_EQ(r.ptr, plain.data() + plain.size()) << text;
    ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << text;
  }
}

}  // namespace
}  // namespace recomp::crt

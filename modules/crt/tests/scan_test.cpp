#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "modules/crt/scan.h"

namespace recomp::crt {
namespace {

struct Recorder final : ScanTargets {
  std::vector<std::variant<uint64_t, double, std::string>> fields;
  std::vector<uint32_t> sizes;
  void store_int(uint64_t v, uint32_t bytes) override {
    fields.emplace_back(v);
    sizes.push_back(bytes);
  }
  void store_real(double v, bool as_double) override {
    fields.emplace_back(v);
    sizes.push_back(as_double ? 8 : 4);
  }
  void store_bytes(std::string_view b, bool terminate) override {
    fields.emplace_back(std::string(b));
    sizes.push_back(terminate ? 1 : 0);
  }
};

TEST(Scan, ResultCounts) {
  struct Case {
    const char* input;
    const char* fmt;
    int32_t expected;
  } cases[] = {
      {"1 2 3", "%f %f %f", 3}, {"1 2", "%f %f %f", 2}, {"", "%f", -1},     {"   ", "%d", -1},
      {"abc", "%f", 0},         {"inf", "%f", 0},       {"x", "y%d", 0},    {"1.5 2 3.25 4", "%f %f %f %f", 4},
      {"7", "%*d%d", 0},       {"7 8", "%*d %d", 1},   {"a%b", "a%%b", 0},
  };
  for (const Case& k : cases) {
    Recorder r;
    EXPECT_EQ(scan(k.input, k.fmt, r), k.expected) << k.input << " / " << k.fmt;
  }
}

TEST(Scan, ConversionsStoreTheirWidths) {
  Recorder r;
  EXPECT_EQ(scan("ff 0x1F -12 2.5 3.5 xy hello [ab]c", "%x %x %hd %f %lf %2c %s [%[a-b]%n", r), 8);
  ASSERT_EQ(r.fields.size(), 9u);
  EXPECT_EQ(std::get<uint64_t>(r.fields[0]), 255u);
  EXPECT_EQ(std::get<uint64_t>(r.fields[1]), 31u);
  EXPECT_EQ(static_cast<int16_t>(std::get<uint64_t>(r.fields[2])), -12);
  EXPECT_EQ(r.sizes[2], 2u);
  EXPECT_EQ(std::get<double>(r.fields[3]), 2.5);
  EXPECT_EQ(r.sizes[3], 4u);
  EXPECT_EQ(r.sizes[4], 8u);
  EXPECT_EQ(std::get<std::string>(r.fields[5]), "xy");
  EXPECT_EQ(r.sizes[5], 0u);
  EXPECT_EQ(std::get<std::string>(r.fields[6]), "hello");
  EXPECT_EQ(std::get<std::string>(r.fields[7]), "ab");
  EXPECT_EQ(std::get<uint64_t>(r.fields[8]), 32u);
}

TEST(Scan, WidthLimitsANumber) {
  Recorder r;
  EXPECT_EQ(scan("12345", "%2d%d", r), 2);
  EXPECT_EQ(std::get<uint64_t>(r.fields[0]), 12u);
  EXPECT_EQ(std::get<uint64_t>(r.fields[1]), 345u);
}

TEST(NumberReaders, Atof) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {" -1.5e2xyz", -150.0}, {"inf", 0.0}, {"", 0.0},       {"1d2", 100.0},  {".5", 0.5}, {"1e", 1.0},
      {"0x10", 0.0},          {"nan", 0.0}, {"1e-400", 0.0}, {"\t\n+2.", 2.0}, {"-", 0.0},
      // Digits past the seventeenth are ignored, not rounded.
      {"1.00000000000000009", 1.0},
  };
  for (const Case& k : cases) EXPECT_EQ(atof_value(k.text), k.expected) << k.text;
  EXPECT_TRUE(std::isinf(atof_value("1e400")));
  EXPECT_EQ(scan_number("1d2").length, 1u);  // d is atof's only
}

TEST(NumberReaders, Atol) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"  -42x", -42}, {"4294967297", 1}, {"+7", 7}, {"", 0}, {"--1", 0}, {"2147483648", INT32_MIN},
  };
  for (const Case& k : cases) EXPECT_EQ(atol_value(k.text), k.expected) << k.text;
}

}  // namespace
}  // namespace recomp::crt

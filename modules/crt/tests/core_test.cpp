#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "modules/crt/clock.h"
#include "modules/crt/rand.h"
#include "modules/crt/sort.h"
#include "modules/crt/text.h"

namespace recomp::crt {
namespace {

TEST(Rand, SequencesFromSeedOneAndSeed1001) {
  uint32_t seed = 1;
  const int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int32_t e : expected) EXPECT_EQ(rand_step(seed), e);
  seed = 1;
  rand_step(seed);
  EXPECT_EQ(seed, 0x0029E2C0u);
  seed = 1001;
  EXPECT_EQ(rand_step(seed), 3307);
}

TEST(Text, CaseAndClasses) {
  EXPECT_EQ(to_lower('A'), 'a');
  EXPECT_EQ(to_lower(-23), -23);
  EXPECT_EQ(to_upper(-23), -23);
  EXPECT_EQ(to_lower(0xC9), 0xC9);
  EXPECT_EQ(is_digit('5'), 4);
  EXPECT_EQ(is_upper('Q'), 1);
  EXPECT_EQ(is_upper(0xE9), 0);
  EXPECT_EQ(is_digit(0x135), 0);
  EXPECT_LT(compare_folded("_z", "a"), 0);  // '_' sorts before letters
  EXPECT_EQ(compare_folded("ABC", "abc"), 0);
  EXPECT_EQ(compare_folded("abc", "abd", 2), 0);
  EXPECT_GT(compare_folded("\xE9", "a"), 0);  // unsigned
}

TEST(Clock, CalendarAndText) {
  const auto tm = calendar_time(315626635);
  ASSERT_TRUE(tm);
  EXPECT_EQ(*tm, (CalendarTime{55, 3, 2, 2, 0, 80, 3, 1, 0}));
  EXPECT_EQ(asctime_text(*tm), "Wed Jan 02 02:03:55 1980\n");
  EXPECT_FALSE(calendar_time(-1));
  const auto leap = calendar_time(951782400);  // 2000-02-29 00:00:00
  EXPECT_EQ(*leap, (CalendarTime{0, 0, 0, 29, 1, 100, 2, 59, 0}));
  const auto last = calendar_time(INT32_MAX);  // 2038-01-19 03:14:07
  EXPECT_EQ(*last, (CalendarTime{7, 14, 3, 19, 0, 138, 2, 18, 0}));
  CalendarTime bad = *tm;
  bad[4] = 12;
  bad[6] = -1;
  EXPECT_EQ(asctime_text(bad), "??? ??? 02 02:03:55 1980\n");
}

TEST(Sort, OrdersAndStaysInBoundsWithAnyComparator) {
  std::mt19937 random(7);
  for (uint32_t n : {0u, 1u, 2u, 5u, 8u, 9u, 100u, 1000u}) {
    std::vector<int> keys(n);
    for (int& k : keys) k = static_cast<int>(random() % 50);
    std::vector<int> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    sort_indices(
        n, [&](uint32_t a, uint32_t b) { return (keys.at(a) > keys.at(b)) - (keys.at(a) < keys.at(b)); },
        [&](uint32_t a, uint32_t b) { std::swap(keys.at(a), keys.at(b)); });
    EXPECT_EQ(keys, sorted) << n;

    std::vector<uint32_t> perm(n);
    std::iota(perm.begin(), perm.end(), 0u);
    sort_indices(
        n,
        [&](uint32_t a, uint32_t b) {
          EXPECT_LT(a, n);
          EXPECT_LT(b, n);
          return static_cast<int32_t>(random() % 3) - 1;
        },
        [&](uint32_t a, uint32_t b) { std::swap(perm.at(a), perm.at(b)); });
    std::vector<uint32_t> check = perm;
    std::sort(check.begin(), check.end());
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(check[i], i);
  }
}

}  // namespace
}  // namespace recomp::crt

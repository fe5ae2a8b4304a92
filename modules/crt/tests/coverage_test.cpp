// Every address of the three profiles is bound exactly once, above the module's own code.
#include <gtest/gtest.h>

#include <map>

#include "modules/crt/entries.h"
#include "modules/crt/profile.h"

namespace recomp::crt {
namespace {

TEST(Coverage, EveryProfileAddressIsBoundOnce) {
  const struct {
    const CrtProfile& profile;
    std::vector<DispatchEntry> entries;
    size_t routines;
  } modules[] = {
      {EngineCrt::kProfile, engine_crt_entries(), 59},
      {GameCrt::kProfile, game_crt_entries(), 27},
      {CgameCrt::kProfile, cgame_crt_entries(), 29},
  };
  std::map<uint64_t, int> everywhere;
  for (const auto& m : modules) {
    std::map<uint64_t, int> bound;
    for (const DispatchEntry& e : m.entries) {
      ++bound[e.address];
      ++everywhere[e.address];
      EXPECT_GE(e.address, m.profile.runtime_start) << m.profile.name << " binds into module code";
      EXPECT_LT(e.address, m.profile.base + 0x1000000) << m.profile.name;
    }
    size_t routines = 0;
    for (const RoutineField& f : kRoutineFields) {
      const uint32_t a = m.profile.*f.address;
      if (a == 0) continue;
      ++routines;
      EXPECT_EQ(bound[a], 1) << m.profile.name << " " << f.name;
    }
    EXPECT_EQ(routines, m.routines) << m.profile.name;
  }
  for (const auto& [address, count] : everywhere) EXPECT_EQ(count, 1) << std::hex << address;
}

}  // namespace
}  // namespace recomp::crt

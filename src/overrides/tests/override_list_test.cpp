#include "src/overrides/override_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "mods/video_modes.h"
#include "runtime/src/cpu/abi.h"
#include "src/overrides/error_recovery.h"
#include "src/overrides/tests/stand_ins.h"
#include "src/overrides/view_input.h"

namespace recomp::overrides {
namespace {

TEST(OverrideList, EachOverriddenAddressMapsToItsOverride) {
  const std::map<uint64_t, GuestFn> expected = {
      {0x42E850, &run_frame_with_error_recovery},
      {0x4C3264, &longjmp_unwind},
      {0x430DF0, &mods::patch_options_menu},
      {0x40AB60, &mods::show_custom_mode_label},
      {0x1202B4B0, &widen_field_of_view},
      {0x424150, &screen_helper_override},
      {0x457490, &sticky_click},
      {0x41E100, &clamp_cursor_to_menu},
  };
  std::map<uint64_t, GuestFn> actual;
  for (const DispatchEntry& e : game_overrides()) EXPECT_TRUE(actual.emplace(e.address, e.fn).second) << e.address;
  EXPECT_EQ(actual, expected);

  std::set<uint64_t> abi(std::begin(kOverriddenAddresses), std::end(kOverriddenAddresses));
  std::set<uint64_t> listed;
  for (const auto& [address, fn] : expected) listed.insert(address);
  EXPECT_EQ(abi, listed);
}

TEST(OverrideList, AnOverrideWithoutItsModuleNativeStopsAsTheDispatcherDoes) {
  recomp::testing::TestGuest g;
  testing::install_overrides(g, {});
  EXPECT_STOP(g.call_c(kCursorUpdate, 0u, 0u),
              "no recompiled code at 0x0041e100, called from 0xeffffff0: discovery missed it");
}

TEST(OverrideList, TheGuestAbiPageNamesExactlyTheseAddresses) {
  std::ifstream in(RECOMP_SOURCE_ROOT "/docs/guest-abi.md");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  const size_t start = doc.find("## 7. Overridden addresses");
  ASSERT_NE(start, std::string::npos);
  const std::string section = doc.substr(start, doc.find("\n## ", start + 1) - start);

  std::set<uint64_t> named;
  for (size_t at = section.find("0x"); at != std::string::npos; at = section.find("0x", at + 2))
    named.insert(std::stoull(section.substr(at + 2), nullptr, 16));
  std::set<uint64_t> listed;
  for (const DispatchEntry& e : game_overrides()) listed.insert(e.address);
  EXPECT_EQ(named, listed);
}

}  // namespace
}  // namespace recomp::overrides

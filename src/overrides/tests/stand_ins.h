#pragma once
// Host stand-ins for the module natives that the overrides displace and call.
#include <utility>
#include <vector>

#include "runtime/testing/test_guest.h"
#include "src/overrides/override_list.h"
#include "src/overrides/runtime_links.h"

namespace recomp::overrides::testing {

using recomp::testing::HostFn;
using recomp::testing::TestGuest;

// Merges the game's overrides over one module list of stand-ins, as the game description
// merges them over the real lists, and installs the result.
inline void install_overrides(TestGuest& g, std::vector<std::pair<uint32_t, HostFn>> module_natives) {
  static MergedDispatch merged;
  std::vector<DispatchEntry> list;
  for (auto& [address, fn] : module_natives) list.push_back({address, g.c.dispatch.find(g.stub(std::move(fn)))});
  const std::span<const DispatchEntry> lists[] = {list};
  merged = merge_dispatch(lists, game_overrides());
  use_merged_dispatch(merged);
  g.install(merged.entries);
}

}  // namespace recomp::overrides::testing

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

// Installs the game's overrides with these stand-ins as the natives they displaced.
inline void install_overrides(TestGuest& g, std::vector<std::pair<uint32_t, HostFn>> displaced) {
  std::vector<DispatchEntry> bodies;
  for (auto& [address, fn] : displaced) bodies.push_back({address, g.c.dispatch.find(g.stub(std::move(fn)))});
  set_displaced_bodies(std::move(bodies));
  const std::span<const DispatchEntry> list = game_overrides();
  g.install({list.begin(), list.end()});
}

}  // namespace recomp::overrides::testing

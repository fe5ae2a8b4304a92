// Prints every guest address of the merged dispatch table, sorted, one a line, with the module
// that owns it ("engine", "game", "cgame") or "override" where a game-specific override took it:
// what the program runs natively, for comparing with what the modules hold. Entries carry no
// names, so none are printed; natives bound at load time (the images' start-up entries) need the
// user's files and aren't listed.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <set>
#include <string_view>
#include <vector>

#include "src/game_description.h"
#include "src/overrides/override_list.h"

namespace {

constexpr std::string_view kModuleNames[] = {"engine", "game", "cgame"};

// Module functions without an address of their own get 0xD0..., 0xD1... or 0xD2...; any other
// address belongs to the image whose base is the highest at or below it.
std::string_view module_of(uint64_t address) {
  if (address >= 0xD0000000u && address < 0xD3000000u) return kModuleNames[(address - 0xD0000000u) >> 24];
  std::string_view owner = "?";
  uint64_t best = 0;
  const auto modules = game::description().modules;
  for (size_t i = 0; i < modules.size() && i < std::size(kModuleNames); ++i) {
    if (modules[i].base <= address && modules[i].base >= best) {
      best = modules[i].base;
      owner = kModuleNames[i];
    }
  }
  return owner;
}

}  // namespace

int main() {
  std::set<uint64_t> overridden;
  for (const recomp::DispatchEntry& e : recomp::overrides::game_overrides()) overridden.insert(e.address);
  std::vector<uint64_t> addresses;
  for (const recomp::DispatchEntry& e : game::merged_dispatch().entries) addresses.push_back(e.address);
  std::sort(addresses.begin(), addresses.end());
  for (uint64_t a : addresses) {
    const std::string_view owner = overridden.contains(a) ? "override" : module_of(a);
    std::printf("0x%08" PRIx64 " %.*s\n", a, static_cast<int>(owner.size()), owner.data());
  }
  return 0;
}

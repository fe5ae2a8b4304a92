#include "runtime/src/loader/game_description.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace recomp {

std::optional<LauncherWarning> evaluate_status_hooks(const GameDescription& description, std::string_view folder,
                                                     uint64_t language_index) {
  const std::string_view language =
      language_index < description.languages.size() ? description.languages[language_index].name : std::string_view();
  for (StatusHook hook : description.status_hooks)
    if (std::optional<LauncherWarning> answer = hook(folder, language)) return answer;
  return std::nullopt;
}

MergedDispatch merge_dispatch(std::span<const std::span<const DispatchEntry>> module_lists,
                              std::span<const DispatchEntry> overrides) {
  MergedDispatch merged;
  std::unordered_map<uint64_t, GuestFn> overridden;
  for (const DispatchEntry& o : overrides) overridden.emplace(o.address, o.fn);

  std::unordered_set<uint64_t> seen;
  for (std::span<const DispatchEntry> list : module_lists) {
    for (const DispatchEntry& e : list) {
      if (!seen.insert(e.address).second) {
        merged.duplicates.push_back(e.address);
        continue;
      }
      if (overridden.count(e.address))
        merged.displaced.push_back(e);
      else
        merged.entries.push_back(e);
    }
  }
  merged.entries.insert(merged.entries.end(), overrides.begin(), overrides.end());
  auto by_address = [](const DispatchEntry& a, const DispatchEntry& b) { return a.address < b.address; };
  std::sort(merged.entries.begin(), merged.entries.end(), by_address);
  std::sort(merged.displaced.begin(), merged.displaced.end(), by_address);
  return merged;
}

GuestFn replaced_body(const MergedDispatch& merged, uint64_t address) {
  auto it = std::lower_bound(merged.displaced.begin(), merged.displaced.end(), address,
                             [](const DispatchEntry& e, uint64_t a) { return e.address < a; });
  return it != merged.displaced.end() && it->address == address ? it->fn : nullptr;
}

}  // namespace recomp

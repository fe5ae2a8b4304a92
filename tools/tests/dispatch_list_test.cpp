// The tool run as a user runs it: every C-runtime entry under its module, every override as one.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "modules/crt/entries.h"
#include "src/game_description.h"
#include "src/overrides/override_list.h"

namespace {

// Address -> the rest of its line.
std::map<uint64_t, std::string> listed() {
  std::map<uint64_t, std::string> lines;
  FILE* pipe = popen(RECOMP_DISPATCH_LIST, "r");
  if (!pipe) return lines;
  char line[256];
  uint64_t previous = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string text(line);
    EXPECT_TRUE(text.starts_with("0x") && text.size() > 11 && text[10] == ' ' && text.ends_with("\n")) << text;
    const uint64_t address = std::stoull(text.substr(2, 8), nullptr, 16);
    EXPECT_GT(address, previous) << "sorted, each address once: " << text;
    previous = address;
    lines[address] = text.substr(11, text.size() - 12);
  }
  EXPECT_EQ(pclose(pipe), 0);
  return lines;
}

TEST(DispatchList, ListsTheCRuntimesAndTheOverridesAddresses) {
  const std::map<uint64_t, std::string> lines = listed();
  EXPECT_EQ(lines.size(), game::merged_dispatch().entries.size());
  std::set<uint64_t> overridden;
  for (const recomp::DispatchEntry& e : recomp::overrides::game_overrides()) {
    overridden.insert(e.address);
    EXPECT_EQ(lines.at(e.address), "override") << std::hex << e.address;
  }
  const std::pair<std::vector<recomp::DispatchEntry>, std::string> crt[] = {
      {recomp::crt::engine_crt_entries(), "engine"},
      {recomp::crt::game_crt_entries(), "game"},
      {recomp::crt::cgame_crt_entries(), "cgame"},
  };
  for (const auto& [entries, module] : crt) {
    ASSERT_FALSE(entries.empty()) << module;
    for (const recomp::DispatchEntry& e : entries) {
      const auto line = lines.find(e.address);
      ASSERT_NE(line, lines.end()) << std::hex << e.address;
      EXPECT_EQ(line->second, overridden.contains(e.address) ? "override" : module) << std::hex << e.address;
    }
  }
}

}  // namespace

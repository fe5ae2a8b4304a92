// Map lights and the leaves' light lists, on a hand-made tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/renderer/world/tests/load_guest.h"

namespace recomp::engine::testing {
namespace {

MapBytes lights(int32_t count, int32_t leaf = 0) {
  MapWriter m;
  for (int32_t k = 0; k < count; ++k)
    m.light({.origin = {static_cast<float>(k), 0, 0}, .intensity = 10, .leaf = leaf});
  return m.lumps[17];
}

void load_lights(LoadGuest& t, const MapBytes& lump) {
  t.g.call_c<void>(static_cast<uint32_t>(kLoadMapLights.address), t.lump(lump));
}

TEST(MapLights, CountsAndTheLimit) {
  struct Case {
    size_t bytes_or_records;
    bool records;
    uint32_t format;  // 0: loads
  };
  const std::vector<Case> cases = {
      {0, true, 0}, {1532, true, 0}, {1533, true, kTooManyMapLightsFormat}, {57, false, kMapLightLumpSizeFormat}};
  for (const Case& k : cases) {
    LoadGuest t;
    t.tree(1, 2);
    t.set(kMapLightCount, 99);
    const MapBytes lump = k.records ? lights(static_cast<int32_t>(k.bytes_or_records))
                                    : MapBytes(k.bytes_or_records, 0);
    if (k.format == 0) {
      load_lights(t, lump);
      EXPECT_EQ(t.word(kMapLightCount), k.bytes_or_records);
      if (k.bytes_or_records != 0) {
        EXPECT_EQ(t.f(kMapLights + MapLight::kSize * 1531), 1531.0f);
      }
      continue;
    }
    t.g.trace_of([&] { load_lights(t, lump); });
    ASSERT_TRUE(t.report.has_value()) << k.bytes_or_records;
    EXPECT_EQ(t.report->format, k.format);
    EXPECT_EQ(t.report->args[0], kWorld + WorldRecord::kName);
    if (k.format == kTooManyMapLightsFormat) {
      EXPECT_EQ(t.report->args[1], 1532u);
    }
    EXPECT_EQ(t.word(kMapLightCount), 99u);
  }
}

TEST(MapLights, LeafIndexCountsFromTheFirstLeaf) {
  LoadGuest t;
  t.tree(3, 2);
  load_lights(t, lights(1, 0));
  EXPECT_EQ(t.word(kMapLights + MapLight::kLeaf), t.node(3));
  load_lights(t, lights(1, 1));
  EXPECT_EQ(t.word(kMapLights + MapLight::kLeaf), t.node(4));
}

struct ListCase {
  std::string what;
  std::vector<int32_t> words;
  std::vector<std::vector<uint32_t>> lists;  // per leaf, the light numbers
};

TEST(LeafLightLists, WordSequences) {
  const std::vector<ListCase> cases = {
      {"one word per leaf: all empty", {-1, -1, -1}, {{}, {}, {}}},
      {"two lists and an empty one", {0, 2, -1, -1, 1, -1}, {{0, 2}, {}, {1}}},
      {"fewer lists than leaves", {1, -1}, {{1}, {}, {}}},
      {"an empty lump", {}, {{}, {}, {}}},
  };
  for (const ListCase& k : cases) {
    LoadGuest t;
    t.tree(2, 3);
    t.set(kMapLightCount, 3);
    MapWriter m;
    m.leaf_lights(k.words);
    t.g.call_c<void>(static_cast<uint32_t>(kLoadLeafLightLists.address), t.lump(m.lumps[18]));
    size_t allocations = 0;
    for (size_t leaf = 0; leaf < 3; ++leaf) {
      const uint32_t node = t.node(2 + static_cast<int32_t>(leaf));
      const auto& want = k.lists[leaf];
      ASSERT_EQ(t.word(node + WorldNode::kLightCount), want.size()) << k.what << " leaf " << leaf;
      if (want.empty()) {
        EXPECT_EQ(t.word(node + WorldNode::kLights), 0u) << k.what;
        continue;
      }
      ++allocations;
      for (size_t j = 0; j < want.size(); ++j)
        EXPECT_EQ(t.word(t.word(node + WorldNode::kLights) + 4 * static_cast<uint32_t>(j)),
                  kMapLights + MapLight::kSize * want[j])
            << k.what;
    }
    EXPECT_EQ(t.level_sizes.size(), allocations) << k.what;
  }
}

TEST(LeafLightLists, APartialWordIsRefused) {
  LoadGuest t;
  t.tree(1, 2);
  t.g.trace_of([&] {
    t.g.call_c<void>(static_cast<uint32_t>(kLoadLeafLightLists.address), t.lump({0xff, 0xff, 0xff, 0xff, 0, 0}));
  });
  ASSERT_TRUE(t.report.has_value());
  EXPECT_EQ(t.report->format, kLeafLightLumpSizeFormat);
  EXPECT_EQ(t.report->args[0], kWorld + WorldRecord::kName);
}

}  // namespace
}  // namespace recomp::engine::testing

// The map's lights and each leaf's list of them.
#include "engine/renderer/world/load_internal.h"

namespace recomp::engine {

namespace world_load {
namespace {

int32_t leaf_count(CpuContext& c) {
  return word(c, kWorld + WorldRecord::kNodeCount) - word(c, kWorld + WorldRecord::kInnerNodeCount);
}

uint32_t first_leaf(CpuContext& c) {
  return r32(c, kWorld + WorldRecord::kNodes) +
         WorldNode::kSize * static_cast<uint32_t>(word(c, kWorld + WorldRecord::kInnerNodeCount));
}

}  // namespace
}  // namespace world_load

void LoadMapLights(CpuContext& c, uint32_t lump) {
  using namespace world_load;
  const auto length = static_cast<uint32_t>(lump_length(c, lump));
  if (length % MapLightRecord::kSize != 0) lump_error(c, "LoadMapLights", kMapLightLumpSizeFormat);
  const uint32_t count = length / MapLightRecord::kSize;
  if (count > static_cast<uint32_t>(kMapLightLimit))
    renderer_error(c, "LoadMapLights", 1, kTooManyMapLightsFormat, kWorld + WorldRecord::kName, kMapLightLimit);
  const uint32_t buffer = lump_buffer(c, lump);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t in = buffer + MapLightRecord::kSize * i, out = kMapLights + MapLight::kSize * i;
    for (uint32_t j = 0; j < 3; ++j) {
      stf(c, out + MapLight::kOrigin + 4 * j, little_float(c, in + MapLightRecord::kOrigin + 4 * j));
      stf(c, out + MapLight::kColor + 4 * j, little_float(c, in + MapLightRecord::kColor + 4 * j));
      stf(c, out + MapLight::kVector + 4 * j, little_float(c, in + MapLightRecord::kVector + 4 * j));
    }
    stf(c, out + MapLight::kIntensity, little_float(c, in + MapLightRecord::kIntensity));
    stf(c, out + MapLight::kValue, little_float(c, in + MapLightRecord::kValue));
    w32(c, out + MapLight::kWordB, little32(c, r32(c, in + MapLightRecord::kWordB)));
    w32(c, out + MapLight::kWordA, little32(c, r32(c, in + MapLightRecord::kWordA)));
    const int32_t leaf = little_word(c, in + MapLightRecord::kLeaf);
    // The engine pointed the light at whatever lay that many records on.
    if (leaf < 0 || leaf >= leaf_count(c))
      damaged_lump(c, "LoadMapLights", "a light's leaf is not a leaf of the tree; level refused");
    w32(c, out + MapLight::kLeaf, first_leaf(c) + WorldNode::kSize * static_cast<uint32_t>(leaf));
  }
  w32(c, kMapLightCount, count);
}

void LoadLeafLightLists(CpuContext& c, uint32_t lump) {
  using namespace world_load;
  const int32_t length = lump_length(c, lump);
  if ((length & 3) != 0) lump_error(c, "LoadLeafLightLists", kLeafLightLumpSizeFormat);
  uint32_t words = static_cast<uint32_t>(length) >> 2;
  if (words == 0) return;
  const int32_t leaves = leaf_count(c);
  if (static_cast<int32_t>(words) == leaves) return;
  uint32_t position = lump_buffer(c, lump);
  if (r32(c, kHostIsBigEndian) != 0)
    for (uint32_t k = 0; k < words; ++k) w32(c, position + 4 * k, little32(c, r32(c, position + 4 * k)));

  // The engine walked the words unchecked: lists past the last leaf, a list running off the
  // lump and light numbers past the loaded lights all led outside their arrays.
  const int32_t lights = word(c, kMapLightCount);
  uint32_t leaf = first_leaf(c);
  for (int32_t k = 0; words != 0; ++k, leaf += WorldNode::kSize) {
    if (k >= leaves) damaged_lump(c, "LoadLeafLightLists", "more light lists than leaves; level refused");
    uint32_t n = 0;
    while (n < words && word(c, position + 4 * n) != -1) ++n;
    if (n == words) damaged_lump(c, "LoadLeafLightLists", "a light list without its end; level refused");
    if (n == 0) {
      position += 4;
      words -= 1;
      continue;
    }
    for (uint32_t j = 0; j < n; ++j) {
      const int32_t light = word(c, position + 4 * j);
      if (light < 0 || light >= lights)
        damaged_lump(c, "LoadLeafLightLists", "a light list names a light not loaded; level refused");
    }
    const uint32_t array = level_memory(c, 4 * n);
    w32(c, leaf + WorldNode::kLights, array);
    w32(c, leaf + WorldNode::kLightCount, n);
    for (uint32_t j = 0; j < n; ++j)
      w32(c, array + 4 * j, kMapLights + MapLight::kSize * static_cast<uint32_t>(word(c, position + 4 * j)));
    position += 4 * (n + 1);
    words -= n + 1;
  }
}

}  // namespace recomp::engine

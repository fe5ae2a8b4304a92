// The world's node tree (inner nodes, then leaves, in one array), the leaf-surface list the leaves
// point into, and the submodels with their render models.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/data/supplied.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/world/surfaces_internal.h"
#include "engine/utilities/maths/maths.h"
#include "modules/framework/module.h"
#include "modules/framework/text.h"

namespace recomp::engine::world_surfaces {

namespace {

constexpr int32_t kInnerNode = -1;  // the contents word of an inner node

// The map's integer bounds as floats.
void copy_int_bounds(CpuContext& c, uint32_t mins, uint32_t maxs, uint32_t node) {
  for (uint32_t k = 0; k < 3; ++k) {
    stf(c, node + WorldNode::kMins + 4 * k, static_cast<double>(read_little32(c, mins + 4 * k)));
    stf(c, node + WorldNode::kMaxs + 4 * k, static_cast<double>(read_little32(c, maxs + 4 * k)));
  }
}

}  // namespace

void LoadLeafSurfaceList(CpuContext& c, uint32_t lump) {
  constexpr const char* kRoutine = "LoadLeafSurfaceList";
  const uint32_t length = lump_length(c, lump);
  if (length & 3) lump_error(c, kRoutine);
  const uint32_t count = length / 4;
  const uint32_t list = level_memory(c, length & ~3u);
  w32(c, kWorld + WorldRecord::kLeafSurfaces, list);
  w32(c, kWorld + WorldRecord::kLeafSurfaceCount, count);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t surface = read_little32(c, lump_bytes(c, lump) + 4 * i);
    // The walk follows these pointers: each must name an entry of the surface table.
    if (!run_inside(surface, 1, world_int(c, WorldRecord::kSurfaceCount)))
      refuse_damaged(c, kRoutine, "a leaf surface outside the surface table; level refused");
    w32(c, list + 4 * i,
        world_word(c, WorldRecord::kSurfaces) + SurfaceTableEntry::kSize * static_cast<uint32_t>(surface));
  }
}

void LoadNodesAndLeaves(CpuContext& c, uint32_t node_lump, uint32_t leaf_lump) {
  constexpr const char* kRoutine = "LoadNodesAndLeaves";
  const uint32_t node_length = lump_length(c, node_lump), leaf_length = lump_length(c, leaf_lump);
  if (node_length % MapNodeRecord::kSize != 0) lump_error(c, kRoutine);
  if (leaf_length % MapLeafRecord::kSize != 0) lump_error(c, kRoutine);
  const int32_t inner = static_cast<int32_t>(node_length / MapNodeRecord::kSize);
  const int32_t leaves = static_cast<int32_t>(leaf_length / MapLeafRecord::kSize);
  // The root is record 0: a map without any has no tree to walk.
  if (inner + leaves == 0) refuse_damaged(c, kRoutine, "no nodes and no leaves; level refused");

  const uint32_t nodes = level_memory(c, WorldNode::kSize * static_cast<uint32_t>(inner + leaves));
  w32(c, kWorld + WorldRecord::kNodes, nodes);
  w32(c, kWorld + WorldRecord::kNodeCount, static_cast<uint32_t>(inner + leaves));
  w32(c, kWorld + WorldRecord::kInnerNodeCount, static_cast<uint32_t>(inner));

  const uint32_t node_data = lump_bytes(c, node_lump);
  for (int32_t i = 0; i < inner; ++i) {
    const uint32_t in = node_data + MapNodeRecord::kSize * static_cast<uint32_t>(i);
    const uint32_t out = nodes + WorldNode::kSize * static_cast<uint32_t>(i);
    copy_int_bounds(c, in + MapNodeRecord::kMins, in + MapNodeRecord::kMaxs, out);
    w32(c, out + WorldNode::kContents, static_cast<uint32_t>(kInnerNode));
    const int32_t plane = read_little32(c, in + MapNodeRecord::kPlane);
    if (!run_inside(plane, 1, world_int(c, WorldRecord::kPlaneCount)))
      refuse_damaged(c, kRoutine, "a node plane outside the planes; level refused");
    w32(c, out + WorldNode::kPlane, world_word(c, WorldRecord::kPlanes) + Plane::kSize * static_cast<uint32_t>(plane));
    for (uint32_t side = 0; side < 2; ++side) {
      const int32_t n = read_little32(c, in + MapNodeRecord::kChildren + 4 * side);
      const int32_t record = n >= 0 ? n : inner + (-1 - n);
      if (n >= 0 ? n >= inner : (-1 - n) >= leaves)
        refuse_damaged(c, kRoutine, "a child outside the nodes and leaves; level refused");
      w32(c, out + WorldNode::kChildren + 4 * side, nodes + WorldNode::kSize * static_cast<uint32_t>(record));
    }
  }

  const uint32_t leaf_data = lump_bytes(c, leaf_lump);
  for (int32_t k = 0; k < leaves; ++k) {
    const uint32_t in = leaf_data + MapLeafRecord::kSize * static_cast<uint32_t>(k);
    const uint32_t out = nodes + WorldNode::kSize * static_cast<uint32_t>(inner + k);
    copy_int_bounds(c, in + MapLeafRecord::kMins, in + MapLeafRecord::kMaxs, out);
    const int32_t cluster = read_little32(c, in + MapLeafRecord::kCluster);
    w32(c, out + WorldNode::kCluster, static_cast<uint32_t>(cluster));
    w32(c, out + WorldNode::kArea, static_cast<uint32_t>(read_little32(c, in + MapLeafRecord::kArea)));
    if (cluster >= world_int(c, WorldRecord::kClusterCount))
      w32(c, kWorld + WorldRecord::kClusterCount, static_cast<uint32_t>(cluster + 1));
    const int32_t first = read_little32(c, in + MapLeafRecord::kFirstLeafSurface);
    const int32_t count = read_little32(c, in + MapLeafRecord::kLeafSurfaceCount);
    if (!run_inside(first, count, world_int(c, WorldRecord::kLeafSurfaceCount)))
      refuse_damaged(c, kRoutine, "a leaf's surfaces outside the leaf-surface list; level refused");
    w32(c, out + WorldNode::kLeafSurfaces, world_word(c, WorldRecord::kLeafSurfaces) + 4 * static_cast<uint32_t>(first));
    w32(c, out + WorldNode::kLeafSurfaceCount, static_cast<uint32_t>(count));
  }

  w32(c, nodes + WorldNode::kParent, 0);
  if (static_cast<int32_t>(r32(c, nodes + WorldNode::kContents)) == kInnerNode) {
    call_c<void, kSetNodeParent>(c, r32(c, nodes + WorldNode::kChildren), nodes);
    call_c<void, kSetNodeParent>(c, r32(c, nodes + WorldNode::kChildren + 4), nodes);
  }
}

// Depth first, front children before back ones, as the recursion would go; the walk keeps its
// own stack and refuses a node met twice, so children that loop back end in a level error
// instead of a walk without end.
void SetNodeParent(CpuContext& c, uint32_t node, uint32_t parent) {
  constexpr const char* kRoutine = "SetNodeParent";
  std::vector<std::pair<uint32_t, uint32_t>> pending{{node, parent}};
  std::unordered_set<uint32_t> reached;
  while (!pending.empty()) {
    const auto [at, above] = pending.back();
    pending.pop_back();
    if (!reached.insert(at).second) refuse_damaged(c, kRoutine, "a node reached twice in the tree; level refused");
    w32(c, at + WorldNode::kParent, above);
    if (static_cast<int32_t>(r32(c, at + WorldNode::kContents)) != kInnerNode) continue;
    pending.emplace_back(r32(c, at + WorldNode::kChildren + 4), at);
    pending.emplace_back(r32(c, at + WorldNode::kChildren), at);
  }
}

void LoadSubmodels(CpuContext& c, uint32_t lump) {
  constexpr const char* kRoutine = "LoadSubmodels";
  const uint32_t length = lump_length(c, lump);
  if (length % MapSubmodelRecord::kSize != 0) lump_error(c, kRoutine);
  const uint32_t count = length / MapSubmodelRecord::kSize;
  const uint32_t array = level_memory(c, Submodel::kSize * count);
  w32(c, kWorld + WorldRecord::kSubmodels, array);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t in = lump_bytes(c, lump) + MapSubmodelRecord::kSize * i;
    const uint32_t out = array + Submodel::kSize * i;
    const int32_t first = read_little32(c, in + MapSubmodelRecord::kFirstSurface);
    const int32_t surfaces = read_little32(c, in + MapSubmodelRecord::kSurfaceCount);
    if (!run_inside(first, surfaces, world_int(c, WorldRecord::kSurfaceCount)))
      refuse_damaged(c, kRoutine, "a submodel's surfaces outside the surface table; level refused");
    const uint32_t model = call_c<uint32_t, kAllocateRenderModel>(c);
    // A full model table answers 0; the load stops there rather than writing through it.
    if (model == 0) {
      note_mended(kRoutine, "no render model left for a submodel; level refused");
      renderer_error(c, kRoutine, 1, supplied(c, Supplied::WorldNoRenderModel), kWorld);
    }
    w32(c, model + RenderModel::kType, 1);
    w32(c, model + RenderModel::kBrushModel, out);
    call_c<void, fw::kFormatString<EngineFw>>(c, model + RenderModel::kName, 64, kSubmodelNameFormat, i);
    for (uint32_t k = 0; k < 3; ++k) {
      stf(c, out + Submodel::kMins + 4 * k, read_little_float(c, in + MapSubmodelRecord::kMins + 4 * k));
      stf(c, out + Submodel::kMaxs + 4 * k, read_little_float(c, in + MapSubmodelRecord::kMaxs + 4 * k));
    }
    w32(c, out + Submodel::kFirstSurface,
        world_word(c, WorldRecord::kSurfaces) + SurfaceTableEntry::kSize * static_cast<uint32_t>(first));
    w32(c, out + Submodel::kSurfaceCount, static_cast<uint32_t>(surfaces));
  }
}

}  // namespace recomp::engine::world_surfaces

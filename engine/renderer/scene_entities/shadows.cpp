// Stencil shadow volumes: a shadow batch is extruded away from the entity's light, the silhouette
// edges of its lit side are found and the volume's sides are counted into the stencil buffer, up
// through front faces and down through back faces; after the scene every stencilled pixel is
// darkened.
#include "engine/renderer/scene_entities/shadows.h"

#include <array>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/scene_entities/flares.h"
#include "engine/renderer/scene_entities/scene_entities.h"
#include "engine/renderer/view/records.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace shadow_code {

using Tess = TessellationBuffer;

inline constexpr uint32_t kGlCullFace = 0x0b44, kGlStencilTest = 0x0b90, kGlClipPlane0 = 0x3000;
inline constexpr uint32_t kGlFront = 0x0404, kGlBack = 0x0405;
inline constexpr uint32_t kGlAlways = 0x0207, kGlNotEqual = 0x0205;
inline constexpr uint32_t kGlKeep = 0x1e00, kGlIncr = 0x1e02, kGlDecr = 0x1e03;
inline constexpr uint32_t kGlTriangleStrip = 5, kGlQuads = 7;
inline constexpr uint32_t kVolumeState = 0x12, kMultiplyState = 0x113;
inline constexpr int32_t kMinStencilBits = 4;
inline constexpr int32_t kMaxShadowVertexes = 499;  // the extruded copies must fit the batch too
inline constexpr int32_t kShadowMode = 2;

inline constexpr uint32_t kBackEndEntity = kBackEndStateRecord + BackEndState::kCurrentEntity;
inline constexpr uint32_t kBackEndIsMirror = kBackEndStateRecord + BackEndState::kViewParameters + ViewRecord::kIsMirror;

// The edges leaving each vertex, rebuilt for every shadow batch. No guest code reads them.
struct Edge {
  int32_t other;
  int32_t facing;
};
inline constexpr int32_t kMaxEdges = 32;
struct EdgeTables {
  std::array<int32_t, Tess::kMaxVertexes> counts;
  std::array<std::array<Edge, kMaxEdges>, Tess::kMaxVertexes> edges;
};
EdgeTables& edge_tables() {
  static EdgeTables tables;
  return tables;
}

inline int32_t word(CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }
inline uint32_t position(uint32_t vertex) { return Tess::at(Tess::kPositions) + 16 * vertex; }

bool stencil_ready(CpuContext& c) { return word(c, kGlStencilBits) >= kMinStencilBits; }

void add_edge(EdgeTables& t, int32_t from, int32_t to, int32_t facing) {
  int32_t& count = t.counts[static_cast<size_t>(from)];
  if (count >= kMaxEdges) return;  // a crowded vertex loses its further edges
  t.edges[static_cast<size_t>(from)][static_cast<size_t>(count++)] = {to, facing};
}

}  // namespace shadow_code

void DrawShadowVolume(CpuContext& c) {
  using namespace shadow_code;
  const int32_t n = word(c, Tess::at(Tess::kNumVertexes));
  if (n > kMaxShadowVertexes || !stencil_ready(c)) return;
  const uint32_t entity = r32(c, kBackEndEntity);
  double light[3];
  for (uint32_t k = 0; k < 3; ++k) light[k] = ldf(c, entity + kEntityLightDirection + 4 * k);
  const uint32_t vertexes = n > 0 ? static_cast<uint32_t>(n) : 0;
  for (uint32_t i = 0; i < vertexes; ++i)
    for (uint32_t k = 0; k < 3; ++k)
      stf(c, position(vertexes + i) + 4 * k, ldf(c, position(i) + 4 * k) - kShadowExtrusion * light[k]);

  EdgeTables& t = edge_tables();
  t.counts.fill(0);
  const double threshold = ldf(c, kFloatZero);
  const int32_t triangles = word(c, Tess::at(Tess::kNumIndexes)) / 3;
  bool dropped = false;
  for (int32_t tri = 0; tri < triangles; ++tri) {
    const uint32_t at = Tess::at(Tess::kIndexes) + 12 * static_cast<uint32_t>(tri);
    uint32_t v[3];
    for (uint32_t k = 0; k < 3; ++k) v[k] = r32(c, at + 4 * k);
    // An index past the batch's vertexes would reach outside the edge tables: such a triangle
    // casts no shadow.
    if (v[0] >= vertexes || v[1] >= vertexes || v[2] >= vertexes) {
      dropped = true;
      continue;
    }
    float a[3], b[3];
    for (uint32_t k = 0; k < 3; ++k) {
      const double p0 = ldf(c, position(v[0]) + 4 * k);
      a[k] = static_cast<float>(ldf(c, position(v[1]) + 4 * k) - p0);
      b[k] = static_cast<float>(ldf(c, position(v[2]) + 4 * k) - p0);
    }
    const float normal[3] = {static_cast<float>(static_cast<double>(a[1]) * b[2] - static_cast<double>(a[2]) * b[1]),
                             static_cast<float>(static_cast<double>(a[2]) * b[0] - static_cast<double>(a[0]) * b[2]),
                             static_cast<float>(static_cast<double>(a[0]) * b[1] - static_cast<double>(a[1]) * b[0])};
    const double dot = normal[0] * light[0] + normal[1] * light[1] + normal[2] * light[2];
    const int32_t facing = x87::cmp(dot, threshold) == x87::Order::Greater ? 1 : 0;
    const auto i0 = static_cast<int32_t>(v[0]), i1 = static_cast<int32_t>(v[1]), i2 = static_cast<int32_t>(v[2]);
    add_edge(t, i0, i1, facing);
    add_edge(t, i1, i2, facing);
    add_edge(t, i2, i0, facing);
  }
  if (dropped) note_mended("DrawShadowVolume", "a triangle indexing past the batch's vertexes casts no shadow");

  call_c(c, service::kBindImage, r32(c, kWhiteImage));
  call_gl(c, kGlEnableCell, kGlCullFace);
  call_c(c, service::kSetRenderState, kVolumeState);
  call_gl(c, kGlColor3fCell, 0.2f, 0.2f, 0.2f);
  call_gl(c, kGlColorMaskCell, 0u, 0u, 0u, 0u);
  call_gl(c, kGlEnableCell, kGlStencilTest);
  call_gl(c, kGlStencilFuncCell, kGlAlways, 1u, 255u);
  // A mirrored view turns the winding over, so the passes swap faces to keep the count right.
  const bool mirror = r32(c, kBackEndIsMirror) != 0;
  call_gl(c, kGlCullFaceCell, mirror ? kGlFront : kGlBack);
  call_gl(c, kGlStencilOpCell, kGlKeep, kGlKeep, kGlIncr);
  call_c<void, kDrawShadowVolumeSides>(c);
  call_gl(c, kGlCullFaceCell, mirror ? kGlBack : kGlFront);
  call_gl(c, kGlStencilOpCell, kGlKeep, kGlKeep, kGlDecr);
  call_c<void, kDrawShadowVolumeSides>(c);
  call_gl(c, kGlColorMaskCell, 1u, 1u, 1u, 1u);
}

void DrawShadowVolumeSides(CpuContext& c) {
  using namespace shadow_code;
  const int32_t n = word(c, Tess::at(Tess::kNumVertexes));
  if (n <= 0 || n > kMaxShadowVertexes) return;
  const uint32_t count = static_cast<uint32_t>(n);
  const EdgeTables& t = edge_tables();
  for (uint32_t i = 0; i < count; ++i) {
    for (int32_t e = 0; e < t.counts[i]; ++e) {
      const Edge& edge = t.edges[i][static_cast<size_t>(e)];
      if (edge.facing != 1) continue;
      const auto j = static_cast<uint32_t>(edge.other);
      bool lit_back = false;
      for (int32_t b = 0; b < t.counts[j]; ++b) {
        const Edge& back = t.edges[j][static_cast<size_t>(b)];
        if (back.other == static_cast<int32_t>(i) && back.facing == 1) lit_back = true;
      }
      if (lit_back) continue;  // both sides lit: not on the silhouette
      call_gl(c, kGlBeginCell, kGlTriangleStrip);
      for (uint32_t v : {i, i + count, j, j + count}) call_gl(c, kGlVertex3fvCell, position(v));
      call_gl(c, kGlEndCell);
    }
  }
}

void DarkenShadowedPixels(CpuContext& c) {
  using namespace shadow_code;
  const uint32_t mode = r32(c, kShadowVariable);
  if (word(c, mode + ConsoleVariable::kInteger) != kShadowMode || !stencil_ready(c)) return;
  call_gl(c, kGlEnableCell, kGlStencilTest);
  call_gl(c, kGlStencilFuncCell, kGlNotEqual, 0u, 255u);
  call_gl(c, kGlDisableCell, kGlClipPlane0);
  call_gl(c, kGlDisableCell, kGlCullFace);
  call_c(c, service::kBindImage, r32(c, kWhiteImage));
  call_gl(c, kGlLoadIdentityCell);
  call_gl(c, kGlColor3fCell, 0.6f, 0.6f, 0.6f);
  call_c(c, service::kSetRenderState, kMultiplyState);
  call_gl(c, kGlBeginCell, kGlQuads);
  for (auto [x, y] : {std::array<float, 2>{-100, 100}, {100, 100}, {100, -100}, {-100, -100}})
    call_gl(c, kGlVertex3fCell, x, y, -10.0f);
  call_gl(c, kGlEndCell);
  call_gl(c, kGlColor4fCell, 1.0f, 1.0f, 1.0f, 1.0f);
  call_gl(c, kGlDisableCell, kGlStencilTest);
}

std::vector<DispatchEntry> renderer_scene_entities_shadow_entries() {
  return {kDrawShadowVolume, kDarkenShadowedPixels, kLoadFlareDefinition, kDrawSceneFlares, kLoadSceneFlares,
          kDrawDepthFlares, kResetDepthFlares};
}

}  // namespace recomp::engine

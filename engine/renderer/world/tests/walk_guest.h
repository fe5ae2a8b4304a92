#pragma once
// The walk tests' fixture: the engine guest with the view tests answering from per-test tables
// (recorded in order), recording stand-ins at the lighting and rounding callees, the renderer's
// print recorded and its errors going to the engine's ReportError, the variables the walk reads,
// a draw-surface list, and helpers that lay out a small world by hand in guest memory.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/walk.h"
#include "engine/services.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/maths/maths.h"

namespace recomp::engine::testing {

class WalkGuest : public EngineGuest, public ::testing::Test {
 public:
  struct Print {
    int32_t level;
    std::string text;
    std::vector<uint32_t> args;
  };

  WalkGuest() {
    const std::pair<uint32_t, const char*> view_tests[] = {{kTestSurfaceAgainstView.address, "box"},
                                                           {kTestBoundsAgainstView.address, "local sphere"},
                                                           {kTestSphereAgainstView.address, "world sphere"}};
    for (const auto& [address, name] : view_tests) {
      const std::string n = name;
      stub_at(address, [this, n](CpuContext& g) {
        const uint32_t at = arg(g, 1);
        log.push_back(n + " " + hex(at));
        const auto& table = n == "box" ? box_answers : sphere_answers;
        const auto found = table.find(at);
        g.eax = static_cast<uint32_t>(found == table.end() ? kCullInside : found->second);
        ret(g);
      });
    }
    stub_at(world_call::kLightInlineModel, [this](CpuContext& g) {
      log.push_back("LightInlineModel " + hex(arg(g, 1)));
      if (on_light_inline) on_light_inline(arg(g, 1));
      ret(g);
    });
    stub_at(world_call::kSetUpEntityLighting, [this](CpuContext& g) {
      const uint32_t o = arg(g, 3);
      log.push_back("SetUpEntityLighting " + hex(arg(g, 2)) + " " + num(fl(o)) + "," + num(fl(o + 4)) + "," +
                    num(fl(o + 8)));
      ret(g);
    });
    stub_at(world_call::kRoundFloatToInt, [this](CpuContext& g) {
      const float v = std::bit_cast<float>(arg(g, 1));
      log.push_back("RoundFloatToInt " + num(v));
      g.eax = static_cast<uint32_t>(static_cast<int32_t>(std::nearbyint(v)));
      ret(g);
    });
    w32(c, kRendererImportCopy + 4 * renderer_import::kPrint, stub([this](CpuContext& g) {
          Print p{static_cast<int32_t>(arg(g, 1)), text_at(arg(g, 2)), {}};
          for (uint32_t k = 3; k <= 5; ++k) p.args.push_back(arg(g, k));
          prints.push_back(p);
          ret(g);
        }));
    w32(c, kRendererImportCopy + 4 * renderer_import::kReportError, service::kReportError);

    for (uint32_t cell : {kNoCullVariable, kNoPatchesVariable, kFacePlaneCullVariable, kDrawWorldVariable,
                          kLockNodeMarksVariable, kShowClusterVariable, kNoVisibilityVariable, kLodScaleVariable,
                          kLodBiasVariable, kShadowVariable, kIgnoreHardwareGammaVariable, kOverbrightBitsVariable})
      variable(cell, 0);
    variable(kDrawWorldVariable, 1);
    variable(kLodScaleVariable, 1, 1.0f);

    text(kNoWorldText, "no world");
    text(kShowClusterText, "cluster %i area %i");
    text(kModelFrameRangeText, "bad frames");
    f32(kRampScale, 0.5f);  // the face-plane tolerance
    f32(kLodScaleMaximum, 20.0f);

    lists = alloc(1024 * DrawSurface::kSize);
    w32(c, kSceneDefinition + SceneDefinition::kSurfaces, lists);
    w32(c, kSceneDefinition + SceneDefinition::kSurfaceCount, 0);
    lights = alloc(40 * SceneLight::kSize);
    w32(c, kSceneLightArray, lights);
    w32(c, kSceneLightCountWord, 0);
    w32(c, kViewCounter, 100);
    w32(c, kBackEndDataIndex, 0);
    default_shader = shader(1);
    w32(c, kDefaultShader, default_shader);
  }

  static std::string hex(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%x", v);
    return t;
  }
  static std::string num(double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%g", v);
    return t;
  }
  float fl(uint32_t at) { return std::bit_cast<float>(r32(c, at)); }
  void vec(uint32_t at, float x, float y, float z) {
    f32(at, x);
    f32(at + 4, y);
    f32(at + 8, z);
  }
  uint32_t floats(std::initializer_list<float> values) {
    const uint32_t a = alloc(static_cast<uint32_t>(4 * values.size() + 4));
    uint32_t at = a;
    for (float f : values) f32(std::exchange(at, at + 4), f);
    return a;
  }
  uint32_t zeroed(uint32_t size) {
    const uint32_t a = alloc(size);
    std::memset(guest_span(c, a, size), 0, size);
    return a;
  }

  // The console variable whose pointer lies in cell.
  uint32_t variable(uint32_t cell, int32_t integer, float value = 0) {
    uint32_t v = r32(c, cell);
    if (v == 0) {
      v = zeroed(ConsoleVariable::kSize);
      w32(c, cell, v);
    }
    w32(c, v + ConsoleVariable::kInteger, static_cast<uint32_t>(integer));
    f32(v + ConsoleVariable::kFloat, value);
    return v;
  }

  uint32_t shader(uint32_t sorted_index, int32_t cull_mode = 0, uint32_t portal = 0) {
    const uint32_t s = zeroed(ShaderRecord::kSize);
    w32(c, s + ShaderRecord::kSortRank, sorted_index);
    w32(c, s + ShaderRecord::kCullMode, static_cast<uint32_t>(cull_mode));
    w32(c, s + ShaderRecord::kSortAsTwo, portal);
    return s;
  }

  // Surface records, each behind a table entry of its own.
  uint32_t entry(uint32_t data, uint32_t shader_record, uint32_t fog = 0) {
    const uint32_t e = zeroed(SurfaceTableEntry::kSize);
    w32(c, e + SurfaceTableEntry::kShader, shader_record);
    w32(c, e + SurfaceTableEntry::kFogIndex, fog);
    w32(c, e + SurfaceTableEntry::kData, data);
    return e;
  }
  // A face on the plane normal . p = dist.
  uint32_t face(float nx, float ny, float nz, float dist) {
    const uint32_t f = zeroed(FaceSurface::kHeaderSize + 3 * FacePoint::kSize + 12);
    w32(c, f, surface_kind::kFace);
    vec(f + FaceSurface::kPlane, nx, ny, nz);
    f32(f + FaceSurface::kPlane + Plane::kDist, dist);
    call_c<void>(kComputePlaneSignMask.address, f + FaceSurface::kPlane);
    return f;
  }
  uint32_t grid(std::initializer_list<float> mins, std::initializer_list<float> maxs) {
    const uint32_t g = zeroed(GridSurface::kPoints);
    w32(c, g, surface_kind::kGrid);
    uint32_t k = 0;
    for (float v : mins) f32(g + GridSurface::kMins + 4 * k++, v);
    k = 0;
    for (float v : maxs) f32(g + GridSurface::kMaxs + 4 * k++, v);
    return g;
  }
  uint32_t triangles() {
    const uint32_t t = zeroed(TriangleSurface::kHeaderSize);
    w32(c, t, surface_kind::kTriangles);
    return t;
  }
  void light(uint32_t i, float x, float y, float z, float radius) {
    const uint32_t l = lights + SceneLight::kSize * i;
    vec(l + SceneLight::kLocalOrigin, x, y, z);
    f32(l + SceneLight::kIntensity, radius);
    if (r32(c, kSceneLightCountWord) <= i) w32(c, kSceneLightCountWord, i + 1);
  }

  // Queued draw surfaces: {surface, key}.
  std::vector<std::pair<uint32_t, uint32_t>> queued() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    const uint32_t n = r32(c, kSceneDefinition + SceneDefinition::kSurfaceCount);
    for (uint32_t i = 0; i < n; ++i)
      out.emplace_back(r32(c, lists + 8 * i + DrawSurface::kSurface), r32(c, lists + 8 * i + DrawSurface::kKey));
    return out;
  }
  std::vector<uint32_t> queued_surfaces() {
    std::vector<uint32_t> out;
    for (const auto& [s, key] : queued()) out.push_back(s);
    return out;
  }
  uint32_t counter(uint32_t address) { return r32(c, address); }

  // A two-leaf world: the root splits on x = 0; leaf 1 (front, x > 0) and leaf 2 (back) each
  // hold their own surface list. Clusters 0 and 1, areas 0 and 1; rows say what each sees.
  struct World {
    uint32_t record, nodes, plane, root, front, back;
  };
  World two_leaf_world(std::vector<uint32_t> front_surfaces, std::vector<uint32_t> back_surfaces,
                       std::initializer_list<uint8_t> rows = {0x3, 0x3}) {
    World w{};
    w.record = WorldRecord::kAddress;
    std::memset(guest_span(c, w.record, WorldRecord::kSize), 0, WorldRecord::kSize);
    w.nodes = zeroed(3 * WorldNode::kSize);
    w.root = w.nodes;
    w.front = w.nodes + WorldNode::kSize;
    w.back = w.nodes + 2 * WorldNode::kSize;
    w.plane = zeroed(Plane::kSize);
    vec(w.plane, 1, 0, 0);
    w32(c, w.root + WorldNode::kContents, 0xFFFFFFFF);
    w32(c, w.root + WorldNode::kPlane, w.plane);
    w32(c, w.root + WorldNode::kChildren, w.front);
    w32(c, w.root + WorldNode::kChildren + 4, w.back);
    vec(w.root + WorldNode::kMins, -100, -100, -100);
    vec(w.root + WorldNode::kMaxs, 100, 100, 100);
    leaf(w.front, w.root, 0, 0, {0, -100, -100}, {100, 100, 100}, front_surfaces);
    leaf(w.back, w.root, 1, 1, {-100, -100, -100}, {0, 100, 100}, back_surfaces);
    w32(c, w.record + WorldRecord::kNodeCount, 3);
    w32(c, w.record + WorldRecord::kInnerNodeCount, 1);
    w32(c, w.record + WorldRecord::kNodes, w.nodes);
    w32(c, w.record + WorldRecord::kClusterCount, 2);
    w32(c, w.record + WorldRecord::kClusterBytes, 1);
    const uint32_t vis = alloc(4);
    uint32_t k = 0;
    for (uint8_t r : rows) w8(c, vis + k++, r);
    w32(c, w.record + WorldRecord::kVisibility, vis);
    const uint32_t all = alloc(4);
    w32(c, all, 0xFFFFFFFF);
    w32(c, w.record + WorldRecord::kNoVisibility, all);
    w32(c, kWorldPointer, w.record);
    w32(c, kViewCluster, 0xFFFFFFFF);  // the view cluster of no rebuild yet
    return w;
  }
  void leaf(uint32_t node, uint32_t parent, int32_t cluster, int32_t area, std::array<float, 3> mins,
            std::array<float, 3> maxs, const std::vector<uint32_t>& surfaces) {
    w32(c, node + WorldNode::kParent, parent);
    w32(c, node + WorldNode::kCluster, static_cast<uint32_t>(cluster));
    w32(c, node + WorldNode::kArea, static_cast<uint32_t>(area));
    vec(node + WorldNode::kMins, mins[0], mins[1], mins[2]);
    vec(node + WorldNode::kMaxs, maxs[0], maxs[1], maxs[2]);
    const uint32_t list = alloc(4 * static_cast<uint32_t>(surfaces.size()) + 4);
    for (size_t i = 0; i < surfaces.size(); ++i) w32(c, list + 4 * static_cast<uint32_t>(i), surfaces[i]);
    w32(c, node + WorldNode::kLeafSurfaces, list);
    w32(c, node + WorldNode::kLeafSurfaceCount, static_cast<uint32_t>(surfaces.size()));
  }
  // A view plane k that keeps what lies on the side its normal points to.
  void view_plane(uint32_t k, float nx, float ny, float nz, float dist) {
    const uint32_t p = kViewCullPlanes + Plane::kSize * k;
    vec(p, nx, ny, nz);
    f32(p + Plane::kDist, dist);
    call_c<void>(kComputePlaneSignMask.address, p);
  }
  // Four planes that keep everything.
  void open_view() {
    for (uint32_t k = 0; k < 5; ++k) view_plane(k, 1, 0, 0, -1000);
    w32(c, kViewFifthPlaneOn, 0);
  }
  void next_view() { w32(c, kViewCounter, r32(c, kViewCounter) + 1); }

  std::map<uint32_t, int32_t> box_answers, sphere_answers;
  std::vector<std::string> log;
  std::vector<Print> prints;
  std::function<void(uint32_t)> on_light_inline;
  uint32_t lists = 0, lights = 0, default_shader = 0;
};

}  // namespace recomp::engine::testing

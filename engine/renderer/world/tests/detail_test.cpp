#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/renderer/models/models.h"
#include "engine/renderer/world/tests/walk_guest.h"

namespace recomp::engine::testing {
namespace {

// The view looks along +x from the origin; the projection gives q = 2 |r| / dist.
class Detail : public WalkGuest {
 public:
  void SetUp() override {
    vec(kViewOriginPoint, 0, 0, 0);
    vec(kViewForward, 1, 0, 0);
    for (uint32_t k = 0; k < 16; ++k) f32(kViewProjection + 4 * k, 0);
    f32(kViewProjection + 4 * 5, 2);
    f32(kViewProjection + 4 * 11, -1);
  }
  double radius_on_screen(float r, float x) {
    return call_c<double>(kProjectRadiusOnScreen.address, r, floats({x, 3, 4}));
  }
  // CurrentModel: a mesh model of `levels` detail levels whose frame 0 has radius 5.
  uint32_t model_entity(int32_t levels, float x) {
    const uint32_t header = zeroed(MeshFile::kHeaderSize + MeshFrame::kSize);
    w32(c, header + MeshFile::kOfsFrames, MeshFile::kHeaderSize);
    vec(header + MeshFile::kHeaderSize + MeshFrame::kMins, -3, 0, 0);
    vec(header + MeshFile::kHeaderSize + MeshFrame::kMaxs, 0, 4, 0);
    const uint32_t model = zeroed(RenderModel::kSize);
    w32(c, model + RenderModel::kLodMeshes, header);
    w32(c, model + RenderModel::kLodCount, static_cast<uint32_t>(levels));
    w32(c, kCurrentModel, model);
    const uint32_t e = zeroed(SceneEntity::kSize);
    vec(e + SceneEntity::kOrigin, x, 0, 0);
    return e;
  }
  int32_t level(uint32_t e) { return call_c<int32_t>(kSelectModelLod.address, e); }
};

TEST_F(Detail, TheProjectedRadiusIsZeroBehindTheViewAndAtMostOne) {
  EXPECT_DOUBLE_EQ(radius_on_screen(5, 20), 0.5);
  EXPECT_DOUBLE_EQ(radius_on_screen(-5, 20), 0.5);
  EXPECT_EQ(radius_on_screen(5, 0), 0.0);
  EXPECT_EQ(radius_on_screen(5, -1), 0.0);
  EXPECT_EQ(radius_on_screen(50, 20), 1.0);
}

TEST_F(Detail, TheLevelGrowsWithDistanceAndTheBiasStaysInRange) {
  struct Case {
    int32_t levels;
    float x, scale;
    int32_t bias, level;
  };
  const Case cases[] = {
      {4, 20, 1, 0, 2},     // q = 0.5: (1 - 0.5) x 4
      {4, 200, 1, 0, 4 - 1},  // far: coarsest
      {4, 20, 1, 10, 3},    {4, 20, 1, -10, 0},
      {4, -20, 1, 1, 1},    // behind the view: 0, then the bias
      {4, 20, 30, 0, 0},    // a scale above the ceiling counts as the ceiling
      {1, 20, 1, 5, 0},     {0, 20, 1, 0, 0},
  };
  for (const Case& k : cases) {
    variable(kLodScaleVariable, 0, k.scale);
    variable(kLodBiasVariable, k.bias);
    log.clear();
    EXPECT_EQ(level(model_entity(k.levels, k.x)), k.level) << k.levels << " " << k.x << " " << k.scale << " " << k.bias;
    EXPECT_EQ(log.empty(), k.levels <= 1);  // one level never measures the model
  }
}

TEST_F(Detail, TheDetailFractionFallsWithDistanceLessTheBiases) {
  variable(kLodBiasVariable, 0, 0.25f);
  const auto fraction = [&](float x, float scale, float bias) {
    return call_c<double>(kComputeDetailFraction.address, floats({x, 0, 0}), 5.0f, scale, bias);
  };
  EXPECT_DOUBLE_EQ(fraction(20, 1, 0.125f), 0.5 - 0.375);
  EXPECT_DOUBLE_EQ(fraction(-20, 100, 0.125f), 1.0 - 0.375);  // behind: no scale
  EXPECT_EQ(fraction(20, 100, 0), 1.0);
  EXPECT_EQ(fraction(200, 1, 0.125f), 0.0);
}

// A triangle model of five frames and one level; frame k has its sphere at (k, 0, 0).
class TriangleModel : public Detail {
 public:
  void SetUp() override {
    Detail::SetUp();
    model = zeroed(RenderModel::kSize);
    text(model, "box.mdl");
    header = zeroed(4096);
    w32(c, header + MeshFile::kNumFrames, 5);
    w32(c, header + MeshFile::kOfsFrames, MeshFile::kHeaderSize);
    for (uint32_t k = 0; k < 5; ++k) {
      const uint32_t f = frame(k);
      vec(f + MeshFrame::kMins, -1, -1, -1);
      vec(f + MeshFrame::kMaxs, 1, 1, 1);
      vec(f + MeshFrame::kLocalOrigin, static_cast<float>(k), 0, 0);
      f32(f + MeshFrame::kRadius, 2);
    }
    w32(c, header + MeshFile::kOfsSurfaces, MeshFile::kHeaderSize + 5 * MeshFrame::kSize);
    w32(c, model + RenderModel::kLodMeshes, header);
    w32(c, model + RenderModel::kLodCount, 1);
    w32(c, kCurrentModel, model);
    e = zeroed(SceneEntity::kSize);
    for (uint32_t i = 0; i < 3; ++i) {
      table_shaders[i] = shader(10 + i);
      w32(c, kShaderTable + 4 * (20 + i), table_shaders[i]);
    }
    w32(c, kShaderCount, 30);
    w32(c, kWorldPointer, 0);
    w32(c, kSceneFlags, kSceneNoWorld);
  }
  uint32_t frame(uint32_t k) { return header + MeshFile::kHeaderSize + MeshFrame::kSize * k; }
  // Appends a surface with shader entries pointing at ShaderTable 20, 21, 22 (the first n).
  uint32_t add_surface(const char* name, uint32_t n) {
    const uint32_t count = r32(c, header + MeshFile::kNumSurfaces);
    uint32_t s = header + r32(c, header + MeshFile::kOfsSurfaces);
    for (uint32_t i = 0; i < count; ++i) s += r32(c, s + MeshSurface::kOfsEnd);
    text(s + MeshSurface::kName, name);
    w32(c, s + MeshSurface::kNumShaders, n);
    w32(c, s + MeshSurface::kOfsShaders, MeshSurface::kHeaderSize);
    for (uint32_t i = 0; i < n; ++i) w32(c, s + MeshSurface::kHeaderSize + MeshSurface::kShaderSize * i + 64, 20 + i);
    w32(c, s + MeshSurface::kOfsEnd, MeshSurface::kHeaderSize + MeshSurface::kShaderSize * 3);
    w32(c, header + MeshFile::kNumSurfaces, count + 1);
    return s;
  }
  void frames(int16_t now, int16_t old) {
    w16(c, e + SceneEntity::kFrame0, static_cast<uint16_t>(now));
    w16(c, e + SceneEntity::kFrame1, static_cast<uint16_t>(old));
  }
  void draw() { call_c<void>(kAddTriangleModelSurfaces.address, e); }
  // The shaders the queued surfaces went with.
  std::vector<uint32_t> queued_shaders() {
    std::vector<uint32_t> out;
    for (const auto& [surface, key] : queued()) out.push_back(key >> 22);
    return out;
  }
  uint32_t model = 0, header = 0, e = 0;
  uint32_t table_shaders[3] = {};
};

TEST_F(TriangleModel, FramesWrapOrAreResetWithAMessage) {
  add_surface("body", 1);
  struct Case {
    uint32_t flags;
    int16_t now, old;
    bool message;
  };
  const Case cases[] = {{0x200000, 5, 7, false}, {0, 5, 0, true}, {0, 0, 5, true}, {0, -1, 0, true}};
  for (const Case& k : cases) {
    prints.clear();
    w32(c, e + SceneEntity::kFlags, k.flags);
    frames(k.now, k.old);
    draw();
    EXPECT_EQ(static_cast<int16_t>(r16(c, e + SceneEntity::kFrame0)), k.message ? 0 : k.now % 5) << k.now;
    EXPECT_EQ(static_cast<int16_t>(r16(c, e + SceneEntity::kFrame1)), k.message ? 0 : k.old % 5) << k.now;
    ASSERT_EQ(prints.size(), k.message ? 1u : 0u) << k.now;
    if (k.message) {
      EXPECT_EQ(prints[0].level, 1);
      EXPECT_EQ(prints[0].args, (std::vector<uint32_t>{static_cast<uint32_t>(k.old), static_cast<uint32_t>(k.now), model}));
    }
  }
}

TEST_F(TriangleModel, TheSphereDecidesUnlessItCrossesOrTheFramesDisagree) {
  add_surface("body", 1);
  struct Case {
    int16_t now, old;
    uint32_t scaled;
    int32_t sphere_now, sphere_old, box;
    std::vector<std::string> tests;
    uint32_t counter;
    bool queued;
  };
  const auto s = [&](int16_t k) { return "local sphere " + hex(frame(static_cast<uint32_t>(k)) + MeshFrame::kLocalOrigin); };
  const auto b = [&] { return "box " + hex(0); };  // the box address is a local: compared by kind only
  const Case cases[] = {
      {1, 1, 0, kCullInside, 0, 0, {s(1)}, world_counter::kModelSphereIn, true},
      {1, 1, 0, kCullOutside, 0, 0, {s(1)}, world_counter::kModelSphereOut, false},
      {1, 1, 0, kCullClipped, 0, kCullClipped, {s(1), b()}, world_counter::kModelBoxClip, true},
      {2, 1, 0, kCullInside, kCullClipped, kCullOutside, {s(2), s(1), b()}, world_counter::kModelBoxOut, false},
      {2, 1, 0, kCullOutside, kCullOutside, 0, {s(2), s(1)}, world_counter::kModelSphereOut, false},
      {2, 1, 1, 0, 0, kCullInside, {b()}, world_counter::kModelBoxIn, true},
  };
  for (const Case& k : cases) {
    frames(k.now, k.old);
    w32(c, e + SceneEntity::kScaledAxes, k.scaled);
    sphere_answers = {{frame(static_cast<uint32_t>(k.now)) + MeshFrame::kLocalOrigin, k.sphere_now},
                      {frame(static_cast<uint32_t>(k.old)) + MeshFrame::kLocalOrigin, k.sphere_old}};
    box_answers.clear();
    log.clear();
    const uint32_t before = counter(k.counter), queued_before = static_cast<uint32_t>(queued().size());
    // Every box goes to the answer of this case.
    stub_at(kTestSurfaceAgainstView.address, [&, answer = k.box](CpuContext& g) {
      log.push_back("box 0x0");
      g.eax = static_cast<uint32_t>(answer);
      ret(g);
    });
    draw();
    EXPECT_EQ(log, k.tests) << k.now << " " << k.old;
    EXPECT_EQ(counter(k.counter), before + 1) << k.now << " " << k.old;
    EXPECT_EQ(queued().size(), queued_before + (k.queued ? 1 : 0)) << k.now << " " << k.old;
  }
  // The disagreeing spheres counted nothing of their own.
  EXPECT_EQ(counter(world_counter::kModelSphereClip), 1u);
}

TEST_F(TriangleModel, TheBoxSpansBothFrames) {
  add_surface("body", 1);
  vec(frame(3) + MeshFrame::kMins, -4, 0, -1);
  vec(frame(3) + MeshFrame::kMaxs, 0, 7, 0);
  frames(1, 3);
  w32(c, e + SceneEntity::kScaledAxes, 1);
  std::vector<float> seen;
  stub_at(kTestSurfaceAgainstView.address, [&](CpuContext& g) {
    for (uint32_t k = 0; k < 6; ++k) seen.push_back(fl(arg(g, 1) + 4 * k));
    g.eax = 0;
    ret(g);
  });
  draw();
  EXPECT_EQ(seen, (std::vector<float>{-4, -1, -1, 1, 7, 1}));
}

TEST_F(TriangleModel, ShadersComeFromTheOverrideTheSkinOrTheSurfacesOwnList) {
  const uint32_t body = add_surface("body", 3);
  (void)body;
  // Skin 1 names "body"; skin 2 names another surface.
  const uint32_t skin_shader = shader(30), other_shader = shader(31);
  const auto skin = [&](uint32_t handle, const char* surface, uint32_t shader_record) {
    const uint32_t s = zeroed(SurfaceShaderList::kSize), entry = zeroed(SurfaceShaderEntry::kSize);
    text(entry, surface);
    w32(c, entry + SurfaceShaderEntry::kShader, shader_record);
    w32(c, s + SurfaceShaderList::kCount, 1);
    w32(c, s + SurfaceShaderList::kEntries, entry);
    w32(c, kSurfaceShaderLists + 4 * handle, s);
  };
  skin(1, "body", skin_shader);
  skin(2, "Body", other_shader);
  w32(c, kSurfaceShaderListCount, 3);
  w32(c, kShaderTable + 4 * 25, shader(25));
  struct Case {
    uint32_t custom_shader;
    int32_t skin, skin_number;
    uint32_t sorted;
  };
  const Case cases[] = {
      {25, 1, 0, 25},  // the override wins over the skin
      {0, 1, 0, 30},   {0, 2, 0, 1},  // no entry of this name: the default shader
      {0, 3, 0, 10},   {0, 0, 7, 11},  // skin number 7 of 3 entries: entry 1
      {0, 0, -4, 10},                  // negative: the first entry
  };
  for (const Case& k : cases) {
    w32(c, e + SceneEntity::kCustomShader, k.custom_shader);
    w32(c, e + SceneEntity::kSkin, static_cast<uint32_t>(k.skin));
    w32(c, e + SceneEntity::kShaderVariant, static_cast<uint32_t>(k.skin_number));
    draw();
    EXPECT_EQ(queued_shaders().back(), k.sorted) << k.custom_shader << " " << k.skin << " " << k.skin_number;
  }
  EXPECT_NE(trace_of([&] { draw(); }).find("negative skin number"), std::string::npos);
}

TEST_F(TriangleModel, ShadowCopiesNeedTheirModeFlagsSortAndNoFog) {
  const uint32_t s = add_surface("body", 1);
  f32(table_shaders[0] + ShaderRecord::kSort, 4.0f);
  const uint32_t volume = shader(40), projected = shader(41);
  w32(c, kShadowVolumeShader, volume);
  w32(c, kStartupShaderA, projected);
  struct Case {
    int32_t mode;
    uint32_t flags;
    std::vector<uint32_t> sorted;
  };
  const Case cases[] = {
      {2, 0x4000800, {40, 10}},
      {2, 0x4000804, {10}},        // no volume shadow
      {2, 0x4000801, {}},          // only in portal views: nothing of its own
      {3, 0x4100001, {41}},        // the projected shadow still comes
      {3, 0x0100000, {10}},        // without the shadow request
      {1, 0x4100800, {10}},
  };
  for (const Case& k : cases) {
    variable(kShadowVariable, k.mode);
    w32(c, e + SceneEntity::kFlags, k.flags);
    w32(c, kSceneDefinition + SceneDefinition::kSurfaceCount, 0);
    log.clear();
    draw();
    EXPECT_EQ(queued_shaders(), k.sorted) << k.mode << " " << std::hex << k.flags;
    for (const auto& [surface, key] : queued()) EXPECT_EQ(surface, s);
    EXPECT_EQ(!log.empty() && log.back().starts_with("SetUpEntityLighting"), k.mode > 1) << k.mode;
  }
}

TEST_F(TriangleModel, LightingStartsFromTheLightingOriginWhenAsked) {
  add_surface("body", 1);
  variable(kShadowVariable, 2);
  vec(e + SceneEntity::kOrigin, 1, 2, 3);
  vec(e + SceneEntity::kLightingOrigin, 7, 8, 9);
  draw();
  w32(c, e + SceneEntity::kFlags, 0x80000);
  draw();
  std::vector<std::string> lighting;
  for (const std::string& line : log)
    if (line.starts_with("SetUpEntityLighting")) lighting.push_back(line);
  EXPECT_EQ(lighting, (std::vector<std::string>{"SetUpEntityLighting " + hex(e) + " 1,2,3",
                                                "SetUpEntityLighting " + hex(e) + " 7,8,9"}));
}

TEST_F(TriangleModel, TheFogIsTheFirstVolumeTheSphereCubeOverlaps) {
  add_surface("body", 1);
  w32(c, kSceneFlags, 0);
  const uint32_t fogs = zeroed(4 * FogVolume::kSize);
  const auto volume = [&](uint32_t i, float lo, float hi) {
    vec(fogs + FogVolume::kSize * i + FogVolume::kMins, lo, -100, -100);
    vec(fogs + FogVolume::kSize * i + FogVolume::kMaxs, hi, 100, 100);
  };
  volume(0, -1000, 1000);  // record 0 is never tested
  volume(1, 12, 20);       // the cube of frame 0 at x = 10, radius 2, only touches it
  volume(2, 11, 20);
  volume(3, -20, 20);
  std::memset(guest_span(c, WorldRecord::kAddress, WorldRecord::kSize), 0, WorldRecord::kSize);
  w32(c, WorldRecord::kAddress + WorldRecord::kFogCount, 4);
  w32(c, WorldRecord::kAddress + WorldRecord::kFogs, fogs);
  w32(c, kWorldPointer, WorldRecord::kAddress);
  vec(e + SceneEntity::kOrigin, 10, 0, 0);
  EXPECT_EQ(call_c<int32_t>(kFindModelFogIndex.address, header, e), 2);
  draw();
  EXPECT_EQ(queued().back().second >> 3 & 31, 2u);
  w32(c, kPortalCameraPass, 1);
  EXPECT_EQ(call_c<int32_t>(kFindModelFogIndex.address, header, e), 0);
  w32(c, kPortalCameraPass, 0);
  w32(c, kSceneFlags, kSceneNoWorld);
  EXPECT_EQ(call_c<int32_t>(kFindModelFogIndex.address, header, e), 0);
}

}  // namespace
}  // namespace recomp::engine::testing

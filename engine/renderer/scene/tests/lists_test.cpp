#include "engine/renderer/scene/tests/scene_guest.h"

namespace recomp::engine::testing {
namespace {

class ListsTest : public SceneGuest {
 public:
  ListsTest() {
    description = alloc(SceneEntity::kSize);
    std::memset(guest_span(c, description, SceneEntity::kSize), 0, SceneEntity::kSize);
    vertexes = alloc(PolygonVertex::kSize * 8);
    std::memset(guest_span(c, vertexes, PolygonVertex::kSize * 8), 0, PolygonVertex::kSize * 8);
    text(0x4fa1d8, "bad type %i");
  }
  uint32_t entity(uint32_t i) {
    return frame_record + RenderFrameRecord::kEntities + SceneEntity::kSize * i;
  }
  uint32_t polygon(uint32_t i) { return frame_record + RenderFrameRecord::kPolygons + ScenePolygon::kSize * i; }
  void add_polygon(int32_t n, uint32_t flags = 0) { call_c(kAddScenePolygon.address, 7, n, vertexes, flags); }
  // A world whose fog records have the given boxes (record 0 stands for no fog).
  void world_with_fogs(std::initializer_list<std::array<float, 6>> boxes) {
    const uint32_t world = alloc(256);
    const auto n = static_cast<uint32_t>(boxes.size());
    const uint32_t fogs = alloc(FogVolume::kSize * n);
    uint32_t i = 0;
    for (const auto& b : boxes) {
      const uint32_t f = fogs + FogVolume::kSize * i++;
      vec(f + FogVolume::kMins, b[0], b[1], b[2]);
      vec(f + FogVolume::kMaxs, b[3], b[4], b[5]);
    }
    w32(c, world + WorldRecord::kFogCount, n);
    w32(c, world + WorldRecord::kFogs, fogs);
    w32(c, kWorldPointer, world);
  }
  uint32_t description = 0, vertexes = 0;
};

TEST_F(ListsTest, AtMost1021EntitiesAFrame) {
  w32(c, kSceneEntityCount, 1019);
  w32(c, entity(1020) + SceneEntity::kLightingReady, 9);
  for (uint32_t number : {5u, 6u, 7u}) {
    w32(c, description + SceneEntity::kNumber, number);
    call_c(kAddSceneEntity.address, description);
  }
  EXPECT_EQ(word(kSceneEntityCount), 1021);
  EXPECT_EQ(word(entity(1020) + SceneEntity::kNumber), 6);
  EXPECT_EQ(word(entity(1020) + SceneEntity::kLightingReady), 0);
  EXPECT_EQ(word(entity(1021) + SceneEntity::kNumber), 0);
}

TEST_F(ListsTest, BadEntityTypeEndsTheFrame) {
  w32(c, description + SceneEntity::kType, 8);
  const auto report = fw::testing::report_of([&] { call_c(kAddSceneEntity.address, description); });
  ASSERT_TRUE(report);
  EXPECT_EQ(report->code, 1);
  EXPECT_EQ(report->text, "bad type 8");
  EXPECT_EQ(word(kSceneEntityCount), 0);
}

TEST_F(ListsTest, FindSceneEntitySearchesTheWholeFrame) {
  EXPECT_EQ(call_c<uint32_t>(kFindSceneEntity.address, 0), 0u);
  w32(c, description + SceneEntity::kNumber, 42);
  call_c(kAddSceneEntity.address, description);
  call_c(kStartSceneList.address);
  w32(c, description + SceneEntity::kNumber, 43);
  call_c(kAddSceneEntity.address, description);
  EXPECT_EQ(word(kFirstEntity), 1);
  EXPECT_EQ(call_c<uint32_t>(kFindSceneEntity.address, 42), entity(0));
  EXPECT_EQ(call_c<uint32_t>(kFindSceneEntity.address, 43), entity(1));
  EXPECT_EQ(call_c<uint32_t>(kFindSceneEntity.address, 44), 0u);
}

TEST_F(ListsTest, PolygonLimits) {
  f32(vertexes + 24 + 20, 3.5f);  // the caller's part of vertex 1 travels with it
  w32(c, kScenePolygonVertexCount, 3070);
  add_polygon(2, 0x800000);
  EXPECT_EQ(word(kScenePolygonCount), 1);
  EXPECT_EQ(word(kScenePolygonVertexCount), 3072);
  const uint32_t first = frame_record + RenderFrameRecord::kPolygonVertexes + PolygonVertex::kSize * 3070;
  EXPECT_EQ(r32(c, polygon(0) + ScenePolygon::kVertexes), first);
  EXPECT_EQ(fl(first + 24 + 20), 3.5f);
  EXPECT_EQ(word(polygon(0) + ScenePolygon::kSurfaceType), 5);
  EXPECT_EQ(word(polygon(0) + ScenePolygon::kShader), 7);
  EXPECT_EQ(r32(c, polygon(0) + ScenePolygon::kFlags), 0x800000u);
  add_polygon(1);
  EXPECT_EQ(word(kScenePolygonCount), 1);
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].level, 3);
  EXPECT_EQ(prints[0].format, 0x4fa1c4u);

  w32(c, kScenePolygonVertexCount, 0);
  w32(c, kScenePolygonCount, 767);
  add_polygon(1);
  add_polygon(1);
  EXPECT_EQ(word(kScenePolygonCount), 768);
  EXPECT_EQ(prints.size(), 2u);
}

TEST_F(ListsTest, NegativeVertexCountIsRefused) {
  const std::string trace = trace_of([&] { add_polygon(-1); });
  EXPECT_NE(trace.find("negative vertex count"), std::string::npos);
  EXPECT_EQ(word(kScenePolygonCount), 0);
  EXPECT_EQ(word(kScenePolygonVertexCount), 0);
}

TEST_F(ListsTest, PolygonFogNumber) {
  vec(vertexes, 10, 10, 10);
  vec(vertexes + 24, 20, 20, 20);
  struct Case {
    const char* what;
    bool world, sky;
    std::initializer_list<std::array<float, 6>> fogs;
    int32_t fog;
  };
  const std::array<float, 6> none{}, far{100, 100, 100, 200, 200, 200}, a{15, 15, 15, 50, 50, 50},
      b{0, 0, 0, 12, 12, 12};
  const Case cases[] = {
      {"no world", false, false, {}, 0},
      {"a single fog entry", true, false, {a}, 0},
      {"two volumes: the lower number", true, false, {none, far, a, b}, 2},
      {"touching at a corner counts", true, false, {none, {20, 20, 20, 30, 30, 30}}, 1},
      {"outside all", true, false, {none, far}, 0},
      {"in the sky view", true, true, {none, a}, 0},
  };
  for (const Case& k : cases) {
    w32(c, kWorldPointer, 0);
    if (k.world) world_with_fogs(k.fogs);
    w32(c, kPortalCameraPass, k.sky ? 1 : 0);
    w32(c, kScenePolygonCount, 0);
    w32(c, kScenePolygonVertexCount, 0);
    add_polygon(2);
    EXPECT_EQ(word(polygon(0) + ScenePolygon::kFog), k.fog) << k.what;
  }
}

TEST_F(ListsTest, ModelSurfaceTakesTheDescriptionFields) {
  w32(c, description + SceneEntity::kModel, 12);
  vec(description + SceneEntity::kOrigin, 1, 2, 3);
  f32(description + SceneEntity::kScale, 0.5f);
  f32(description + SceneEntity::kAxis + 32, 9.0f);
  words(description + SceneEntity::kColor, {0x04030201});
  w8(c, description + SceneEntity::kSpriteByte, 0x77);
  w32(c, description + SceneEntity::kFlags, 0x4000);
  w32(c, description + SceneEntity::kSpriteWord, 0x1234);
  w32(c, kSceneModelSurfaceCount, 1023);
  call_c(kAddSceneModelSurface.address, description);
  call_c(kAddSceneModelSurface.address, description);
  EXPECT_EQ(word(kSceneModelSurfaceCount), 1024);
  const uint32_t s = frame_record + RenderFrameRecord::kModelSurfaces + SpriteRecord::kSize * 1023;
  EXPECT_EQ(word(s + SpriteRecord::kSurfaceType), 14);
  EXPECT_EQ(word(s + SpriteRecord::kModel), 12);
  EXPECT_EQ(fl(s + SpriteRecord::kOrigin + 8), 3.0f);
  EXPECT_EQ(fl(s + SpriteRecord::kScale), 0.5f);
  EXPECT_EQ(fl(s + SpriteRecord::kAxis + 32), 9.0f);
  EXPECT_EQ(r32(c, s + SpriteRecord::kColor), 0x04030201u);
  EXPECT_EQ(r8(c, s + SpriteRecord::kByte), 0x77);
  EXPECT_EQ(r32(c, s + SpriteRecord::kFlags), 0x4000u);
  EXPECT_EQ(r32(c, s + SpriteRecord::kWord), 0x1234u);
}

TEST_F(ListsTest, LightsNeedIntensityRoomAndHardware) {
  f32(kFloatZero, 0.0f);
  const uint32_t origin = alloc(12);
  vec(origin, 1, 2, 3);
  auto add = [&](float intensity) { call_c(kAddSceneLight.address, origin, intensity, 0.25f, 0.5f, 0.75f, 0x99u); };
  add(0.0f);
  EXPECT_EQ(word(kSceneLightCount), 0);
  w32(c, kHardwareType, 2);
  add(100.0f);
  EXPECT_EQ(word(kSceneLightCount), 0);
  w32(c, kHardwareType, 0);
  add(100.0f);
  ASSERT_EQ(word(kSceneLightCount), 1);
  const uint32_t light = frame_record + RenderFrameRecord::kLights;
  EXPECT_EQ(fl(light + 8), 3.0f);
  EXPECT_EQ(fl(light + SceneLight::kColor + 4), 0.5f);
  EXPECT_EQ(fl(light + SceneLight::kIntensity), 100.0f);
  EXPECT_EQ(r32(c, light + SceneLight::kWord), 0x99u);
  w32(c, kSceneLightCount, 32);
  add(100.0f);
  EXPECT_EQ(word(kSceneLightCount), 32);
}

TEST_F(ListsTest, NothingIsAddedBeforeTheRendererIsRegistered) {
  w32(c, kRendererRegistered, 0);
  call_c(kAddSceneEntity.address, description);
  add_polygon(1);
  EXPECT_EQ(word(kSceneEntityCount), 0);
  EXPECT_EQ(word(kScenePolygonCount), 0);
  EXPECT_TRUE(prints.empty());
}

}  // namespace
}  // namespace recomp::engine::testing

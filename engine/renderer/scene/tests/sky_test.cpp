#include "engine/renderer/scene/tests/scene_guest.h"

namespace recomp::engine::testing {
namespace {

class SkyTest : public SceneGuest {
 public:
  SkyTest() {
    stub_at(service::kFindWorldLeaf, [this](CpuContext& g) {
      g.eax = leaf;
      ret(g);
    });
    text(0x4df804, "%f %f %f");
    // The main view being drawn: a whole window, identity axes, the eye at (1, 2, 3).
    const uint32_t main = new_view();
    vec(main + ViewRecord::kPvsOrigin, 1, 2, 3);
    std::memcpy(guest_span(c, kCurrentView, ViewRecord::kSize), guest_span(c, main, ViewRecord::kSize), ViewRecord::kSize);
    w32(c, kSceneDefinition + SceneDefinition::kSkyViewEnabled, 1);
    vec(kSceneDefinition + SceneDefinition::kSkyOrigin, 100, 200, 300);
    for (uint32_t i = 0; i < 3; ++i) f32(kSceneDefinition + SceneDefinition::kSkyAxis + 16 * i, 1.0f);
  }
  // A listed sky surface whose geometry the culling finds off screen (a face without points) or
  // not (a surface of another kind is never called off screen).
  void sky_surface(bool culled) {
    const uint32_t geometry = alloc(64);
    std::memset(guest_span(c, geometry, 64), 0, 64);
    w32(c, geometry, culled ? surface_kind::kFace : 5u);
    const uint32_t surface = alloc(16);
    words(surface, {0, default_shader, 0, geometry});
    const uint32_t n = r32(c, kSkySurfaceCount);
    w32(c, kSkySurfaces + 4 * n, surface);
    w32(c, kSkySurfaceCount, n + 1);
  }
  // The visibility origin of each view drawn since, from its draw-surface command.
  std::vector<std::array<float, 3>> drawn() {
    std::vector<std::array<float, 3>> out;
    for (uint32_t at = commands(); at < commands() + static_cast<uint32_t>(used()); at += render_command::kSurfacesSize) {
      if (r32(c, at) != render_command::kDrawSurfaces) continue;
      const uint32_t o = at + render_command::kViewCopy + ViewRecord::kPvsOrigin;
      out.push_back({fl(o), fl(o + 4), fl(o + 8)});
    }
    return out;
  }
  void check_restored() {
    EXPECT_EQ(fl(kCurrentView + ViewRecord::kPvsOrigin + 8), 3.0f);
    EXPECT_EQ(word(kPortalCameraPass), 0);
    EXPECT_EQ(word(kSkySurfaceCount), 0);
  }
  uint32_t leaf = 1;
};

TEST_F(SkyTest, DrawnFromTheScenesSkyCamera) {
  sky_surface(true);
  sky_surface(false);
  call_c(kDrawSkyView.address);
  EXPECT_EQ(drawn(), (std::vector<std::array<float, 3>>{{100, 200, 300}}));
  EXPECT_EQ(word(kScenePortalCamera), 1);
  check_restored();

  // Once per scene.
  sky_surface(false);
  call_c(kDrawSkyView.address);
  EXPECT_EQ(drawn().size(), 1u);
}

TEST_F(SkyTest, CameraFromTheVariables) {
  var(kSkyCameraOverrideVariable, 1);
  var(kSkyCameraTextVariable, 0, "5 6 7");
  sky_surface(false);
  call_c(kDrawSkyView.address);
  EXPECT_EQ(drawn(), (std::vector<std::array<float, 3>>{{5, 6, 7}}));
  check_restored();
}

TEST_F(SkyTest, TwoNumberCameraTextGivesAWarningAndNoSkyView) {
  var(kSkyCameraOverrideVariable, 1);
  const uint32_t camera = var(kSkyCameraTextVariable, 0, "5 6");
  sky_surface(false);
  call_c(kDrawSkyView.address);
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(word(kScenePortalCamera), 1);
  ASSERT_FALSE(prints.empty());
  EXPECT_EQ(prints.back().level, 3);
  EXPECT_EQ(prints.back().format, 0x4fa278u);
  EXPECT_EQ(prints.back().args[0], r32(c, camera + ConsoleVariable::kText));
}

TEST_F(SkyTest, AllCulledOrNoLeafDrawsNothing) {
  sky_surface(true);
  sky_surface(true);
  call_c(kDrawSkyView.address);
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(word(kScenePortalCamera), 0);  // a later view of the scene may still draw it

  sky_surface(false);
  leaf = 0;
  call_c(kDrawSkyView.address);
  EXPECT_TRUE(drawn().empty());
  check_restored();
}

TEST_F(SkyTest, NotDrawnWhenNotAllowedOrNested) {
  sky_surface(false);
  w32(c, kSceneDefinition + SceneDefinition::kSkyViewEnabled, 0);
  call_c(kDrawSkyView.address);
  EXPECT_TRUE(drawn().empty());
  w32(c, kSceneDefinition + SceneDefinition::kSkyViewEnabled, 1);
  w32(c, kPortalCameraPass, 1);
  call_c(kDrawSkyView.address);
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(prints.back().format, 0x4fa2a0u);
}

TEST_F(SkyTest, ClearingBoundsDuringTheSkyViewKeepsTheMainViews) {
  call_c(kClearSkyBounds.address);
  EXPECT_EQ(fl(kSkyBoxMins), 8192.0f);
  EXPECT_EQ(fl(kSkyBoxMaxs + 8), -8192.0f);
  const uint32_t node = alloc(32);
  vec(node + 8, -5, 0, 1);
  vec(node + 20, 5, 10, 2);
  w32(c, kSkyNode, node);
  for (int i = 0; i < 33; ++i) call_c(kNoteSkySurface.address, 0x1000u + static_cast<uint32_t>(i));
  EXPECT_EQ(word(kSkySurfaceCount), 32);
  EXPECT_EQ(r32(c, kSkySurfaces + 4 * 31), 0x101fu);
  EXPECT_EQ(fl(kSkyBoxMins), -5.0f);
  EXPECT_EQ(fl(kSkyBoxMaxs + 4), 10.0f);

  w32(c, kPortalCameraPass, 1);
  call_c(kClearSkyBounds.address);
  EXPECT_EQ(word(kSkySurfaceCount), 32);
  EXPECT_EQ(r32(c, kSkyNode), node);
  EXPECT_EQ(fl(kSkyBoxMins), -5.0f);
}

TEST_F(SkyTest, SkySurfacesMetInTheSkyViewWarnOncePerSecond) {
  w32(c, kPortalCameraPass, 1);
  w32(c, kSkyWarningTime, 0);
  for (int32_t time : {5000, 5500, 6001}) {
    w32(c, kSceneTime, static_cast<uint32_t>(time));
    call_c(kNoteSkySurface.address, 0x1000u);
  }
  EXPECT_EQ(prints.size(), 2u);
  EXPECT_EQ(word(kSkyWarningTime), 6001);
  EXPECT_EQ(word(kSkySurfaceCount), 0);
}

TEST_F(SkyTest, NoiseTablesFollowTheGuestRandomSequence) {
  f32(0x4d566c, 1.0f / 32767.0f);
  f64(kDoubleOne, 1.0);
  f32(0x4d5f74, 256.0f / 32768.0f);
  call_c(kBuildNoiseTables.address);
  std::vector<uint32_t> first(512);
  for (uint32_t i = 0; i < 512; ++i) first[i] = r32(c, kNoiseValues + 4 * i);
  call_c(kBuildNoiseTables.address);
  uint32_t seed = 1001;
  auto next = [&seed] {
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((seed >> 16) & 0x7fff);
  };
  for (uint32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(r32(c, kNoiseValues + 4 * i), first[i]);
    const double r1 = next();
    EXPECT_EQ(fl(kNoiseValues + 4 * i), static_cast<float>(r1 * static_cast<double>(1.0f / 32767.0f) * 2 - 1.0)) << i;
    const int32_t r2 = next();
    EXPECT_EQ(r32(c, kNoisePermutation + 4 * i), static_cast<uint32_t>(r2 / 128)) << i;
  }
}

}  // namespace
}  // namespace recomp::engine::testing

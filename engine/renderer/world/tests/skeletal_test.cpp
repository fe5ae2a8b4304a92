// Skeletal entities: frame look-ups, culling, pose blending and composition, surface queueing and
// the entity's road through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/renderer/world/tests/model_guest.h"

namespace recomp::engine::testing {
namespace {

using Quat = std::array<double, 4>;

// A key turning by degrees about z, at a position in 1/64 units.
ModelGuest::KeyWords turn_z(double degrees, int16_t x = 0, int16_t y = 0, int16_t z = 0) {
  const double h = degrees * std::numbers::pi / 360.0;
  return {0, 0, static_cast<int16_t>(std::lround(std::sin(h) * 16384)),
          static_cast<int16_t>(std::lround(std::cos(h) * 16384)), x, y, z};
}
Quat decoded(const ModelGuest::KeyWords& k) {
  return {k[0] / 16384.0, k[1] / 16384.0, k[2] / 16384.0, k[3] / 16384.0};
}
Quat slerp(Quat from, Quat to, double t) {
  double cosine = from[0] * to[0] + from[1] * to[1] + from[2] * to[2] + from[3] * to[3];
  if (cosine < 0) {
    cosine = -cosine;
    for (double& e : to) e = -e;
  }
  double k0 = 1 - t, k1 = t;
  if (1 - cosine > 1e-6) {
    const double omega = std::acos(cosine);
    k0 = std::sin((1 - t) * omega) / std::sin(omega);
    k1 = std::sin(t * omega) / std::sin(omega);
  }
  return {k0 * from[0] + k1 * to[0], k0 * from[1] + k1 * to[1], k0 * from[2] + k1 * to[2], k0 * from[3] + k1 * to[3]};
}
// Where Mat3ApplyToVec3 takes (1, 0, 0) through the matrix of q: the matrix's first row.
std::array<double, 3> along_x(const Quat& q) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  return {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)};
}
Quat product(const Quat& a, const Quat& b) {
  return {a[3] * b[0] + b[3] * a[0] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] + b[3] * a[1] + a[2] * b[0] - a[0] * b[2],
          a[3] * b[2] + b[3] * a[2] + a[0] * b[1] - a[1] * b[0], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

class SkeletalModels : public ModelGuest {
 public:
  // A skeleton of the given bones and one surface, animation 0 (handle 30) with the frames given.
  void model_with(const std::vector<Bone>& bones, const std::vector<std::vector<KeyWords>>& frames,
                  std::vector<SurfaceShaders> surfaces = {{{0}}}) {
    file = skeleton(40, bones, std::vector<Mesh>(surfaces.size()));
    anim = animation(30, frames);
    def = definition(40, {30, 31}, surfaces);
    e = entity();
    w32(c, e + SceneEntity::kSlotActive, 1);
    f32(e + SceneEntity::kBlendWeight, -1.0f);
    f32(e + SceneEntity::kSecondBlendWeight, -1.0f);
  }
  void draw(int32_t hidden = 0) {
    call_c(kAddSkeletalModelSurfaces.address, e, model, def, hidden);
  }
  uint32_t pose(uint32_t i) { return kSkeletalPosePool + BonePose::kSize * (r32(c, e + SceneEntity::kFirstPose) + i); }
  void expect_rotation(uint32_t i, const Quat& q) {
    for (uint32_t j = 0; j < 4; ++j) EXPECT_NEAR(fl(pose(i) + 4 * j), q[j], 2e-5) << "bone " << i << " component " << j;
  }
  void expect_position(uint32_t i, double x, double y, double z) {
    EXPECT_NEAR(fl(pose(i) + 16), x, 1e-5) << "bone " << i;
    EXPECT_NEAR(fl(pose(i) + 20), y, 1e-5) << "bone " << i;
    EXPECT_NEAR(fl(pose(i) + 24), z, 1e-5) << "bone " << i;
  }
  uint32_t file = 0, anim = 0, def = 0, e = 0;
};

TEST_F(SkeletalModels, AnimationFrameLookUpRepairsNumbers) {
  struct Case {
    const char* name;
    int32_t animation;
    int16_t frame;
    bool loaded;
    uint32_t expected_frame;  // of animation 0 (or 1 for the valid pair)
    uint32_t warning;
    int32_t animation_after;
    int16_t frame_after;
  };
  const Case cases[] = {
      {"valid pair", 1, 2, true, 2, 0, 1, 2},
      {"animation = count", 2, 1, true, 0, kAnimationRangeText, 0, 0},
      {"frame -1", 1, -1, true, 0, kAnimationFrameRangeText, 1, 0},
      {"frame = count", 1, 3, true, 0, kAnimationFrameRangeText, 1, 0},
      {"file not loaded", 1, 0, false, 0, kAnimationFileMissingText, 1, 0},
  };
  const uint32_t a0 = animation(30, {{turn_z(0)}});
  const uint32_t a1 = animation(31, {{turn_z(0), turn_z(0)}, {turn_z(0), turn_z(0)}, {turn_z(0), turn_z(0)}});
  const uint32_t d = definition(-1, {30, 31}, {});
  const uint32_t slots = zeroed(8);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    messages.clear();
    if (!k.loaded) animation_of.erase(31);
    w32(c, slots, static_cast<uint32_t>(k.animation));
    w16(c, slots + 4, static_cast<uint16_t>(k.frame));
    const uint32_t got = call_c<uint32_t>(kGetAnimationFrame.address, model, d, slots, slots + 4);
    const uint32_t file = k.animation_after == 1 ? a1 : a0;
    EXPECT_EQ(got, k.loaded ? frame_of(file, k.expected_frame) : 0u);
    EXPECT_EQ(word(slots), k.animation_after);
    EXPECT_EQ(static_cast<int16_t>(r16(c, slots + 4)), k.frame_after);
    ASSERT_EQ(messages.size(), k.warning ? 1u : 0u);
    if (k.warning) {
      EXPECT_EQ(messages[0].format, k.warning);
      const auto& args = messages[0].args;
      EXPECT_NE(std::find(args.begin(), args.end(), static_cast<int32_t>(model)), args.end());
    }
    animation_of[31] = a1;
  }
}

TEST_F(SkeletalModels, SphereFogIndexTakesTheFirstRecordHoldingTheBox) {
  const uint32_t world = zeroed(WorldRecord::kSize);
  const uint32_t fogs = zeroed(FogVolume::kSize * 3);
  w32(c, world + WorldRecord::kFogs, fogs);
  vec(fogs + FogVolume::kSize + FogVolume::kMins, 0, 0, 0);
  vec(fogs + FogVolume::kSize + FogVolume::kMaxs, 10, 10, 10);
  vec(fogs + 2 * FogVolume::kSize + FogVolume::kMins, 5, 5, 5);
  vec(fogs + 2 * FogVolume::kSize + FogVolume::kMaxs, 20, 20, 20);
  const uint32_t centre = zeroed(12);
  struct Case {
    const char* name;
    float x, y, z, radius;
    int32_t fogs, no_world_flag, portal;
    bool world;
    int32_t expected;
  };
  const Case cases[] = {
      {"inside both: the lower record", 8, 8, 6, 1, 3, 0, 0, true, 1},
      {"only the second", 15, 15, 15, 1, 3, 0, 0, true, 2},
      {"touching the first on x", 11, 5, 5, 1, 2, 0, 0, true, 0},
      {"only the placeholder record", 5, 5, 5, 1, 1, 0, 0, true, 0},
      {"scene without the world", 5, 5, 5, 1, 3, 1, 0, true, 0},
      {"portal camera pass", 5, 5, 5, 1, 3, 0, 1, true, 0},
      {"no world loaded", 5, 5, 5, 1, 3, 0, 0, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    w32(c, world + WorldRecord::kFogCount, static_cast<uint32_t>(k.fogs));
    w32(c, kWorldPointer, k.world ? world : 0);
    w32(c, kSceneDefinition + SceneDefinition::kFlags, static_cast<uint32_t>(k.no_world_flag));
    w32(c, kPortalCameraPass, static_cast<uint32_t>(k.portal));
    vec(centre, k.x, k.y, k.z);
    EXPECT_EQ(call_c<int32_t>(kFindSphereFogIndex.address, centre, k.radius), k.expected);
  }
}

TEST_F(SkeletalModels, CullingCountsOneSphereAndOneBoxOutcome) {
  struct Case {
    const char* name;
    bool two_frames, skip_spheres;
    std::deque<int32_t> spheres;
    int32_t box, expected;
    size_t sphere_tests, box_tests;
    std::array<int32_t, 6> counted;  // sphere in, clip, out, box in, clip, out
  };
  const Case cases[] = {
      {"one frame inside", false, false, {0}, 0, 0, 1, 0, {1, 0, 0, 0, 0, 0}},
      {"one frame outside", false, false, {2}, 0, 2, 1, 0, {0, 0, 1, 0, 0, 0}},
      {"one frame crossing: the box decides", false, false, {1}, 2, 2, 1, 1, {0, 1, 0, 0, 0, 1}},
      {"two frames disagreeing", true, false, {0, 1}, 1, 1, 2, 1, {0, 0, 0, 0, 1, 0}},
      {"two frames both outside", true, false, {2, 2}, 0, 2, 2, 0, {0, 0, 1, 0, 0, 0}},
      {"two frames both crossing", true, false, {1, 1}, 0, 0, 2, 1, {0, 1, 0, 1, 0, 0}},
      {"no sphere test", false, true, {}, 1, 1, 0, 1, {0, 0, 0, 0, 1, 0}},
  };
  const uint32_t a = animation(30, {{turn_z(0)}, {turn_z(0)}});
  e = entity();
  f32(kModelScale, 2.0f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (uint32_t i = 6; i < 12; ++i) w32(c, kFrontEndCounters + 4 * i, 0);
    sphere_answers = k.spheres;
    sphere_radii.clear();
    boxes.clear();
    box_answer = k.box;
    w32(c, e + SceneEntity::kScaledAxes, k.skip_spheres ? 1 : 0);
    const uint32_t f0 = frame_of(a, 0), f1 = frame_of(a, k.two_frames ? 1 : 0);
    EXPECT_EQ(call_c<int32_t>(kCullSkeletalModel.address, 0u, e, f0, f1), k.expected);
    EXPECT_EQ(sphere_radii.size(), k.sphere_tests);
    EXPECT_EQ(boxes.size(), k.box_tests);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(word(kFrontEndCounters + 4 * (6 + i)), k.counted[i]) << i;
    if (!sphere_radii.empty()) {
      EXPECT_EQ(sphere_radii[0], 20.0f);
    }  // the model scale times the frame's radius
  }
}

TEST_F(SkeletalModels, CullingBoxSpansBothFramesAndStretchesAlongTheMovement) {
  const uint32_t a = animation(30, {{turn_z(0)}, {turn_z(0)}});
  const uint32_t f0 = frame_of(a, 0), f1 = frame_of(a, 1);
  vec(f1 + AnimationFrame::kMins, 2, -3, -1);
  vec(f1 + AnimationFrame::kMaxs, 4, 0, 1);
  e = entity();
  w32(c, e + SceneEntity::kFlags, kEntityStretchByMovement);
  vec(e + SceneEntity::kOrigin, 10, 20, 30);
  vec(e + SceneEntity::kCameraPoint, 12, 15, 30);  // moved by (-2, 5, 0)
  f32(kModelScale, 2.0f);
  vec(kModelOffset, 1, 0, 0);
  sphere_answers = {0, 1};
  box_answer = 0;
  EXPECT_EQ(call_c<int32_t>(kCullSkeletalModel.address, 0u, e, f0, f1), 0);
  ASSERT_EQ(boxes.size(), 1u);
  const std::array<float, 6> expected{-1 - 2, -6, -2, 9, 2 + 5, 2};
  EXPECT_EQ(boxes[0], expected);

  // A second frame that could not be found: the first frame alone decides.
  sphere_answers = {0};
  sphere_radii.clear();
  const std::string trace = trace_of([&] { EXPECT_EQ(call_c<int32_t>(kCullSkeletalModel.address, 0u, e, f0, 0u), 0); });
  EXPECT_EQ(sphere_radii.size(), 1u);
  EXPECT_NE(trace.find("no second frame"), std::string::npos);
}

TEST_F(SkeletalModels, BlendingOfOneSlot) {
  const KeyWords k0 = turn_z(0, 64, 0, 0), k1 = turn_z(60, 0, 128, 0), k2 = turn_z(90, 0, 0, 192);
  struct Case {
    const char* name;
    int32_t lerp;
    uint32_t second_frame;
    float t, w;
    Quat rotation;
    std::array<double, 3> position;
  };
  const Quat q0 = decoded(k0), q1 = decoded(k1), q2 = decoded(k2);
  const Case cases[] = {
      {"interpolation off", 0, 1, 0.5f, -1.0f, q0, {1, 0, 0}},
      {"second frame equal to the first", 1, 0, 0.5f, -1.0f, q0, {1, 0, 0}},
      {"halfway", 1, 1, 0.25f, -1.0f, slerp(q1, q0, 0.75), {0.75, 0.5, 0}},
      {"t 0 with a blend weight of 0.25", 1, 1, 0.0f, 0.25f, slerp(q2, q0, 0.25), {0.25, 0, 2.25}},
      {"blend weight exactly 0", 1, 1, 0.5f, 0.0f, q2, {0, 0, 3}},
      {"three keys", 1, 1, 0.5f, 0.5f, slerp(q2, slerp(q1, q0, 0.5), 0.5), {0.25, 0.5, 1.5}},
      {"NaN blend weight: none", 0, 1, 0.5f, std::nanf(""), q0, {1, 0, 0}},
  };
  model_with({{-1, 0}}, {{k0}, {k1}, {k2}});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    variable(kModelLerpVariable, k.lerp);
    w32(c, kWorldDrawCounter, 0);
    w16(c, e + SceneEntity::kFrame0, 0);
    w16(c, e + SceneEntity::kFrame1, static_cast<uint16_t>(k.second_frame));
    w16(c, e + SceneEntity::kBlendFrame, 2);
    f32(e + SceneEntity::kLerpFraction, k.t);
    f32(e + SceneEntity::kBlendWeight, k.w);
    draw();
    expect_rotation(0, k.rotation);
    expect_position(0, k.position[0], k.position[1], k.position[2]);
  }
}

TEST_F(SkeletalModels, TwoSlotsDriveTheirOwnGroupsOnly) {
  // Slot A: animation 0 (frame 0 turns 30 degrees); slot B: animation 1 (frame 0 turns 90).
  model_with({{-1, 1}, {-1, 0}, {-1, 2}}, {{turn_z(30, 64), turn_z(30, 64), turn_z(30, 64)}});
  animation(31, {{turn_z(90, 0, 64), turn_z(90, 0, 64), turn_z(90, 0, 64)}});
  w32(c, e + SceneEntity::kSecondSlotActive, 1);
  w32(c, e + SceneEntity::kSecondAnimation0, 1);
  w32(c, e + SceneEntity::kSecondAnimation1, 1);
  f32(e + SceneEntity::kSecondBlendWeight, -1.0f);
  draw();
  expect_position(0, 1, 0, 0);
  expect_position(1, 0, 1, 0);
  expect_position(2, 0, 1, 0);
  expect_rotation(0, decoded(turn_z(30)));
  expect_rotation(2, decoded(turn_z(90)));
  // Slot B's blend frame is looked up although its weight is negative.
  EXPECT_EQ(animation_file_calls, 5);
}

TEST_F(SkeletalModels, ShortAnimationGivesTheMissingBonesTheIdentityPose) {
  model_with({{-1, 0}, {-1, 0}}, {{turn_z(45, 64, 64, 64)}});
  const std::string trace = trace_of([&] { draw(); });
  expect_rotation(0, decoded(turn_z(45)));
  expect_rotation(1, {0, 0, 0, 1});
  expect_position(1, 0, 0, 0);
  EXPECT_NE(trace.find("identity pose"), std::string::npos);
}

TEST_F(SkeletalModels, CompositionChainsParentsControllersAndTheOffset) {
  // Root turned 90 degrees at (1, 0, 0); child one unit along its x; grandchild one more.
  model_with({{-1, 0}, {0, 0}, {1, 0}}, {{turn_z(90, 64), turn_z(0, 64), turn_z(0, 64)}});
  vec(def + ModelDefinition::kOriginOffset, 0, 0, 4);
  f32(e + SceneEntity::kScale, 0.5f);  // the offset is scaled, the bone positions are not
  const Quat root = decoded(turn_z(90));
  const Quat e1 = {0, std::sin(0.25), 0, std::cos(0.25)}, e2 = {std::sin(0.5), 0, 0, std::cos(0.5)};
  w32(c, e + SceneEntity::kControllersOn, 1);
  const int32_t bones[5] = {-1, 1, 1, 250, 7};  // two on bone 1: the later wins; 250 and 7 are no bones
  for (uint32_t j = 0; j < 5; ++j) {
    w32(c, e + SceneEntity::kControllerBones + 4 * j, static_cast<uint32_t>(bones[j]));
    const Quat& q = j == 2 ? e2 : e1;
    for (uint32_t k = 0; k < 4; ++k) f32(e + SceneEntity::kControllerRotations + 16 * j + 4 * k, static_cast<float>(q[k]));
  }
  const std::string trace = trace_of([&] { draw(); });
  expect_rotation(0, root);
  expect_position(0, 1, 0, 2);
  const Quat child = product(product(decoded(turn_z(0)), root), e2);
  expect_rotation(1, child);
  // Positions go through the parent's matrix as Mat3ApplyToVec3 takes it: x along its first row.
  const auto step1 = along_x(root);
  expect_position(1, 1 + step1[0], step1[1], 2 + step1[2]);
  const Quat grandchild = product(decoded(turn_z(0)), child);
  expect_rotation(2, grandchild);
  const auto step2 = along_x(child);
  expect_position(2, 1 + step1[0] + step2[0], step1[1] + step2[1], 2 + step1[2] + step2[2]);
  for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(word(kBoneControllerSlots + 4 * i), 0) << i;
  EXPECT_NE(trace.find("bone controller"), std::string::npos);
}

TEST_F(SkeletalModels, EntityRoad) {
  model_with({{-1, 0}}, {{turn_z(0)}});
  w32(c, e + SceneEntity::kSlotActive, 0);
  draw();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].format, kNoAnimationSlotText);
  EXPECT_TRUE(queued.empty());

  // The pool takes exactly 2000 records.
  w32(c, e + SceneEntity::kSlotActive, 1);
  const uint32_t ten = skeleton(40, std::vector<Bone>(10, {-1, 0}));
  messages.clear();
  w32(c, kWorldDrawCounter, 1990);
  draw();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(word(kWorldDrawCounter), 2000);
  EXPECT_EQ(word(e + SceneEntity::kFirstPose), 1990);
  EXPECT_EQ(r32(c, e + SceneEntity::kModelDefinition), def);
  skeleton(40, std::vector<Bone>(11, {-1, 0}));
  w32(c, kWorldDrawCounter, 1990);
  draw();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].format, kPosePoolFullText);
  EXPECT_EQ(word(kWorldDrawCounter), 1990);
  (void)ten;

  // Slot A culled: slot B's frames are not looked up.
  skeleton(40, {{-1, 0}});
  w32(c, e + SceneEntity::kSecondSlotActive, 1);
  sphere_answers = {2};
  animation_file_calls = 0;
  queued.clear();
  draw();
  EXPECT_EQ(animation_file_calls, 2);
  EXPECT_TRUE(queued.empty());
  w32(c, e + SceneEntity::kSecondSlotActive, 0);

  // A portal view writes its own fraction; projected radius 0 gives one minus the biases.
  f32(e + SceneEntity::kDetailFraction, 0.125f);
  w32(c, kCurrentView + ViewRecord::kIsPortal, 1);
  projected = 0;
  variable(kLodBiasVariable, 0, 0.25f);
  f32(def + ModelDefinition::kDetailBias, 0.125f);
  draw();
  EXPECT_EQ(fl(e + SceneEntity::kPortalDetailFraction), 0.625f);
  EXPECT_EQ(fl(e + SceneEntity::kDetailFraction), 0.125f);
  w32(c, kCurrentView + ViewRecord::kIsPortal, 0);
  projected = 0.5;
  variable(kLodScaleVariable, 0, 50.0f);  // capped at 20
  f32(def + ModelDefinition::kDetailScale, 0.1f);
  draw();
  EXPECT_FLOAT_EQ(fl(e + SceneEntity::kDetailFraction), static_cast<float>(0.5 * (20 * static_cast<double>(0.1f)) - 0.375));
}

TEST_F(SkeletalModels, SurfaceQueueing) {
  const uint32_t plain = shader(3.0f), casting = shader(4.0f), variant = shader(5.0f), second = shader(6.0f);
  const uint32_t custom = shader(7.0f), skinned = shader(8.0f);
  const int32_t h_plain = static_cast<int32_t>(shader_handle(plain)), h_casting = static_cast<int32_t>(shader_handle(casting));
  const int32_t h_variant = static_cast<int32_t>(shader_handle(variant)), h_second = static_cast<int32_t>(shader_handle(second));
  // A skin of one entry, and one without entries.
  const uint32_t skin = zeroed(SurfaceShaderList::kSize), empty_skin = zeroed(SurfaceShaderList::kSize);
  const uint32_t entry = zeroed(SurfaceShaderEntry::kSize);
  w32(c, entry + SurfaceShaderEntry::kShader, skinned);
  w32(c, skin + SurfaceShaderList::kCount, 1);
  w32(c, skin + SurfaceShaderList::kEntries, entry);
  w32(c, kSurfaceShaderLists + 4, skin);
  w32(c, kSurfaceShaderLists + 8, empty_skin);
  w32(c, kSurfaceShaderListCount, 3);

  struct Case {
    const char* name;
    std::vector<int32_t> shaders;
    uint32_t surface_flags, entity_flags;
    int32_t variant, skin, shadow_mode, hidden;
    bool custom;
    std::vector<uint32_t> expected;  // shaders queued, in order
    const char* mended;
  };
  constexpr uint32_t kShadows = kEntityVolumeShadow | kEntityCastsShadow | kEntityProjectedShadow;
  const uint32_t volume = 0x5100, projected_shadow = 0x5200;
  const Case cases[] = {
      {"own first shader", {h_plain, h_variant}, 0, 0, 0, 0, 0, 0, false, {plain}, nullptr},
      {"variant bits", {h_plain, h_variant}, 1, 0, 0, 0, 0, 0, false, {variant}, nullptr},
      {"variant at the count: the first", {h_plain, h_variant}, 2, 0, 0, 0, 0, 0, false, {plain}, nullptr},
      {"variant -1: the first", {h_plain, h_variant}, 0, 0, -1, 0, 0, 0, false, {plain}, "variant"},
      {"hidden surface", {h_plain}, kSurfaceHidden, 0, 0, 0, 0, 0, false, {}, nullptr},
      {"entity shader replaces", {h_plain}, 0, 0, 0, 0, 0, 0, true, {custom}, nullptr},
      {"entity shader as overlay", {h_plain}, 0, kEntityShaderOverlay, 0, 0, 0, 0, true, {plain, custom}, nullptr},
      {"skin", {h_plain}, 0, 0, 0, 1, 0, 0, false, {skinned}, nullptr},
      {"skin at the count: own", {h_plain}, 0, 0, 0, 3, 0, 0, false, {plain}, nullptr},
      {"skin without entries: own", {h_plain}, 0, 0, 0, 2, 0, 0, false, {plain}, "skin without entries"},
      {"two passes", {h_plain, h_variant, h_second}, kSurfaceTwoPass, 0, 0, 0, 0, 0, false, {plain, variant}, nullptr},
      {"two passes, pair bit", {h_plain, h_variant, h_second, h_plain}, kSurfaceTwoPass | 2, 0, 0, 0, 0, 0, false,
       {second, plain}, nullptr},
      {"two passes past the list: first", {h_plain, h_variant, h_second}, kSurfaceTwoPass | 2, 0, 0, 0, 0, 0, false,
       {second, plain}, "variant"},
      {"two passes with one shader", {h_casting}, kSurfaceTwoPass, 0, 0, 0, 0, 0, false, {casting}, nullptr},
      {"volume shadow", {h_casting}, 0, kShadows, 0, 0, 2, 0, false, {volume, casting}, nullptr},
      {"volume shadow needs the sort", {h_plain}, 0, kShadows, 0, 0, 2, 0, false, {plain}, nullptr},
      {"no volume shadow flag", {h_casting}, 0, kShadows | kEntityNoVolumeShadow, 0, 0, 2, 0, false, {casting}, nullptr},
      {"hidden: projected shadow and overlay only", {h_casting}, 0, kShadows | kEntityShaderOverlay, 0, 0, 3, 1, true,
       {projected_shadow, custom}, nullptr},
      {"shader index outside the table", {900}, 0, 0, 0, 0, 0, 0, false, {default_shader}, "shader index"},
  };
  const int32_t h_custom = static_cast<int32_t>(shader_handle(custom));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    model_with({{-1, 0}}, {{turn_z(0)}}, {{k.shaders}});
    w8(c, e + SceneEntity::kSurfaceFlags, static_cast<uint8_t>(k.surface_flags));
    w32(c, e + SceneEntity::kFlags, k.entity_flags);
    w32(c, e + SceneEntity::kShaderVariant, static_cast<uint32_t>(k.variant));
    w32(c, e + SceneEntity::kSkin, static_cast<uint32_t>(k.skin));
    w32(c, e + SceneEntity::kCustomShader, k.custom ? static_cast<uint32_t>(h_custom) : 0);
    variable(kShadowVariable, k.shadow_mode);
    queued.clear();
    const uint32_t surface = file + r32(c, file + SkeletalModelFile::kSurfaces);
    const std::string trace = trace_of([&] { draw(k.hidden); });
    std::vector<uint32_t> shaders;
    for (const Queued& q : queued) {
      EXPECT_EQ(q.surface, surface);
      EXPECT_EQ(q.fog, 0);
      EXPECT_EQ(q.flag, 0u);
      shaders.push_back(q.shader);
    }
    EXPECT_EQ(shaders, k.expected);
    EXPECT_EQ(r32(c, surface), (k.surface_flags & kSurfaceHidden) ? 0u : kSkeletalSurfaceKind);
    if (k.mended) {
      EXPECT_NE(trace.find(k.mended), std::string::npos) << trace;
    }
  }
}

}  // namespace
}  // namespace recomp::engine::testing

// Vertex-animated definition entities, the detail triangle counts, type-3 models and the
// bone-weighted mesh handler.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/renderer/backend/backend.h"
#include "engine/renderer/models/models.h"
#include "engine/renderer/world/tests/model_guest.h"

namespace recomp::engine::testing {
namespace {

class DefinitionModels : public ModelGuest {
 public:
  // Two surfaces over a vertex animation file of three frames (handle 50, animation 0).
  void build(int32_t skeleton_handle = -1) {
    first = shader(3.0f);
    second = shader(3.0f);
    file = vertex_animation(50, {8, 8, 8}, {Mesh{3, 0, {{0, 1, 2}}, {0, 0, 0}}, Mesh{3, 0, {{0, 1, 2}}, {0, 0, 0}}});
    def = definition(skeleton_handle, {50},
                     {{{static_cast<int32_t>(shader_handle(first))}}, {{static_cast<int32_t>(shader_handle(second))}}});
    e = entity();
  }
  void draw() { call_c(kAddDefinitionModelSurfaces.address, e); }
  uint32_t frame(uint32_t k) { return file + r32(c, file + VertexAnimationFile::kFrames) + VertexFrame::kSize * k; }
  uint32_t block(uint32_t k) {
    uint32_t b = file + r32(c, file + VertexAnimationFile::kSurfaces);
    for (uint32_t i = 0; i < k; ++i) b += r32(c, b + VertexAnimationSurface::kNext);
    return b;
  }
  uint32_t first = 0, second = 0, file = 0, def = 0, e = 0;
};

TEST_F(DefinitionModels, QueuesEachSurfaceThroughTheRing) {
  build();
  w32(c, kDefinitionSurfaceRingIndex, 2047);
  w16(c, e + SceneEntity::kFrame0, 1);
  w16(c, e + SceneEntity::kFrame1, 1);
  draw();
  // Equal frames wholly inside: one sphere test and no box.
  EXPECT_EQ(sphere_radii.size(), 1u);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(word(kFrontEndCounters + 4 * model_counter::kSphereIn), 1);
  ASSERT_EQ(queued.size(), 2u);
  const uint32_t last = kDefinitionSurfaceRing + DefinitionSurface::kSize * 2047, wrapped = kDefinitionSurfaceRing;
  EXPECT_EQ(queued[0], (Queued{last, first, 0, 0}));
  EXPECT_EQ(queued[1], (Queued{wrapped, second, 0, 0}));
  EXPECT_EQ(r32(c, last + DefinitionSurface::kKind), kDefinitionSurfaceKind);
  EXPECT_EQ(r32(c, wrapped + DefinitionSurface::kSurface0), block(1));
  EXPECT_EQ(r32(c, wrapped + DefinitionSurface::kSurface1), block(1));
  EXPECT_EQ(word(kDefinitionSurfaceRingIndex), 1);
  EXPECT_EQ(r32(c, e + SceneEntity::kModelFrame0), frame(1));
  EXPECT_EQ(r32(c, e + SceneEntity::kModelFrame1), frame(1));
  EXPECT_EQ(r32(c, e + SceneEntity::kModelDefinition), def);

  // A hidden surface uses no slot; the next one still takes its own flag byte and blocks.
  queued.clear();
  w8(c, e + SceneEntity::kSurfaceFlags, kSurfaceHidden);
  draw();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].surface, kDefinitionSurfaceRing + DefinitionSurface::kSize);
  EXPECT_EQ(queued[0].shader, second);
  EXPECT_EQ(r32(c, queued[0].surface + DefinitionSurface::kSurface0), block(1));
  EXPECT_EQ(word(kDefinitionSurfaceRingIndex), 2);

  // Hidden outside portal views: no own entries, the overlay still, and the slot is used.
  queued.clear();
  w8(c, e + SceneEntity::kSurfaceFlags, 0);
  const uint32_t overlay = shader(9.0f);
  w32(c, e + SceneEntity::kFlags, kOnlyInPortals | kEntityShaderOverlay);
  w32(c, e + SceneEntity::kCustomShader, shader_handle(overlay));
  draw();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].shader, overlay);
  EXPECT_EQ(word(kDefinitionSurfaceRingIndex), 4);
  queued.clear();
  w32(c, kCurrentView + ViewRecord::kIsPortal, 1);
  draw();
  EXPECT_EQ(queued.size(), 4u);
}

TEST_F(DefinitionModels, RepairsFrameNumbersAndStopsWithoutAFile) {
  struct Case {
    const char* name;
    int32_t animation0, animation1;
    int16_t frame0, frame1;
    std::vector<uint32_t> warnings;
    int16_t frame0_after, frame1_after;
  };
  const Case cases[] = {
      {"animation -1: its frame too", -1, 0, 2, 1, {kFirstAnimationRangeText}, 0, 1},
      {"second animation = count", 0, 1, 2, 1, {kSecondAnimationRangeText}, 2, 0},
      {"frame = count", 0, 0, 3, 1, {kFirstFrameRangeText}, 0, 1},
      {"second frame -1", 0, 0, 2, -1, {kSecondFrameRangeText}, 2, 0},
  };
  build();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    messages.clear();
    queued.clear();
    w32(c, e + SceneEntity::kAnimation0, static_cast<uint32_t>(k.animation0));
    w32(c, e + SceneEntity::kAnimation1, static_cast<uint32_t>(k.animation1));
    w16(c, e + SceneEntity::kFrame0, static_cast<uint16_t>(k.frame0));
    w16(c, e + SceneEntity::kFrame1, static_cast<uint16_t>(k.frame1));
    draw();
    std::vector<uint32_t> formats;
    for (const Message& m : messages) formats.push_back(m.format);
    EXPECT_EQ(formats, k.warnings);
    EXPECT_EQ(word(e + SceneEntity::kAnimation0), 0);
    EXPECT_EQ(word(e + SceneEntity::kAnimation1), 0);
    EXPECT_EQ(static_cast<int16_t>(r16(c, e + SceneEntity::kFrame0)), k.frame0_after);
    EXPECT_EQ(static_cast<int16_t>(r16(c, e + SceneEntity::kFrame1)), k.frame1_after);
    EXPECT_EQ(r32(c, e + SceneEntity::kModelFrame0), frame(static_cast<uint32_t>(k.frame0_after)));
    EXPECT_EQ(queued.size(), 2u);
  }

  // A file that is not loaded ends the call.
  messages.clear();
  queued.clear();
  animation_of.erase(50);
  draw();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].format, kDefinitionAnimationMissingText);
  EXPECT_TRUE(queued.empty());

  // No definition: one warning with the model.
  messages.clear();
  definition_of.clear();
  draw();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].format, kDefinitionMissingText);
  EXPECT_EQ(messages[0].args[0], static_cast<int32_t>(model));
}

TEST_F(DefinitionModels, SkeletalDefinitionsGoToTheSkeletalDrawing) {
  build(40);
  draw();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].format, kNoAnimationSlotText);
  EXPECT_EQ(animation_file_calls, 0);
}

TEST_F(DefinitionModels, CulledEntityKeepsItsResults) {
  build();
  w32(c, e + SceneEntity::kModelDefinition, 0x1234);
  w16(c, e + SceneEntity::kFrame1, 1);
  sphere_answers = {2, 2};
  draw();
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(r32(c, e + SceneEntity::kModelDefinition), 0x1234u);
  EXPECT_EQ(word(kFrontEndCounters + 4 * model_counter::kSphereOut), 1);
}

TEST_F(DefinitionModels, FogVolumeReachesEveryEntryAndStopsTheShadows) {
  build();
  const uint32_t casting = shader(4.0f);
  w32(c, definition_surface(def, 0) + ModelDefinitionSurface::kShaders, shader_handle(casting));
  w8(c, e + SceneEntity::kSurfaceFlags + 1, kSurfaceHidden);
  w32(c, e + SceneEntity::kFlags, kEntityVolumeShadow | kEntityCastsShadow);
  variable(kShadowVariable, 2);
  const uint32_t world = zeroed(WorldRecord::kSize), fogs = zeroed(2 * FogVolume::kSize);
  w32(c, world + WorldRecord::kFogCount, 2);
  w32(c, world + WorldRecord::kFogs, fogs);
  vec(fogs + FogVolume::kSize + FogVolume::kMins, -100, -100, -100);
  vec(fogs + FogVolume::kSize + FogVolume::kMaxs, 100, 100, 100);
  w32(c, kWorldPointer, world);
  draw();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].shader, casting);
  EXPECT_EQ(queued[0].fog, 1);

  // Outside every fog volume the shadow comes first.
  queued.clear();
  vec(e + SceneEntity::kOrigin, 500, 0, 0);
  draw();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0], (Queued{queued[1].surface, 0x5100, 0, 0}));
  EXPECT_EQ(queued[1].shader, casting);
}

class DetailCounts : public ModelGuest {
 public:
  // Counts of a skeletal model with the given surfaces at a fraction.
  std::pair<int32_t, int32_t> count(const std::vector<Mesh>& meshes, float fraction) {
    skeleton(40, {{-1, 0}}, meshes);
    const uint32_t d = definition(40, {}, std::vector<SurfaceShaders>(meshes.size()));
    const uint32_t e = entity();
    w32(c, e + SceneEntity::kModelDefinition, d);
    const uint32_t out = zeroed(8);
    call_c(kCountDetailTriangles.address, e, fraction, out, out + 4, 1);
    return {word(out), word(out + 4)};
  }
};

TEST_F(DetailCounts, CollapsedTrianglesAreNotKept) {
  // Vertex 2 collapses into 1, vertex 3 into 2; the third triangle repeats a vertex.
  const Mesh quad{4, 0, {{0, 1, 2}, {1, 2, 3}, {0, 0, 1}}, {0, 0, 1, 2}};
  Mesh wide{1300, 0, {{0, 1, 2}, {3, 4, 5}}, std::vector<int32_t>(1300, 0)};
  Mesh looping = quad, stray = quad, minimum = quad;
  looping.collapse[3] = 3;
  stray.triangles[1] = {1, 2, 9};
  minimum.minimum = 3;
  struct Case {
    const char* name;
    std::vector<Mesh> meshes;
    float fraction;
    int32_t kept, total;
    const char* mended;
  };
  const Case cases[] = {
      {"fraction 1", {quad}, 1.0f, 2, 3, nullptr},
      {"three of four vertexes", {quad}, 0.75f, 1, 3, nullptr},
      {"two of four", {quad}, 0.5f, 0, 3, nullptr},
      {"the minimum", {minimum}, 0.25f, 1, 3, nullptr},
      {"two surfaces", {quad, quad}, 1.0f, 4, 6, nullptr},
      {"no vertex kept", {quad}, 0.0f, 0, 3, "every triangle counted as gone"},
      {"1300 vertexes", {wide}, 0.5f, 2, 2, "malformed"},
      {"collapse not to a lower vertex", {looping}, 0.5f, 3, 3, "malformed"},
      {"triangle past the vertexes", {stray}, 1.0f, 3, 3, "malformed"},
      {"no surfaces", {}, 1.0f, 0, 0, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::pair<int32_t, int32_t> got;
    const std::string trace = trace_of([&] { got = count(k.meshes, k.fraction); });
    EXPECT_EQ(got, std::make_pair(k.kept, k.total));
    if (k.mended) {
      EXPECT_NE(trace.find(k.mended), std::string::npos) << trace;
    }
  }
}

TEST_F(DetailCounts, DisplayShowsBothCountsAsOneNumber) {
  struct Case {
    const char* name;
    int32_t triangles;
    float fraction;
    bool portal;
    float value, size, decimals;
  };
  const Case cases[] = {
      {"three triangles", 3, 0.5f, false, static_cast<float>(3 * static_cast<double>(0.1f) + 3), 2.0f, 1},
      {"a thousand", 1000, 0.25f, false, static_cast<float>(1000 * static_cast<double>(0.0001f) + 1000), 4.0f, 4},
      {"portal view: the normal fraction", 3, 0.5f, true, static_cast<float>(3 * static_cast<double>(0.1f) + 3), 2.0f, 1},
      {"fraction 0", 3, 0.0f, false, static_cast<float>(3 * static_cast<double>(0.1f) + 3),
       std::numeric_limits<float>::infinity(), 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const uint32_t first = shader(3.0f);
    Mesh mesh{3, 3, std::vector<std::array<int32_t, 3>>(static_cast<size_t>(k.triangles), {0, 1, 2}), {0, 0, 0}};
    vertex_animation(50, {8}, {mesh});
    definition(-1, {50}, {{{static_cast<int32_t>(shader_handle(first))}}});
    const uint32_t e = entity();
    variable(kLodDebugVariable, 1);
    w32(c, kCurrentView + ViewRecord::kIsPortal, k.portal ? 1 : 0);
    // The detail fraction the display reads is the normal view's, whatever this view stores.
    projected = 0;
    variable(kLodBiasVariable, 0, 1.0f - k.fraction);
    if (k.portal) {
      f32(e + SceneEntity::kDetailFraction, k.fraction);
      variable(kLodBiasVariable, 0, 1.0f);
    }
    numbers.clear();
    call_c(kAddDefinitionModelSurfaces.address, e);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0][0], k.value);
    EXPECT_EQ(numbers[0][1], k.size);
    EXPECT_EQ(numbers[0][2], k.decimals);
  }
}

TEST_F(ModelGuest, Type3ModelsQueueEverySurfaceWithItsShader) {
  const uint32_t a = shader(3.0f), b = shader(4.0f);
  const uint32_t data = zeroed(1024);
  w32(c, model + RenderModel::kBoneMesh, data);
  w32(c, kCurrentModel, model);
  w32(c, data + BoneMeshFile::kOfsLevels, 100);
  const uint32_t block = data + 100;
  w32(c, block + BoneMeshLevel::kSurfaces, 20);
  const uint32_t handles[3] = {shader_handle(b), shader_handle(a), 500};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t s = block + 20 + 200 * i;
    w32(c, s + BoneMeshSurface::kShaderIndex, handles[i]);
    w32(c, s + BoneMeshSurface::kOfsEnd, 200);
  }
  call_c(kAddType3ModelSurfaces.address, 0u);
  EXPECT_TRUE(queued.empty());
  w32(c, block + BoneMeshLevel::kSurfaceCount, 3);
  call_c(kAddType3ModelSurfaces.address, 0u);
  const std::vector<Queued> expected{
      {block + 20, b, 0, 0}, {block + 220, a, 0, 0}, {block + 420, default_shader, 0, 0}};
  EXPECT_EQ(queued, expected);
  ASSERT_EQ(messages.size(), 1u);  // the bad handle's warning
}

class BoneMeshes : public ModelGuest {
 public:
  // A surface of three vertexes, one weight each (bone 0, 1.0, offset (1, 0, 0)), one triangle,
  // over frames whose bone 0 is the identity moved by (k * 4, 0, 0) in frame k.
  uint32_t surface(uint32_t bones, uint32_t frames = 2, uint32_t triangles = 1) {
    const uint32_t frame_size = 56 + 48 * bones;
    const uint32_t header = zeroed(256 + frame_size * frames + 512);
    w32(c, header + BoneMeshFile::kNumBones, bones);
    w32(c, header + BoneMeshFile::kOfsFrames, 256);
    for (uint32_t k = 0; k < frames; ++k) {
      const uint32_t m = header + 256 + frame_size * k + 56;
      for (uint32_t b = 0; b < bones; ++b)
        for (uint32_t r = 0; r < 3; ++r) f32(m + 48 * b + 16 * r + 4 * r, 1.0f);
      f32(m + 12, 4.0f * static_cast<float>(k));
    }
    const uint32_t s = header + 256 + frame_size * frames;
    w32(c, s + BoneMeshSurface::kOfsHeader, header - s);
    w32(c, s + BoneMeshSurface::kNumVerts, 3);
    w32(c, s + BoneMeshSurface::kOfsVerts, 200);
    w32(c, s + BoneMeshSurface::kNumTriangles, triangles);
    w32(c, s + BoneMeshSurface::kOfsTriangles, 168);
    for (uint32_t j = 0; j < 3; ++j) w32(c, s + 168 + 4 * j, j);
    for (uint32_t v = 0; v < 3; ++v) {
      const uint32_t at = s + 200 + 56 * v;
      vec(at + 12, 0, 0, 1);
      f32(at + 24, 0.25f * static_cast<float>(v));
      f32(at + 28, 0.5f);
      w32(c, at + 32, 1);
      f32(at + 40, 1.0f);
      vec(at + 44, 1, 0, 0);
    }
    return s;
  }
  void on_entity(int16_t old_frame, int16_t frame, float back) {
    const uint32_t e = zeroed(SceneEntity::kSize);
    w16(c, e + SceneEntity::kFrame1, static_cast<uint16_t>(old_frame));
    w16(c, e + SceneEntity::kFrame0, static_cast<uint16_t>(frame));
    f32(e + SceneEntity::kLerpFraction, back);
    w32(c, kBackEndStateRecord + BackEndState::kCurrentEntity, e);
  }
  float position(uint32_t n, uint32_t r) { return fl(TessellationBuffer::at(TessellationBuffer::kPositions) + 16 * n + 4 * r); }
  int32_t count(uint32_t field) { return word(TessellationBuffer::at(field)); }
};

TEST_F(BoneMeshes, VertexesMoveByTheirBlendedBones) {
  struct Case {
    const char* name;
    uint32_t bones;
    int16_t old_frame, frame;
    float back;
    float x;
    const char* mended;
  };
  const Case cases[] = {
      {"equal frames: the frame's own", 1, 1, 1, 0.25f, 5, nullptr},
      {"a quarter back", 1, 0, 1, 0.25f, 4, nullptr},
      {"no back fraction", 1, 0, 1, 0.0f, 5, nullptr},
      {"129 bones: unblended", 129, 0, 1, 0.25f, 5, "128 bones"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    w32(c, TessellationBuffer::at(TessellationBuffer::kNumIndexes), 6);
    w32(c, TessellationBuffer::at(TessellationBuffer::kNumVertexes), 2);
    room.clear();
    on_entity(k.old_frame, k.frame, k.back);
    const uint32_t s = surface(k.bones);
    const std::string trace = trace_of([&] { call_c(kTessellateBoneMesh.address, s); });
    EXPECT_EQ(room, (std::vector<std::array<int32_t, 2>>{{3, 3}}));
    EXPECT_EQ(count(TessellationBuffer::kNumIndexes), 9);
    EXPECT_EQ(count(TessellationBuffer::kNumVertexes), 5);
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(word(TessellationBuffer::at(TessellationBuffer::kIndexes) + 4 * (6 + j)), 2 + static_cast<int32_t>(j));
    for (uint32_t v = 0; v < 3; ++v) {
      EXPECT_EQ(position(2 + v, 0), k.x);
      EXPECT_EQ(position(2 + v, 1), 0.0f);
      EXPECT_EQ(fl(TessellationBuffer::at(TessellationBuffer::kNormals) + 16 * (2 + v) + 8), 1.0f);
      EXPECT_EQ(fl(TessellationBuffer::at(TessellationBuffer::kTexCoords) + 16 * (2 + v)), 0.25f * static_cast<float>(v));
    }
    if (k.mended) {
      EXPECT_NE(trace.find(k.mended), std::string::npos) << trace;
    }
  }

  // A surface without triangles adds vertexes only.
  on_entity(0, 0, 0);
  call_c(kTessellateBoneMesh.address, surface(1, 1, 0));
  EXPECT_EQ(count(TessellationBuffer::kNumIndexes), 9);
  EXPECT_EQ(count(TessellationBuffer::kNumVertexes), 8);
  EXPECT_EQ(position(5, 0), 1.0f);
}

}  // namespace
}  // namespace recomp::engine::testing

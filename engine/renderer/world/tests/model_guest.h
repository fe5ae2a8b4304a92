#pragma once
// The model drawing tests' fixture: the engine guest with recording stand-ins at the view tests,
// the draw-surface queue, the projected radius, the number display, the batch room and the model
// system's look-ups, the renderer's print recorded, and builders for definitions, skeletal model
// and animation files, vertex animation files and entities.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/view/records.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/models.h"
#include "engine/renderer/world/world.h"
#include "engine/services.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

class ModelGuest : public EngineGuest, public ::testing::Test {
 public:
  struct Queued {
    uint32_t surface, shader;
    int32_t fog;
    uint32_t flag;
    bool operator==(const Queued&) const = default;
  };
  struct Message {
    uint32_t format;
    std::vector<int32_t> args;  // the words after the format
  };

  ModelGuest() {
    stub_at(kTestBoundsAgainstView.address, [this](CpuContext& g) {
      sphere_radii.push_back(std::bit_cast<float>(arg(g, 2)));
      g.eax = 0;
      if (!sphere_answers.empty()) {
        g.eax = static_cast<uint32_t>(sphere_answers.front());
        sphere_answers.pop_front();
      }
      ret(g);
    });
    stub_at(kTestSurfaceAgainstView.address, [this](CpuContext& g) {
      std::array<float, 6> box{};
      for (uint32_t k = 0; k < 6; ++k) box[k] = std::bit_cast<float>(r32(g, arg(g, 1) + 4 * k));
      boxes.push_back(box);
      g.eax = static_cast<uint32_t>(box_answer);
      ret(g);
    });
    stub_at(kQueueDrawSurface.address, [this](CpuContext& g) {
      queued.push_back({arg(g, 1), arg(g, 2), static_cast<int32_t>(arg(g, 3)), arg(g, 4)});
      ret(g);
    });
    stub_at(service::kProjectRadiusOnScreen, [this](CpuContext& g) {
      fpush(g, projected);
      ret(g);
    });
    stub_at(service::kGetSkeletalModelFile, [this](CpuContext& g) {
      g.eax = skeleton_of.contains(arg(g, 1)) ? skeleton_of[arg(g, 1)] : 0;
      ret(g);
    });
    stub_at(service::kDrawNumberAtPoint, [this](CpuContext& g) {
      numbers.push_back({std::bit_cast<float>(arg(g, 2)), std::bit_cast<float>(arg(g, 3)),
                         static_cast<float>(static_cast<int32_t>(arg(g, 7)))});
      ret(g);
    });
    stub_at(service::kEnsureBatchRoom, [this](CpuContext& g) {
      room.push_back({static_cast<int32_t>(arg(g, 1)), static_cast<int32_t>(arg(g, 2))});
      ret(g);
    });
    import(renderer_import::kPrint, [this](CpuContext& g) {
      Message m{arg(g, 2), {}};
      for (uint32_t k = 3; k <= 5; ++k) m.args.push_back(static_cast<int32_t>(arg(g, k)));
      messages.push_back(m);
    });
    import(renderer_import::kGetAnimationFile, [this](CpuContext& g) {
      ++animation_file_calls;
      g.eax = animation_of.contains(arg(g, 1)) ? animation_of[arg(g, 1)] : 0;
    });
    import(renderer_import::kModelService28, [this](CpuContext& g) {
      g.eax = definition_of.contains(arg(g, 1)) ? definition_of[arg(g, 1)] : 0;
    });

    f32(kBoneRotationScale, 1.0f / 16384.0f);
    f32(kBonePositionScale, 1.0f / 64.0f);
    f32(kLodScaleLimit, 20.0f);
    f32(kFloatHalf, 1.0f);
    f32(kDetailTextHeight, 8.0f);
    f32(kDetailPlaceFactor1, 0.1f);
    f32(kDetailPlaceFactor2, 0.01f);
    f32(kMillisecondsToSeconds, 0.001f);
    f32(kDetailPlaceFactor4, 0.0001f);
    for (uint32_t cell : {kModelLerpVariable, kLodScaleVariable, kLodBiasVariable, kLodDebugVariable, kShadowVariable}) {
      variable(cell, 0);
    }
    variable(kLodScaleVariable, 1, 1.0f);
    w32(c, kSurfaceShaderListCount, 0);
    default_shader = shader(0.0f);
    w32(c, kDefaultShader, default_shader);
    w32(c, kShadowVolumeShader, 0x5100);
    w32(c, kStartupShaderA, 0x5200);
    w32(c, kRenderModelCount, 4);
    model = kRenderModels + RenderModel::kSize * 2;
    text(model, "models/thing");
  }

  // A renderer import slot that pops nothing (C convention).
  template <class F>
  void import(uint32_t slot, F fn) {
    w32(c, kRendererImportCopy + 4 * slot, stub([fn](CpuContext& g) {
          fn(g);
          ret(g);
        }));
  }

  uint32_t variable(uint32_t cell, int32_t integer, float value = 0) {
    uint32_t v = r32(c, cell);
    if (v == 0) {
      v = alloc(ConsoleVariable::kSize);
      w32(c, cell, v);
    }
    w32(c, v + ConsoleVariable::kInteger, static_cast<uint32_t>(integer));
    f32(v + ConsoleVariable::kFloat, value);
    return v;
  }

  // A registered shader with its sort value; its handle is its place in the table.
  uint32_t shader(float sort) {
    const uint32_t s = alloc(532);
    f32(s + ShaderFields::kSort, sort);
    const uint32_t handle = r32(c, kShaderCount);
    w32(c, kShaderTable + 4 * handle, s);
    w32(c, kShaderCount, handle + 1);
    return s;
  }
  uint32_t shader_handle(uint32_t s) {
    for (uint32_t h = 0; h < r32(c, kShaderCount); ++h)
      if (r32(c, kShaderTable + 4 * h) == s) return h;
    return 0xffffffff;
  }

  uint32_t zeroed(uint32_t size) {
    const uint32_t a = alloc(size);
    std::memset(guest_span(c, a, size), 0, size);
    return a;
  }
  float fl(uint32_t at) { return std::bit_cast<float>(r32(c, at)); }
  void vec(uint32_t at, float x, float y, float z) {
    f32(at, x);
    f32(at + 4, y);
    f32(at + 8, z);
  }

  // A definition with animations (their file handles) and surfaces (their shader handles).
  struct SurfaceShaders {
    std::vector<int32_t> handles;
  };
  uint32_t definition(int32_t skeleton, const std::vector<uint32_t>& animation_handles,
                      const std::vector<SurfaceShaders>& surfaces, uint32_t handle = 7) {
    const uint32_t d = zeroed(8192);
    w32(c, d + ModelDefinition::kSurfaceCount, static_cast<uint32_t>(surfaces.size()));
    w32(c, d + ModelDefinition::kAnimationCount, static_cast<uint32_t>(animation_handles.size()));
    w32(c, d + ModelDefinition::kSurfaces, 2048);
    f32(d + ModelDefinition::kScale, 1.0f);
    f32(d + ModelDefinition::kDetailScale, 1.0f);
    w32(c, d + ModelDefinition::kSkeleton, static_cast<uint32_t>(skeleton));
    for (uint32_t i = 0; i < animation_handles.size(); ++i) {
      w32(c, d + ModelDefinition::kAnimations + 4 * i, 1024 + 200 * i);
      w32(c, d + 1024 + 200 * i + ModelDefinition::kAnimationFileHandle, animation_handles[i]);
    }
    for (uint32_t i = 0; i < surfaces.size(); ++i) {
      const uint32_t s = d + 2048 + ModelDefinitionSurface::kSize * i;
      w32(c, s + ModelDefinitionSurface::kShaderCount, static_cast<uint32_t>(surfaces[i].handles.size()));
      for (uint32_t k = 0; k < surfaces[i].handles.size() && k < 4; ++k)
        w32(c, s + ModelDefinitionSurface::kShaders + 4 * k, static_cast<uint32_t>(surfaces[i].handles[k]));
    }
    w32(c, model + RenderModel::kDefinitionHandle, handle);
    definition_of[handle] = d;
    return d;
  }
  uint32_t definition_surface(uint32_t d, uint32_t i) {
    return d + r32(c, d + ModelDefinition::kSurfaces) + ModelDefinitionSurface::kSize * i;
  }

  // A skeletal animation file: keys[frame][bone] = rotation x, y, z, w then position x, y, z.
  using KeyWords = std::array<int16_t, 7>;
  uint32_t animation(uint32_t handle, const std::vector<std::vector<KeyWords>>& keys, float radius = 10.0f) {
    const uint32_t bones = keys.empty() ? 0 : static_cast<uint32_t>(keys[0].size());
    const uint32_t stride = 40 + 16 * bones;
    const uint32_t f = zeroed(128 + stride * static_cast<uint32_t>(keys.size()));
    w32(c, f + SkeletalAnimationFile::kFrameCount, static_cast<uint32_t>(keys.size()));
    w32(c, f + SkeletalAnimationFile::kBoneCount, bones);
    w32(c, f + SkeletalAnimationFile::kFrames, 128);
    for (uint32_t k = 0; k < keys.size(); ++k) {
      const uint32_t frame = f + 128 + stride * k;
      vec(frame + AnimationFrame::kMins, -1, -1, -1);
      vec(frame + AnimationFrame::kMaxs, 1, 1, 1);
      f32(frame + AnimationFrame::kRadius, radius);
      for (uint32_t b = 0; b < bones; ++b)
        for (uint32_t j = 0; j < 7; ++j)
          w16(c, frame + 40 + 16 * b + (j < 4 ? 2 * j : 8 + 2 * (j - 4)), static_cast<uint16_t>(keys[k][b][j]));
    }
    animation_of[handle] = f;
    return f;
  }
  uint32_t frame_of(uint32_t file, uint32_t k) {
    return file + r32(c, file + SkeletalAnimationFile::kFrames) + k * (40 + 16 * r32(c, file + SkeletalAnimationFile::kBoneCount));
  }

  // A skeletal model file: bones (parent, group) and surfaces of triangles with a collapse map.
  struct Bone {
    int32_t parent, group;
  };
  struct Mesh {
    int32_t vertexes, minimum;
    std::vector<std::array<int32_t, 3>> triangles;
    std::vector<int32_t> collapse;
  };
  uint32_t skeleton(uint32_t handle, const std::vector<Bone>& bones, const std::vector<Mesh>& meshes = {{}}) {
    const uint32_t f = zeroed(256 + 72 * static_cast<uint32_t>(bones.size()));
    w32(c, f + SkeletalModelFile::kBoneCount, static_cast<uint32_t>(bones.size()));
    w32(c, f + SkeletalModelFile::kBones, 256);
    for (uint32_t i = 0; i < bones.size(); ++i) {
      w32(c, f + 256 + 72 * i + SkeletalBone::kParent, static_cast<uint32_t>(bones[i].parent));
      w32(c, f + 256 + 72 * i + SkeletalBone::kGroup, static_cast<uint32_t>(bones[i].group));
    }
    w32(c, f + SkeletalModelFile::kSurfaces, surface_chain(f, meshes, false));
    skeleton_of[handle] = f;
    return f;
  }
  // Surface records after the file (far enough from its header), each linked to the next.
  uint32_t surface_chain(uint32_t file, const std::vector<Mesh>& meshes, bool vertex_frames) {
    uint32_t first = 0, previous = 0;
    for (const Mesh& m : meshes) {
      const uint32_t size = 128 + 12 * static_cast<uint32_t>(m.triangles.size()) + 4 * static_cast<uint32_t>(m.collapse.size());
      const uint32_t s = zeroed(size);
      const uint32_t tri = vertex_frames ? VertexAnimationSurface::kTriangleCount : SkeletalSurface::kTriangleCount;
      const uint32_t tris = vertex_frames ? VertexAnimationSurface::kTriangles : SkeletalSurface::kTriangles;
      w32(c, s + SkeletalSurface::kVertexCount, static_cast<uint32_t>(m.vertexes));
      w32(c, s + SkeletalSurface::kMinimumVertexes, static_cast<uint32_t>(m.minimum));
      w32(c, s + tri, static_cast<uint32_t>(m.triangles.size()));
      w32(c, s + tris, 128);
      w32(c, s + SkeletalSurface::kCollapseMap, 128 + 12 * static_cast<uint32_t>(m.triangles.size()));
      for (uint32_t t = 0; t < m.triangles.size(); ++t)
        for (uint32_t j = 0; j < 3; ++j) w32(c, s + 128 + 12 * t + 4 * j, static_cast<uint32_t>(m.triangles[t][j]));
      for (uint32_t k = 0; k < m.collapse.size(); ++k)
        w32(c, s + 128 + 12 * static_cast<uint32_t>(m.triangles.size()) + 4 * k, static_cast<uint32_t>(m.collapse[k]));
      if (previous == 0) {
        first = s - file;
      } else {
        w32(c, previous + (vertex_frames ? VertexAnimationSurface::kNext : SkeletalSurface::kNext), s - previous);
      }
      previous = s;
    }
    return first;
  }
  // A vertex animation file of frames (radius each) and surfaces.
  uint32_t vertex_animation(uint32_t handle, const std::vector<float>& radii, const std::vector<Mesh>& meshes) {
    const uint32_t f = zeroed(128 + VertexFrame::kSize * static_cast<uint32_t>(radii.size()));
    w32(c, f + VertexAnimationFile::kFrameCount, static_cast<uint32_t>(radii.size()));
    w32(c, f + VertexAnimationFile::kFrames, 128);
    for (uint32_t k = 0; k < radii.size(); ++k) {
      const uint32_t frame = f + 128 + VertexFrame::kSize * k;
      vec(frame + VertexFrame::kMins, -1, -1, -1);
      vec(frame + VertexFrame::kMaxs, 1, 1, 1);
      f32(frame + VertexFrame::kRadius, radii[k]);
    }
    w32(c, f + VertexAnimationFile::kSurfaces, surface_chain(f, meshes, true));
    animation_of[handle] = f;
    return f;
  }

  uint32_t entity() {
    const uint32_t e = zeroed(SceneEntity::kSize);
    w32(c, e + SceneEntity::kModel, 2);
    f32(e + SceneEntity::kScale, 1.0f);
    w32(c, kCurrentSceneEntity, e);
    return e;
  }

  std::deque<int32_t> sphere_answers;
  std::vector<float> sphere_radii;
  std::vector<std::array<float, 6>> boxes;
  int32_t box_answer = kCullInside;
  std::vector<Queued> queued;
  std::vector<Message> messages;
  std::vector<std::array<float, 3>> numbers;  // value, size, decimals
  std::vector<std::array<int32_t, 2>> room;
  double projected = 0.5;
  int32_t animation_file_calls = 0;
  std::map<uint32_t, uint32_t> skeleton_of, animation_of, definition_of;
  uint32_t default_shader = 0, model = 0;
};

}  // namespace recomp::engine::testing

// Skeletal model entities: culling, pose blending of the two animation slots, the skeleton's
// composition with bone controllers, and the queueing of definition surfaces that the
// vertex-animated drawing shares.
#include "engine/core/variables/console_variable.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/records.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/model_drawing.h"
#include "engine/renderer/world/models.h"
#include "engine/services.h"
#include "modules/framework/math.h"

namespace recomp::engine {

namespace model_drawing {

namespace {

void count_model(CpuContext& c, uint32_t counter) {
  const uint32_t at = kFrontEndCounters + 4 * counter;
  w32(c, at, r32(c, at) + 1);
}

// A ShaderTable index of a definition surface; one outside the registered shaders goes through
// ShaderFromHandle, which answers the default shader with its warning.
uint32_t table_shader(CpuContext& c, uint32_t index_at) {
  const auto h = static_cast<int32_t>(r32(c, index_at));
  if (h >= 0 && h < static_cast<int32_t>(r32(c, kShaderCount))) return r32(c, kShaderTable + 4 * static_cast<uint32_t>(h));
  note_mended("definition surface", "shader index outside the shader table: the default shader");
  return call_c<uint32_t, kShaderFromHandle>(c, h);
}

// The slot of a surface's shader list that a variant picks: the guest indexed before the list or
// past its four slots; those pick the first slot.
uint32_t variant_slot(CpuContext& c, uint32_t definition_surface, int32_t variant, bool pair) {
  const auto used = static_cast<int32_t>(r32(c, definition_surface + ModelDefinitionSurface::kShaderCount));
  const bool fits = variant >= 0 && variant < used && variant < ModelDefinitionSurface::kShaderSlots;
  if (fits) return static_cast<uint32_t>(variant);
  if (pair || variant < used) note_mended("definition surface", "shader variant outside the surface's list: its first");
  return 0;
}

uint32_t variant_index_at(CpuContext& c, uint32_t definition_surface, int32_t variant, bool pair) {
  return definition_surface + ModelDefinitionSurface::kShaders + 4 * variant_slot(c, definition_surface, variant, pair);
}

void queue_pass(CpuContext& c, uint32_t surface, uint32_t shader, int32_t fog) {
  call_c(c, kQueueDrawSurface.address, surface, shader, fog, 0u);
}

}  // namespace

int32_t cull_model(CpuContext& c, uint32_t entity, uint32_t frame0, uint32_t frame1, uint32_t radius_field) {
  const double scale = ldf(c, kModelScale);
  if (r32(c, entity + SceneEntity::kScaledAxes) == 0) {
    const auto r0 = call_c<int32_t>(c, kTestBoundsAgainstView.address, kModelOffset,
                                    static_cast<float>(scale * ldf(c, frame0 + radius_field)));
    if (frame1 == frame0) {
      if (r0 == kCullInside) {
        count_model(c, model_counter::kSphereIn);
        return kCullInside;
      }
      if (r0 == kCullClipped) count_model(c, model_counter::kSphereClip);
      if (r0 == kCullOutside) {
        count_model(c, model_counter::kSphereOut);
        return kCullOutside;
      }
    } else {
      const auto r1 = call_c<int32_t>(c, kTestBoundsAgainstView.address, kModelOffset,
                                      static_cast<float>(scale * ldf(c, frame1 + radius_field)));
      if (r1 == r0) {
        if (r0 == kCullOutside) {
          count_model(c, model_counter::kSphereOut);
          return kCullOutside;
        }
        if (r0 == kCullInside) {
          count_model(c, model_counter::kSphereIn);
          return kCullInside;
        }
        count_model(c, model_counter::kSphereClip);
      }
    }
  }
  double movement[3] = {0, 0, 0};
  if (r32(c, r32(c, kCurrentSceneEntity) + SceneEntity::kFlags) & kEntityStretchByMovement) {
    for (uint32_t j = 0; j < 3; ++j) {
      movement[j] = rounded(ldf(c, entity + SceneEntity::kOrigin + 4 * j) - ldf(c, entity + SceneEntity::kCameraPoint + 4 * j));
    }
  }
  Local box(c, 24);
  for (uint32_t j = 0; j < 3; ++j) {
    const double offset = ldf(c, kModelOffset + 4 * j);
    double lower = scale * ldf(c, frame0 + AnimationFrame::kMins + 4 * j) + offset;
    double upper = scale * ldf(c, frame0 + AnimationFrame::kMaxs + 4 * j) + offset;
    if (frame1 != frame0) {
      const double lower1 = scale * ldf(c, frame1 + AnimationFrame::kMins + 4 * j) + offset;
      const double upper1 = scale * ldf(c, frame1 + AnimationFrame::kMaxs + 4 * j) + offset;
      if (lower1 < lower) lower = lower1;
      if (upper1 > upper) upper = upper1;
    }
    lower = rounded(lower);
    upper = rounded(upper);
    const x87::Order way = x87::cmp(movement[j], 0.0);
    if (way == x87::Order::Greater) {
      upper = upper + movement[j];
    } else {
      lower = lower + movement[j];
    }
    stf(c, box.address() + 4 * j, lower);
    stf(c, box.address() + 12 + 4 * j, upper);
  }
  const auto r = call_c<int32_t>(c, kTestSurfaceAgainstView.address, box.address());
  if (r == kCullInside) {
    count_model(c, model_counter::kBoxIn);
    return kCullInside;
  }
  if (r == kCullClipped) {
    count_model(c, model_counter::kBoxClip);
    return kCullClipped;
  }
  count_model(c, model_counter::kBoxOut);
  return kCullOutside;
}

uint32_t choose_surface_shader(CpuContext& c, uint32_t entity, uint32_t definition_surface, int32_t index,
                               uint32_t flags) {
  const int32_t variant = static_cast<int32_t>(r32(c, entity + SceneEntity::kShaderVariant)) +
                          static_cast<int32_t>(flags & kSurfaceVariantBits);
  const uint32_t custom = r32(c, entity + SceneEntity::kCustomShader);
  if (custom != 0 && !(r32(c, entity + SceneEntity::kFlags) & kEntityShaderOverlay)) {
    return call_c<uint32_t, kShaderFromHandle>(c, static_cast<int32_t>(custom));
  }
  const auto skin = static_cast<int32_t>(r32(c, entity + SceneEntity::kSkin));
  if (skin > 0 && skin < static_cast<int32_t>(r32(c, kSurfaceShaderListCount))) {
    const uint32_t list = r32(c, kSurfaceShaderLists + 4 * static_cast<uint32_t>(skin));
    const auto entries = static_cast<int32_t>(r32(c, list + SurfaceShaderList::kCount));
    if (entries >= 1) {
      const uint32_t entry = r32(c, list + SurfaceShaderList::kEntries + 4 * static_cast<uint32_t>(index % entries));
      return r32(c, entry + SurfaceShaderEntry::kShader);
    }
    // The guest divided by the empty skin's count.
    note_mended("definition surface", "skin without entries: the surface's own shaders");
  }
  return table_shader(c, variant_index_at(c, definition_surface, variant, false));
}

void queue_surface_passes(CpuContext& c, uint32_t entity, uint32_t definition_surface, uint32_t flags,
                          uint32_t shader, int32_t hidden, int32_t fog, uint32_t surface) {
  const uint32_t entity_flags = r32(c, entity + SceneEntity::kFlags);
  const auto mode = static_cast<int32_t>(r32(c, r32(c, kShadowVariable) + ConsoleVariable::kInteger));
  const bool casts = r32(c, shader + ShaderFields::kSort) == kShadowSortBits;
  if (hidden == 0 && mode == 2 && fog == 0 && !(entity_flags & kEntityNoVolumeShadow) &&
      (entity_flags & kEntityVolumeShadow) && (entity_flags & kEntityCastsShadow) && casts) {
    queue_pass(c, surface, r32(c, kShadowVolumeShader), 0);
  }
  if (mode == 3 && fog == 0 && (entity_flags & kEntityProjectedShadow) && (entity_flags & kEntityCastsShadow) && casts) {
    queue_pass(c, surface, r32(c, kStartupShaderA), 0);  // the projected-shadow shader
  }
  if (hidden == 0) {
    if ((flags & kSurfaceTwoPass) &&
        static_cast<int32_t>(r32(c, definition_surface + ModelDefinitionSurface::kShaderCount)) >= 2) {
      const int32_t pair = static_cast<int32_t>(r32(c, entity + SceneEntity::kShaderVariant)) +
                           static_cast<int32_t>(flags & kSurfacePairBit);
      queue_pass(c, surface, table_shader(c, variant_index_at(c, definition_surface, pair, true)), fog);
      queue_pass(c, surface, table_shader(c, variant_index_at(c, definition_surface, pair + 1, true)), fog);
    } else {
      queue_pass(c, surface, shader, fog);
    }
  }
  const uint32_t custom = r32(c, entity + SceneEntity::kCustomShader);
  if (custom != 0 && (entity_flags & kEntityShaderOverlay)) {
    queue_pass(c, surface, call_c<uint32_t, kShaderFromHandle>(c, static_cast<int32_t>(custom)), fog);
  }
}

}  // namespace model_drawing

namespace {

using model_drawing::FrameRef;
using model_drawing::rounded;

// The fields of one animation slot.
struct AnimationSlot {
  uint32_t fraction, weight, blend_animation, blend_frame;
};
constexpr AnimationSlot kSlotA{SceneEntity::kLerpFraction, SceneEntity::kBlendWeight, SceneEntity::kBlendAnimation,
                      SceneEntity::kBlendFrame};
constexpr AnimationSlot kSlotB{SceneEntity::kSecondLerpFraction, SceneEntity::kSecondBlendWeight,
                      SceneEntity::kSecondBlendAnimation, SceneEntity::kSecondBlendFrame};
constexpr int32_t kSlotAGroup = 1;

struct BoneKey {
  double rotation[4];
  double position[3];
};

// A bone's key in a frame, decoded; a bone past the frame's own keys (an animation with fewer
// bones than the model) gets the identity pose instead of the next frame's bytes.
BoneKey decode_key(CpuContext& c, const FrameRef& frame, int32_t bone, bool& short_frame) {
  if (bone >= frame.bones) {
    short_frame = true;
    return {{0, 0, 0, 1}, {0, 0, 0}};
  }
  const uint32_t key = frame.frame + AnimationFrame::kKeys + PackedBoneKey::kSize * static_cast<uint32_t>(bone);
  const double rotation_scale = ldf(c, kBoneRotationScale), position_scale = ldf(c, kBonePositionScale);
  BoneKey k{};
  for (uint32_t j = 0; j < 4; ++j) {
    k.rotation[j] = rounded(static_cast<int16_t>(r16(c, key + PackedBoneKey::kRotation + 2 * j)) * rotation_scale);
  }
  for (uint32_t j = 0; j < 3; ++j) {
    k.position[j] = rounded(static_cast<int16_t>(r16(c, key + PackedBoneKey::kPosition + 2 * j)) * position_scale);
  }
  return k;
}

void put_rotation(CpuContext& c, uint32_t at, const BoneKey& k) {
  for (uint32_t j = 0; j < 4; ++j) stf(c, at + 4 * j, k.rotation[j]);
}

void slerp(CpuContext& c, uint32_t from, uint32_t to, double fraction, uint32_t out) {
  call_c<void, fw::kSlerpQuaternions<EngineFw>>(c, from, to, static_cast<float>(fraction), out);
}

// One slot's local poses for the bones it drives.
void blend_slot(CpuContext& c, uint32_t entity, uint32_t model, uint32_t definition, uint32_t file, uint32_t poses,
                const AnimationSlot& slot, bool slot_a, bool both, FrameRef f0, FrameRef f1, FrameRef f2) {
  const double zero = ldf(c, kFloatZero);
  double a = 1.0, b = 0.0;
  if (r32(c, r32(c, kModelLerpVariable) + ConsoleVariable::kInteger) != 0 && f1.frame != f0.frame && f1.frame != 0) {
    b = ldf(c, entity + slot.fraction);
    a = rounded(load<double>(c, kDoubleOne) - b);
  } else if (!slot_a) {
    b = zero;
  }
  double w = ldf(c, entity + slot.weight), v = 0;
  int32_t keys = 0;
  const x87::Order weight = x87::cmp(w, zero);
  const x87::Order second = x87::cmp(b, zero);
  const bool no_second = second == x87::Order::Equal || second == x87::Order::Unordered;
  if (weight == x87::Order::Less || weight == x87::Order::Unordered) {
    w = 0;
    f2 = {};
    keys = no_second ? 1 : 2;
  } else {
    if (slot_a) f2 = model_drawing::look_up_frame(c, model, definition, entity + slot.blend_animation,
                                                  entity + slot.blend_frame);
    v = rounded(ldf(c, kFloatOne) - w);
    if (no_second) {
      keys = 2;
      f1 = f2;
      a = w;
      b = v;
    } else {
      keys = 3;
    }
    if (f2.frame == 0) --keys;
  }

  const auto bones = static_cast<int32_t>(r32(c, file + SkeletalModelFile::kBoneCount));
  uint32_t bone = file + r32(c, file + SkeletalModelFile::kBones);
  Local scratch(c, 64);
  const uint32_t q0 = scratch.address(), q1 = q0 + 16, q2 = q0 + 32, r = q0 + 48;
  bool short_frame = false;
  for (int32_t i = 0; i < bones; ++i, bone += SkeletalBone::kSize, poses += BonePose::kSize) {
    if (both && (static_cast<int32_t>(r32(c, bone + SkeletalBone::kGroup)) == kSlotAGroup) != slot_a) continue;
    const BoneKey k0 = decode_key(c, f0, i, short_frame);
    double position[3];
    if (keys == 1) {
      put_rotation(c, poses + BonePose::kRotation, k0);
      for (uint32_t j = 0; j < 3; ++j) position[j] = k0.position[j];
    } else {
      const BoneKey k1 = decode_key(c, f1, i, short_frame);
      put_rotation(c, q0, k0);
      put_rotation(c, q1, k1);
      if (keys == 2) {
        slerp(c, q1, q0, a, poses + BonePose::kRotation);
        for (uint32_t j = 0; j < 3; ++j) position[j] = k0.position[j] * a + k1.position[j] * b;
      } else {
        const BoneKey k2 = decode_key(c, f2, i, short_frame);
        put_rotation(c, q2, k2);
        slerp(c, q1, q0, a, r);
        slerp(c, q2, r, w, poses + BonePose::kRotation);
        for (uint32_t j = 0; j < 3; ++j) position[j] = (k0.position[j] * a + k1.position[j] * b) * w + k2.position[j] * v;
      }
    }
    for (uint32_t j = 0; j < 3; ++j) stf(c, poses + BonePose::kPosition + 4 * j, position[j]);
  }
  if (short_frame) note_mended("AddSkeletalModelSurfaces", "bones past the animation's own keys take the identity pose");
}

// out = a (x) b, every input read before the first store (out may be a).
void multiply_quaternions(CpuContext& c, uint32_t a, uint32_t b, uint32_t out) {
  const double ax = ldf(c, a), ay = ldf(c, a + 4), az = ldf(c, a + 8), aw = ldf(c, a + 12);
  const double bx = ldf(c, b), by = ldf(c, b + 4), bz = ldf(c, b + 8), bw = ldf(c, b + 12);
  const double x = aw * bx + bw * ax + ay * bz - az * by;
  const double y = aw * by + bw * ay + az * bx - ax * bz;
  const double z = aw * bz + bw * az + ax * by - ay * bx;
  const double w = aw * bw - ax * bx - ay * by - az * bz;
  stf(c, out, x);
  stf(c, out + 4, y);
  stf(c, out + 8, z);
  stf(c, out + 12, w);
}

void to_matrix(CpuContext& c, uint32_t rotation, uint32_t matrix) {
  call_c<void, fw::kQuaternionToMatrix<EngineFw>>(c, rotation, matrix);
}

// Local poses to model space, in bone order (parents first), with the controllers applied.
void compose_skeleton(CpuContext& c, uint32_t entity, uint32_t file, uint32_t poses) {
  const auto bones = static_cast<int32_t>(r32(c, file + SkeletalModelFile::kBoneCount));
  if (bones < 1) return;
  uint32_t bone = file + r32(c, file + SkeletalModelFile::kBones);
  Local scratch(c, 28);
  const uint32_t turned = scratch.address(), moved = turned + 16;
  for (int32_t i = 0; i < bones; ++i, bone += SkeletalBone::kSize) {
    const uint32_t pose = poses + BonePose::kSize * static_cast<uint32_t>(i);
    const uint32_t rotation = pose + BonePose::kRotation, position = pose + BonePose::kPosition;
    const uint32_t slot = kBoneControllerSlots + 4 * static_cast<uint32_t>(i);
    // The table has a slot for each of the 100 bones a model may have.
    const int32_t controller = i < kBoneControllerSlotCount ? static_cast<int32_t>(r32(c, slot)) : 0;
    const uint32_t turn = entity + SceneEntity::kControllerRotations + 16 * static_cast<uint32_t>(controller - 1);
    const auto parent = static_cast<int32_t>(r32(c, bone + SkeletalBone::kParent));
    if (parent >= 0) {
      const uint32_t up = poses + BonePose::kSize * static_cast<uint32_t>(parent);
      multiply_quaternions(c, rotation, up + BonePose::kRotation, turned);
      call_c<void, fw::kMat3ApplyToVec3<EngineFw>>(c, position, up + BonePose::kMatrix, moved);
      for (uint32_t j = 0; j < 3; ++j) {
        stf(c, position + 4 * j, ldf(c, moved + 4 * j) + ldf(c, up + BonePose::kPosition + 4 * j));
      }
      if (controller != 0) {
        multiply_quaternions(c, turned, turn, rotation);
        to_matrix(c, rotation, pose + BonePose::kMatrix);
        w32(c, slot, 0);
      } else {
        to_matrix(c, turned, pose + BonePose::kMatrix);
        for (uint32_t j = 0; j < 4; ++j) w32(c, rotation + 4 * j, r32(c, turned + 4 * j));
      }
    } else {
      if (controller != 0) {
        multiply_quaternions(c, rotation, turn, rotation);
        w32(c, slot, 0);
      }
      for (uint32_t j = 0; j < 3; ++j) stf(c, position + 4 * j, ldf(c, position + 4 * j) + ldf(c, kModelOffset + 4 * j));
      to_matrix(c, rotation, pose + BonePose::kMatrix);
    }
  }
}

}  // namespace

int32_t CullSkeletalModel(CpuContext& c, uint32_t, uint32_t entity, uint32_t frame0, uint32_t frame1) {
  if (frame1 == 0) {
    // The second frame's look-up failed: the guest read its bounds through the null pointer.
    note_mended("CullSkeletalModel", "no second frame: the first alone");
    frame1 = frame0;
  }
  return model_drawing::cull_model(c, entity, frame0, frame1, AnimationFrame::kRadius);
}

void AddSkeletalModelSurfaces(CpuContext& c, uint32_t entity, uint32_t model, uint32_t definition, int32_t hidden) {
  const bool slot_a = r32(c, entity + SceneEntity::kSlotActive) != 0;
  const bool slot_b = r32(c, entity + SceneEntity::kSecondSlotActive) != 0;
  if (!slot_a && !slot_b) {
    renderer_print(c, 1, kNoAnimationSlotText, model);
    return;
  }
  const uint32_t file = call_c<uint32_t>(c, service::kGetSkeletalModelFile, r32(c, definition + ModelDefinition::kSkeleton));
  if (file == 0) {
    renderer_print(c, 1, kSkeletonMissingText, model);
    return;
  }
  const auto bones = static_cast<int32_t>(r32(c, file + SkeletalModelFile::kBoneCount));
  const auto used = static_cast<int32_t>(r32(c, kWorldDrawCounter));
  if (used + bones > kSkeletalPosePoolRecords) {
    renderer_print(c, 1, kPosePoolFullText, model);
    return;
  }
  stf(c, kModelScale, ldf(c, definition + ModelDefinition::kScale) * ldf(c, entity + SceneEntity::kScale));
  const double scale = ldf(c, kModelScale);
  for (uint32_t j = 0; j < 3; ++j) {
    stf(c, kModelOffset + 4 * j, scale * ldf(c, definition + ModelDefinition::kOriginOffset + 4 * j));
  }
  float radius = 0;
  FrameRef a0, a1, b0, b1, b2;
  if (slot_a) {
    a0 = model_drawing::look_up_frame(c, model, definition, entity + SceneEntity::kAnimation0, entity + SceneEntity::kFrame0);
    if (a0.frame == 0) return;
    a1 = model_drawing::look_up_frame(c, model, definition, entity + SceneEntity::kAnimation1, entity + SceneEntity::kFrame1);
    if (call_c<int32_t, kCullSkeletalModel>(c, definition, entity, a0.frame, a1.frame) == kCullOutside) return;
    w32(c, entity + SceneEntity::kModelFrame1, a1.frame);
    w32(c, entity + SceneEntity::kModelFrame0, a0.frame);
    radius = static_cast<float>(scale * ldf(c, a0.frame + AnimationFrame::kRadius));
  }
  if (slot_b) {
    b0 = model_drawing::look_up_frame(c, model, definition, entity + SceneEntity::kSecondAnimation0,
                                      entity + SceneEntity::kSecondFrame0);
    if (b0.frame == 0) return;
    b1 = model_drawing::look_up_frame(c, model, definition, entity + SceneEntity::kSecondAnimation1,
                                      entity + SceneEntity::kSecondFrame1);
    b2 = model_drawing::look_up_frame(c, model, definition, entity + SceneEntity::kSecondBlendAnimation,
                                      entity + SceneEntity::kSecondBlendFrame);
    if (!slot_a) {
      if (call_c<int32_t, kCullSkeletalModel>(c, definition, entity, b0.frame, b1.frame) == kCullOutside) return;
      w32(c, entity + SceneEntity::kModelFrame0, b0.frame);
      w32(c, entity + SceneEntity::kModelFrame1, b1.frame);
      radius = static_cast<float>(scale * ldf(c, b0.frame + AnimationFrame::kRadius));
    }
  }
  Local centre(c, 12);
  for (uint32_t j = 0; j < 3; ++j) {
    stf(c, centre.address() + 4 * j, ldf(c, entity + SceneEntity::kOrigin + 4 * j) + ldf(c, kModelOffset + 4 * j));
  }
  model_drawing::store_detail_fraction(c, entity, definition, centre.address(), radius);
  const int32_t fog = call_c<int32_t, kFindSphereFogIndex>(c, centre.address(), radius);

  if (r32(c, entity + SceneEntity::kControllersOn) != 0) {
    for (int32_t j = 0; j < kBoneControllers; ++j) {
      const auto b = static_cast<int32_t>(r32(c, entity + SceneEntity::kControllerBones + 4 * static_cast<uint32_t>(j)));
      if (b < 0) continue;
      if (b >= kBoneControllerSlotCount || b >= bones) {
        // Outside the table, or never cleared by this model's composition and so in force for the next.
        note_mended("AddSkeletalModelSurfaces", "bone controller outside the model's bones ignored");
        continue;
      }
      w32(c, kBoneControllerSlots + 4 * static_cast<uint32_t>(b), static_cast<uint32_t>(j + 1));
    }
  }
  const uint32_t poses = kSkeletalPosePool + BonePose::kSize * static_cast<uint32_t>(used);
  if (slot_a) blend_slot(c, entity, model, definition, file, poses, kSlotA, true, slot_b, a0, a1, {});
  if (slot_b) blend_slot(c, entity, model, definition, file, poses, kSlotB, false, slot_a, b0, b1, b2);
  compose_skeleton(c, entity, file, poses);

  const auto count = static_cast<int32_t>(r32(c, definition + ModelDefinition::kSurfaceCount));
  uint32_t surface = file + r32(c, file + SkeletalModelFile::kSurfaces);
  uint32_t definition_surface = definition + r32(c, definition + ModelDefinition::kSurfaces);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t flags = r8(c, entity + SceneEntity::kSurfaceFlags + static_cast<uint32_t>(i));
    if (!(flags & kSurfaceHidden)) {
      const uint32_t shader = model_drawing::choose_surface_shader(c, entity, definition_surface, i, flags);
      w32(c, surface + SkeletalSurface::kKind, kSkeletalSurfaceKind);
      model_drawing::queue_surface_passes(c, entity, definition_surface, flags, shader, hidden, fog, surface);
    }
    surface += r32(c, surface + SkeletalSurface::kNext);
    definition_surface += ModelDefinitionSurface::kSize;
  }

  w32(c, entity + SceneEntity::kModelDefinition, definition);
  w32(c, entity + SceneEntity::kFirstPose, static_cast<uint32_t>(used));
  w32(c, kWorldDrawCounter, static_cast<uint32_t>(used + bones));
  if (r32(c, r32(c, kLodDebugVariable) + ConsoleVariable::kInteger) != 0) model_drawing::show_detail_counts(c, entity, 1);
}

}  // namespace recomp::engine

#pragma once
// The drawing of the scene's model-definition entities (vertex-animated and skeletal), type-3
// models and bone-weighted mesh surfaces: frame look-ups, fog look-up, culling, pose blending and
// composition, surface queueing and the detail triangle counts.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The model system's loaded records that the drawing reads in place (host order once loaded).
struct ModelDefinition {
  static constexpr uint32_t kSurfaceCount = 128;   // int32
  static constexpr uint32_t kAnimationCount = 136;  // int32
  static constexpr uint32_t kSurfaces = 160;       // offset of the ModelDefinitionSurface array
  static constexpr uint32_t kScale = 164;          // float
  static constexpr uint32_t kDetailScale = 168;    // float
  static constexpr uint32_t kDetailBias = 172;     // float
  static constexpr uint32_t kOriginOffset = 188;   // float[3]
  static constexpr uint32_t kSkeleton = 228;       // int32: skeletal model file handle, negative none
  static constexpr uint32_t kAnimations = 360;     // uint32[]: offset of each animation's entry
  static constexpr uint32_t kAnimationFileHandle = 184;  // in an animation's entry
};
struct ModelDefinitionSurface {
  static constexpr uint32_t kShaders = 320;     // int32[4]: ShaderTable indexes
  static constexpr uint32_t kShaderCount = 336;  // int32: how many of them are used
  static constexpr int32_t kShaderSlots = 4;
  static constexpr uint32_t kSize = 348;
};
struct SkeletalModelFile {
  static constexpr uint32_t kBoneCount = 76;  // int32, at most 100
  static constexpr uint32_t kBones = 80;      // offset of the SkeletalBone records
  static constexpr uint32_t kSurfaces = 84;   // offset of the first SkeletalSurface
};
struct SkeletalBone {
  static constexpr uint32_t kParent = 0;  // int32: negative for a root; parents come first
  static constexpr uint32_t kGroup = 4;   // int32: 1 follows slot A when both slots run
  static constexpr uint32_t kSize = 72;
};
struct SkeletalSurface {
  static constexpr uint32_t kKind = 0;            // the drawing writes kSkeletalSurfaceKind
  static constexpr uint32_t kTriangleCount = 68;
  static constexpr uint32_t kVertexCount = 72;
  static constexpr uint32_t kMinimumVertexes = 76;
  static constexpr uint32_t kTriangles = 80;      // offset: three int32 vertex numbers each
  static constexpr uint32_t kCollapseMap = 88;    // offset: one int32 per vertex
  static constexpr uint32_t kNext = 92;           // offset to the next surface
};
inline constexpr uint32_t kSkeletalSurfaceKind = 12;
struct SkeletalAnimationFile {
  static constexpr uint32_t kFrameCount = 76;
  static constexpr uint32_t kBoneCount = 80;
  static constexpr uint32_t kFrames = 104;  // offset of frame 0
};
struct VertexAnimationFile {
  static constexpr uint32_t kFrameCount = 72;
  static constexpr uint32_t kFrames = 100;    // offset of the VertexFrame array
  static constexpr uint32_t kSurfaces = 104;  // offset of the first VertexAnimationSurface
};
struct VertexFrame {
  static constexpr uint32_t kMins = 0;     // float[3]
  static constexpr uint32_t kMaxs = 12;    // float[3]
  static constexpr uint32_t kRadius = 60;  // float
  static constexpr uint32_t kSize = 68;
};
struct VertexAnimationSurface {
  static constexpr uint32_t kVertexCount = 72;
  static constexpr uint32_t kMinimumVertexes = 76;
  static constexpr uint32_t kTriangleCount = 80;
  static constexpr uint32_t kTriangles = 84;
  static constexpr uint32_t kCollapseMap = 88;
  static constexpr uint32_t kNext = 100;
};

// One frame of a skeletal animation file: a header, then one packed key per bone of the file.
struct AnimationFrame {
  static constexpr uint32_t kMins = 0;     // float[3]
  static constexpr uint32_t kMaxs = 12;    // float[3]
  static constexpr uint32_t kRadius = 24;  // float
  static constexpr uint32_t kKeys = 40;    // PackedBoneKey[]
  static constexpr uint32_t kHeaderSize = 40;
};
// int16 components: rotation x, y, z, w times kBoneRotationScale, position x, y, z times
// kBonePositionScale.
struct PackedBoneKey {
  static constexpr uint32_t kRotation = 0;
  static constexpr uint32_t kPosition = 8;
  static constexpr uint32_t kSize = 16;
};
// A bone's pose: local to its parent after the blending, in model space after the composition.
struct BonePose {
  static constexpr uint32_t kRotation = 0;   // float[4]: x, y, z, w
  static constexpr uint32_t kPosition = 16;  // float[3]
  static constexpr uint32_t kMatrix = 28;    // float[9]
  static constexpr uint32_t kSize = 64;
};
inline constexpr int32_t kSkeletalPosePoolRecords = 2000;  // kSkeletalPosePool
inline constexpr int32_t kBoneControllerSlotCount = 100;   // kBoneControllerSlots
inline constexpr int32_t kBoneControllers = 5;

// A queued vertex-animated surface: one slot of kDefinitionSurfaceRing.
struct DefinitionSurface {
  static constexpr uint32_t kKind = 0;     // kDefinitionSurfaceKind
  static constexpr uint32_t kSurface0 = 4;  // VertexAnimationSurface of frame 0's file
  static constexpr uint32_t kSurface1 = 8;  // of frame 1's file
  static constexpr uint32_t kSize = 12;
};
inline constexpr uint32_t kDefinitionSurfaceKind = 11;
inline constexpr uint32_t kDefinitionSurfaceRingMask = 2047;

// Per-surface flag bytes of a scene entity.
inline constexpr uint32_t kSurfaceVariantBits = 0x3, kSurfacePairBit = 0x2, kSurfaceHidden = 0x4,
                          kSurfaceTwoPass = 0x40;
// Entity flag bits the model drawing reads.
inline constexpr uint32_t kEntityNoVolumeShadow = 0x4, kEntityStretchByMovement = 0x10, kEntityVolumeShadow = 0x800,
                          kEntityShaderOverlay = 0x10000, kEntityProjectedShadow = 0x100000,
                          kEntityCastsShadow = 0x4000000;
inline constexpr uint32_t kShadowSortBits = 0x40800000;  // a shader sort of 4.0: surfaces that cast shadows

// The model culling counters, indexes into kFrontEndCounters.
namespace model_counter {
inline constexpr uint32_t kSphereIn = 6, kSphereClip = 7, kSphereOut = 8, kBoxIn = 9, kBoxClip = 10, kBoxOut = 11;
}

// A type-3 (bone-mesh) model's data: the first level's block of surfaces.
struct BoneMeshLevel {
  static constexpr uint32_t kSurfaceCount = 0;
  static constexpr uint32_t kSurfaces = 4;  // offset from the block
};

uint32_t GetAnimationFrame(CpuContext& c, uint32_t model, uint32_t definition, uint32_t animation, uint32_t frame);
int32_t FindSphereFogIndex(CpuContext& c, uint32_t centre, float radius);
void AddSkeletalModelSurfaces(CpuContext& c, uint32_t entity, uint32_t model, uint32_t definition, int32_t hidden);
int32_t CullSkeletalModel(CpuContext& c, uint32_t definition, uint32_t entity, uint32_t frame0, uint32_t frame1);
void AddDefinitionModelSurfaces(CpuContext& c, uint32_t entity);
void CountDetailTriangles(CpuContext& c, uint32_t entity, float fraction, uint32_t kept, uint32_t total,
                          int32_t skeletal);
void AddType3ModelSurfaces(CpuContext& c, uint32_t entity);
void TessellateBoneMesh(CpuContext& c, uint32_t surface);

inline constexpr DispatchEntry kFindSphereFogIndex = c_entry<0x487120, &FindSphereFogIndex>;
inline constexpr DispatchEntry kGetAnimationFrame = c_entry<0x487210, &GetAnimationFrame>;
inline constexpr DispatchEntry kAddSkeletalModelSurfaces = c_entry<0x4872d0, &AddSkeletalModelSurfaces>;
inline constexpr DispatchEntry kCullSkeletalModel = c_entry<0x489900, &CullSkeletalModel>;
inline constexpr DispatchEntry kAddDefinitionModelSurfaces = c_entry<0x489b40, &AddDefinitionModelSurfaces>;
inline constexpr DispatchEntry kCountDetailTriangles = c_entry<0x48a500, &CountDetailTriangles>;
inline constexpr DispatchEntry kAddType3ModelSurfaces = c_entry<0x48a820, &AddType3ModelSurfaces>;
// A surface handler of the back end, in the image's table at 0x4fb260.
inline constexpr DispatchEntry kTessellateBoneMesh = c_entry<0x48a870, &TessellateBoneMesh>;

}  // namespace recomp::engine

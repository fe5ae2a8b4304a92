#pragma once
// Writers into the tessellation batch: the room test, flat quads, the entity shapes that are not
// models (sprites, beams, the axis marker), scene polygons and reduced meshes.
#include <cstdint>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// A reduced mesh: the world's triangle surface, whose vertexes past the kept count fold onto
// earlier ones.
struct ReducedMesh {
  static constexpr uint32_t kKind = 0;         // 4
  static constexpr uint32_t kLightMasks = 4;   // uint32[2]: one per back-end frame
  static constexpr uint32_t kCentre = 36;      // float[3]
  static constexpr uint32_t kRadius = 48;      // float
  static constexpr uint32_t kIndexCount = 52;  // int32
  static constexpr uint32_t kIndexes = 56;     // int32*: three per triangle
  static constexpr uint32_t kVertexCount = 60;
  static constexpr uint32_t kVertexes = 64;    // ReducedMeshVertex*
};
// The lod values of vertexes 0, 1 and 2 are the least kept count, the detail scale and bias.
struct ReducedMeshVertex {
  static constexpr uint32_t kPosition = 0;         // float[3]
  static constexpr uint32_t kTexCoords = 12;       // float[2]
  static constexpr uint32_t kCollapseTarget = 20;  // int32: an earlier vertex
  static constexpr uint32_t kLodValue = 24;        // float
  static constexpr uint32_t kNormal = 28;          // float[3]
  static constexpr uint32_t kColor = 40;           // uint8[4]
  static constexpr uint32_t kSize = 44;
};
// What a scene polygon's vertex carries beyond its position.
struct PolygonVertexFields {
  static constexpr uint32_t kTexCoords = 12;  // float[2]
  static constexpr uint32_t kColor = 20;      // uint8[4]
};

// The room test: flushes and restarts a batch that the request would overflow; a request that
// no batch can hold is reported.
void EnsureBatchRoom(CpuContext& c, int32_t vertexes, int32_t indexes);

// One flat single-coloured quad: centre, left and up half extents, four colour bytes, texture
// rectangle.
void AddBatchQuad(CpuContext& c, uint32_t centre, uint32_t left, uint32_t up, uint32_t color, float s1, float t1,
                  float s2, float t2);
void AddBatchQuadUnitTexCoords(CpuContext& c, uint32_t centre, uint32_t left, uint32_t up, uint32_t color);

// A free polygon of the scene, drawn as a fan around its first vertex.
void AddPolygonSurface(CpuContext& c, uint32_t surface);
// A world mesh drawn with as many of its vertexes as its projected size asks for.
void AddReducedMeshSurface(CpuContext& c, uint32_t surface);

// Beam shapes of the current entity, between its origin and its old origin. The quad writer
// takes start, end and right vectors, the length and the half width.
void AddBeamQuad(CpuContext& c, uint32_t start, uint32_t end, uint32_t right, float length, float half_width);
void AddBeamCore(CpuContext& c);
void AddCrossedBeamQuads(CpuContext& c);
void AddBeamTube(CpuContext& c);
void AddBeamRings(CpuContext& c);

// The shapes of the scene entity kinds 2 to 6, declared once. The image picks the builder through
// a table of its data; the kind numbers follow the builders' order there (sprite, tube, core,
// rings, crossed) until a producer of such entities fixes them.
enum class EntityShape : int32_t { Sprite = 2, Tube = 3, Core = 4, Rings = 5, Crossed = 6 };
// A sprite's roll about the view axis in degrees (float, 0 none). Its place in the scene entity
// is not known: the free word after the radius, in the caller's part of the record.
inline constexpr uint32_t kSceneEntitySpriteRotation = 360;

// The surface routine of scene entities that are not models: the sprite quad, the beam shapes,
// or the axis marker for every other kind. Its surface type is not known, so it is not bound to
// the image's surface table.
void BuildEntitySurface(CpuContext& c);

// The beam settings whose pointer global the image does not give: pointer slots in a supplied
// block, set by whoever registers them; a null pointer reads as 0.
enum class BeamSetting : uint32_t {
  CoreWidth,      // integer: half width of the beam core
  SegmentLength,  // float: distance between rings
  RingWidth,      // integer: size of a ring
};
uint32_t beam_setting_slot(CpuContext& c, BeamSetting s);

inline constexpr DispatchEntry kEnsureBatchRoom = c_entry<0x48f590, &EnsureBatchRoom>;
inline constexpr DispatchEntry kAddBatchQuad = c_entry<0, &AddBatchQuad>;
inline constexpr DispatchEntry kAddBatchQuadUnitTexCoords = c_entry<0, &AddBatchQuadUnitTexCoords>;
inline constexpr DispatchEntry kAddBeamQuad = c_entry<0, &AddBeamQuad>;
inline constexpr DispatchEntry kAddBeamCore = c_entry<0, &AddBeamCore>;
inline constexpr DispatchEntry kAddCrossedBeamQuads = c_entry<0, &AddCrossedBeamQuads>;
inline constexpr DispatchEntry kAddBeamTube = c_entry<0, &AddBeamTube>;
inline constexpr DispatchEntry kAddBeamRings = c_entry<0, &AddBeamRings>;
inline constexpr DispatchEntry kBuildEntitySurface = c_entry<0, &BuildEntitySurface>;
inline constexpr DispatchEntry kAddPolygonSurface = c_entry<0, &AddPolygonSurface>;
inline constexpr DispatchEntry kAddReducedMeshSurface = c_entry<0, &AddReducedMeshSurface>;

}  // namespace recomp::engine

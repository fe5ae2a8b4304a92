#pragma once
// Batches of the tessellation buffer: starting and flushing them with their debug overlays,
// index drawing and animated layer images, immediate-mode building, lattice noise, fading vertex
// strips and numbers drawn in the world as debug lines.
#include <cstdint>

#include "engine/renderer/backend/backend.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// A fading strip in the world (28,696 bytes); the table holds 32 of them.
struct VertexStrip {
  static constexpr uint32_t kSurfaceType = 0;     // int32: always kStripSurfaceType
  static constexpr uint32_t kFadeTime = 4;        // float
  static constexpr uint32_t kTime = 8;            // float: the strip's clock, scene milliseconds
  static constexpr uint32_t kLastSceneTime = 12;  // int32: 0 = not yet queued
  static constexpr uint32_t kShaderHandle = 16;   // int32
  static constexpr uint32_t kVertexCount = 20;    // int32: pairs in use, 0-1024
  static constexpr uint32_t kVertexes = 24;       // StripVertex[1024]
  static constexpr uint32_t kSize = 28696;
  static constexpr int32_t kMaxVertexes = 1024;
};
// One pair of a strip (28 bytes).
struct StripVertex {
  static constexpr uint32_t kPointA = 0;   // 3 floats
  static constexpr uint32_t kPointB = 12;  // 3 floats
  static constexpr uint32_t kStamp = 24;   // float
  static constexpr uint32_t kSize = 28;
};
inline constexpr int32_t kStripSurfaceType = 13;
inline constexpr int32_t kMaxVertexStrips = 32;

// Starting and flushing batches.
void StartBatch(CpuContext& c, uint32_t shader, int32_t fog);
void FlushBatch(CpuContext& c);
void DrawStagesWithGlFog(CpuContext& c);
void DrawBatchNormals(CpuContext& c, uint32_t buffer, int32_t depth_tested);

// Index drawing and layer images.
void DrawBatchElements(CpuContext& c, int32_t count, uint32_t indexes);
void EmitBatchVertex(CpuContext& c, int32_t vertex);  // removes its argument, like glArrayElement
void DrawElementsAsStrips(CpuContext& c, int32_t count, uint32_t indexes, uint32_t element);
void BindLayerImage(CpuContext& c, uint32_t layer);

// Immediate-mode building.
void StartImmediateBatch(CpuContext& c, uint32_t shader, int32_t fog);
void FlushBatchAsStrip(CpuContext& c);
void BeginBatchStrip(CpuContext& c);
void EndBatchStrip(CpuContext& c);
void AddBatchVertexV(CpuContext& c, uint32_t point);
void AddBatchVertex3(CpuContext& c, float x, float y, float z);
void AddBatchVertex2(CpuContext& c, float x, float y);
void SetBatchColor(CpuContext& c, float r, float g, float b, float a);
void SetBatchTexCoords(CpuContext& c, float s, float t);

// Lattice noise.
double EvaluateNoise(CpuContext& c, float x, float y, float z, float t);

// Fading vertex strips.
void BeginVertexStrip(CpuContext& c, float time, float fade_time, int32_t shader_handle);
void AddStripVertex(CpuContext& c, uint32_t point_a, uint32_t point_b, float stamp);
void QueueVertexStrips(CpuContext& c);
void DrawVertexStrip(CpuContext& c, uint32_t strip);

// Numbers drawn in the world.
void DrawWorldNumber(CpuContext& c, uint32_t position, float value, float size, float red, float green, float blue,
                     int32_t decimals);

inline constexpr DispatchEntry kEvaluateNoise = c_entry<0x47c140, &EvaluateNoise>;
inline constexpr DispatchEntry kDrawBatchNormals = c_entry<0x47c3f0, &DrawBatchNormals>;
inline constexpr DispatchEntry kDrawStagesWithGlFog = c_entry<0x47c4e0, &DrawStagesWithGlFog>;
inline constexpr DispatchEntry kStartBatch = c_entry<0x47c510, &StartBatch>;
inline constexpr DispatchEntry kDrawBatchElements = c_entry<0x47cce0, &DrawBatchElements>;
inline constexpr DispatchEntry kEmitBatchVertex = std_entry<0x47cd50, &EmitBatchVertex, 4>;
inline constexpr DispatchEntry kDrawElementsAsStrips = c_entry<0x47cde0, &DrawElementsAsStrips>;
inline constexpr DispatchEntry kBindLayerImage = c_entry<0x47cf40, &BindLayerImage>;
inline constexpr DispatchEntry kFlushBatch = c_entry<0x47e210, &FlushBatch>;
inline constexpr DispatchEntry kStartImmediateBatch = c_entry<0x4804f0, &StartImmediateBatch>;
inline constexpr DispatchEntry kFlushBatchAsStrip = c_entry<0x480510, &FlushBatchAsStrip>;
inline constexpr DispatchEntry kBeginBatchStrip = c_entry<0x480590, &BeginBatchStrip>;
inline constexpr DispatchEntry kEndBatchStrip = c_entry<0x4805a0, &EndBatchStrip>;
inline constexpr DispatchEntry kAddBatchVertexV = c_entry<0x480610, &AddBatchVertexV>;
inline constexpr DispatchEntry kAddBatchVertex3 = c_entry<0x4806d0, &AddBatchVertex3>;
inline constexpr DispatchEntry kAddBatchVertex2 = c_entry<0x480790, &AddBatchVertex2>;
inline constexpr DispatchEntry kSetBatchColor = c_entry<0x480850, &SetBatchColor>;
inline constexpr DispatchEntry kSetBatchTexCoords = c_entry<0x4808a0, &SetBatchTexCoords>;
inline constexpr DispatchEntry kDrawWorldNumber = c_entry<0x4808c0, &DrawWorldNumber>;
inline constexpr DispatchEntry kBeginVertexStrip = c_entry<0x480eb0, &BeginVertexStrip>;
inline constexpr DispatchEntry kAddStripVertex = c_entry<0x480f50, &AddStripVertex>;
inline constexpr DispatchEntry kQueueVertexStrips = c_entry<0x480fd0, &QueueVertexStrips>;
inline constexpr DispatchEntry kDrawVertexStrip = c_entry<0x481060, &DrawVertexStrip>;

}  // namespace recomp::engine

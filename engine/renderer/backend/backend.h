#pragma once
// The renderer's back end: the tessellation buffer that collects one batch, starting and
// flushing batches, the stage functions that turn a batch into GL calls, 2D drawing, fonts and
// text, fading strips, lattice noise, numbers drawn in the world and the effect textures animated
// every frame. The record layouts here are the one place of them; each unit's entries are in its
// own header.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The one batch record at 0xcc06e0 (108,048 bytes). Vertex slot 999 and index slot 5999 stay
// zero: a non-zero word there is an overflow.
struct TessellationBuffer {
  static constexpr uint32_t kAddress = 0xcc06e0;
  static constexpr uint32_t kIndexes = 0;            // uint32[6000]
  static constexpr uint32_t kPositions = 24000;      // float[4][1000]: x, y, z, unused
  static constexpr uint32_t kNormals = 40000;        // float[4][1000]
  static constexpr uint32_t kTexCoords = 56000;      // float[4][1000]: s, t of unit 0, then of unit 1
  static constexpr uint32_t kVertexColors = 72000;   // uint8[4][1000]: red, green, blue, alpha
  static constexpr uint32_t kVertexLightBits = 76000;  // uint32[1000]
  static constexpr uint32_t kStageColors = 80000;    // uint8[4][1000]: scratch of the stage drawn
  static constexpr uint32_t kStageTexCoords = 84000;  // float[2][1000] per unit: unit 1 at +8000
  static constexpr uint32_t kConstantColors = 100000;  // uint32[1000]: all 0xFFFFFFFF
  static constexpr uint32_t kVertexFactors = 104000;  // float[1000]
  static constexpr uint32_t kShader = 108000;         // ShaderRecord*
  static constexpr uint32_t kFogNumber = 108004;      // int32: 0 none, 9999 the view's global fog
  static constexpr uint32_t kLightMask = 108008;      // uint32: dynamic lights touching the batch
  static constexpr uint32_t kReserved = 108012;       // uint32: always 0; non-zero skips the light pass
  static constexpr uint32_t kNumIndexes = 108016;     // int32
  static constexpr uint32_t kNumVertexes = 108020;    // int32
  static constexpr uint32_t kNumStages = 108024;      // int32
  static constexpr uint32_t kStageFunction = 108028;  // guest code address, no arguments
  static constexpr uint32_t kStages = 108032;         // ShaderStage*[]: one of the shader's three lists
  static constexpr uint32_t kBeamByte = 108036;       // uint8: written by a beam routine, never read
  static constexpr uint32_t kGlobalFogOff = 108040;   // int32
  static constexpr uint32_t kVertexColorsSet = 108044;  // int32
  static constexpr uint32_t kSize = 108048;
  static constexpr int32_t kMaxVertexes = 1000;  // the last slot is the sentinel
  static constexpr int32_t kMaxIndexes = 6000;
  static constexpr uint32_t at(uint32_t field) { return kAddress + field; }
};

// Companions of the buffer in the image's data.
inline constexpr uint32_t kImmediateColor = 0x736d64;   // uint8[4]: the immediate builders' colour
inline constexpr uint32_t kImmediateS = 0x736d68;       // float
inline constexpr uint32_t kImmediateT = 0x736d6c;       // float
inline constexpr uint32_t kStripFirstVertex = 0xcdb544;  // int32: where the current strip began

// Each unit's natives, in its own source file.
std::vector<DispatchEntry> renderer_backend_batch_entries();   // batches, immediate mode, noise, strips, numbers
std::vector<DispatchEntry> renderer_backend_stage_entries();   // stage functions, colours, coordinates, lights
std::vector<DispatchEntry> renderer_backend_effect_entries();  // effect textures
std::vector<DispatchEntry> renderer_backend_draw2d_entries();  // 2D, fonts and text
std::vector<DispatchEntry> renderer_backend_entries();

}  // namespace recomp::engine

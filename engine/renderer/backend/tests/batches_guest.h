#pragma once
// The batch tests' fixture: the display folder's recording guest with the GL cells that batches
// use, stand-ins for the state cache and the routines of other folders, the batch variables at 0
// and a cleared tessellation buffer. Calls of the element, vertex and strip GL functions are
// recorded by value (vertex numbers for the positions they point at).
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/backend/batches.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/records.h"
#include "engine/services.h"

namespace recomp::engine::testing {

using TB = TessellationBuffer;

class BatchGuest : public DisplayGuest {
 public:
  uint32_t sort_limit, outline, primitive, normals, vertex_light, gl_fog;

  BatchGuest() {
    sort_limit = variable(kDebugSortLimitVariable, 0);
    outline = variable(kDebugOutlineVariable, 0);
    primitive = variable(kPrimitiveModeVariable, 0);
    normals = variable(kDebugNormalsVariable, 0);
    vertex_light = variable(kVertexLightVariable, 0);
    gl_fog = variable(kGlFogEntityLitVariable, 0);
    std::memset(guest_span(c, TB::kAddress, TB::kSize), 0, TB::kSize);
    for (uint32_t cell : {kGlBeginCell, kGlArrayElementCell, kGlColor4ubvCell, kGlDisableCell, kGlEnableCell,
                          kGlDisableClientStateCell, kGlTexCoord2fvCell})
      stdcall(cell, gl_name(cell), 1);
    stdcall(kGlEndCell, "glEnd", 0);
    stdcall(kGlColor3fCell, "glColor3f", 3);
    stdcall(kGlColor4fCell, "glColor4f", 4);
    stdcall(kGlDepthRangeCell, "glDepthRange", 4);
    stdcall(kGlDrawElementsCell, "glDrawElements", 4);
    stdcall(kGlVertexPointerCell, "glVertexPointer", 4);
    stdcall(kGlMultiTexCoord2fARBCell, "glMultiTexCoord2fARB", 3);
    stdcall(kGlVertex3fvCell, "glVertex3fv", 1);
    set(kGlLockArraysEXTCell, 0);
    set(kGlUnlockArraysEXTCell, 0);
    routine(service::kBindImage, "BindImage", 1);
    routine(service::kSetRenderState, "SetRenderState", 1);
    routine(service::kWriteGLLog, "WriteGLLog", 1);
    routine(service::kDrawShadowVolumeBatch, "DrawShadowVolumeBatch", 0);
    routine(service::kDrawStagesGeneric, "DrawStagesGeneric", 0);
    routine(service::kEnsureBatchRoom, "EnsureBatchRoom", 2);
    routine(service::kRoundFloatToInt, "RoundFloatToInt", 1,
            [](CpuContext& cx) { return static_cast<uint32_t>(std::lrint(std::bit_cast<float>(arg(cx, 1)))); });
    set(kWhiteImage, 0x7700);
    set(kHardwareType, 0);
  }

  static std::string gl_name(uint32_t cell) {
    for (const GlSlot& slot : kGlSlots)
      if (slot.cell == cell) return slot.name;
    return "?";
  }

  // A guest routine without arguments that records `name` when it runs.
  uint32_t function(const std::string& name, Answer also = nullptr) {
    return g.thunk(name, [this, name, also](CpuContext& cx) {
      calls.push_back({name, {}});
      if (also) also(cx);
      ret(cx);
    });
  }

  // A cleared shader record with a stage function and stage counts 1, 2 and 3.
  uint32_t shader(uint32_t stage_function, float sort = 3.0f) {
    const uint32_t s = g.alloc(ShaderRecord::kSize);
    std::memset(guest_span(c, s, ShaderRecord::kSize), 0, ShaderRecord::kSize);
    set(s + ShaderRecord::kStageFunction, stage_function);
    set(s + ShaderRecord::kNumStages, 1);
    set(s + ShaderRecord::kNumFogStages, 2);
    set(s + ShaderRecord::kNumGlobalFogStages, 3);
    g.f32(s + ShaderRecord::kSort, sort);
    return s;
  }

  static constexpr uint32_t at(uint32_t field) { return TB::at(field); }
  int32_t field(uint32_t f) { return static_cast<int32_t>(word(at(f))); }
  void set_field(uint32_t f, int32_t v) { set(at(f), static_cast<uint32_t>(v)); }
  static constexpr uint32_t position(int32_t i) { return TB::at(TB::kPositions) + 16 * static_cast<uint32_t>(i); }

  // A batch of `vertexes` vertexes at (i, 2i, 3i) and the given indexes.
  void fill(int32_t vertexes, const std::vector<uint32_t>& indexes) {
    for (int32_t i = 0; i < vertexes; ++i)
      for (uint32_t k = 0; k < 3; ++k) g.f32(position(i) + 4 * k, static_cast<float>(i * static_cast<int32_t>(k + 1)));
    for (size_t k = 0; k < indexes.size(); ++k) set(at(TB::kIndexes) + 4 * static_cast<uint32_t>(k), indexes[k]);
    set_field(TB::kNumVertexes, vertexes);
    set_field(TB::kNumIndexes, static_cast<int32_t>(indexes.size()));
  }

  void set_variable(uint32_t record, int32_t value) { set(record + 32, static_cast<uint32_t>(value)); }
  float f(uint32_t address) { return std::bit_cast<float>(word(address)); }
};

}  // namespace recomp::engine::testing

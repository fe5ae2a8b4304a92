#pragma once
// The shadow and flare tests' fixture: the display fixture's ordered log with recording GL cells
// and the GL state routines as recording stand-ins, a batch written into the tessellation buffer
// and the back end's current entity.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/scene_entities/shadows.h"
#include "engine/renderer/view/records.h"
#include "engine/services.h"

namespace recomp::engine::testing {

using Tess = TessellationBuffer;

inline constexpr uint32_t kEntityAt = kBackEndStateRecord + BackEndState::kCurrentEntity;
inline constexpr uint32_t kMirrorAt = kBackEndStateRecord + BackEndState::kViewParameters + ViewRecord::kIsMirror;
inline constexpr uint32_t kWhite = 0x5100;
inline constexpr uint32_t kViewAt = kBackEndStateRecord + BackEndState::kViewParameters;
inline constexpr uint32_t kTimeAt = kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kTime;

class ShadowGuest {
 public:
  DisplayGuest d;
  EngineGuest& g = d.g;
  CpuContext& c = d.c;
  uint32_t entity = g.alloc(SceneEntity::kSize);

  ShadowGuest() {
    for (auto [cell, name, words] : std::initializer_list<std::tuple<uint32_t, const char*, uint32_t>>{
             {kGlBeginCell, "glBegin", 1},
             {kGlEndCell, "glEnd", 0},
             {kGlVertex3fCell, "glVertex3f", 3},
             {kGlVertex3fvCell, "glVertex3fv", 1},
             {kGlColor3fCell, "glColor3f", 3},
             {kGlColor4fCell, "glColor4f", 4},
             {kGlColorMaskCell, "glColorMask", 4},
             {kGlEnableCell, "glEnable", 1},
             {kGlDisableCell, "glDisable", 1},
             {kGlCullFaceCell, "glCullFace", 1},
             {kGlStencilFuncCell, "glStencilFunc", 3},
             {kGlStencilOpCell, "glStencilOp", 3},
             {kGlLoadIdentityCell, "glLoadIdentity", 0}})
      d.stdcall(cell, name, words);
    d.routine(service::kBindImage, "BindImage", 1);
    d.routine(service::kSetRenderState, "SetRenderState", 1);
    g.f32(kFloatZero, 0.0f);
    w32(c, kWhiteImage, kWhite);
    w32(c, kGlStencilBits, 8);
    d.variable(kShadowVariable, 2);
    w32(c, kEntityAt, entity);
    light(0, 0, 1);
  }

  void light(float x, float y, float z) {
    g.f32(entity + kEntityLightDirection, x);
    g.f32(entity + kEntityLightDirection + 4, y);
    g.f32(entity + kEntityLightDirection + 8, z);
  }
  void vertexes(int32_t n) { w32(c, Tess::at(Tess::kNumVertexes), static_cast<uint32_t>(n)); }
  void position(uint32_t i, float x, float y, float z) {
    const uint32_t at = Tess::at(Tess::kPositions) + 16 * i;
    g.f32(at, x);
    g.f32(at + 4, y);
    g.f32(at + 8, z);
  }
  float coordinate(uint32_t i, uint32_t k) { return load<float>(c, Tess::at(Tess::kPositions) + 16 * i + 4 * k); }
  void indexes(const std::vector<uint32_t>& list) {
    for (uint32_t k = 0; k < list.size(); ++k) w32(c, Tess::at(Tess::kIndexes) + 4 * k, list[k]);
    w32(c, Tess::at(Tess::kNumIndexes), static_cast<uint32_t>(list.size()));
  }
  static uint32_t at(uint32_t vertex) { return Tess::at(Tess::kPositions) + 16 * vertex; }
};

}  // namespace recomp::engine::testing

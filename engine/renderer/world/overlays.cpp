// The three overlay objects' start values, and the load of the kind that carries a shader.
#include "engine/renderer/world/walk.h"
#include "engine/services.h"

namespace recomp::engine {

namespace {

constexpr uint32_t kOneBits = 0x3f800000;  // 1.0

void start_values(CpuContext& c, uint32_t object, uint32_t class_table) {
  w32(c, object + OverlayObject::kClassTable, class_table);
  for (uint32_t k = 0; k < 16; k += 4) w32(c, object + OverlayObject::kScales + k, kOneBits);
}

}  // namespace

void InitOverlayObjectA(CpuContext& c) { start_values(c, kOverlayObjectA, kOverlayClassTable); }
void InitOverlayObjectB(CpuContext& c) { start_values(c, kOverlayObjectB, kShadedOverlayClassTable); }
void InitOverlayObjectC(CpuContext& c) { start_values(c, kOverlayObjectC, kOverlayClassTable); }

void LoadShadedOverlayObject(CpuContext& c, uint32_t self, uint32_t name) {
  call_this(c, world_call::kLoadOverlayObject, self, name);
  w32(c, self + OverlayObject::kShader,
      call_c<uint32_t>(c, service::kLookUpShader, kOverlayShaderName, -1, 0, 0, 0));
}

}  // namespace recomp::engine

#include <cstdint>

#include "engine/renderer/shaders/internal.h"
#include "engine/renderer/shaders/shaders.h"

namespace recomp::engine {

using namespace shaders;

uint32_t ShaderFromHandle(CpuContext& c, int32_t handle) {
  if (handle < 0 || handle >= static_cast<int32_t>(r32(c, kShaderCount))) {
    call_renderer_import(c, renderer_import::kPrint, kWarningLevel, kBadShaderHandleText, handle);
    return r32(c, kDefaultShader);
  }
  return r32(c, kShaderTable + 4 * static_cast<uint32_t>(handle));
}

// Case, a backslash and everything from the first full stop do not count; bytes above 0x7f count
// as negative.
uint32_t ComputeNameHash(CpuContext& c, uint32_t name) {
  int32_t sum = 0;
  for (int32_t k = 0;; ++k) {
    const int32_t raw = static_cast<int8_t>(r8(c, name + static_cast<uint32_t>(k)));
    if (raw == 0) break;
    int32_t v = static_cast<int8_t>(Crt::tolower(c, raw));
    if (v == '.') break;
    if (v == '\\') v = '/';
    sum += v * (k + 119);
  }
  return static_cast<uint32_t>(sum) & (kShaderNameHashCount - 1);
}

std::vector<DispatchEntry> renderer_shaders_entries() {
  return {kParseSortKey,          kParseShaderScript,    kParseNumberList,   kParseSourceBlendFactor,
          kParseDestBlendFactor,  kParseWaveformSpec,    kParseTexCoordModifier, kParseDeformation,
          kParseSkyBox,           kShaderFromHandle,     kComputeNameHash};
}

}  // namespace recomp::engine

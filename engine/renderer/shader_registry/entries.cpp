#include "engine/renderer/shader_registry/shader_registry.h"

namespace recomp::engine {

std::vector<DispatchEntry> renderer_shader_registry_entries() {
  return {kLookUpShader,          kCompleteShader,      kRegisterShaderMipmapped, kRegisterShaderUnmipped,
          kRegisterShaderVariant, kListShadersCommand,  kBuildShaderTextIndex,    kFindOrCreateNameEntry,
          kLookUpStartupShaders,  kFreeShaderNames,     kResetShaderTable,        kCreateNameEntry};
}

}  // namespace recomp::engine

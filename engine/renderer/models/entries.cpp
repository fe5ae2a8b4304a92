#include "engine/renderer/models/models.h"
#include "modules/framework/module.h"

namespace recomp::engine {

std::vector<DispatchEntry> renderer_models_entries() {
  std::vector<DispatchEntry> out = {kRefreshRenderModel,   kLoadRenderModel,         kLoadMeshModel,
                                    kReleaseLevelModels,   kFinishModelRegistration, kInitRenderModels,
                                    kListRenderModels,     kInterpolateModelTag,     kGetRenderModelBounds,
                                    kGetRenderModelRadius, kGetRenderModelData,      kReloadDefinitionModels};
  fw::add_raw<kLoadRenderModelBoneEntryAddress, &LoadRenderModelBoneEntry>(out);
  fw::add_raw<kMeshReaderStackEntryAddress, &MeshReaderStackEntry>(out);
  fw::add_raw<kInterpolateModelTagExitAddress, &InterpolateModelTagExit>(out);
  return out;
}

}  // namespace recomp::engine

// The table's start and the per-level registration cycle: opening a registration releases all
// but the definition models, closing it releases the definition models the level did not use.
#include "engine/renderer/images/images.h"
#include "engine/renderer/models/internal.h"

namespace recomp::engine {

namespace {

using namespace models;

// Texts.
constexpr uint32_t kPlaceholderName = 0x4f8780;  // 16 bytes
constexpr uint32_t kModelLineFormat = 0x4f87a4;  // size, levels, name
constexpr uint32_t kTotalLineFormat = 0x4f8790;  // total

constexpr uint32_t kNameBuffer = 128;

void release_definition(CpuContext& c, uint32_t model) {
  call_renderer_import(c, renderer_import::kModelService29, r32(c, model + RenderModel::kDefinitionHandle));  // ReleaseModelDefinition
}

}  // namespace

void InitRenderModels(CpuContext& c) {
  const uint32_t placeholder = record_of(0);
  w32(c, placeholder + RenderModel::kGeneration, r32(c, kRegistrationSequence));
  for (uint32_t k = 0; k < 16; k += 4) w32(c, placeholder + k, r32(c, kPlaceholderName + k));
  w32(c, kRenderModelCount, 1);
  w32(c, placeholder + RenderModel::kIndex, 0);
  w32(c, placeholder + RenderModel::kType, static_cast<uint32_t>(model_type::kNone));
}

void ReleaseLevelModels(CpuContext& c, uint32_t config) {
  submit_command_list(c);
  for (int32_t i = 1; i < word(c, kRenderModelCount); ++i) {
    const uint32_t model = record_of(static_cast<uint32_t>(i));
    if (r8(c, model) != 0 && word(c, model + RenderModel::kType) != model_type::kDefinition) release(c, model);
  }
  call_renderer_import(c, renderer_import::kFreeLevelMemory);
  const uint8_t* from = guest_span(c, kRenderConfigRecord, RenderConfig::kSize);
  std::copy(from, from + RenderConfig::kSize, guest_span(c, config, RenderConfig::kSize));
  w32(c, kRegistrationActive, 1);
  w32(c, kRegistrationSequence, r32(c, kRegistrationSequence) + 1);
  w32(c, kViewCluster, 0xffffffffu);
  call_c(c, service::kResetSceneBuilderPool);
  call_c(c, service::kStartSceneList);
  call_c(c, service::kResetShaderTable);
  call_c(c, service::kRegisterSceneBuilderMedia);
  w32(c, kRendererRegistered, 1);
}

void FinishModelRegistration(CpuContext& c) {
  w32(c, kRegistrationActive, 0);
  submit_command_list(c);
  call_c<void, kShowImages>(c, 1);
  const int32_t sequence = word(c, kRegistrationSequence);
  for (int32_t i = 1; i < word(c, kRenderModelCount); ++i) {
    const uint32_t model = record_of(static_cast<uint32_t>(i));
    const int32_t stamp = word(c, model + RenderModel::kGeneration);
    if (r8(c, model) == 0 || stamp == sequence || stamp == -1) continue;
    if (word(c, model + RenderModel::kType) == model_type::kDefinition) release_definition(c, model);
    release(c, model);
  }
  call_c<void, kPurgeImages>(c);
}

void ReloadDefinitionModels(CpuContext& c) {
  for (int32_t i = 1; i < word(c, kRenderModelCount); ++i) {
    const uint32_t model = record_of(static_cast<uint32_t>(i));
    if (r8(c, model) == 0 || word(c, model + RenderModel::kType) != model_type::kDefinition) continue;
    Local name(c, kNameBuffer);
    const uint8_t* from = guest_span(c, model, RenderModel::kType);  // the whole name field
    std::copy(from, from + RenderModel::kType, guest_span(c, name.address(), RenderModel::kType));
    w8(c, name.address() + RenderModel::kType - 1, 0);
    release_definition(c, model);
    release(c, model);
    call_c<int32_t, kLoadRenderModel>(c, name.address());
  }
}

void ListRenderModels(CpuContext& c) {
  int32_t total = 0;
  for (int32_t i = 1; i < word(c, kRenderModelCount); ++i) {
    const uint32_t model = record_of(static_cast<uint32_t>(i));
    const uint32_t lod = model + RenderModel::kLodMeshes;
    int32_t levels = 1;
    for (uint32_t j = 1; j < 3; ++j)
      if (r32(c, lod + 4 * j) != 0 && r32(c, lod + 4 * j) != r32(c, lod + 4 * (j - 1))) ++levels;
    const int32_t size = word(c, model + RenderModel::kDataSize);
    renderer_print(c, 0, kModelLineFormat, size, levels, model);
    total += size;
  }
  renderer_print(c, 0, kTotalLineFormat, total);
}

}  // namespace recomp::engine

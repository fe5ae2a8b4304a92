// The versioned entry, shut-down, mode changes and the info-text address.
#include "engine/renderer/entry/entry.h"

#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"
#include "modules/crt/api.h"

namespace recomp::engine {

namespace {

using Crt = crt::api<crt::EngineCrt>;

}  // namespace

// The export table's slots. The owners of most of them are other renderer folders; the table
// only stores their addresses. Other names in use are given beside a slot.
const uint32_t kRendererExports[51] = {
    kShutdownRenderer.address,  // 0
    0x475100,                   // 1 ReleaseLevelModels
    0x4742b0,                   // 2 LoadRenderModel
    0x470400,                   // 3 RegisterSurfaceShaderList
    0x479a00,                   // 4 RegisterShaderMipmapped
    0x479a50,                   // 5 RegisterShaderUnmipped
    0x479aa0,                   // 6 RegisterShaderVariant
    0x4751a0,                   // 7 FinishModelRegistration
    0x4830b0,                   // 8 SetRendererFlag, SetExternalVisData
    0x483cf0,                   // 9 LoadLevelGeometry
    0x47b390,                   // 10 StartSceneList
    0x47b6b0,                   // 11 AddSceneEntity
    0x47b760,                   // 12 AddSceneSprite, AddSceneModelSurface
    0x47b460,                   // 13 MeasureModelBounds, AddScenePolygon
    0x47b840,                   // 14 AddSceneLight
    0x47b8d0,                   // 15 DrawSceneFromView
    0x47b660,                   // 16 FindSceneEntity
    0x47a6f0,                   // 17 CopyRenderInfo
    0x481ac0,                   // 18 SetDrawColor
    0x482340,                   // 19 SetUp2DView
    0x481b20,                   // 20 DrawShaderRect
    0x481c60,                   // 21 DrawShaderRectVariant
    0x481dd0,                   // 22 DrawShaderQuad
    0x481f70,                   // 23 DrawRawImage
    0x461fb0,                   // 24 AddDebugPrimitive
    0x482220,                   // 25 FillRectBlended
    0x482190,                   // 26 FillRectAdditive
    0x47abf0,                   // 27 SetStencilAndFrame
    0x482440,                   // 28 SetScissor
    0x4822b0,                   // 29 DrawStippledLine
    0x47b1e0,                   // 30 FinishFrame
    0x4828b0,                   // 31 LoadWorldPart7c, ProjectPolygonOntoWorld
    0x475300,                   // 32 RenderModelQuery80, InterpolateModelTag
    0x475510,                   // 33 RenderModelQuery84, GetRenderModelBounds
    0x475640,                   // 34 RenderModelQuery88, GetRenderModelRadius
    0x475780,                   // 35 GetRenderModelData
    0x4757c0,                   // 36 LoadModelByDefinition, ReloadDefinitionModels
    0x481690,                   // 37 DrawText
    0x481a10,                   // 38 GetFontHeight
    0x481a40,                   // 39 FontQuery9c, MeasureTextWidth
    0x481190,                   // 40 LoadFont
    0x480eb0,                   // 41 BeginVertexStrip
    0x480f50,                   // 42 AddStripVertex
    0x4392c0,                   // 43 DoNothing
    0x461d40,                      // 44 UpdateEffectTextures, AdvanceRendererTime
    0x47c140,                      // 45 EvaluateNoise
    kInitRenderer.address,         // 46
    kRestartRenderer.address,      // 47
    0x480e50,                      // 48 GetShaderImageWidth
    0x480e80,                      // 49 GetShaderImageHeight
    kGetRendererData.address,      // 50
};

uint32_t RendererEntry(CpuContext& c, int32_t version, uint32_t imports) {
  // The import copy is taken even for a wrong version.
  for (uint32_t i = 0; i < kRendererImportSlots; ++i) w32(c, kRendererImportCopy + 4 * i, r32(c, imports + 4 * i));
  for (uint32_t i = 0; i < kRendererExportSlots; ++i) w32(c, kRendererExportTable + 4 * i, 0);
  if (version != kRendererInterfaceVersion) {
    call_renderer_import(c, renderer_import::kPrint, int32_t{0}, supplied(c, Supplied::RendererVersionMismatch),
                         kRendererInterfaceVersion, version);
    return 0;
  }
  call_c<void, kInitRendererCore>(c);
  for (uint32_t i = 0; i < kRendererExportSlots; ++i) w32(c, kRendererExportTable + 4 * i, kRendererExports[i]);
  return kRendererExportTable;
}

void ShutdownRenderer(CpuContext& c, int32_t destroy_window) {
  call_renderer_import(c, renderer_import::kPrint, int32_t{0}, supplied(c, Supplied::RendererShutdownLine),
                       destroy_window);
  const uint32_t names[] = {kListRenderModelsCommandName,
                            supplied(c, Supplied::RendererScreenshotName),
                            supplied(c, Supplied::RendererImageListName),
                            kListShadersCommandName,
                            supplied(c, Supplied::RendererFourthListName),
                            supplied(c, Supplied::RendererInfoName),
                            supplied(c, Supplied::RendererVideoModeListName)};
  for (const uint32_t name : names) call_renderer_import(c, renderer_import::kRemoveCommand, name);
  if (r32(c, kRendererRegistered) != 0) {
    call_c(c, service::kSubmitCommandList);
    call_c(c, service::kStopRenderThread);
    call_c(c, service::kDeleteAllImages);
    w32(c, kRendererRegistered, 0);
  }
  call_c(c, service::kFreeShaderNames);
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t buffer = r32(c, kBackEndData + 4 * i);
    if (buffer == 0) continue;
    call_renderer_import(c, renderer_import::kFreeMemory, buffer);
    w32(c, kBackEndData + 4 * i, 0);
  }
  call_c(c, service::kClearRenderModels);
  if (destroy_window != 0) call_c(c, service::kShutdownGL);
  call_renderer_import(c, renderer_import::kFreeLevelMemory);
}

namespace {

void copy_render_config(CpuContext& c, uint32_t config_out) {
  Crt::memcpy(c, config_out, kRenderConfigRecord, RenderConfig::kSize);
}

}  // namespace

int32_t InitRenderer(CpuContext& c, int32_t mode, uint32_t config_out) {
  const auto result = call_c<int32_t>(c, service::kApplyVideoMode, mode);
  copy_render_config(c, config_out);
  return result;
}

int32_t RestartRenderer(CpuContext& c, int32_t value, uint32_t config_out) {
  const auto result = call_c<int32_t>(c, service::kApplyFullscreenMode, value);
  copy_render_config(c, config_out);
  return result;
}

uint32_t GetRendererData(CpuContext& c) { return supplied(c, Supplied::RendererInfoText); }

std::vector<DispatchEntry> renderer_entry_entries() {
  return {kCheckGLErrors,         kGetVideoModeSize,    kScreenshotCommand, kSetDefaultGLState,
          kInitRenderer,          kRestartRenderer,     kRegisterRendererVariables,
          kInitRendererCore,      kShutdownRenderer,
          kRendererEntry,         kUnbindGLFunctions,   kGetRendererData,
          kListVideoModesCommand, kRendererInfoCommand};
}

}  // namespace recomp::engine

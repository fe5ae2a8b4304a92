#include "engine/renderer/display/display.h"
#include "modules/framework/module.h"

namespace recomp::engine {

std::vector<DispatchEntry> renderer_display_entries() {
  std::vector<DispatchEntry> out = {kBindImage, kSelectTextureUnit, kSetCullMode, kSetTextureEnvMode, kSetRenderState,
                                    kSetDisplayMode, kCreateGLWindow, kBuildPixelFormatDescriptor,
                                    kSetUpPixelFormatAndContext, kInitGLLeadIn, kInitGL, kLoadGLDriver, kShutdownGL,
                                    kRenderThreadEntry, kSpawnRenderThread, kRenderThreadSleep, kWaitForRenderThread,
                                    kWakeRenderThread, kBeginDrawingView, kDrawSurfaceList, kDrawSecondSurfaceList,
                                    kShowImages, kRunSwapBuffersCommand, kRunCommandList, kRenderThreadLoop,
                                    kPresentFrame, kRegisterSurfaceShaderList, kReadListToken, kInitSurfaceShaderLists,
                                    kGetSurfaceShaderList, kPrintSurfaceShaderLists, kGetIndexedRecord112,
                                    kAllocateRenderModel, kClearRenderModels, kApplyVideoMode, kApplyFullscreenMode};
  fw::add_raw<kSetDisplayModeReportAddress, &SetDisplayModeReport>(out);
  fw::add_raw<kSetUpPixelFormatAfterSetAddress, &SetUpPixelFormatAfterSet>(out);
  return out;
}

}  // namespace recomp::engine

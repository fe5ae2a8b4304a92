#include "engine/renderer/entry/tests/renderer_guest.h"

#include <cstdio>
#include <cstring>

#include "engine/globals.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"

namespace recomp::engine::testing {

namespace {

std::string format_guest(CpuContext& g, uint32_t format, uint32_t args) {
  Local text(g, 4096);
  crt::api<crt::EngineCrt>::format_cut(g, text.address(), 4096, format, VaArgs{args});
  return read_guest_bytes(g, text.address());
}

// The neighbouring renderer routines the entry calls, with the names the log shows.
const std::pair<uint32_t, const char*> kStandIns[] = {
    {service::kApplyGammaTable, "ApplyGammaTable"},
    {service::kSetTextureFilterMode, "SetTextureFilterMode"},
    {service::kBuildRampCurve, "BuildRampCurve"},
    {service::kInitImages, "InitImages"},
    {service::kDeleteAllImages, "DeleteAllImages"},
    {service::kInitSurfaceShaderLists, "InitSurfaceShaderLists"},
    {service::kBindImage, "BindImage"},
    {service::kSelectTextureUnit, "SelectTextureUnit"},
    {service::kSetTextureEnvMode, "SetTextureEnvMode"},
    {service::kShutdownGL, "ShutdownGL"},
    {service::kApplyFullscreenMode, "ApplyFullscreenMode"},
    {service::kClearRenderModels, "ClearRenderModels"},
    {service::kInitRenderModels, "InitRenderModels"},
    {service::kBuildShaderTextIndex, "BuildShaderTextIndex"},
    {service::kFreeShaderNames, "FreeShaderNames"},
    {service::kStartRenderThread, "StartRenderThread"},
    {service::kStopRenderThread, "StopRenderThread"},
    {service::kSubmitCommandList, "SubmitCommandList"},
    {service::kToggleFrameData, "ToggleFrameData"},
    {service::kBuildNoiseTables, "BuildNoiseTables"},
};

}  // namespace

RendererGuest::RendererGuest() {
  for (const auto& [address, name] : kStandIns) {
    static const std::set<uint32_t> kWithArgument = {service::kSetTextureFilterMode, service::kBindImage,
                                                     service::kSelectTextureUnit, service::kSetTextureEnvMode,
                                                     service::kApplyFullscreenMode, service::kApplyGammaTable};
    const bool with_argument = kWithArgument.contains(address);
    stub_at(address, [this, name = std::string(name), with_argument](CpuContext& g) {
      log.push_back(with_argument ? name + "(" + hex(arg(g, 1)) + ")" : name);
      g.eax = 1;
      ret(g);
    });
  }
  stub_at(service::kInitGL, [this](CpuContext& g) {
    log.push_back("InitGL");
    w32(g, kRenderConfigRecord + RenderConfig::kWidth, static_cast<uint32_t>(window_width));
    w32(g, kRenderConfigRecord + RenderConfig::kHeight, static_cast<uint32_t>(window_height));
    ret(g);
  });
  stub_at(service::kApplyVideoMode, [this](CpuContext& g) {
    log.push_back("ApplyVideoMode(" + hex(arg(g, 1)) + ")");
    g.eax = 7;
    ret(g);
  });

  imports = alloc(4 * kRendererImportSlots);
  import(renderer_import::kPrint, [this](CpuContext& g) {
    prints.emplace_back(static_cast<int32_t>(arg(g, 1)), format_guest(g, arg(g, 2), g.esp + 12));
    ret(g);
  });
  w32(c, imports + 4 * renderer_import::kReportError, service::kReportError);
  w32(c, imports + 4 * renderer_import::kGetMilliseconds, service::kGetMilliseconds);
  import(renderer_import::kFreeLevelMemory, [this](CpuContext& g) {
    log.push_back("FreeLevelMemory");
    ret(g);
  });
  w32(c, imports + 4 * renderer_import::kAllocateFileMemory, kAllocateFileMemory.address);
  w32(c, imports + 4 * renderer_import::kFreeFileMemory, kFreeFileMemory.address);
  import(renderer_import::kAllocateRendererMemory, [this](CpuContext& g) {
    log.push_back("AllocateRendererMemory(" + hex(arg(g, 1)) + ")");
    g.eax = alloc(arg(g, 1));
    ret(g);
  });
  import(renderer_import::kFreeMemory, [this](CpuContext& g) {
    log.push_back("FreeMemory");
    ret(g);
  });
  import(renderer_import::kGetConsoleVariable, [this](CpuContext& g) {
    asked.push_back({text_at(arg(g, 1)), text_at(arg(g, 2)), arg(g, 3)});
    g.eax = recomp::call_c<uint32_t>(g, service::kGetConsoleVariable, arg(g, 1), arg(g, 2), arg(g, 3));
    ret(g);
  });
  w32(c, imports + 4 * renderer_import::kSetConsoleVariable, service::kSetConsoleVariable);
  w32(c, imports + 4 * renderer_import::kAddCommand, service::kAddCommand);
  import(renderer_import::kRemoveCommand, [this](CpuContext& g) {
    log.push_back("RemoveCommand " + text_at(arg(g, 1)));
    recomp::call_c(g, service::kRemoveCommand, arg(g, 1));
    ret(g);
  });
  w32(c, imports + 4 * renderer_import::kGetCommandArgCount, service::kGetCommandArgCount);
  w32(c, imports + 4 * renderer_import::kGetCommandArg, service::kGetCommandArg);
  import(renderer_import::kExecuteCommandText, [this](CpuContext& g) {
    log.push_back("ExecuteCommandText(" + hex(arg(g, 1)) + ") " + text_at(arg(g, 2)));
    ret(g);
  });
  import(renderer_import::kLoadFile, [this](CpuContext& g) {
    const std::string name = text_at(arg(g, 1));
    log.push_back("LoadFile " + name);
    g.eax = existing_files.contains(name) ? 10u : 0xffffffffu;
    ret(g);
  });
  import(renderer_import::kWriteWholeFile, [this](CpuContext& g) {
    const uint8_t* bytes = guest_span(g, arg(g, 2), arg(g, 3));
    written[text_at(arg(g, 1))] = std::vector<uint8_t>(bytes, bytes + arg(g, 3));
    ret(g);
  });

  gl(kGlClearDepthCell, "glClearDepth", 2);
  gl(kGlCullFaceCell, "glCullFace", 1);
  gl(kGlColor4fCell, "glColor4f", 4);
  gl(kGlDisableCell, "glDisable", 1);
  gl(kGlEnableCell, "glEnable", 1);
  gl(kGlShadeModelCell, "glShadeModel", 1);
  gl(kGlDepthFuncCell, "glDepthFunc", 1);
  gl(kGlEnableClientStateCell, "glEnableClientState", 1);
  gl(kGlPolygonModeCell, "glPolygonMode", 2);
  gl(kGlDepthMaskCell, "glDepthMask", 1);
  gl(kGlFogfCell, "glFogf", 2);
  gl(kGlTexEnvfCell, "glTexEnvf", 3);
  gl(kGlTexImage2DCell, "glTexImage2D", 9);
  gl(kGlGetErrorCell, "glGetError", 0, [this](CpuContext& g) {
    g.eax = 0;
    if (!gl_errors.empty()) {
      g.eax = gl_errors.front();
      gl_errors.erase(gl_errors.begin());
    }
  });
  gl(kGlGetIntegervCell, "glGetIntegerv", 2,
     [this](CpuContext& g) { w32(g, arg(g, 2), static_cast<uint32_t>(max_texture_size)); });
  gl(kGlPixelStoreiCell, "glPixelStorei", 2, [this](CpuContext& g) {
    if (arg(g, 1) == 0x0d05) pack_alignment = static_cast<int32_t>(arg(g, 2));
  });
  // Rows are padded to the pack alignment, as GL does.
  gl(kGlReadPixelsCell, "glReadPixels", 7, [this](CpuContext& g) {
    const auto x0 = static_cast<int32_t>(arg(g, 1)), y0 = static_cast<int32_t>(arg(g, 2));
    const auto w = static_cast<int32_t>(arg(g, 3)), h = static_cast<int32_t>(arg(g, 4));
    const int32_t stride = (3 * w + pack_alignment - 1) / pack_alignment * pack_alignment;
    const uint32_t to = arg(g, 7);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t ch = 0; ch < 3; ++ch)
          w8(g, to + static_cast<uint32_t>(y * stride + 3 * x + ch), pixel(x0 + x, y0 + y, ch));
  });

  // The image's texts the renderer reads, in the tests' words.
  for (uint32_t row = 1; row <= kRendererVariableCount; ++row) {
    if (const uint32_t name = renderer_variable_image_name(row)) text(name, "r" + std::to_string(row));
    if (const uint32_t own = renderer_variable_image_default(row)) text(own, "7");
  }
  text(kGlErrorFormat, "GL error %s");
  text(kObjectArrayIndexText, "bad index");
  text(kListShadersCommandName, "shaders");
  text(kListRenderModelsCommandName, "models");
  f32(kMillisecondsToSeconds, 0.001f);
  seed_video_modes({{"mode 0: 320 x 240", 320, 240, 1.0f}, {"mode 1: 640 x 480", 640, 480, 1.0f}});
}

void RendererGuest::use_imports() {
  for (uint32_t i = 0; i < kRendererImportSlots; ++i) w32(c, kRendererImportCopy + 4 * i, r32(c, imports + 4 * i));
}

void RendererGuest::seed_video_modes(const std::vector<std::tuple<std::string, int32_t, int32_t, float>>& modes) {
  uint32_t at = kVideoModeTable;
  for (const auto& [description, width, height, aspect] : modes) {
    w32(c, at, put_text(description));
    w32(c, at + 4, static_cast<uint32_t>(width));
    w32(c, at + 8, static_cast<uint32_t>(height));
    f32(at + 12, aspect);
    at += 16;
  }
  w32(c, kVideoModeCount, static_cast<uint32_t>(modes.size()));
}

void RendererGuest::set_variable(const std::string& name, const std::string& value) {
  recomp::call_c(c, service::kSetConsoleVariable, put_text(name), put_text(value));
}

std::vector<std::string> RendererGuest::calls_named(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& l : log)
    if (l.starts_with(prefix)) out.push_back(l);
  return out;
}

void RendererGuest::gl(uint32_t cell, std::string name, uint32_t words, std::function<void(CpuContext&)> extra) {
  w32(c, cell, thunk(name, [this, name, words, extra](CpuContext& g) {
        std::string line = name + "(";
        for (uint32_t i = 1; i <= words; ++i) line += (i > 1 ? "," : "") + hex(arg(g, i));
        log.push_back(line + ")");
        if (extra) extra(g);
        ret(g, 4 * words);
      }));
}

}  // namespace recomp::engine::testing

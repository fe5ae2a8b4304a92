#pragma once
// The scene tests' fixture: the view tests' guest (recording GL table, stand-ins around the view
// code, its variables) with the scene natives back at their addresses, one frame record, the
// renderer registered, the import copy's print, error, clock and variable services recorded, the
// Windows imports of the render-thread hand-over and the swap, and the scene code's variables.
// The view code, the command list and the thread hand-over are the real ones.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/view/tests/view_guest.h"
#include "engine/renderer/view/view.h"
#include "engine/services.h"

namespace recomp::engine::testing {

class SceneGuest : public ViewGuest {
 public:
  struct Print {
    int32_t level;
    uint32_t format;
    std::vector<uint32_t> args;  // the ten words after the format
  };

  SceneGuest() {
    install(renderer_scene_entries());
    frame_record = alloc(RenderFrameRecord::kSize);
    std::memset(guest_span(c, frame_record, RenderFrameRecord::kSize), 0, RenderFrameRecord::kSize);
    words(kBackEndData, {frame_record, 0});
    words(kBackEndDataIndex, {0});
    words(kRendererRegistered, {1});
    w32(c, kDisplayWidth, 640);
    w32(c, kDisplayHeight, 480);

    import(renderer_import::kPrint, [this](CpuContext& g) {
      Print p{static_cast<int32_t>(arg(g, 1)), arg(g, 2), {}};
      for (uint32_t k = 3; k <= 12; ++k) p.args.push_back(arg(g, k));
      prints.push_back(p);
      ret(g);
    });
    w32(c, kRendererImportCopy + 4 * renderer_import::kReportError, error_stub());
    import(renderer_import::kGetMilliseconds, [this](CpuContext& g) {
      g.eax = static_cast<uint32_t>(clock_ms);
      clock_ms += 7;
      ret(g);
    });
    import(renderer_import::kSetConsoleVariable, [this](CpuContext& g) {
      log.push_back("SetConsoleVariable " + text_at(arg(g, 1)) + " " + text_at(arg(g, 2)));
      ret(g);
    });
    import(renderer_import::kSetRendererWindowInfo, [this](CpuContext& g) {
      std::string line = "SetRendererWindowInfo";
      for (uint32_t k = 1; k <= 6; ++k) line += " " + std::to_string(static_cast<int32_t>(arg(g, k)));
      log.push_back(line);
      ret(g);
    });

    const std::pair<uint32_t, std::pair<const char*, uint32_t>> gl[] = {
        {kGlStencilMaskCell, {"glStencilMask", 1}}, {kGlClearStencilCell, {"glClearStencil", 1}},
        {kGlStencilFuncCell, {"glStencilFunc", 3}}, {kGlStencilOpCell, {"glStencilOp", 3}},
        {kGlGetErrorCell, {"glGetError", 0}},       {kGlDrawBufferCell, {"glDrawBuffer", 1}},
        {kGlFinishCell, {"glFinish", 0}},           {kWglMakeCurrentCell, {"wglMakeCurrent", 2}},
    };
    for (const auto& [cell, fn] : gl) {
      const std::string name = fn.first;
      const uint32_t count = fn.second;
      w32(c, cell, thunk(name, [this, name, count](CpuContext& g) {
            std::string line = name + "(";
            for (uint32_t k = 1; k <= count; ++k) line += (k > 1 ? "," : "") + hex(arg(g, k));
            if (name != "wglMakeCurrent") gl_calls.push_back(line + ")");
            g.eax = name == "glGetError" ? gl_error : 1;
            ret(g, 4 * count);
          }));
    }
    // The Windows side of the hand-over and the swap.
    import_at(import_slot::kCreateEvent, "CreateEventA", [](CpuContext& g) {
      g.eax = 0x100;
      ret(g, 16);
    });
    import_at(import_slot::kCreateThread, "CreateThread", [this](CpuContext& g) {
      log.push_back("CreateThread " + hex(arg(g, 3)));
      g.eax = thread_handle;
      ret(g, 24);
    });
    import_at(import_slot::kWaitForSingleObject, "WaitForSingleObject", [this](CpuContext& g) {
      log.push_back("WaitForSingleObject");
      g.eax = 0;
      ret(g, 8);
    });
    import_at(import_slot::kSetEvent, "SetEvent", [this](CpuContext& g) {
      log.push_back("SetEvent");
      g.eax = 1;
      ret(g, 4);
    });
    import_at(import_slot::kSwapBuffers, "SwapBuffers", [this](CpuContext& g) {
      log.push_back("SwapBuffers");
      g.eax = 1;
      ret(g, 4);
    });

    for (uint32_t cell : {kRenderThreadVariable, kHandOverTraceVariable, kSkipBackEndVariable, kMeasureOverdrawVariable,
                          kShadowVariable, kTextureModeVariable, kGammaVariable, kIgnoreGlErrorsVariable,
                          kCounterReportVariable, kFrameRateVariable, kNoSceneDrawingVariable, kVertexLightVariable,
                          kSkyCameraOverrideVariable, kSkyCameraTextVariable, kShowImagesVariable, kSwapIntervalVariable,
                          kGlLogFramesVariable, kDebugClearVariable})
      var(cell, 0);
    var(kDynamicLightsVariable, 1);
    var(kIgnoreGlErrorsVariable, 1);
    var(kDrawBufferVariable, 0, "GL_BACK");
    text(0x4f5c34, "GL_FRONT");
  }

  void import(uint32_t slot, recomp::testing::HostFn fn) { w32(c, kRendererImportCopy + 4 * slot, stub(std::move(fn))); }

  // A console variable record behind cell, with its integer, text and modified flag.
  uint32_t var(uint32_t cell, int32_t integer, const char* text = "", int32_t modified = 0) {
    const uint32_t v = variable(cell, integer, static_cast<float>(integer), text);
    w32(c, v + ConsoleVariable::kModified, static_cast<uint32_t>(modified));
    return v;
  }
  int32_t modified(uint32_t cell) { return static_cast<int32_t>(r32(c, r32(c, cell) + ConsoleVariable::kModified)); }

  int32_t used() { return word(frame_record + RenderFrameRecord::kCommandBytesUsed); }
  void set_used(int32_t bytes) {
    w32(c, frame_record + RenderFrameRecord::kCommandBytesUsed, static_cast<uint32_t>(bytes));
  }
  uint32_t commands() { return frame_record + RenderFrameRecord::kCommands; }
  int32_t count_of(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int32_t>(std::count(lines.begin(), lines.end(), line));
  }

  uint32_t frame_record = 0;
  std::vector<Print> prints;
  int32_t clock_ms = 1000;
  uint32_t gl_error = 0;
  uint32_t thread_handle = 0;
};

}  // namespace recomp::engine::testing

#pragma once
// A GL context on the runtime's own kernel32, user32, gdi32 and opengl32 behind the engine's
// import slots: the images fixture with the display's variables and texts, for tests that bring
// the renderer up with InitGL on a window and read the presented frame back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/gl/gl.h"
#include "engine/renderer/gl/tests/gl_guest.h"
#include "engine/renderer/images/tests/images_guest.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "runtime/src/host/mod/import_table.h"

namespace recomp::engine::testing {

// The engine's import slots the start-up, the frame and the shutdown call, by served name.
struct Served {
  uint32_t slot;
  const char* dll;
  const char* name;
};
inline constexpr Served kServedImports[] = {
    {import_slot::kGetVersionEx, "kernel32.dll", "GetVersionExA"},
    {import_slot::kLoadLibrary, "kernel32.dll", "LoadLibraryA"},
    {import_slot::kGetProcAddress, "kernel32.dll", "GetProcAddress"},
    {import_slot::kGetSystemDirectory, "kernel32.dll", "GetSystemDirectoryA"},
    {import_slot::kFreeLibrary, "kernel32.dll", "FreeLibrary"},
    {import_slot::kGetDesktopWindow, "user32.dll", "GetDesktopWindow"},
    {import_slot::kGetDc, "user32.dll", "GetDC"},
    {import_slot::kReleaseDc, "user32.dll", "ReleaseDC"},
    {import_slot::kMessageBox, "user32.dll", "MessageBoxA"},
    {import_slot::kChangeDisplaySettings, "user32.dll", "ChangeDisplaySettingsA"},
    {import_slot::kEnumDisplaySettings, "user32.dll", "EnumDisplaySettingsA"},
    {import_slot::kLoadIcon, "user32.dll", "LoadIconA"},
    {import_slot::kLoadCursor, "user32.dll", "LoadCursorA"},
    {import_slot::kRegisterClass, "user32.dll", "RegisterClassA"},
    {import_slot::kAdjustWindowRect, "user32.dll", "AdjustWindowRect"},
    {import_slot::kCreateWindowEx, "user32.dll", "CreateWindowExA"},
    {import_slot::kShowWindow, "user32.dll", "ShowWindow"},
    {import_slot::kUpdateWindow, "user32.dll", "UpdateWindow"},
    {import_slot::kSetForegroundWindow, "user32.dll", "SetForegroundWindow"},
    {import_slot::kSetFocus, "user32.dll", "SetFocus"},
    {import_slot::kDestroyWindow, "user32.dll", "DestroyWindow"},
    {import_slot::kSetWindowLong, "user32.dll", "SetWindowLongA"},
    {import_slot::kSetWindowPos, "user32.dll", "SetWindowPos"},
    {import_slot::kGetDeviceCaps, "gdi32.dll", "GetDeviceCaps"},
    {import_slot::kDescribePixelFormat, "gdi32.dll", "DescribePixelFormat"},
    {import_slot::kSetPixelFormat, "gdi32.dll", "SetPixelFormat"},
    {import_slot::kSwapBuffers, "gdi32.dll", "SwapBuffers"},
};

// Log formats of the value-logging wrappers, short enough for their room in the image.
inline const std::map<uint32_t, const char*> kValueFormats = {
    {1, "AlphaFunc\n"},  {4, "Begin\n"},      {5, "BindTexture\n"}, {7, "Blend\n"},      {8, "CallList\n"},
    {10, "Clear\n"},     {13, "ClearD\n"},    {15, "ClearS\n"},     {37, "C4f\n"},       {38, "C4fv\n"},
    {51, "ColorP\n"},    {57, "CullFace\n"},  {60, "DepthFunc\n"},  {61, "DepthMask\n"}, {62, "DepthRange\n"},
    {63, "Disable\n"},   {64, "DisableCS\n"}, {67, "DrawEl\n"},     {72, "Enable\n"},    {73, "EnableCS\n"},
    {128, "Hint\n"},     {200, "PolyMode\n"}, {251, "Scissor\n"},   {289, "TexCP\n"},    {290, "TexEnvf\n"},
    {292, "TexEnvi\n"},  {302, "TexParamf\n"}, {304, "TexParami\n"}, {334, "VertexP\n"},  {335, "Viewport\n"},
};

// The images fixture (files, memory, image texts) with the display's variables and texts, the
// renderer's variable services answering by name, and the served Windows functions in the
// import slots; the GL cells are filled by the real LoadGLFunctions.
class FrameGuest : public ImagesGuest {
 public:
  FrameGuest() {
    // The real state cache binds the pictures.
    install({kBindImage, kSelectTextureUnit});
    for (const Served& s : kServedImports) {
      const GuestApiHandler handler = resolve_import(s.dll, s.name);
      if (!handler) ADD_FAILURE() << s.dll << "!" << s.name << " is not served";
      w32(c, s.slot, thunk(std::string(s.dll) + "!" + s.name, handler));
    }
    w32(c, kRendererImportCopy + 4 * renderer_import::kGetConsoleVariable, stub([this](CpuContext& g) {
          g.eax = named(text_at(arg(g, 1)), text_at(arg(g, 2)));
          ret(g);
        }));
    w32(c, kRendererImportCopy + 4 * renderer_import::kSetConsoleVariable, stub([this](CpuContext& g) {
          const std::string name = text_at(arg(g, 1)), value = text_at(arg(g, 2));
          const uint32_t record = name == "gllog" ? r32(g, kGlLogFramesVariable) : named(name, value);
          w32(g, record + ConsoleVariable::kInteger, static_cast<uint32_t>(std::atoi(value.c_str())));
          w32(g, record + ConsoleVariable::kText, put_text(value));
          ret(g);
        }));
    w32(c, kRendererImportCopy + 4 * renderer_import::kGetMilliseconds, stub([this](CpuContext& g) {
          g.eax = static_cast<uint32_t>(milliseconds += 16);
          ret(g);
        }));
    // The window procedure: every message answered 0.
    w32(c, kGlWindowProcedure, stub([](CpuContext& g) {
          g.eax = 0;
          ret(g, 16);
        }));
    w32(c, kInstanceHandle, 0x400000);

    for (uint32_t v : {kDisplayFrequencyVariable, kDepthBitsVariable, kStencilBitsVariable, kStereoVariable,
                       kPixelFormatListingVariable, kAllowSoftwareFormatsVariable, kDisplayVariable, kFullScreenVariable,
                       kModeVariable, kAllowExtensionsVariable, kTextureCompressionVariable, kSecondExtensionVariable,
                       kMultitextureVariable, kCombineVariable, kCompiledArraysVariable, kIgnoreHardwareGammaVariable,
                       kGammaExtensionVariable, kSwapIntervalVariable, kForceStandardDriverVariable,
                       kRenderThreadVariable, kDebugClearVariable, kShowImagesVariable, kMeasureOverdrawVariable,
                       kGlLogFramesVariable, kFinishVariable, kShadowVariable, kFastSkyVariable, kNoBindVariable})
      set_int(v, 0);
    set_int(kColourBitsVariable, 0);
    set_text(kGlDriverVariable, "opengl32");
    set_text(kDrawBufferVariable, "GL_BACK");

    text(0x4f3e80, "opengl32");  // the standard driver
    text(0x4f5650, "alt");
    text(0x4f5c34, "gl_front");
    text(0x4df958, "0");
    text(0x4f30ac, "display");
    text(0x4f30d8, "x");
    text(0x4f30cc, "y");
    const uint32_t first[6] = {0x472e1a, 0x472e2b, 0x472e3c, 0x472e4d, 0x472e5e, 0x472e6f};
    const uint32_t second[6] = {0x472f16, 0x472f9f, 0x472fb0, 0x472fc1, 0x472fd2, 0x472fe3};
    for (uint32_t k = 0; k < 7; ++k) {
      w32(c, 0x4730a8 + 4 * k, first[k < 6 ? k : 5]);
      w32(c, 0x4730c4 + 4 * k, second[k < 6 ? k : 5]);
    }
    // The binding's texts and the names it looks up.
    for (uint32_t i = 0; i < kGlSlotCount; ++i)
      text(kGlNameTexts.gl[i], i == 124 ? "glTexLevelParamfv" : i == 125 ? "glTexLevelParamiv" : kGlSlots[i].name);
    for (uint32_t i = 0; i < kWglCellCount; ++i) text(kGlNameTexts.wgl[i], kWglCells[i].name);
    for (const auto& [address, words] : GlGuest::kBindingTexts) text(address, words);
    // The wrappers' log lines: the call's name, or a short word for the value-logging ones.
    for (uint32_t i = 0; i < kGlSlotCount; ++i) {
      if (kGlSlots[i].log_text == 0) continue;
      const auto format = kValueFormats.find(i);
      text(kGlSlots[i].log_text, format != kValueFormats.end() ? format->second : std::string(kGlSlots[i].name) + "\n");
    }
    text(0x4f75e0, "swap\n");  // what the swap command writes to the log

    // Routines of later folders around the view: nothing to do here.
    for (uint32_t address : {service::kGetModeInfo, service::kCheckHardwareGamma, service::kRestoreGammaRamp,
                             service::kStartBatch, service::kFlushBatch, service::kTransformDynamicLights,
                             service::kFinishStencilShadows, service::kDrawFlares, service::kDrawViewOverlay})
      stub_at(address, [this, address](CpuContext& g) {
        if (address == service::kGetModeInfo) {
          w32(g, arg(g, 1), 640);
          w32(g, arg(g, 2), 480);
          f32(arg(g, 3), 4.0f / 3.0f);
          g.eax = 1;
        }
        ret(g);
      });
    f32(kOverbrightScale, 1.0f);
    w32(c, kBackEndData, alloc(16));
  }

  // A console variable record by name, made on first use with the default text.
  uint32_t named(const std::string& name, const std::string& default_text) {
    uint32_t& record = by_name[name];
    if (record == 0) {
      record = alloc(ConsoleVariable::kSize);
      std::memset(guest_span(c, record, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
      const std::string text = name == "basepath" ? "C:\\GAME" : default_text;
      w32(c, record + ConsoleVariable::kText, put_text(text));
      w32(c, record + ConsoleVariable::kInteger, static_cast<uint32_t>(std::atoi(text.c_str())));
    }
    return record;
  }
  void set_text(uint32_t cell, const std::string& value) {
    set_int(cell, std::atoi(value.c_str()));
    w32(c, r32(c, cell) + ConsoleVariable::kText, put_text(value));
  }

  std::string log() {
    if (const uint32_t stream = r32(c, kGlLogFile); stream != 0) crt::api<crt::EngineCrt>::fflush(c, stream);
    const std::vector<uint8_t> bytes = recomp::testing::read_file(std::filesystem::path(runtime.folder) / "gl.log");
    return std::string(bytes.begin(), bytes.end());
  }

  std::map<std::string, uint32_t> by_name;
  int32_t milliseconds = 0;
};

}  // namespace recomp::engine::testing

// The renderer on a real GL context: the runtime's own kernel32, user32, gdi32 and opengl32 behind
// the engine's import slots and a window on Mesa's software GL. InitGL brings the context up, a
// picture written by convert is uploaded by FindImage, and a hand-built command list draws it on
// a quad and presents the frame, which is read back from the window.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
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
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/mod/import_table.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/host/video/tests/video_fixture.h"
#include "runtime/src/host/video/window_connect.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;

constexpr uint32_t kGlBack = 0x405, kGlTexture2D = 0x0de1, kGlQuads = 7;

// The engine's import slots the start-up, the frame and the shutdown call, by served name.
struct Served {
  uint32_t slot;
  const char* dll;
  const char* name;
};
constexpr Served kServedImports[] = {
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
const std::map<uint32_t, const char*> kValueFormats = {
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
    const std::vector<uint8_t> bytes = rt::read_file(std::filesystem::path(runtime.folder) / "gl.log");
    return std::string(bytes.begin(), bytes.end());
  }

  std::map<std::string, uint32_t> by_name;
  int32_t milliseconds = 0;
};

// The picture: four flat quarters, so that filtering cannot move a quarter's middle (left to
// right, top to bottom as convert is told).
constexpr std::array<std::array<int, 3>, 4> kQuarters = {{{200, 30, 50}, {40, 180, 90}, {30, 60, 220}, {240, 210, 20}}};

std::string hex_colour(const std::array<int, 3>& rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

class RealGlFrame : public rt::WindowTest {
 protected:
  void SetUp() override {
    before_ = serve_opengl_library(
        {&is_opengl32_name, [](CpuContext& c, const std::string& name) { return resolve_opengl32(c, name); }});
    std::unique_ptr<VideoState> opened = open();
    ASSERT_TRUE(opened);
    rt::read_every_present(*opened);
    video_ = std::move(opened);
    g.runtime.clock = std::shared_ptr<HostClock>(std::shared_ptr<HostClock>(), &clock);  // not owned
    g.runtime.video = video_;
    g.runtime.opengl.video = gl_video_of(video_);
    connect_host_window(g.runtime);
    g.served_folder();

    rt::must_run(dir.path(), "convert -size 32x32 xc:'" + hex_colour(kQuarters[0]) + "' xc:'" + hex_colour(kQuarters[1]) +
                                 "' +append \\( -size 32x32 xc:'" + hex_colour(kQuarters[2]) + "' xc:'" +
                                 hex_colour(kQuarters[3]) + "' +append \\) -append quarters.tga");
    const std::vector<uint8_t> tga = rt::read_file(dir.path() / "quarters.tga");
    g.files["pics/quarters.tga"] = std::string(tga.begin(), tga.end());
    // The picture as the file describes it: convert records a bottom-up origin for rows it
    // stores top-first, so its own reading is oriented as the file says.
    rt::must_run(dir.path(), "convert quarters.tga -auto-orient -depth 8 RGB:quarters.rgb");
    const std::vector<uint8_t> rgb = rt::read_file(dir.path() / "quarters.rgb");
    ASSERT_EQ(rgb.size(), 64u * 64u * 3u);
    for (int q = 0; q < 4; ++q) {
      const size_t at = ((16 + 32 * static_cast<size_t>(q / 2)) * 64 + 16 + 32 * static_cast<size_t>(q % 2)) * 3;
      picture_[q] = {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
  }
  void TearDown() override { serve_opengl_library(before_); }

  // Draw buffer, one view of one self-described surface whose handler draws the picture on the
  // middle half of the view, and the swap.
  uint32_t command_list(uint32_t image) {
    const uint32_t shader = g.alloc(1024);
    std::memset(guest_span(g.c, shader, 1024), 0, 1024);
    w32(g.c, shader + 96, 1);  // shares batches
    w32(g.c, kSortedShaders, shader);
    const uint32_t surface = g.alloc(96);
    std::memset(guest_span(g.c, surface, 96), 0, 96);
    w32(g.c, surface, 14);
    const uint32_t handler = g.stub([image](CpuContext& c) {
      recomp::call_c(c, kBindImage.address, image);
      recomp::call_c(c, kSetRenderState.address, 0x100u);
      call_gl(c, kGlEnableCell, kGlTexture2D);
      call_gl(c, kGlBeginCell, kGlQuads);
      const float corners[4][4] = {{0, 0, -0.5f, 0.5f}, {1, 0, 0.5f, 0.5f}, {1, 1, 0.5f, -0.5f}, {0, 1, -0.5f, -0.5f}};
      for (const auto& k : corners) {
        call_gl(c, kGlTexCoord2fCell, k[0], k[1]);
        call_gl(c, kGlVertex2fCell, k[2], k[3]);
      }
      call_gl(c, kGlEndCell);
      ret(c);
    });
    w32(g.c, 0x4fb260 + 4 * 14, handler);
    const uint32_t entries = g.alloc(8);
    g.words(entries, {0, surface});

    const uint32_t list = g.alloc(2048);
    std::memset(guest_span(g.c, list, 2048), 0, 2048);
    g.words(list, {3, kGlBack});
    const uint32_t view = list + 8;
    w32(g.c, view, 1);
    const uint32_t parameters = view + 484;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t k = 0; k < 16; ++k) {
      g.f32(parameters + 320 + 4 * k, identity[k]);       // projection
      g.f32(parameters + 124 + 60 + 4 * k, identity[k]);  // world orientation
    }
    g.words(parameters + 296, {0, 0, 640, 480});
    g.f32(parameters + 556, 0.0f);
    g.f32(parameters + 560, 0.0f);
    g.f32(parameters + 564, 0.0f);
    g.f32(parameters + 620, 1.0f);  // clear the colour too
    g.words(view + 1124, {entries, 1});
    w32(g.c, view + 1132, 4);
    w32(g.c, view + 1136, 0);
    return list;
  }

  // The presented picture's box of non-black pixels.
  struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  };
  Box drawn() {
    Box b;
    const Picture& p = rt::g_presented.picture;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const auto rgb = rt::g_presented.at(x, y);
        if (rgb[0] + rgb[1] + rgb[2] < 30) continue;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
    return b;
  }
  void expect_picture_at_the_quad(const char* frame) {
    SCOPED_TRACE(frame);
    const Box b = drawn();
    ASSERT_GE(b.right, 0) << "nothing drawn";
    const Picture& p = rt::g_presented.picture;
    // The quad covers the middle half of the frame.
    EXPECT_NEAR(b.left, p.width / 4, 3);
    EXPECT_NEAR(b.right, 3 * p.width / 4, 3);
    EXPECT_NEAR(b.top, p.height / 4, 3);
    EXPECT_NEAR(b.bottom, 3 * p.height / 4, 3);
    const int w = b.right - b.left, h = b.bottom - b.top;
    for (int q = 0; q < 4; ++q) {
      const int x = b.left + w / 4 + (q % 2) * w / 2, y = b.top + h / 4 + (q / 2) * h / 2;
      SCOPED_TRACE("quarter " + std::to_string(q));
      EXPECT_RGB_NEAR(rt::g_presented.at(x, y), picture_[q][0], picture_[q][1], picture_[q][2], 3);
    }
  }

  rt::TempDir dir;
  FrameGuest g;
  std::shared_ptr<VideoState> video_;
  ServedLibrary before_;
  std::array<std::array<int, 3>, 4> picture_{};  // the middles of its quarters, top row first
};

TEST_F(RealGlFrame, PictureDrawnPresentedLoggedAndShutDown) {
  g.call_c<void>(kInitGL.address);
  // The window took the game's size; the event half of the pump, absent here, would see it.
  rt::sdl<decltype(SDL_SyncWindow)>("SDL_SyncWindow")(video_->window);
  ASSERT_NE(r32(g.c, kGlRenderContext), 0u);
  ASSERT_NE(r32(g.c, kWglMakeCurrentCell), 0u);
  EXPECT_EQ(r32(g.c, kRenderConfigRecord + RenderConfig::kColorBits), 32u);
  EXPECT_EQ(r32(g.c, kRenderConfigRecord + RenderConfig::kDepthBits), 24u);
  EXPECT_EQ(r32(g.c, kRenderConfigRecord + RenderConfig::kStencilBits), 8u);

  const uint32_t image = g.find("pics/quarters.tga");
  ASSERT_NE(image, 0u);
  EXPECT_EQ(g.field(image, ImageRecord::kWidth), 64);

  const uint32_t list = command_list(image);
  const int presents = rt::g_presented.presents;
  g.call_c<void>(kRunCommandList.address, list);
  ASSERT_EQ(rt::g_presented.presents, presents + 1);
  expect_picture_at_the_quad("plain");

  // The same frame logged: the wrappers pass the calls on and name them in the log.
  g.set_int(kGlLogFramesVariable, 1);
  g.call_c<void>(kSetGLLogging.address, 1);
  g.call_c<void>(kRunCommandList.address, list);
  ASSERT_EQ(rt::g_presented.presents, presents + 2);
  expect_picture_at_the_quad("logged");
  g.call_c<void>(kSetGLLogging.address, 0);
  std::istringstream lines(g.log());
  std::vector<std::string> logged;
  for (std::string line; std::getline(lines, line);) logged.push_back(line);
  const std::vector<std::string> expected = {"glDrawBuffer", "glMatrixMode", "glLoadMatrixf", "glMatrixMode", "Viewport",
                                             "Scissor",      "Clear",        "Enable",       "Begin",
                                             "glTexCoord2f", "glVertex2f",   "glTexCoord2f",  "glVertex2f",   "glTexCoord2f",
                                             "glVertex2f",   "glTexCoord2f", "glVertex2f",    "glEnd",        "swap"};
  size_t at = 0;
  for (const std::string& line : logged)
    if (at < expected.size() && line == expected[at]) ++at;
  EXPECT_EQ(at, expected.size()) << "missing from " << expected[at] << " on in:\n" << g.log();

  g.call_c<void>(kShutdownGL.address);
  for (const GlSlot& s : kGlSlots) EXPECT_EQ(r32(g.c, s.cell), 0u) << s.name;
  for (const auto& w : kWglCells) EXPECT_EQ(r32(g.c, w.cell), 0u) << w.name;
  for (const uint32_t e : kExtensionCells) EXPECT_EQ(r32(g.c, e), 0u) << std::hex << e;
  EXPECT_EQ(r32(g.c, kGlRenderContext), 0u);
  EXPECT_EQ(r32(g.c, kMainWindow), 0u);
}

}  // namespace
}  // namespace recomp::engine::testing

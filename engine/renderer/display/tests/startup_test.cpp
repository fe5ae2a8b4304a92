// GL start-up and shutdown: versions, driver fallbacks, the chip tables, the extension steps and
// the teardown order, against scripted services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/renderer/display/tests/device.h"

namespace recomp::engine::testing {
namespace {

struct Version {
  uint32_t major, platform, build;
};

class StartUp : public ::testing::Test {
 protected:
  StartUp() {
    d.formats = {Format{}};
    d.stdcall(import_slot::kGetVersionEx, "GetVersionExA", 1, [this](CpuContext& cx) {
      const uint32_t v = arg(cx, 1);
      EXPECT_EQ(r32(cx, v), 148u);
      w32(cx, v + 4, version.major);
      w32(cx, v + 12, version.build);
      w32(cx, v + 16, version.platform);
      return version_result;
    });
    d.routine(service::kLoadGLFunctions, "LoadGLFunctions", 1, [this](CpuContext& cx) {
      loads.push_back(d.g.text_at(arg(cx, 1)));
      if (!loadable.count(loads.back())) return 0u;
      w32(cx, kWglMakeCurrentCell, make_current);
      return 1u;
    });
    d.routine(service::kUnbindGLFunctions, "UnbindGLFunctions", 0, [](CpuContext& cx) {
      w32(cx, kWglMakeCurrentCell, 0);
      return 0u;
    });
    d.routine(service::kCheckHardwareGamma, "CheckHardwareGamma", 0);
    d.routine(service::kRestoreGammaRamp, "RestoreGammaRamp", 0);
    d.stdcall(kGlGetStringCell, "glGetString", 1, [this](CpuContext& cx) { return strings[arg(cx, 1)]; });
    d.stdcall(kWglGetProcAddressCell, "wglGetProcAddress", 1, [this](CpuContext& cx) {
      return procedures.count(d.g.text_at(arg(cx, 1))) ? 0x7e001000u : 0u;
    });
    d.stdcall(kGlGetIntegervCell, "glGetIntegerv", 2, [this](CpuContext& cx) {
      w32(cx, arg(cx, 2), units);
      return 0u;
    });
    for (uint32_t pointer : {kFullScreenVariable, kModeVariable, kAllowExtensionsVariable, kTextureCompressionVariable,
                             kSecondExtensionVariable, kMultitextureVariable, kCombineVariable, kCompiledArraysVariable,
                             kIgnoreHardwareGammaVariable, kGammaExtensionVariable, kSwapIntervalVariable,
                             kForceStandardDriverVariable})
      d.variable(pointer, 0);
    d.variable(kGlDriverVariable, 0, "standard");
    d.g.text(0x4f5650, "alt");
    // Chip texts of the two tables, by address.
    for (uint32_t a : {0x4f7be0, 0x4f7bd8, 0x4f7bd0, 0x4f7bc4, 0x4f7bb8, 0x4f7bac, 0x4f7ba4, 0x4f7b9c, 0x4f7b84, 0x4f7b7c,
                       0x4f7b74, 0x4f7b68, 0x4f7b5c, 0x4f7b50, 0x4f7b44})
      d.g.text(a, chip(a));
    for (uint32_t a : {0x4f7ae8, 0x4f7a88, 0x4f79ac, 0x4f78a8, 0x4f788c, 0x4f77f0, 0x4f7720}) d.g.text(a, extension(a));
    for (uint32_t a : {0x4f7a04, 0x4f7994, 0x4f7980, 0x4f7964, 0x4f77b8, 0x4f77a4, 0x4f7704, 0x4f76e8})
      d.g.text(a, "f" + std::to_string(a & 0xfff));
    d.g.text(0x4f7d98, "last");
    d.g.f32(kFloatZero, 0.0f);
    renderer("plain");
    extensions("");
  }
  static std::string chip(uint32_t a) { return "c" + std::to_string(a & 0xfff); }
  static std::string extension(uint32_t a) { return "e" + std::to_string(a & 0xfff); }
  void renderer(const std::string& text) { strings[0x1f01] = d.g.put_text(text); }
  void extensions(const std::string& text) {
    strings[0x1f00] = d.g.put_text("vendor");
    strings[0x1f02] = d.g.put_text("1.1");
    strings[0x1f03] = d.g.put_text(text);
  }
  void init() {
    d.calls.clear();
    d.prints.clear();
    d.g.call_c<void>(kInitGL.address);
  }
  std::vector<std::string> sets() {
    std::vector<std::string> out;
    for (const std::string& n : d.names())
      if (n.rfind("SetConsoleVariable", 0) == 0) out.push_back(n);
    return out;
  }
  bool printed(uint32_t format) {
    const auto f = d.printed();
    return std::find(f.begin(), f.end(), format) != f.end();
  }

  Device d;
  Version version{4, 1, 1998};
  uint32_t version_result = 1;
  std::vector<std::string> loads;
  std::set<std::string> loadable{"standard"};
  std::map<uint32_t, uint32_t> strings;
  std::set<std::string> procedures;
  uint32_t units = 2;
  uint32_t make_current = d.word(kWglMakeCurrentCell);
};

TEST_F(StartUp, WindowsVersions) {
  struct Case {
    Version v;
    uint32_t allowed;
  };
  for (const Case& k : {Case{{4, 1, 1998}, 1}, Case{{4, 2, 1381}, 1}, Case{{5, 2, 2195}, 1}, Case{{4, 1, 950}, 0},
                        Case{{3, 2, 528}, 0}, Case{{4, 1, 0x70000457}, 1}, Case{{4, 1, 0x456}, 0}}) {
    version = k.v;
    d.set(kMainWindow, 0);
    d.set(kGlPixelFormatSet, 0);
    d.set(kGlRenderContext, 0);
    init();
    EXPECT_EQ(d.word(kColourBitsChangeAllowed), k.allowed) << k.v.major << " " << k.v.platform << " " << k.v.build;
  }
  version_result = 0;
  const RendererError e = d.error_of([&] { init(); });
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(e.format, 0x4f7d20u);
  EXPECT_EQ(d.printed().back(), 0x4f7d4cu);
}

TEST_F(StartUp, DriverFallbacks) {
  d.variable(kGlDriverVariable, 0, "Third.DLL");
  loadable = {};
  const RendererError e = d.error_of([&] { init(); });
  EXPECT_EQ(e.format, 0x4f7cc0u);
  EXPECT_EQ(loads, (std::vector<std::string>{"third.dll", "alt", "standard"}));

  loads.clear();
  loadable = {"alt"};
  d.set(d.word(kGlDriverVariable) + 20, 1);
  init();
  EXPECT_EQ(loads, (std::vector<std::string>{"third.dll", "alt"}));
  const auto made = sets();
  EXPECT_NE(std::find(made.begin(), made.end(), "SetConsoleVariable " + d.g.text_at(0x4f3e74) + "=alt"), made.end());
  EXPECT_EQ(d.word(d.word(kGlDriverVariable) + 20), 0u);
  EXPECT_EQ(d.word(kDisplayFullscreen), 1u);  // the alternative driver always runs fullscreen

  loads.clear();
  loadable = {};
  d.variable(kGlDriverVariable, 0, "STANDARD");
  d.error_of([&] { init(); });
  EXPECT_EQ(loads, (std::vector<std::string>{"standard", "alt"}));
}

TEST_F(StartUp, ChipTables) {
  struct Case {
    std::string renderer;
    uint32_t type;
  };
  const std::string a1 = chip(0x4f7be0), b1 = chip(0x4f7b84), b7 = chip(0x4f7b44), b4 = chip(0x4f7b68), b6 = chip(0x4f7b50);
  // The stand-in never records the renderer, so table A runs (and sets the type to 0) every time.
  for (const Case& k : {Case{"x " + a1 + " " + b1, 1}, Case{"x " + a1 + " " + b7, 0}, Case{b4, 3}, Case{b6 + b7, 4},
                        Case{b7, 2}, Case{"plain", 0}}) {
    renderer(k.renderer);
    d.set(kMainWindow, 0);
    d.set(kGlPixelFormatSet, 0);
    d.set(kGlRenderContext, 0);
    d.set(kHardwareType, 77);
    init();
    EXPECT_EQ(d.word(kHardwareType), k.type) << k.renderer;
  }
  EXPECT_EQ(sets().at(0), "SetConsoleVariable " + d.g.text_at(0x4f3b48) + "=" + d.g.text_at(0x4f3b58));
}

TEST_F(StartUp, KnownRendererSkipsTheDefaults) {
  renderer("last");
  d.g.text(0x4f7dac, "last");  // the recorded renderer: the variable's default here
  d.set(kHardwareType, 3);
  init();
  EXPECT_EQ(d.word(kHardwareType), 3u);
  EXPECT_EQ(sets(), (std::vector<std::string>{"SetConsoleVariable last=last"}));
}

TEST_F(StartUp, ExtensionSteps) {
  const std::string all = extension(0x4f7ae8) + " " + extension(0x4f7a88) + " " + extension(0x4f79ac) + " " +
                          extension(0x4f78a8) + " " + extension(0x4f788c) + " " + extension(0x4f77f0) + " " +
                          extension(0x4f7720);
  extensions(all);
  d.variable(kAllowExtensionsVariable, 1);
  d.variable(kMultitextureVariable, 1);
  d.variable(kCombineVariable, 1);
  d.variable(kCompiledArraysVariable, 1);
  d.variable(kGammaExtensionVariable, 1);
  d.variable(kIgnoreHardwareGammaVariable, 1);
  procedures = {"f" + std::to_string(0x4f7994 & 0xfff), "f" + std::to_string(0x4f7980 & 0xfff),
                "f" + std::to_string(0x4f7964 & 0xfff), "f" + std::to_string(0x4f77b8 & 0xfff),
                "f" + std::to_string(0x4f77a4 & 0xfff)};
  units = 1;
  init();
  EXPECT_EQ(d.word(kGlActiveTextureARBCell), 0u);
  EXPECT_EQ(d.word(kGlMultiTexCoord2fARBCell), 0u);
  EXPECT_TRUE(printed(0x4f790c));
  EXPECT_TRUE(printed(0x4f783c));  // combine needs multitexture
  EXPECT_EQ(d.word(kTextureCombineAvailable), 0u);
  EXPECT_TRUE(printed(0x4f79c0));  // no swap interval
  EXPECT_EQ(d.word(kGlLockArraysEXTCell), 0x7e001000u);
  EXPECT_TRUE(printed(0x4f76a0));  // gamma ramp ignored
  EXPECT_EQ(d.word(kWglSetDeviceGammaRamp3DFXCell), 0u);
  EXPECT_EQ(d.of("CheckHardwareGamma").size(), 1u);

  units = 2;
  d.set(kMainWindow, 0);
  d.set(kGlPixelFormatSet, 0);
  d.set(kGlRenderContext, 0);
  renderer(chip(0x4f7b44));  // hardware type 2 leaves the compiled arrays off
  init();
  EXPECT_EQ(d.word(kHardwareType), 2u);
  EXPECT_TRUE(printed(0x4f7738));
  EXPECT_EQ(d.word(kGlLockArraysEXTCell), 0u);
  EXPECT_EQ(d.word(kGlActiveTextureARBCell), 0x7e001000u);
  EXPECT_EQ(d.word(kTextureCombineAvailable), 1u);
  EXPECT_EQ(d.word(kTextureUnitCount), 2u);

  d.variable(kAllowExtensionsVariable, 0);
  d.set(kMainWindow, 0);
  d.set(kGlPixelFormatSet, 0);
  d.set(kGlRenderContext, 0);
  init();
  EXPECT_TRUE(printed(0x4f7b14));
  EXPECT_FALSE(printed(0x4f7af4));
  EXPECT_EQ(d.word(kGlActiveTextureARBCell), 0x7e001000u);
  EXPECT_EQ(d.of("CheckHardwareGamma").size(), 1u);
}

TEST_F(StartUp, LoadDriverRetries) {
  struct Case {
    std::string name;
    int32_t colour, mode;
    std::vector<int32_t> modes_tried;
    int32_t result;
  };
  const auto refuse_above_ten = [](CpuContext& cx) {
    const int32_t mode = static_cast<int32_t>(arg(cx, 4));
    if (mode > 10 || mode < -1) return 0u;
    w32(cx, arg(cx, 1), 640);
    w32(cx, arg(cx, 2), 480);
    return 1u;
  };
  for (const Case& k : {Case{"standard", 16, 50, {50, 3}, 1}, Case{"standard", 32, 4, {4}, 1},
                        Case{"alt", 16, 50, {50}, 0}, Case{"c:\\standard\\x.dll", 16, 50, {50, 3}, 1}}) {
    StartUp& t = *this;
    Device fresh;
    fresh.formats = {Format{}};
    fresh.routine(service::kLoadGLFunctions, "LoadGLFunctions", 1, [](CpuContext&) { return 1u; });
    fresh.routine(service::kUnbindGLFunctions, "UnbindGLFunctions", 0);
    std::vector<int32_t> tried;
    fresh.routine(service::kGetModeInfo, "GetModeInfo", 4, [&](CpuContext& cx) {
      tried.push_back(static_cast<int32_t>(arg(cx, 4)));
      return refuse_above_ten(cx);
    });
    fresh.variable(kFullScreenVariable, 1);
    fresh.variable(kColourBitsVariable, k.colour);
    fresh.variable(kModeVariable, k.mode);
    fresh.variable(kForceStandardDriverVariable, 0);
    EXPECT_EQ(fresh.g.call_c<int32_t>(kLoadGLDriver.address, fresh.g.put_text(k.name)), k.result) << k.name;
    EXPECT_EQ(tried, k.modes_tried) << k.name;
    EXPECT_EQ(fresh.of("UnbindGLFunctions").size(), k.result ? 0u : 1u);
    (void)t;
  }
}

TEST_F(StartUp, NoRetryOfTheRetryRequest) {
  d.routine(service::kGetModeInfo, "GetModeInfo", 4);  // refuses every mode
  d.variable(kFullScreenVariable, 1);
  d.variable(kColourBitsVariable, 16);
  d.variable(kModeVariable, 3);
  d.print_words = 1;
  EXPECT_EQ(d.g.call_c<int32_t>(kLoadGLDriver.address, d.g.put_text("standard")), 0);
  EXPECT_EQ(d.of("GetModeInfo").size(), 1u);
  d.variable(kModeVariable, 5);
  d.calls.clear();
  d.prints.clear();
  EXPECT_EQ(d.g.call_c<int32_t>(kLoadGLDriver.address, d.g.put_text("standard")), 0);
  EXPECT_EQ(d.of("GetModeInfo").size(), 2u);
  EXPECT_EQ(d.prints.back(), (Print{0, 0x4f7df0, {3}}));
}

TEST_F(StartUp, OverlongDriverNameIsCut) {
  const std::string name(1500, 'a');
  const std::string trace = d.g.trace_of([&] { d.g.call_c<int32_t>(kLoadGLDriver.address, d.g.put_text(name)); });
  EXPECT_NE(trace.find("LoadGLDriver"), std::string::npos);
  EXPECT_EQ(loads.at(0), std::string(1023, 'a'));
}

TEST_F(StartUp, ShutdownOrderAndASecondShutdown) {
  d.stdcall(kWglMakeCurrentCell, "wglMakeCurrent", 2, 1);
  d.set(kGlRenderContext, 0x10001);
  d.set(kGlDeviceContext, 32);
  d.set(kMainWindow, 0x8001);
  d.set(kDisplaySettingsChanged, 1);
  d.set(kGlPixelFormatSet, 1);
  d.set(kDisplayWidth, 640);
  d.set(kGlStateCacheRecord + GlStateCache::kStateWord, 0x500);
  d.g.words(0x4f7634, {0x4f7640, 0x4f7648});
  d.print_words = 1;
  d.g.call_c<void>(kShutdownGL.address);
  EXPECT_EQ(d.printed(), (std::vector<uint32_t>{0x4f8594, 0x4f856c, 0x4f8550, 0x4f8538, 0x4f8520, 0x4f8508}));
  EXPECT_EQ(d.prints[1].args[0], 0x4f7648u);
  EXPECT_EQ(d.names(), (std::vector<std::string>{"RestoreGammaRamp", "wglMakeCurrent", "wglDeleteContext", "ReleaseDC",
                                                 "ShowWindow", "DestroyWindow", "ChangeDisplaySettingsA",
                                                 "UnbindGLFunctions"}));
  for (uint32_t a : {kGlRenderContext, kGlDeviceContext, kMainWindow, kDisplaySettingsChanged, kGlPixelFormatSet,
                     kDisplayWidth, kGlStateCacheRecord + GlStateCache::kStateWord})
    EXPECT_EQ(d.word(a), 0u) << std::hex << a;
  d.calls.clear();
  d.g.call_c<void>(kShutdownGL.address);
  EXPECT_TRUE(d.calls.empty());
}

}  // namespace
}  // namespace recomp::engine::testing

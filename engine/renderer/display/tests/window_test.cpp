// Display mode, window, pixel format and context against a scripted desktop and display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/renderer/display/tests/device.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kRequest = kGlPixelFormatRecord;

class PixelFormat : public ::testing::Test {
 protected:
  PixelFormat() { d.set(kGlDeviceContext, Device::kDeviceContext); }
  int32_t choose(uint8_t colour, uint8_t depth, uint8_t stencil, uint32_t stereo = 0) {
    d.g.call_c<void>(kBuildPixelFormatDescriptor.address, kRequest, colour, depth, stencil, stereo);
    d.calls.clear();
    d.prints.clear();
    return d.g.call_c<int32_t>(kSetUpPixelFormatAndContext.address, kRequest);
  }
  uint32_t chosen() { return d.of("SetPixelFormat").at(0).args[1]; }
  Device d;
};

TEST_F(PixelFormat, OneFormatIsTakenWhateverTheRequest) {
  d.formats = {Format{}};
  EXPECT_EQ(choose(16, 16, 0), 0);
  EXPECT_EQ(chosen(), 1u);
  EXPECT_EQ(r8(d.c, kRequest + 9), 32);
  EXPECT_EQ(r8(d.c, kRequest + 23), 24);
  EXPECT_EQ(r8(d.c, kRequest + 24), 8);
  EXPECT_EQ(d.printed(), (std::vector<uint32_t>{0x4f84e8, 0x4f84b0, 0x4f8390, 0x4f8374, 0x4f831c, 0x4f55d0, 0x4f8300, 0x4f55d0}));
  EXPECT_EQ(d.names(), (std::vector<std::string>{"DescribePixelFormat", "DescribePixelFormat", "DescribePixelFormat",
                                                 "SetPixelFormat", "wglCreateContext", "wglMakeCurrent"}));
  EXPECT_EQ(d.word(kGlRenderContext), 0x10001u);
  EXPECT_EQ(d.word(kGlPixelFormatSet), 1u);

  d.calls.clear();
  EXPECT_EQ(d.g.call_c<int32_t>(kSetUpPixelFormatAndContext.address, kRequest), 0);
  EXPECT_TRUE(d.calls.empty());
}

TEST_F(PixelFormat, Ranking) {
  struct Case {
    std::vector<Format> formats;
    uint8_t colour, depth, stencil;
    uint32_t best;
  };
  const std::vector<Case> cases = {
      {{{0x25, 0, 16, 16, 0}, {0x25, 0, 32, 24, 0}, {0x25, 0, 32, 32, 0}}, 32, 24, 0, 2},
      {{{0x25, 0, 32, 24, 0}, {0x25, 0, 32, 24, 8}}, 32, 24, 8, 2},
      {{{0x25, 0, 16, 16, 0}, {0x25, 0, 16, 24, 0}, {0x25, 0, 16, 32, 0}}, 32, 24, 0, 2},
      {{{0x25, 0, 32, 24, 8}, {0x25, 0, 32, 24, 8}}, 32, 24, 8, 1},   // equals never displace
      {{{0x25, 0, 32, 24, 0}, {0x25, 0, 32, 24, 16}}, 32, 24, 8, 2},  // more stencil wins when asked
      {{{0x25, 1, 32, 24, 8}, {0x21, 0, 32, 24, 8}, {0x25, 0, 32, 8, 8}, {0x25, 0, 16, 16, 0}}, 32, 24, 0, 4},
  };
  for (const Case& k : cases) {
    Device fresh;
    fresh.set(kGlDeviceContext, Device::kDeviceContext);
    fresh.formats = k.formats;
    fresh.g.call_c<void>(kBuildPixelFormatDescriptor.address, kRequest, k.colour, k.depth, k.stencil, 0);
    EXPECT_EQ(fresh.g.call_c<int32_t>(kSetUpPixelFormatAndContext.address, kRequest), 0);
    EXPECT_EQ(fresh.of("SetPixelFormat").at(0).args[1], k.best) << k.formats.size();
  }
}

TEST_F(PixelFormat, Rejections) {
  d.formats = {Format{0x25, 0, 32, 24, 8}};
  EXPECT_EQ(choose(32, 24, 8, 1), 1);  // stereo asked, none offered
  EXPECT_EQ(d.printed().back(), 0x4f83ec);
  EXPECT_TRUE(d.of("SetPixelFormat").empty());

  d.variable(kPixelFormatListingVariable, 1);
  d.print_words = 3;
  d.formats = {Format{0x65, 0, 32, 24, 8}};  // generic
  EXPECT_EQ(choose(32, 24, 8), 1);
  EXPECT_EQ(d.prints.at(2).format, 0x4f8484u);
  EXPECT_EQ(d.prints.at(2).args[0], 1u);

  d.variable(kAllowSoftwareFormatsVariable, 1);
  EXPECT_EQ(choose(32, 24, 8), 0);
  EXPECT_NE(std::find(d.printed().begin(), d.printed().end(), 0x4f83cc), d.printed().end());
}

TEST_F(PixelFormat, AtMost256FormatsAreRead) {
  d.formats.assign(300, Format{0x25, 0, 16, 16, 0});
  d.print_words = 2;
  EXPECT_EQ(choose(16, 16, 0), 0);
  EXPECT_EQ(d.prints.at(1), (Print{3, 0x4f84c4, {300, 256}}));
  EXPECT_EQ(d.prints.at(2).format, 0x4f84b0u);
  EXPECT_EQ(d.prints.at(2).args[0], 255u);
  EXPECT_EQ(d.of("DescribePixelFormat").size(), 1u + 256u + 1u);
}

TEST_F(PixelFormat, ContextFailures) {
  d.formats = {Format{}};
  d.make_current_result = 0;
  EXPECT_EQ(choose(32, 24, 8), 2);
  EXPECT_EQ(d.of("wglDeleteContext"), (std::vector<Call>{{"wglDeleteContext", {0x10001}}}));
  EXPECT_EQ(d.word(kGlRenderContext), 0u);
  EXPECT_EQ(d.word(kGlPixelFormatSet), 1u);
  EXPECT_EQ(d.printed().back(), 0x4f2208u);

  d.set_format_result = 0;
  d.set(kGlPixelFormatSet, 0);
  EXPECT_EQ(choose(32, 24, 8), 1);
  EXPECT_EQ(d.printed().back(), 0x4f8338u);
  d.set(kGlDriverKind, 1);
  EXPECT_EQ(choose(32, 24, 8), 1);
  EXPECT_EQ(d.printed().back(), 0x4f8354u);
  EXPECT_EQ(d.of("wglSetPixelFormat").size(), 1u);
}

TEST_F(PixelFormat, SecondEntryAfterSetPixelFormat) {
  const uint32_t b = d.c.esp - 0x2844;
  d.set(b + 0x2840, kReturnMarker);
  d.set(b, 0x11);
  d.set(b + 4, 0x22);
  d.set(b + 8, 0x33);
  d.set(b + 12, 0x44);
  for (uint32_t result : {0u, 1u}) {
    d.c.esp = b;
    d.c.eax = result;
    d.set(kGlRenderContext, 0);
    d.prints.clear();
    d.print_words = 1;
    dispatch_indirect(d.c, kSetUpPixelFormatAfterSetAddress);
    EXPECT_EQ(d.c.esp, b + 0x2844);
    EXPECT_EQ(d.c.edi, 0x11u);
    EXPECT_EQ(d.c.ebx, 0x44u);
    if (result == 0) {
      EXPECT_EQ(d.c.eax, 1u);
      EXPECT_EQ(d.prints, (std::vector<Print>{{0, 0x4f8338, {Device::kDeviceContext}}}));
    } else {
      EXPECT_EQ(d.c.eax, 0u);
      EXPECT_EQ(d.word(kGlRenderContext), 0x10001u);
    }
  }
}

class DisplayMode : public ::testing::Test {
 protected:
  DisplayMode() { d.formats = {Format{}}; }
  int32_t set_mode(int32_t mode, int32_t colour, int32_t fullscreen) {
    return d.g.call_c<int32_t>(kSetDisplayMode.address, name, mode, colour, fullscreen);
  }
  Call requested() { return d.of("ChangeDisplaySettingsA").at(0); }
  Device d;
  uint32_t name = d.g.put_text("standard");
};

TEST_F(DisplayMode, ARefusedModeTouchesNothing) {
  EXPECT_EQ(set_mode(99, 0, 0), 2);
  EXPECT_EQ(d.printed(), (std::vector<uint32_t>{0x4f814c, 0x4f8134}));
  EXPECT_EQ(d.names(), (std::vector<std::string>{"GetModeInfo"}));
}

TEST_F(DisplayMode, WindowedOnTheDesktop) {
  d.print_words = 3;
  EXPECT_EQ(set_mode(3, 0, 0), 0);
  EXPECT_EQ(d.prints.at(1), (Print{0, 0x4f8128, {640, 480, 0x4f8148}}));
  EXPECT_EQ(d.word(kDisplayWidth), 640u);
  EXPECT_EQ(d.word(kDesktopWidth), 1024u);
  EXPECT_EQ(d.word(kDisplayFrequency), 60u);
  EXPECT_EQ(d.word(kDisplayFullscreen), 0u);
  EXPECT_EQ(d.word(kMainWindow), 0x8001u);
  EXPECT_EQ(d.word(kGlColourBits), 32u);
  EXPECT_TRUE(d.of("ChangeDisplaySettingsA").empty());
  EXPECT_TRUE(d.of("MessageBoxA").empty());
  const Call window = d.of("CreateWindowExA").at(0);
  EXPECT_EQ(window.args[3], 0x10c80000u);  // framed
  EXPECT_EQ(window.args[6], 646u);
  EXPECT_EQ(window.args[7], 505u);
}

TEST_F(DisplayMode, FullscreenRequestRecord) {
  struct Case {
    int32_t colour, frequency;
    uint32_t allowed, fields, bits;
  };
  for (const Case& k : {Case{0, 0, 1, 0x180000, 0}, Case{0, 75, 1, 0x580000, 0}, Case{32, 75, 1, 0x5c0000, 32},
                        Case{32, 0, 1, 0x1c0000, 32}, Case{32, 0, 0, 0x180000, 0}}) {
    Device fresh;
    fresh.formats = {Format{}};
    fresh.variable(kDisplayFrequencyVariable, k.frequency);
    fresh.set(kColourBitsChangeAllowed, k.allowed);
    uint32_t fields = 0, bits = 0, frequency = 0;
    fresh.stdcall(import_slot::kChangeDisplaySettings, "ChangeDisplaySettingsA", 2, [&](CpuContext& cx) {
      if (const uint32_t r = arg(cx, 1)) {
        fields = r32(cx, r + 40);
        bits = r32(cx, r + 104);
        frequency = r32(cx, r + 120);
        EXPECT_EQ(r16(cx, r + 36), 148);
        EXPECT_EQ(r32(cx, r + 108), 640u);
      }
      return 0u;
    });
    EXPECT_EQ(fresh.g.call_c<int32_t>(kSetDisplayMode.address, fresh.g.put_text("x"), 3, k.colour, 1), 0);
    EXPECT_EQ(fields, k.fields);
    EXPECT_EQ(bits, k.bits);
    EXPECT_EQ(frequency, static_cast<uint32_t>(k.frequency));
    EXPECT_EQ(fresh.word(kDisplaySettingsChanged), 1u);
    EXPECT_EQ(fresh.word(kDisplayFullscreen), 1u);
    EXPECT_EQ(fresh.of("CreateWindowExA").at(0).args[3], 0x90080000u);
  }
}

TEST_F(DisplayMode, AFailedSwitchTriesTheFirstLargeEnoughMode) {
  d.change_results = {-2};
  d.modes = {{640, 480, 8}, {800, 600, 16}, {1024, 768, 32}};
  EXPECT_EQ(set_mode(3, 0, 1), 0);
  const auto changes = d.of("ChangeDisplaySettingsA");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(r32(d.c, changes[1].args[0] + 108), 800u);
  const Call window = d.of("CreateWindowExA").at(0);
  EXPECT_EQ(window.args[6], 640u);
  EXPECT_EQ(window.args[7], 480u);
  EXPECT_EQ(d.word(kDisplaySettingsChanged), 1u);
  const std::vector<uint32_t> f = d.printed();
  EXPECT_NE(std::find(f.begin(), f.end(), 0x4f7ecc), f.end());  // -2: entry 3 of the first table
  EXPECT_NE(std::find(f.begin(), f.end(), 0x4f7e64), f.end());
}

TEST_F(DisplayMode, EverySwitchFailingFallsBackToAFramedWindow) {
  d.change_results = {-1, -1};
  d.modes = {{1024, 768, 32}};
  d.set(kDisplayFrequency, 99);
  EXPECT_EQ(set_mode(3, 0, 1), 1);
  EXPECT_EQ(d.word(kDisplayFullscreen), 0u);
  EXPECT_EQ(d.word(kDisplaySettingsChanged), 0u);
  EXPECT_EQ(d.word(kDisplayFrequency), 99u);
  EXPECT_EQ(d.of("CreateWindowExA").at(0).args[3], 0x10c80000u);
  const std::vector<uint32_t> f = d.printed();
  EXPECT_EQ(std::count(f.begin(), f.end(), 0x4f7ef8), 0);
  EXPECT_EQ(std::count(f.begin(), f.end(), 0x4f7ec0), 2);  // -1: entry 4 of both tables
  d.change_results = {-7};
  d.modes.clear();
  d.print_words = 1;
  d.set(kMainWindow, 0);
  EXPECT_EQ(set_mode(3, 0, 1), 1);
  EXPECT_EQ(std::count(d.prints.begin(), d.prints.end(), Print{0, 0x4f7e9c, {static_cast<uint32_t>(-7)}}), 2);
}

TEST_F(DisplayMode, DesktopDepthWarning) {
  struct Case {
    uint32_t desktop;
    int32_t colour, fullscreen;
    bool box;
  };
  for (const Case& k : {Case{32, 0, 0, false}, Case{32, 16, 1, false}, Case{24, 0, 0, true}, Case{24, 0, 1, true},
                        Case{24, 8, 0, false}, Case{24, 16, 0, true}, Case{8, 16, 1, false}}) {
    Device fresh;
    fresh.formats = {Format{}};
    fresh.desktop_bits = k.desktop;
    fresh.box_answer = 2;
    const int32_t r = fresh.g.call_c<int32_t>(kSetDisplayMode.address, fresh.g.put_text("x"), 3, k.colour, k.fullscreen);
    EXPECT_EQ(fresh.of("MessageBoxA").size(), k.box ? 1u : 0u) << k.desktop << " " << k.colour << " " << k.fullscreen;
    EXPECT_EQ(r == 2, k.box);
  }
}

TEST_F(DisplayMode, StandaloneKindSetsTheDisplayVariableAndSkipsTheCheck) {
  d.set(kGlDriverKind, 2);
  d.desktop_bits = 8;
  d.set(d.word(kDisplayVariable) + 20, 1);
  EXPECT_EQ(set_mode(3, 0, 1), 0);
  EXPECT_TRUE(d.of("MessageBoxA").empty());
  EXPECT_EQ(d.of("SetConsoleVariable display=0").size(), 1u);
  EXPECT_EQ(d.word(d.word(kDisplayVariable) + 20), 0u);
}

TEST_F(DisplayMode, SecondEntryAtTheModeReport) {
  const uint32_t b = d.c.esp - 0x154;
  d.set(b + 0x140, kReturnMarker);
  d.set(b + 0x144, name);
  d.set(b + 0x148, 3);
  d.set(b + 0x14c, 0);
  d.set(b + 0x150, 0);
  d.set(b + 8, 0);
  d.set(kDisplayWidth, 640);
  d.set(kDisplayHeight, 480);
  d.c.esp = b - 12;
  d.set(b - 12, 640);
  d.set(b - 8, 480);
  d.set(b - 4, 0x4f8148);
  d.print_words = 3;
  dispatch_indirect(d.c, kSetDisplayModeReportAddress);
  EXPECT_EQ(d.c.eax, 0u);
  EXPECT_EQ(d.c.esp, b + 0x144);
  EXPECT_EQ(d.prints.at(0), (Print{0, 0x4f8128, {640, 480, 0x4f8148}}));
  EXPECT_EQ(d.word(kMainWindow), 0x8001u);
}

class Window : public ::testing::Test {
 protected:
  Window() {
    d.formats = {Format{}};
    d.set(kDesktopWidth, 1024);
    d.set(kDesktopHeight, 768);
    d.set(kDesktopColourBits, 32);
  }
  int32_t create(int32_t width, int32_t height, int32_t colour, int32_t fullscreen) {
    return d.g.call_c<int32_t>(kCreateGLWindow.address, name, width, height, colour, fullscreen);
  }
  Device d;
  uint32_t name = d.g.put_text("standard");
};

TEST_F(Window, AnExistingWindowIsKept) {
  d.set(kMainWindow, 0x7777);
  d.set(kGlDeviceContext, 0x99);
  EXPECT_EQ(create(640, 480, 0, 0), 1);
  EXPECT_TRUE(d.of("CreateWindowExA").empty());
  EXPECT_TRUE(d.of("GetDC").empty());
  EXPECT_EQ(d.printed().at(1), 0x4f81f8u);
  EXPECT_EQ(d.of("SetPixelFormat").at(0).args[0], 0x99u);
  EXPECT_EQ(d.word(kGlWindowClassRegistered), 1u);
}

TEST_F(Window, RequestFromColourAndVariables) {
  struct Case {
    int32_t colour, depth_var, stencil_var;
    uint32_t colour_bits, depth, stencil;
  };
  for (const Case& k : {Case{16, 0, 8, 16, 16, 0}, Case{32, 0, 8, 32, 24, 8}, Case{0, 0, 4, 32, 24, 4}, Case{16, 24, 8, 16, 24, 8}}) {
    Device fresh;
    fresh.formats = {Format{}};
    fresh.set(kDesktopColourBits, 32);
    fresh.variable(kDepthBitsVariable, k.depth_var);
    fresh.variable(kStencilBitsVariable, k.stencil_var);
    fresh.print_words = 3;
    ASSERT_EQ(fresh.g.call_c<int32_t>(kCreateGLWindow.address, fresh.g.put_text("x"), 640, 480, k.colour, 0), 1);
    const auto it = std::find_if(fresh.prints.begin(), fresh.prints.end(), [](const Print& p) { return p.format == 0x4f84e8; });
    ASSERT_NE(it, fresh.prints.end());
    EXPECT_EQ(it->args, (std::vector<uint32_t>{k.colour_bits, k.depth, k.stencil})) << k.colour;
    EXPECT_EQ(fresh.word(kGlColourBits), 32u);
    EXPECT_EQ(fresh.word(kGlStencilBits), 8u);
  }
}

TEST_F(Window, FramedWindowPosition) {
  struct Case {
    int32_t x, y, width;
    uint32_t px, py;
  };
  for (const Case& k : {Case{-50, 10, 640, 0, 10}, Case{900, 700, 640, 1024 - 646, 768 - 505}, Case{900, 10, 1100, 900, 10}}) {
    Device fresh;
    fresh.formats = {Format{}};
    fresh.set(kDesktopWidth, 1024);
    fresh.set(kDesktopHeight, 768);
    fresh.console("x", k.x);
    fresh.console("y", k.y);
    ASSERT_EQ(fresh.g.call_c<int32_t>(kCreateGLWindow.address, fresh.g.put_text("x"), k.width, 480, 0, 0), 1);
    const Call window = fresh.of("CreateWindowExA").at(0);
    EXPECT_EQ(window.args[4], k.px) << k.x;
    EXPECT_EQ(window.args[5], k.py) << k.y;
  }
}

TEST_F(Window, FormatFailureRetriesOnceThenDestroysTheWindow) {
  d.formats.clear();
  d.variable(kColourBitsVariable, 16);
  d.variable(kStencilBitsVariable, 8);
  EXPECT_EQ(create(640, 480, 32, 1), 0);
  EXPECT_EQ(d.of("DescribePixelFormat").size(), 2u);  // one per attempt
  EXPECT_EQ(d.of("ReleaseDC"), (std::vector<Call>{{"ReleaseDC", {0x8001, Device::kDeviceContext}}}));
  EXPECT_EQ(d.of("DestroyWindow"), (std::vector<Call>{{"DestroyWindow", {0x8001}}}));
  EXPECT_EQ(d.word(kMainWindow), 0u);
  EXPECT_EQ(d.word(kGlDeviceContext), 0u);
  EXPECT_EQ(d.printed().back(), 0x4f818cu);
}

}  // namespace
}  // namespace recomp::engine::testing

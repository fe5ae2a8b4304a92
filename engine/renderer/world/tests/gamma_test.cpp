#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/imports.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/world/tests/walk_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kDesktop = 16, kDesktopDc = 32, kWindowDc = 48;

// The window system's gamma functions recorded in calls; the ramp the display reports is `display`.
class Gamma : public WalkGuest {
 public:
  Gamma() {
    for (uint32_t i = 0; i < 256; ++i)
      for (uint32_t ch = 0; ch < 3; ++ch) display[256 * ch + i] = static_cast<uint16_t>(i * 257);
    import_at(import_slot::kGetDesktopWindow, "GetDesktopWindow", [this](CpuContext& g) {
      calls.push_back("GetDesktopWindow");
      g.eax = kDesktop;
      ret(g);
    });
    import_at(import_slot::kGetDc, "GetDC", [this](CpuContext& g) {
      calls.push_back("GetDC " + std::to_string(arg(g, 1)));
      g.eax = kDesktopDc;
      ret(g, 4);
    });
    import_at(import_slot::kReleaseDc, "ReleaseDC", [this](CpuContext& g) {
      calls.push_back("ReleaseDC " + std::to_string(arg(g, 1)) + " " + std::to_string(arg(g, 2)));
      g.eax = 1;
      ret(g, 8);
    });
    import_at(import_slot::kGetDeviceGammaRamp, "GetDeviceGammaRamp", [this](CpuContext& g) {
      calls.push_back("GetDeviceGammaRamp " + std::to_string(arg(g, 1)));
      for (uint32_t i = 0; i < 768; ++i) w16(g, arg(g, 2) + 2 * i, display[i]);
      g.eax = answer;
      ret(g, 8);
    });
    import_at(import_slot::kSetDeviceGammaRamp, "SetDeviceGammaRamp", [this](CpuContext& g) {
      calls.push_back("SetDeviceGammaRamp " + std::to_string(arg(g, 1)));
      for (uint32_t i = 0; i < 768; ++i) loaded[i] = r16(g, arg(g, 2) + 2 * i);
      ret(g, 8);
    });
    w32(c, kWglGetDeviceGammaRamp3DFXCell, 0);
    w32(c, kWglSetDeviceGammaRamp3DFXCell, 0);
    w32(c, kGlDriverKind, 0);
    w32(c, kGlDeviceContext, kWindowDc);
    text(kGammaNotRisingText, "not rising");
    text(kGammaLeftOverText, "left over");
  }
  void extension() {
    w32(c, kWglGetDeviceGammaRamp3DFXCell, stub([this](CpuContext& g) {
          calls.push_back("extension get " + std::to_string(arg(g, 1)));
          g.eax = 1;
          ret(g, 8);
        }));
    w32(c, kWglSetDeviceGammaRamp3DFXCell, stub([this](CpuContext& g) {
          calls.push_back("extension set " + std::to_string(arg(g, 1)) + " " + hex(arg(g, 2)));
          ret(g, 8);
        }));
  }
  void check() { call_c<void>(kCheckHardwareGamma.address); }
  uint16_t saved(uint32_t channel, uint32_t level) { return r16(c, kSavedGammaRamp + 512 * channel + 2 * level); }
  std::vector<std::string> printed() {
    std::vector<std::string> out;
    for (const Print& p : prints) out.push_back(std::to_string(p.level) + " " + p.text);
    return out;
  }

  uint16_t display[768] = {};
  uint16_t loaded[768] = {};
  uint32_t answer = 1;
  std::vector<std::string> calls;
};

TEST_F(Gamma, AStraightRampIsKeptAsRead) {
  answer = 7;
  check();
  EXPECT_EQ(r32(c, kHardwareGammaActive), 7u);
  EXPECT_EQ(saved(2, 200), 200 * 257);
  EXPECT_TRUE(prints.empty());
  EXPECT_EQ(calls, (std::vector<std::string>{"GetDesktopWindow", "GetDC 16", "GetDeviceGammaRamp 32",
                                             "GetDesktopWindow", "ReleaseDC 16 32"}));
}

TEST_F(Gamma, ARampThatDoesNotRiseIsRefusedWithOneWarning) {
  for (uint32_t i = 0; i < 768; ++i) display[i] = 0x8080;
  check();
  EXPECT_EQ(r32(c, kHardwareGammaActive), 0u);
  EXPECT_EQ(printed(), std::vector<std::string>{"3 not rising"});
  EXPECT_EQ(saved(1, 3), 0x8080);
}

TEST_F(Gamma, ARampLeftChangedIsReplacedButItsTopLevelsStay) {
  for (uint32_t i = 0; i < 256; ++i) display[i] = 0x8080;  // red does not rise either
  display[181] = 0xff00;
  display[255] = 0x1234;
  display[512 + 255] = 0x4321;
  check();
  EXPECT_EQ(r32(c, kHardwareGammaActive), 0u);
  EXPECT_EQ(printed(), (std::vector<std::string>{"3 not rising", "3 left over"}));
  EXPECT_EQ(saved(0, 181), 181 << 8);
  EXPECT_EQ(saved(1, 254), 254 << 8);
  EXPECT_EQ(saved(0, 255), 0x1234);
  EXPECT_EQ(saved(2, 255), 0x4321);
}

TEST_F(Gamma, NoRampIsAskedForOrUsedWhenRefused) {
  answer = 0;
  check();
  EXPECT_EQ(r32(c, kHardwareGammaActive), 0u);
  EXPECT_TRUE(prints.empty());
  calls.clear();
  w32(c, kGlDriverKind, 1);
  check();
  variable(kIgnoreHardwareGammaVariable, 1);
  w32(c, kGlDriverKind, 0);
  check();
  EXPECT_TRUE(calls.empty());
}

TEST_F(Gamma, AUsableRampCanTurnTheCombinePathOff) {
  variable(kOverbrightBitsVariable, 1);
  w32(c, kTextureCombineAvailable, 1);
  check();
  EXPECT_EQ(r32(c, kTextureCombineAvailable), 0u);
}

TEST_F(Gamma, TheDriverExtensionReplacesTheWindowSystemWithoutChecks) {
  extension();
  for (uint32_t i = 0; i < 768; ++i) display[i] = 0x8080;
  check();
  EXPECT_EQ(r32(c, kHardwareGammaActive), 1u);
  EXPECT_EQ(calls, (std::vector<std::string>{"GetDesktopWindow", "GetDC 16", "extension get 32", "GetDesktopWindow",
                                             "ReleaseDC 16 32"}));
  calls.clear();
  const uint32_t table = zeroed(256);
  call_c<void>(kSetGammaRamp.address, table, table, table);
  call_c<void>(kRestoreGammaRamp.address);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].substr(0, 16), "extension set 48");
  EXPECT_EQ(calls[1], "extension set 48 " + hex(kSavedGammaRamp));
}

TEST_F(Gamma, SetGammaRampRepeatsEachByteInItsLevel) {
  check();
  const uint32_t red = zeroed(256), green = zeroed(256), blue = zeroed(256);
  for (uint32_t i = 0; i < 256; ++i) {
    w8(c, red + i, 0x80);
    w8(c, green + i, static_cast<uint8_t>(i));
    w8(c, blue + i, 0xff);
  }
  calls.clear();
  call_c<void>(kSetGammaRamp.address, red, green, blue);
  EXPECT_EQ(calls, std::vector<std::string>{"SetDeviceGammaRamp 48"});
  EXPECT_EQ(loaded[17], 0x8080);
  EXPECT_EQ(loaded[256 + 2], 0x0202);
  EXPECT_EQ(loaded[512 + 9], 0xffff);

  calls.clear();
  w32(c, kGlDeviceContext, 0);
  call_c<void>(kSetGammaRamp.address, red, green, blue);
  w32(c, kGlDeviceContext, kWindowDc);
  variable(kIgnoreHardwareGammaVariable, 1);
  call_c<void>(kSetGammaRamp.address, red, green, blue);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Gamma, RestoringPutsTheSavedRampBackOnTheDesktop) {
  call_c<void>(kRestoreGammaRamp.address);
  EXPECT_TRUE(calls.empty());  // never checked: nothing to restore
  display[3] = 0x0400;
  check();
  calls.clear();
  call_c<void>(kRestoreGammaRamp.address);
  EXPECT_EQ(calls, (std::vector<std::string>{"GetDesktopWindow", "GetDC 16", "SetDeviceGammaRamp 32",
                                             "GetDesktopWindow", "ReleaseDC 16 32"}));
  EXPECT_EQ(loaded[3], 0x0400);
}

using Overlays = WalkGuest;

TEST_F(Overlays, InitialisersSetTheClassTableAndFourOnesOnly) {
  const uint32_t objects[3] = {kOverlayObjectA, kOverlayObjectB, kOverlayObjectC};
  for (uint32_t o : objects)
    for (uint32_t k = 0; k < 424; k += 4) w32(c, o + k, 0xdddddddd);
  call_c<void>(kInitOverlayObjectA.address);
  call_c<void>(kInitOverlayObjectB.address);
  call_c<void>(kInitOverlayObjectC.address);
  const uint32_t tables[3] = {kOverlayClassTable, kShadedOverlayClassTable, kOverlayClassTable};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r32(c, objects[i]), tables[i]);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(fl(objects[i] + OverlayObject::kScales + 4 * k), 1.0f);
    EXPECT_EQ(r32(c, objects[i] + 4), 0xddddddddu);
    EXPECT_EQ(r32(c, objects[i] + OverlayObject::kScales + 16), 0xddddddddu);
  }
}

TEST_F(Overlays, TheShadedLoadLooksUpItsShaderAfterTheDefinition) {
  const uint32_t object = zeroed(424), name = zeroed(16);
  stub_at(world_call::kLoadOverlayObject, [&](CpuContext& g) {
    log.push_back("LoadOverlayObject " + hex(g.ecx) + " " + hex(arg(g, 1)));
    w32(g, g.ecx + OverlayObject::kShader, 0x1111);
    ret(g, 4);
  });
  stub_at(service::kLookUpShader, [&](CpuContext& g) {
    log.push_back("LookUpShader " + hex(arg(g, 1)) + " " + std::to_string(static_cast<int32_t>(arg(g, 2))) + " " +
                  std::to_string(arg(g, 3) + arg(g, 4) + arg(g, 5)));
    g.eax = 0x2222;
    ret(g);
  });
  call_this<void>(kLoadShadedOverlayObject.address, object, name);
  EXPECT_EQ(log, (std::vector<std::string>{"LoadOverlayObject " + hex(object) + " " + hex(name),
                                           "LookUpShader " + hex(kOverlayShaderName) + " -1 0"}));
  EXPECT_EQ(r32(c, object + OverlayObject::kShader), 0x2222u);
}

}  // namespace
}  // namespace recomp::engine::testing

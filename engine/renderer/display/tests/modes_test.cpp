// Mode changes in place: window sizes and styles, the display request, the frequency read-back
// and the restored configuration of a refused switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/renderer/display/tests/device.h"

namespace recomp::engine::testing {
namespace {

class Modes : public ::testing::Test {
 protected:
  Modes() {
    d.stdcall(import_slot::kSetWindowPos, "SetWindowPos", 7, 1);
    d.stdcall(import_slot::kSetWindowLong, "SetWindowLongA", 3, 0);
    d.routine(service::kGetModeInfo, "GetModeInfo", 4, [](CpuContext& cx) {
      const int32_t mode = static_cast<int32_t>(arg(cx, 4));
      if (mode != 5) return 0u;
      w32(cx, arg(cx, 1), 800);
      w32(cx, arg(cx, 2), 600);
      return 1u;
    });
    d.set(kMainWindow, 0x8001);
    d.set(kDisplayWidth, 640);
    d.set(kDisplayHeight, 480);
    d.set(kDisplayFrequency, 50);
  }
  std::vector<std::vector<uint32_t>> positions() {
    std::vector<std::vector<uint32_t>> out;
    for (const Call& call : d.of("SetWindowPos")) out.push_back(call.args);
    return out;
  }
  Device d;
};

TEST_F(Modes, VideoModeOnTheDesktop) {
  EXPECT_EQ(d.g.call_c<int32_t>(kApplyVideoMode.address, 5), 1);
  EXPECT_EQ(positions(), (std::vector<std::vector<uint32_t>>{{0x8001, 0, 0, 0, 806, 625, 4}}));
  EXPECT_EQ(d.of("AdjustWindowRect").at(0).args[1], 0x90c80000u);
  EXPECT_TRUE(d.of("ChangeDisplaySettingsA").empty());
  EXPECT_EQ(d.word(kDisplayFrequency), 50u);
  EXPECT_EQ(d.word(kDisplayWidth), 800u);

  d.calls.clear();
  EXPECT_EQ(d.g.call_c<int32_t>(kApplyVideoMode.address, 99), 1);  // outside the table: the size stays
  EXPECT_EQ(positions(), (std::vector<std::vector<uint32_t>>{{0x8001, 0, 0, 0, 806, 625, 4}}));
}

TEST_F(Modes, VideoModeInFullscreen) {
  struct Case {
    int32_t frequency;
    uint32_t fields;
  };
  for (const Case& k : {Case{0, 0x180000}, Case{85, 0x580000}}) {
    d.variable(kDisplayFrequencyVariable, k.frequency);
    d.set(kDisplaySettingsChanged, 1);
    uint32_t fields = 0, frequency = 1;
    d.stdcall(import_slot::kChangeDisplaySettings, "ChangeDisplaySettingsA", 2, [&](CpuContext& cx) {
      fields = r32(cx, arg(cx, 1) + 40);
      frequency = r32(cx, arg(cx, 1) + 120);
      EXPECT_EQ(r32(cx, arg(cx, 1) + 108), 800u);
      return 0u;
    });
    d.calls.clear();
    EXPECT_EQ(d.g.call_c<int32_t>(kApplyVideoMode.address, 5), 1);
    EXPECT_EQ(fields, k.fields);
    EXPECT_EQ(frequency, static_cast<uint32_t>(k.frequency));
    EXPECT_EQ(positions(), (std::vector<std::vector<uint32_t>>{{0x8001, 0, 0, 0, 800, 600, 4}}));
    EXPECT_EQ(d.word(kDisplayFrequency), 60u);
  }
}

TEST_F(Modes, RefusedVideoModeRestoresTheConfiguration) {
  d.set(kDisplaySettingsChanged, 1);
  d.g.text(kRenderConfigRecord, "renderer text");
  d.g.f32(kDisplayAspect, 1.25f);
  const std::vector<uint8_t> before(guest_span(d.c, kRenderConfigRecord, RenderConfig::kSize),
                                    guest_span(d.c, kRenderConfigRecord, RenderConfig::kSize) + RenderConfig::kSize);
  d.change_results = {-1};
  EXPECT_EQ(d.g.call_c<int32_t>(kApplyVideoMode.address, 5), 0);
  const std::vector<uint8_t> after(guest_span(d.c, kRenderConfigRecord, RenderConfig::kSize),
                                   guest_span(d.c, kRenderConfigRecord, RenderConfig::kSize) + RenderConfig::kSize);
  EXPECT_EQ(after, before);
  EXPECT_EQ(positions(), (std::vector<std::vector<uint32_t>>{{0x8001, 0, 0, 0, 800, 600, 4}, {0x8001, 0, 0, 0, 640, 480, 4}}));
}

TEST_F(Modes, FullscreenSwitches) {
  EXPECT_EQ(d.g.call_c<int32_t>(kApplyFullscreenMode.address, 5), 1);
  EXPECT_EQ(d.of("SetWindowLongA"), (std::vector<Call>{{"SetWindowLongA", {0x8001, static_cast<uint32_t>(-20), 8}},
                                                       {"SetWindowLongA", {0x8001, static_cast<uint32_t>(-16), 0x90080000}}}));
  EXPECT_EQ(positions(), (std::vector<std::vector<uint32_t>>{{0x8001, 0, 0, 0, 639, 479, 4}, {0x8001, 0, 0, 0, 640, 480, 4}}));
  EXPECT_EQ(d.word(kDisplaySettingsChanged), 1u);
  EXPECT_EQ(d.word(kDisplayFullscreen), 1u);
  EXPECT_EQ(d.word(kDisplayFrequency), 60u);

  d.calls.clear();
  EXPECT_EQ(d.g.call_c<int32_t>(kApplyFullscreenMode.address, 1), 1);  // already: only the read-back
  EXPECT_EQ(d.names(), (std::vector<std::string>{"EnumDisplaySettingsA"}));

  d.calls.clear();
  EXPECT_EQ(d.g.call_c<int32_t>(kApplyFullscreenMode.address, 0), 1);
  EXPECT_EQ(d.of("SetWindowLongA").at(1).args[2], 0x10c80000u);
  EXPECT_EQ(d.of("ChangeDisplaySettingsA").at(0).args, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(positions(), (std::vector<std::vector<uint32_t>>{{0x8001, 0, 0, 0, 645, 504, 4}, {0x8001, 0, 0, 0, 646, 505, 4}}));
  EXPECT_EQ(d.word(kDisplaySettingsChanged), 0u);
  EXPECT_EQ(d.word(kDisplayFullscreen), 0u);

  d.calls.clear();
  d.change_results = {-1};
  d.set(kDisplayFrequency, 50);
  EXPECT_EQ(d.g.call_c<int32_t>(kApplyFullscreenMode.address, 1), 0);
  EXPECT_EQ(d.names(), (std::vector<std::string>{"ChangeDisplaySettingsA"}));
  EXPECT_EQ(d.word(kDisplayFrequency), 50u);
}

}  // namespace
}  // namespace recomp::engine::testing

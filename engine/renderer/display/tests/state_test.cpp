// The GL state cache: only differences reach GL, in the fixed order, with the reports of illegal
// units, modes and blend codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"
#include "engine/services.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kField(uint32_t offset) { return kGlStateCacheRecord + offset; }

class StateCache : public ::testing::Test {
 protected:
  StateCache() {
    d.stdcall(kGlBindTextureCell, "glBindTexture", 2);
    d.stdcall(kGlEnableCell, "glEnable", 1);
    d.stdcall(kGlDisableCell, "glDisable", 1);
    d.stdcall(kGlCullFaceCell, "glCullFace", 1);
    d.stdcall(kGlTexEnvfCell, "glTexEnvf", 3);
    d.stdcall(kGlDepthFuncCell, "glDepthFunc", 1);
    d.stdcall(kGlBlendFuncCell, "glBlendFunc", 2);
    d.stdcall(kGlDepthMaskCell, "glDepthMask", 1);
    d.stdcall(kGlPolygonModeCell, "glPolygonMode", 2);
    d.stdcall(kGlAlphaFuncCell, "glAlphaFunc", 2);
    d.stdcall(kGlTexParameterfCell, "glTexParameterf", 3);
    d.routine(service::kWriteGLLog, "WriteGLLog", 1);
    d.variable(kNoBindVariable, 0);
  }
  void multitexture() {
    d.stdcall(kGlActiveTextureARBCell, "glActiveTextureARB", 1);
    d.stdcall(kGlClientActiveTextureARBCell, "glClientActiveTextureARB", 1);
  }
  void state(uint32_t word) {
    d.calls.clear();
    d.g.call_c<void>(kSetRenderState.address, word);
  }
  DisplayGuest d;
};

TEST_F(StateCache, RenderStateChangesOnlyTheFieldsThatDiffer) {
  struct Case {
    uint32_t cached, word;
    std::vector<Call> calls;
  };
  const uint32_t f0 = fbits(0.0f), f05 = fbits(0.5f);
  const std::vector<Case> cases = {
      {0x500, 0x500, {}},
      {0x500, 0x465, {{"glEnable", {0xbe2}}, {"glBlendFunc", {0x302, 0x303}}, {"glDepthMask", {0}}}},
      {0x465, 0x100, {{"glDisable", {0xbe2}}, {"glDepthMask", {1}}, {"glEnable", {0xb71}}}},
      {0x0, 0x113, {{"glEnable", {0xbe2}}, {"glBlendFunc", {0x306, 0}}, {"glDepthMask", {1}}}},
      {0x0, 0x889, {{"glDepthFunc", {0x202}}, {"glEnable", {0xbe2}}, {"glBlendFunc", {0x308, 0x305}}}},
      {0x800, 0x200, {{"glDepthFunc", {0x203}}, {"glPolygonMode", {0x408, 0x1b01}}}},
      {0x0, 0x10000000, {{"glEnable", {0xbc0}}, {"glAlphaFunc", {0x204, f0}}}},
      {0x0, 0x20000000, {{"glEnable", {0xbc0}}, {"glAlphaFunc", {0x201, f05}}}},
      {0x10000000, 0x40000000, {{"glEnable", {0xbc0}}, {"glAlphaFunc", {0x206, f05}}}},
      {0x40000000, 0x0, {{"glDisable", {0xbc0}}}},
      {0x0, 0x30000000, {}},  // no GL call, the word is still taken
      {0x0, 0x0f000000, {}},  // bits nobody reads
      {0x0, 0x4000, {{"glTexEnvf", {0x2300, 0x2200, fbits(0x8503)}}}},
      {0x0, 0x1000, {{"glTexParameterf", {0xde1, 0x2802, fbits(0x2900)}}, {"glTexParameterf", {0xde1, 0x2803, fbits(0x2900)}}}},
      {0x0, 0x8000, {{"glDisable", {0xb60}}}},  // fog follows forcedBits, not the request
  };
  for (const Case& k : cases) {
    d.set(kField(GlStateCache::kStateWord), k.cached);
    d.set(kField(GlStateCache::kEnvMode), 0x2100);
    state(k.word);
    EXPECT_EQ(d.calls, k.calls) << std::hex << k.cached << " -> " << k.word;
    EXPECT_EQ(d.word(kField(GlStateCache::kStateWord)), k.word) << std::hex << k.word;
  }
}

TEST_F(StateCache, ForcedFogTakesPartInTheComparison) {
  d.set(kField(GlStateCache::kForcedBits), 0x8000);
  d.set(kField(GlStateCache::kStateWord), 0x8100);
  state(0x100);
  EXPECT_TRUE(d.calls.empty());
  d.set(kField(GlStateCache::kStateWord), 0x100);
  state(0x100);
  EXPECT_EQ(d.calls, (std::vector<Call>{{"glEnable", {0xb60}}}));
  EXPECT_EQ(d.word(kField(GlStateCache::kStateWord)), 0x8100u);
}

TEST_F(StateCache, InterpolationSetUpIsLoadedOnce) {
  state(0x2000);
  ASSERT_EQ(d.calls.size(), 9u);
  EXPECT_EQ(d.calls[0], (Call{"glTexEnvf", {0x2300, 0x8571, fbits(0x8575)}}));
  EXPECT_EQ(d.calls[7], (Call{"glTexEnvf", {0x2300, 0x8592, fbits(0x302)}}));
  EXPECT_EQ(d.calls[8], (Call{"glTexEnvf", {0x2300, 0x2200, fbits(0x8570)}}));
  EXPECT_EQ(d.word(kField(GlStateCache::kCombinerSetup)), 0x2000u);
  state(0);
  EXPECT_EQ(d.calls, (std::vector<Call>{{"glTexEnvf", {0x2300, 0x2200, fbits(0x2100)}}}));
  state(0x2000);
  EXPECT_EQ(d.calls, (std::vector<Call>{{"glTexEnvf", {0x2300, 0x2200, fbits(0x8570)}}}));
}

TEST_F(StateCache, InvalidBlendCodesAreReportedAfterTheEarlierSteps) {
  struct Case {
    uint32_t word, text;
  };
  for (const Case& k : {Case{0x801, 0x4f7574}, Case{0x810, 0x4f759c}, Case{0x8a1, 0x4f7574}, Case{0x81a, 0x4f759c}}) {
    d.set(kField(GlStateCache::kStateWord), 0);
    d.calls.clear();
    const RendererError e = d.error_of([&] { d.g.call_c<void>(kSetRenderState.address, k.word); });
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.format, k.text) << std::hex << k.word;
    EXPECT_EQ(d.calls, (std::vector<Call>{{"glDepthFunc", {0x202}}}));
    EXPECT_EQ(d.word(kField(GlStateCache::kStateWord)), 0u);
  }
}

TEST_F(StateCache, ClampWithMultitextureSwitchesBothUnitsAndBack) {
  multitexture();
  state(0x1000);
  const uint32_t wrap = fbits(0x2900);
  EXPECT_EQ(d.calls, (std::vector<Call>{
                         {"glTexParameterf", {0xde1, 0x2802, wrap}},
                         {"glTexParameterf", {0xde1, 0x2803, wrap}},
                         {"glActiveTextureARB", {0x84c1}},
                         {"WriteGLLog", {0x4f74d0}},
                         {"glClientActiveTextureARB", {0x84c1}},
                         {"WriteGLLog", {0x4f74a0}},
                         {"glTexParameterf", {0xde1, 0x2802, wrap}},
                         {"glTexParameterf", {0xde1, 0x2803, wrap}},
                         {"glActiveTextureARB", {0x84c0}},
                         {"WriteGLLog", {0x4f7528}},
                         {"glClientActiveTextureARB", {0x84c0}},
                         {"WriteGLLog", {0x4f74f8}},
                     }));
  EXPECT_EQ(d.word(kField(GlStateCache::kCurrentUnit)), 0u);
}

TEST_F(StateCache, IllegalUnitsAreReportedAndLeaveTheUnit) {
  multitexture();
  for (int32_t unit : {2, -1}) {
    const RendererError e = d.error_of([&] { d.g.call_c<void>(kSelectTextureUnit.address, unit); });
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.format, 0x4f7484u);
    EXPECT_EQ(static_cast<int32_t>(e.arg), unit);
    EXPECT_EQ(d.word(kField(GlStateCache::kCurrentUnit)), 0u);
  }
  d.calls.clear();
  d.g.call_c<void>(kSelectTextureUnit.address, 0);
  EXPECT_TRUE(d.calls.empty());
}

TEST_F(StateCache, CullModes) {
  struct Case {
    int32_t mode;
    uint32_t mirrored;
    std::vector<Call> calls;
  };
  const std::vector<Case> cases = {
      {1, 0, {{"glEnable", {0xb44}}, {"glCullFace", {0x405}}}},
      {1, 1, {{"glEnable", {0xb44}}, {"glCullFace", {0x404}}}},
      {3, 0, {{"glEnable", {0xb44}}, {"glCullFace", {0x404}}}},
      {0, 1, {{"glEnable", {0xb44}}, {"glCullFace", {0x405}}}},
      {2, 0, {{"glDisable", {0xb44}}}},
  };
  for (const Case& k : cases) {
    d.set(kField(GlStateCache::kCullMode), 0xffffffff);
    d.set(kBackEndStateRecord + BackEndState::kViewParameters + 264, k.mirrored);
    d.calls.clear();
    d.g.call_c<void>(kSetCullMode.address, k.mode);
    EXPECT_EQ(d.calls, k.calls) << k.mode << " " << k.mirrored;
  }
  d.calls.clear();
  d.g.call_c<void>(kSetCullMode.address, 2);
  EXPECT_TRUE(d.calls.empty());
}

TEST_F(StateCache, InvalidEnvModeIsStoredBeforeTheReport) {
  const RendererError e = d.error_of([&] { d.g.call_c<void>(kSetTextureEnvMode.address, 0x1234); });
  EXPECT_EQ(e.format, 0x4f7550u);
  EXPECT_EQ(e.arg, 0x1234u);
  EXPECT_EQ(d.word(kField(GlStateCache::kEnvMode)), 0x1234u);
  d.g.call_c<void>(kSetTextureEnvMode.address, 0x104);
  EXPECT_EQ(d.calls, (std::vector<Call>{{"glTexEnvf", {0x2300, 0x2200, fbits(0x104)}}}));
}

TEST_F(StateCache, BindImage) {
  const uint32_t image = d.g.alloc(124), fallback = d.g.alloc(124), falloff = d.g.alloc(124);
  d.set(image + 80, 1030);
  d.set(fallback + 80, 1024);
  d.set(falloff + 80, 1028);
  d.set(kDefaultImage, fallback);
  d.set(kRenderFrameCount, 77);

  d.g.call_c<void>(kBindImage.address, image);
  EXPECT_EQ(d.calls, (std::vector<Call>{{"glBindTexture", {0xde1, 1030}}}));
  EXPECT_EQ(d.word(image + 84), 77u);

  d.calls.clear();
  d.set(kRenderFrameCount, 78);
  d.g.call_c<void>(kBindImage.address, image);  // already bound: no call, no stamp
  EXPECT_TRUE(d.calls.empty());
  EXPECT_EQ(d.word(image + 84), 77u);

  d.g.call_c<void>(kBindImage.address, 0u);
  EXPECT_EQ(d.prints, (std::vector<Print>{{3, 0x4f746c, {}}}));
  EXPECT_EQ(d.calls, (std::vector<Call>{{"glBindTexture", {0xde1, 1024}}}));
  EXPECT_EQ(d.word(fallback + 84), 0u);

  d.calls.clear();
  d.variable(kNoBindVariable, 1);
  d.set(kLightFalloffImage, falloff);
  d.g.call_c<void>(kBindImage.address, image);
  EXPECT_EQ(d.calls, (std::vector<Call>{{"glBindTexture", {0xde1, 1028}}}));
  EXPECT_EQ(d.word(image + 84), 78u);
  EXPECT_EQ(d.word(falloff + 84), 0u);
}

}  // namespace
}  // namespace recomp::engine::testing

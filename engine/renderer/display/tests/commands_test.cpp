// The back end's command list and view drawing over hand-built lists, with stand-ins for the
// batch, the surface handlers and the scene passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/imports.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"
#include "engine/services.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kState = kBackEndStateRecord;
constexpr uint32_t kViewParameters = kState + BackEndState::kViewParameters;

class BackEnd : public ::testing::Test {
 protected:
  BackEnd() {
    for (auto [cell, name, words] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {kGlDrawBufferCell, "glDrawBuffer", 1}, {kGlClearColorCell, "glClearColor", 4}, {kGlClearCell, "glClear", 1},
             {kGlFinishCell, "glFinish", 0}, {kGlReadPixelsCell, "glReadPixels", 7}, {kWglSwapBuffersCell, "wglSwapBuffers", 1},
             {kGlMatrixModeCell, "glMatrixMode", 1}, {kGlLoadMatrixfCell, "glLoadMatrixf", 1}, {kGlViewportCell, "glViewport", 4},
             {kGlScissorCell, "glScissor", 4}, {kGlEnableCell, "glEnable", 1}, {kGlDisableCell, "glDisable", 1},
             {kGlClipPlaneCell, "glClipPlane", 2}, {kGlDepthRangeCell, "glDepthRange", 4}, {kGlBeginCell, "glBegin", 1},
             {kGlEndCell, "glEnd", 0}, {kGlTexCoord2fCell, "glTexCoord2f", 2}, {kGlVertex2fCell, "glVertex2f", 2},
             {kGlBindTextureCell, "glBindTexture", 2}, {kGlDepthMaskCell, "glDepthMask", 1}})
      d.stdcall(cell, name, words, 1);
    d.stdcall(import_slot::kSwapBuffers, "SwapBuffers", 1, 1);
    d.import(renderer_import::kGetMilliseconds, [this](CpuContext& cx) {
      cx.eax = clock;
      clock += 7;
      ret(cx);
    });
    d.routine(service::kWriteGLLog, "WriteGLLog", 1);
    d.routine(service::kSetGLLogging, "SetGLLogging", 1);
    d.routine(service::kFlushBatch, "FlushBatch", 0);
    d.routine(service::kStartBatch, "StartBatch", 2);
    d.routine(service::kTransformDynamicLights, "TransformDynamicLights", 3);
    d.routine(service::kRotateForEntity, "RotateForEntity", 3);
    d.routine(service::kPrepareEntitySurfaces, "PrepareEntitySurfaces", 0);
    d.routine(service::kFinishStencilShadows, "FinishStencilShadows", 0);
    d.routine(service::kDrawFlares, "DrawFlares", 0);
    d.routine(service::kDrawViewOverlay, "DrawViewOverlay", 0);
    d.routine(service::kSetUp2DView, "SetUp2DView", 10);
    d.routine(service::kDecomposeSortKey, "DecomposeSortKey", 5, [](CpuContext& cx) {
      const uint32_t key = arg(cx, 1);
      w32(cx, arg(cx, 2), (key >> 12) & 0x3ff);
      w32(cx, arg(cx, 3), r32(cx, kSortedShaders + 4 * (key >> 22)));
      w32(cx, arg(cx, 4), (key >> 3) & 0x1f);
      w32(cx, arg(cx, 5), key & 3);
      return 0u;
    });
    // Surface handlers for types 3 and 14.
    for (uint32_t type : {3u, 14u}) {
      const uint32_t handler = 0x48f000 + 16 * type;
      d.routine(handler, "surface", 1);
      d.set(0x4fb260 + 4 * type, handler);
    }
    for (uint32_t pointer : {kRenderThreadVariable, kDebugClearVariable, kShowImagesVariable, kMeasureOverdrawVariable,
                             kSwapIntervalVariable, kGlLogFramesVariable, kFinishVariable, kShadowVariable, kFastSkyVariable,
                             kNoBindVariable})
      d.variable(pointer, 0);
    d.variable(kDrawBufferVariable, 0, "GL_BACK");
    d.g.text(0x4f5c34, "gl_front");
    d.set(kGlStateCacheRecord + GlStateCache::kStateWord, 0x100);
    d.set(kBackEndData, d.g.alloc(16));
    list = d.g.alloc(4096);
  }
  void run(std::initializer_list<uint32_t> words) {
    d.g.words(list, words);
    d.calls.clear();
    d.g.call_c<void>(kRunCommandList.address, list);
  }
  uint32_t shader(uint32_t index, uint32_t flags = 0, uint32_t shares = 0) {
    const uint32_t s = d.g.alloc(528);
    std::fill_n(guest_span(d.c, s, 528), 528, uint8_t{0});
    d.set(s + 520, flags);
    d.set(s + 96, shares);
    d.set(kSortedShaders + 4 * index, s);
    return s;
  }
  uint32_t surface(uint32_t type) {
    const uint32_t s = d.g.alloc(84);
    std::fill_n(guest_span(d.c, s, 84), 84, uint8_t{0});
    d.set(s, type);
    return s;
  }
  std::vector<std::string> batches() {
    std::vector<std::string> out;
    for (const Call& call : d.calls)
      if (call.name == "StartBatch" || call.name == "FlushBatch" || call.name == "surface") out.push_back(call.name);
    return out;
  }
  DisplayGuest d;
  uint32_t clock = 100;
  uint32_t list = 0;
};

TEST_F(BackEnd, EndMarkerAddsTheTime) {
  d.set(kState + BackEndState::kMilliseconds, 5);
  run({0});
  EXPECT_EQ(d.word(kState + BackEndState::kMilliseconds), 12u);
  EXPECT_TRUE(d.calls.empty());
}

TEST_F(BackEnd, DrawBufferWithDebugClear) {
  d.variable(kDebugClearVariable, 1);
  run({3, 0x405, 0});
  EXPECT_EQ(d.calls, (std::vector<Call>{{"glDrawBuffer", {0x405}},
                                        {"glClearColor", {fbits(1.0f), fbits(0.0f), fbits(0.5f), fbits(1.0f)}},
                                        {"glClear", {0x4100}}}));
}

TEST_F(BackEnd, UnknownCodeIsReportedOnceAndEndsTheList) {
  d.print_words = 1;
  const std::string trace = d.g.trace_of([&] { run({3, 0x404, 0xfffffff0, 3, 0x405, 0}); });
  EXPECT_EQ(d.prints, (std::vector<Print>{{1, 0x4f7618, {0xfffffff0}}}));
  EXPECT_EQ(d.calls, (std::vector<Call>{{"glDrawBuffer", {0x404}}}));
  EXPECT_NE(trace.find("RunCommandList"), std::string::npos);
}

TEST_F(BackEnd, SwapCommand) {
  d.set(kGlDeviceContext, 32);
  d.variable(kGlLogFramesVariable, 3);
  d.set(kState + BackEndState::kProjection2D, 1);
  run({4, 0});
  EXPECT_EQ(d.names(), (std::vector<std::string>{"glFinish", "WriteGLLog", "SwapBuffers", "SetGLLogging"}));
  EXPECT_EQ(d.of("SetGLLogging").at(0).args, (std::vector<uint32_t>{3}));
  EXPECT_EQ(d.word(kState + BackEndState::kProjection2D), 0u);

  d.set(kGlDriverKind, 1);
  d.set(kGlStateCacheRecord + GlStateCache::kFinishDone, 1);
  run({4, 0});
  EXPECT_EQ(d.names(), (std::vector<std::string>{"WriteGLLog", "wglSwapBuffers", "SetGLLogging"}));

  d.variable(kDrawBufferVariable, 0, "GL_Front");
  run({4, 0});
  EXPECT_EQ(d.names(), (std::vector<std::string>{"WriteGLLog", "SetGLLogging"}));

  d.variable(kDrawBufferVariable, 0, "GL_BACK");
  d.stdcall(kWglSwapBuffersCell, "wglSwapBuffers", 1, 0);
  const RendererError e = d.error_of([&] { run({4, 0}); });
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(e.format, 0x4f764cu);
}

TEST_F(BackEnd, OverdrawSumsTheStencilBytes) {
  d.variable(kMeasureOverdrawVariable, 1);
  d.set(kDisplayWidth, 4);
  d.set(kDisplayHeight, 2);
  const uint32_t buffer = d.g.alloc(8);
  d.import(renderer_import::kAllocateFileMemory, [buffer](CpuContext& cx) {
    cx.eax = buffer;
    ret(cx);
  });
  d.import(renderer_import::kFreeFileMemory, [](CpuContext& cx) { ret(cx); });
  d.stdcall(kGlReadPixelsCell, "glReadPixels", 7, [](CpuContext& cx) {
    for (uint32_t k = 0; k < 8; ++k) w8(cx, arg(cx, 7) + k, static_cast<uint8_t>(250 + k % 2));
    return 0u;
  });
  d.g.f32(kState + BackEndState::kOverdrawTotal, 0.5f);
  run({4, 0});
  EXPECT_EQ(d.of("glReadPixels").at(0).args, (std::vector<uint32_t>{0, 0, 4, 2, 0x1901, 0x1401, buffer}));
  EXPECT_EQ(d.word(kState + BackEndState::kOverdrawTotal), fbits(2004.5f));
}

TEST_F(BackEnd, ShowImagesGrid) {
  d.set(kDisplayWidth, 640);
  d.set(kDisplayHeight, 480);
  d.set(kImageCount, 21);
  for (uint32_t i = 0; i < 21; ++i) {
    d.set(kImageRecords + 124 * i + 80, 1024 + i);
    d.set(kImageRecords + 124 * i + 72, 2);
    d.set(kImageRecords + 124 * i + 76, 4);
  }
  d.g.f64(0x4d5f48, 0.25);
  d.print_words = 1;
  d.g.call_c<void>(kShowImages.address, 0);
  auto vertices = d.of("glVertex2f");
  ASSERT_EQ(vertices.size(), 84u);
  EXPECT_EQ(vertices[4 + 2].args, (std::vector<uint32_t>{fbits(64.0f), fbits(32.0f)}));  // image 1, far corner
  EXPECT_EQ(vertices[80].args, (std::vector<uint32_t>{fbits(0.0f), fbits(32.0f)}));       // image 20: second row
  EXPECT_EQ(d.prints, (std::vector<Print>{{1, 0x4f75c4, {7}}}));

  d.calls.clear();
  d.variable(kShowImagesVariable, 2);
  d.set(kGlStateCacheRecord, 0);
  d.g.call_c<void>(kShowImages.address, 1);
  vertices = d.of("glVertex2f");
  EXPECT_EQ(vertices[2].args, (std::vector<uint32_t>{fbits(16.0f), fbits(32.0f)}));  // 32 x 2 x 0.25, 32 x 4 x 0.25
  EXPECT_EQ(d.prints.size(), 1u);
}

TEST_F(BackEnd, SurfaceListBatches) {
  const uint32_t plain = shader(1), single = shader(2, 1), shared = shader(3, 0, 1);
  (void)plain;
  (void)single;
  (void)shared;
  const uint32_t entities = d.g.alloc(424 * 4);
  std::fill_n(guest_span(d.c, entities, 424 * 4), 424 * 4, uint8_t{0});
  d.set(entities + 424 * 2 + 4, 4);  // entity 2: depth hack
  d.set(kState + BackEndState::kViewDefinition + 380, entities);
  const uint32_t s3 = surface(3), t14 = surface(14);
  d.set(t14 + 8, 3);
  const auto key = [](uint32_t shader_index, uint32_t entity) { return shader_index << 22 | entity << 12; };
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    std::vector<std::string> batches;
  };
  const std::vector<Case> cases = {
      {{{key(1, 1022), s3}, {key(1, 1022), s3}, {key(1, 1022), s3}},
       {"StartBatch", "surface", "surface", "surface", "FlushBatch"}},
      {{{key(2, 1022), s3}, {key(2, 1022), s3}, {key(2, 1), s3}},  // +520: only the full path starts anew
       {"StartBatch", "surface", "surface", "FlushBatch", "StartBatch", "surface", "FlushBatch"}},
      {{{key(3, 1022), s3}, {key(3, 1), s3}}, {"StartBatch", "surface", "surface", "FlushBatch"}},  // +96 shares
      {{{key(1, 1022), s3}, {key(1, 1), s3}}, {"StartBatch", "surface", "FlushBatch", "StartBatch", "surface", "FlushBatch"}},
      {{{key(3, 1022), t14}, {key(3, 1022), t14}}, {"StartBatch", "surface", "surface", "FlushBatch"}},
  };
  const uint32_t entries = d.g.alloc(64);
  for (const Case& k : cases) {
    for (size_t n = 0; n < k.entries.size(); ++n) d.g.words(entries + 8 * static_cast<uint32_t>(n), {k.entries[n].first, k.entries[n].second});
    d.calls.clear();
    d.g.call_c<void>(kDrawSurfaceList.address, entries, static_cast<int32_t>(k.entries.size()));
    EXPECT_EQ(batches(), k.batches) << k.entries.size();
    EXPECT_EQ(d.names().back(), "DrawViewOverlay");
  }

  // A depth-hacked entity, then the world, then the hacked one to the end.
  d.g.words(entries, {key(1, 2), s3, key(1, 1022), s3, key(1, 2), s3});
  d.calls.clear();
  d.g.call_c<void>(kDrawSurfaceList.address, entries, 3);
  const auto ranges = d.of("glDepthRange");
  ASSERT_EQ(ranges.size(), 4u);
  const auto far = [](const Call& call) { return std::bit_cast<double>(uint64_t{call.args[3]} << 32 | call.args[2]); };
  EXPECT_EQ(far(ranges[0]), 0.3);
  EXPECT_EQ(far(ranges[1]), 1.0);
  EXPECT_EQ(far(ranges[2]), 0.3);
  EXPECT_EQ(far(ranges[3]), 1.0);
}

TEST_F(BackEnd, SecondListSharesAndNeverStartsForSharingShaders) {
  shader(1);
  shader(3, 0, 1);
  const uint32_t a = surface(3), b = surface(3);
  d.set(a + 8, 3);
  d.set(b + 8, 1);
  d.set(b + 80, 5);
  const uint32_t entries = d.g.alloc(32);
  d.g.words(entries, {0, a, 0, b, 0, b});
  d.g.call_c<void>(kDrawSecondSurfaceList.address, entries, 3);
  EXPECT_EQ(batches(), (std::vector<std::string>{"surface", "StartBatch", "surface", "surface", "FlushBatch"}));
  EXPECT_EQ(d.of("StartBatch").at(0).args.at(1), 5u);
}

TEST_F(BackEnd, HyperspaceAndPortalViews) {
  d.set(kState + BackEndState::kViewDefinition + 76, 4);
  d.set(kState + BackEndState::kViewDefinition + 72, 0x1ff);
  d.g.f64(0x4d5f68, 1.0 / 255.0);
  d.g.call_c<void>(kBeginDrawingView.address);
  const Call grey = d.of("glClearColor").at(0);
  EXPECT_EQ(grey.args[0], fbits(1.0f));
  EXPECT_EQ(d.word(kState + BackEndState::kHyperspace), 1u);
  EXPECT_TRUE(d.of("glClipPlane").empty());

  d.set(kState + BackEndState::kViewDefinition + 76, 1);
  d.set(kViewParameters + 260, 1);
  // Axes: identity; normal (0, 0, 1); origin (0, 0, 10); distance 4.
  d.g.f32(kViewParameters + 12, 1.0f);
  d.g.f32(kViewParameters + 28, 1.0f);
  d.g.f32(kViewParameters + 44, 1.0f);
  d.g.f32(kViewParameters + 284, 1.0f);
  d.g.f32(kViewParameters + 8, 10.0f);
  d.g.f32(kViewParameters + 288, 4.0f);
  std::vector<double> plane;
  d.stdcall(kGlClipPlaneCell, "glClipPlane", 2, [&](CpuContext& cx) {
    for (uint32_t k = 0; k < 4; ++k) plane.push_back(load<double>(cx, arg(cx, 2) + 8 * k));
    return 0u;
  });
  d.calls.clear();
  d.g.call_c<void>(kBeginDrawingView.address);
  EXPECT_EQ(plane, (std::vector<double>{0.0, 0.0, 1.0, 6.0}));
  EXPECT_EQ(d.of("glEnable").back().args[0], 0x3000u);
  EXPECT_EQ(d.word(kGlStateCacheRecord + GlStateCache::kCullMode), 0xffffffffu);
}

}  // namespace
}  // namespace recomp::engine::testing

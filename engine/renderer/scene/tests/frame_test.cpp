#include <cstring>

#include "engine/renderer/scene/tests/scene_guest.h"

namespace recomp::engine::testing {
namespace {

using FrameTest = SceneGuest;
using fw::testing::Reported;

constexpr uint32_t kStencilTest = 0x0b90;

TEST_F(FrameTest, DrawSurfacesCommandNeedsRoomForTheEndMarker) {
  w32(c, kSceneDefinition + SceneDefinition::kTime, 1234);
  set_used(261008);
  call_c(kAddDrawSurfacesCommand.address, 0x4000u, 9);
  EXPECT_EQ(used(), 262140);
  const uint32_t command = commands() + 261008;
  EXPECT_EQ(r32(c, command), render_command::kDrawSurfaces);
  EXPECT_EQ(r32(c, command + render_command::kSceneCopy + SceneDefinition::kTime), 1234u);
  EXPECT_EQ(r32(c, command + render_command::kEntries), 0x4000u);
  EXPECT_EQ(r32(c, command + render_command::kCount), 9u);

  set_used(261009);
  call_c(kAddSecondDrawSurfacesCommand.address, 0x4000u, 9);
  EXPECT_EQ(used(), 261009);
}

uint32_t back_end_ms(SceneGuest& g) { return r32(g.c, kBackEndStateRecord + BackEndState::kMilliseconds); }

TEST_F(FrameTest, SubmittingRunsTheListOnceAndEmptiesIt) {
  words(commands(), {render_command::kSelectBuffer, 0x405, 0xdead});
  set_used(8);
  call_c(kSubmitCommandList.address);
  EXPECT_EQ(used(), 0);
  EXPECT_EQ(r32(c, commands() + 8), render_command::kEnd);  // the marker, not counted
  call_c(kSubmitCommandList.address);                       // an empty list runs as well
  EXPECT_EQ(gl_calls, (std::vector<std::string>{"glDrawBuffer(0x405)"}));
  EXPECT_EQ(back_end_ms(*this), 14u);
}

TEST_F(FrameTest, SkippedBackEndAndUnregisteredRenderer) {
  words(commands(), {render_command::kSelectBuffer, 0x405});
  set_used(8);
  var(kSkipBackEndVariable, 1);
  call_c(kSubmitCommandList.address);
  EXPECT_TRUE(gl_calls.empty());
  EXPECT_EQ(used(), 0);

  set_used(8);
  w32(c, kRendererRegistered, 0);
  call_c(kSubmitCommandList.address);
  EXPECT_EQ(used(), 8);
}

TEST_F(FrameTest, ToggleGivesRecordZeroWithoutTheThreadAndClearsTheSceneCounters) {
  const uint32_t second = alloc(RenderFrameRecord::kSize);
  w32(c, kBackEndData + 4, second);
  w32(c, kBackEndDataIndex, 1);
  for (uint32_t a = kFirstSecondDrawSurface; a <= kSceneLightCount; a += 4) w32(c, a, 5);
  set_used(100);
  call_c(kToggleFrameData.address);
  EXPECT_EQ(word(kBackEndDataIndex), 0);
  EXPECT_EQ(used(), 0);
  for (uint32_t a = kFirstSecondDrawSurface; a <= kSceneLightCount; a += 4) EXPECT_EQ(word(a), 0) << std::hex << a;

  var(kRenderThreadVariable, 1);
  w32(c, second + RenderFrameRecord::kCommandBytesUsed, 9);
  call_c(kToggleFrameData.address);
  EXPECT_EQ(word(kBackEndDataIndex), 1);
  EXPECT_EQ(r32(c, second + RenderFrameRecord::kCommandBytesUsed), 0u);
  call_c(kToggleFrameData.address);
  EXPECT_EQ(word(kBackEndDataIndex), 0);
}

TEST_F(FrameTest, RenderThreadStartHandOverAndStop) {
  call_c(kStartRenderThread.address);
  EXPECT_TRUE(log.empty());

  var(kRenderThreadVariable, 1);
  call_c(kStartRenderThread.address);  // the thread is not created, as here
  EXPECT_EQ(word(kRenderThreadFlag), 0);
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(prints[0].format, 0x4fa078u);
  EXPECT_EQ(prints[1].format, 0x4fa05cu);

  thread_handle = 0x200;
  call_c(kStartRenderThread.address);
  EXPECT_EQ(prints.back().format, 0x4fa068u);
  EXPECT_EQ(word(kRenderThreadFlag), 1);

  // A hand-over while the back end is busy is counted, traced and waited for on both sides.
  var(kHandOverTraceVariable, 1);
  w32(c, kRenderThreadActive, 1);
  log.clear();
  call_c(kSubmitCommandList.address);
  EXPECT_EQ(word(kHandOversWhileBusy), 1);
  EXPECT_EQ(word(kHandOversWhileIdle), 0);
  EXPECT_EQ(prints.back().format, 0x4e4d04u);
  EXPECT_EQ(log, (std::vector<std::string>{"WaitForSingleObject", "SetEvent", "WaitForSingleObject",
                                           "WaitForSingleObject"}));
  EXPECT_EQ(gl_calls, std::vector<std::string>{});  // the thread runs it, not this one

  log.clear();
  call_c(kStopRenderThread.address);
  EXPECT_EQ(log, (std::vector<std::string>{"SetEvent", "WaitForSingleObject"}));
  EXPECT_EQ(word(kRenderThreadFlag), 0);
}

TEST_F(FrameTest, OverdrawSwitchedOffDisablesTheStencilTestOnce) {
  var(kMeasureOverdrawVariable, 0, "", 1);
  call_c(kSetStencilAndFrame.address, 0);
  call_c(kSetStencilAndFrame.address, 0);
  EXPECT_EQ(count_of(gl_calls, "glDisable(" + hex(kStencilTest) + ")"), 1);
  EXPECT_EQ(modified(kMeasureOverdrawVariable), 0);
  EXPECT_EQ(word(kRenderFrameCount), 2);
}

TEST_F(FrameTest, OverdrawNeedsFourStencilBitsAndNoShadowModeTwo) {
  text(0x4f39f0, "overdraw");
  text(kZeroText, "0");
  var(kMeasureOverdrawVariable, 1, "1", 1);
  w32(c, kGlStencilBits, 2);
  call_c(kSetStencilAndFrame.address, 0);
  EXPECT_EQ(prints.at(0).format, 0x4fa188u);
  EXPECT_EQ(prints.at(0).args[0], 2u);
  EXPECT_EQ(log.at(0), "SetConsoleVariable overdraw 0");

  w32(c, kGlStencilBits, 8);
  var(kShadowVariable, 2);
  log.clear();
  call_c(kSetStencilAndFrame.address, 0);
  EXPECT_EQ(prints.at(1).format, 0x4fa13cu);
  EXPECT_EQ(log.at(0), "SetConsoleVariable overdraw 0");

  var(kShadowVariable, 0);
  set_used(0);  // the draw-buffer commands of the frames above are not run here
  call_c(kSetStencilAndFrame.address, 0);
  EXPECT_EQ(gl_calls, (std::vector<std::string>{"glEnable(0xb90)", "glStencilMask(0xffffffff)", "glClearStencil(0x0)",
                                                "glStencilFunc(0x207,0x0,0xffffffff)",
                                                "glStencilOp(0x1e00,0x1e02,0x1e02)"}));
}

TEST_F(FrameTest, DrawBufferFromTheVariableIgnoringCase) {
  text(0x4f5c34, "GL_FRONT");
  for (const auto& [name, buffer] : {std::pair{"gl_Front", 0x404u}, std::pair{"GL_BACK", 0x405u}}) {
    var(kDrawBufferVariable, 0, name);
    set_used(0);
    call_c(kSetStencilAndFrame.address, 0);
    EXPECT_EQ(r32(c, commands()), render_command::kSelectBuffer);
    EXPECT_EQ(r32(c, commands() + 4), buffer) << name;
    EXPECT_EQ(used(), 8);
  }
  w32(c, kStereoEnabled, 1);
  set_used(0);
  call_c(kSetStencilAndFrame.address, 2);
  EXPECT_EQ(r32(c, commands() + 4), 0x403u);
}

TEST_F(FrameTest, WrongStereoFrameAndGlErrorsAreFatal) {
  text(0x4fa094, "frame %i");
  text(0x4fa10c, "gl %x");
  EXPECT_EQ(fw::testing::report_of([&] { call_c(kSetStencilAndFrame.address, 1); })->code, 0);
  var(kIgnoreGlErrorsVariable, 0);
  gl_error = 0x502;
  const auto report = fw::testing::report_of([&] { call_c(kSetStencilAndFrame.address, 0); });
  ASSERT_TRUE(report);
  EXPECT_EQ(report->code, 0);
  EXPECT_EQ(report->text, "gl 502");
}

TEST_F(FrameTest, FinishFrameRunsReportsTogglesAndHandsOutTimes) {
  w32(c, kFrontEndMilliseconds, 30);
  w32(c, kBackEndStateRecord + BackEndState::kMilliseconds, 40);
  w32(c, kSceneEntityCount, 3);
  w32(c, kFrontEndCounters, 9);
  const uint32_t times = alloc(8);
  call_c(kFinishFrame.address, times, times + 4);
  EXPECT_EQ(count_of(log, "SwapBuffers"), 1);
  EXPECT_EQ(word(times), 30);
  EXPECT_EQ(word(times + 4), 47);  // the list ran first
  EXPECT_EQ(word(kFrontEndMilliseconds), 0);
  EXPECT_EQ(word(kBackEndStateRecord + BackEndState::kMilliseconds), 0);
  EXPECT_EQ(word(kSceneEntityCount), 0);
  EXPECT_EQ(word(kFrontEndCounters), 0);

  w32(c, kFrontEndMilliseconds, 5);
  call_c(kFinishFrame.address, 0u, 0u);
  EXPECT_EQ(word(kFrontEndMilliseconds), 0);
}

TEST_F(FrameTest, FinishFrameWithAFullCommandAreaDoesNothingMore) {
  w32(c, kFrontEndMilliseconds, 30);
  w32(c, kSceneEntityCount, 3);
  const uint32_t times = alloc(8);
  w32(c, times, 0x77);
  set_used(262137);
  call_c(kFinishFrame.address, times, 0u);
  EXPECT_EQ(count_of(log, "SwapBuffers"), 0);
  EXPECT_EQ(used(), 262137);
  EXPECT_EQ(word(times), 0x77);
  EXPECT_EQ(word(kSceneEntityCount), 3);

  set_used(262133);
  call_c(kSetStencilAndFrame.address, 0);
  EXPECT_EQ(used(), 262133);
}

TEST_F(FrameTest, CounterReportModes) {
  const uint32_t be = kBackEndStateRecord + BackEndState::kSurfaceCount;
  auto report = [&](int32_t mode) {
    var(kCounterReportVariable, mode);
    prints.clear();
    call_c(kReportFrameCounters.address);
  };
  // Mode 4 prints only with lights drawn.
  report(4);
  EXPECT_TRUE(prints.empty());
  w32(c, be + 28, 2);
  w32(c, be + 32, static_cast<uint32_t>(-7));
  report(4);
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(static_cast<int32_t>(prints[0].args[3]), -2);  // divided by 3 towards zero
  EXPECT_EQ(word(be + 28), 0);

  // Mode 1: the texel total scaled and the overdraw per pixel, as doubles.
  f32(0x4d5650, 0.5f);
  f32(be + 24, 600.0f);
  w32(c, kDisplayWidth, 10);
  w32(c, kDisplayHeight, 20);
  report(1);
  ASSERT_EQ(prints.size(), 1u);
  const auto& a = prints[0].args;
  EXPECT_EQ(std::bit_cast<double>(uint64_t{a[6]} | uint64_t{a[7]} << 32), 0.0);  // no image drawn this frame
  EXPECT_EQ(std::bit_cast<double>(uint64_t{a[8]} | uint64_t{a[9]} << 32), 3.0);

  // The statistics switch hands six words to the engine, also in mode 0.
  var(kFrameRateVariable, 1);
  w32(c, be + 16, 9);
  w32(c, be + 8, 4);
  w32(c, kCountersSnapshot + 16, static_cast<uint32_t>(-4));
  report(0);
  EXPECT_TRUE(prints.empty());
  EXPECT_EQ(log.back(), "SetRendererWindowInfo 3 4 0 -1 0 0");
}

TEST_F(FrameTest, CopyRenderInfoKeepsEax) {
  const uint32_t be = kBackEndStateRecord + BackEndState::kSurfaceCount;
  for (uint32_t k = 0; k < 12; ++k) w32(c, be + 4 * k, k + 1);
  c.eax = 0x1234;
  call_c(kCopyRenderInfo.address);
  EXPECT_EQ(c.eax, 0x1234u);
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(r32(c, kCountersSnapshot + 4 * k), k + 1);
}

}  // namespace
}  // namespace recomp::engine::testing

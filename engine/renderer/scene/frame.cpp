// The frame records and their command lists, and the frame begin and end entries.
#include "engine/framework/profile.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/scene/internal.h"
#include "engine/renderer/view/records.h"
#include "modules/framework/text.h"

namespace recomp::engine {

namespace {

using namespace scene;

// Engine texts.
constexpr uint32_t kHandOverBusyText = 0x4e4d04;
constexpr uint32_t kHandOverIdleText = 0x4df968;
constexpr uint32_t kThreadStartingText = 0x4fa078;
constexpr uint32_t kThreadStartedText = 0x4fa068;
constexpr uint32_t kThreadFailedText = 0x4fa05c;
constexpr uint32_t kOverdrawVariableName = 0x4f39f0;
constexpr uint32_t kFewStencilBitsFormat = 0x4fa188;
constexpr uint32_t kOverdrawShadowText = 0x4fa13c;
constexpr uint32_t kFrameGlErrorFormat = 0x4fa10c;
constexpr uint32_t kStereoFrameFormat = 0x4fa0d0;
constexpr uint32_t kMonoFrameFormat = 0x4fa094;
constexpr uint32_t kFrontBufferName = 0x4f5c34;
constexpr uint32_t kTotalsFormat = 0x4fa018;
constexpr uint32_t kCullFormat = 0x4f9fdc;
constexpr uint32_t kCullSecondFormat = 0x4f9fa0;
constexpr uint32_t kExtraCounterFormat = 0x4f9f8c;
constexpr uint32_t kLightsFormat = 0x4f9f5c;
constexpr uint32_t kLightsSecondFormat = 0x4f9f38;
constexpr uint32_t kFarDistanceFormat = 0x4f9f28;
constexpr uint32_t kLastCountersFormat = 0x4f9f04;
constexpr uint32_t kTexelScale = 0x4d5650;  // float

constexpr uint32_t kBackEndCounters = kBackEndStateRecord + BackEndState::kSurfaceCount;  // int32[12]
constexpr uint32_t kBackEndCounterWords = 12, kFrontEndCounterWords = 17;
constexpr uint32_t kBackEndMilliseconds = kBackEndStateRecord + BackEndState::kMilliseconds;
constexpr uint32_t kFinishDone = kGlStateCacheRecord + GlStateCache::kFinishDone;

namespace gl {
constexpr uint32_t kStencilTest = 0x0b90, kAlways = 0x0207, kKeep = 0x1e00, kIncr = 0x1e02;
constexpr uint32_t kBackLeft = 0x0402, kBackRight = 0x0403, kFront = 0x0404, kBack = 0x0405;
}  // namespace gl

// The record's command area: a command of `size` bytes goes at the end when the end marker still
// fits behind it; the address to write it, 0 when it is dropped.
uint32_t reserve_command(CpuContext& c, uint32_t size) {
  const uint32_t frame = current_frame(c);
  const int32_t used = word(c, frame + RenderFrameRecord::kCommandBytesUsed);
  if (int64_t{used} + size + 4 > RenderFrameRecord::kCommandArea) return 0;
  w32(c, frame + RenderFrameRecord::kCommandBytesUsed, static_cast<uint32_t>(used + static_cast<int32_t>(size)));
  return frame + RenderFrameRecord::kCommands + static_cast<uint32_t>(used);
}

// Ends the list with its marker (not counted) and empties it for the next one; the list's address.
uint32_t terminate_list(CpuContext& c) {
  const uint32_t frame = current_frame(c);
  const uint32_t list = frame + RenderFrameRecord::kCommands;
  w32(c, list + r32(c, frame + RenderFrameRecord::kCommandBytesUsed), render_command::kEnd);
  w32(c, frame + RenderFrameRecord::kCommandBytesUsed, 0);
  return list;
}

bool thread_active(CpuContext& c) { return r32(c, kRenderThreadFlag) != 0; }

// Counts the hand-over to the render thread and waits until it is idle.
void hand_over(CpuContext& c) {
  const bool trace = variable_integer(c, kHandOverTraceVariable) != 0;
  if (r32(c, kRenderThreadActive) != 0) {
    w32(c, kHandOversWhileBusy, r32(c, kHandOversWhileBusy) + 1);
    if (trace) renderer_print(c, 0, kHandOverBusyText);
  } else {
    w32(c, kHandOversWhileIdle, r32(c, kHandOversWhileIdle) + 1);
    if (trace) renderer_print(c, 0, kHandOverIdleText);
  }
  call_c<void, kWaitForRenderThread>(c);
}

// Runs the list unless the back end is switched off.
void run_list(CpuContext& c, uint32_t list) {
  if (variable_integer(c, kSkipBackEndVariable) != 0) return;
  if (thread_active(c)) {
    call_c<void, kWakeRenderThread>(c, list);
  } else {
    call_c<void, kRunCommandList>(c, list);
  }
}

void add_surfaces_command(CpuContext& c, uint32_t number, uint32_t entries, int32_t count) {
  const uint32_t command = reserve_command(c, render_command::kSurfacesSize);
  if (command == 0) return;
  w32(c, command, number);
  copy(c, command + render_command::kSceneCopy, kSceneDefinition, SceneDefinition::kSize);
  copy(c, command + render_command::kViewCopy, kCurrentView, ViewRecord::kSize);
  w32(c, command + render_command::kEntries, entries);
  w32(c, command + render_command::kCount, static_cast<uint32_t>(count));
}

void submit(CpuContext& c) { call_c<void, kSubmitCommandList>(c); }

int32_t third(int32_t v) { return v / 3; }  // truncates towards zero, as the guest's idiv

}  // namespace

void SubmitCommandList(CpuContext& c) {
  if (!registered(c)) return;
  const uint32_t list = terminate_list(c);
  if (thread_active(c)) hand_over(c);
  run_list(c, list);
  if (thread_active(c)) call_c<void, kWaitForRenderThread>(c);
}

void AddDrawSurfacesCommand(CpuContext& c, uint32_t entries, int32_t count) {
  add_surfaces_command(c, render_command::kDrawSurfaces, entries, count);
}

void AddSecondDrawSurfacesCommand(CpuContext& c, uint32_t entries, int32_t count) {
  add_surfaces_command(c, render_command::kSecondDrawSurfaces, entries, count);
}

void ToggleFrameData(CpuContext& c) {
  const uint32_t index = variable_integer(c, kRenderThreadVariable) != 0 ? r32(c, kBackEndDataIndex) ^ 1u : 0u;
  w32(c, kBackEndDataIndex, index);
  w32(c, current_frame(c) + RenderFrameRecord::kCommandBytesUsed, 0);
  for (uint32_t a = kFirstSecondDrawSurface; a <= kSceneLightCount; a += 4) w32(c, a, 0);
}

void StartRenderThread(CpuContext& c) {
  w32(c, kRenderThreadFlag, 0);
  if (variable_integer(c, kRenderThreadVariable) == 0) return;
  renderer_print(c, 0, kThreadStartingText);
  if (call_c<int32_t, kSpawnRenderThread>(c, static_cast<uint32_t>(kRenderThreadLoop.address)) != 0) {
    renderer_print(c, 0, kThreadStartedText);
    w32(c, kRenderThreadFlag, 1);
  } else {
    renderer_print(c, 0, kThreadFailedText);
  }
}

void StopRenderThread(CpuContext& c) {
  if (!thread_active(c)) return;
  call_c<void, kWakeRenderThread>(c, 0u);
  w32(c, kRenderThreadFlag, 0);
}

void CopyRenderInfo(CpuContext& c) { copy(c, kCountersSnapshot, kBackEndCounters, 4 * kBackEndCounterWords); }

void ReportFrameCounters(CpuContext& c) {
  auto be = [&c](uint32_t k) { return word(c, kBackEndCounters + 4 * k); };
  auto fe = [&c](uint32_t k) { return word(c, kFrontEndCounters + 4 * k); };
  auto snap = [&c](uint32_t k) { return word(c, kCountersSnapshot + 4 * k); };
  auto texels = [&c] { return static_cast<int32_t>(call_c<uint32_t, kImageTexelsInFrame>(c)); };

  if (variable_integer(c, kFrameRateVariable) != 0) {
    const int32_t t = texels();
    call_renderer_import(c, renderer_import::kSetRendererWindowInfo, third(be(4)), be(2), t, third(snap(4)), snap(2), be(5));
  }
  switch (variable_integer(c, kCounterReportVariable)) {
    case 1: {
      const double scaled = static_cast<double>(texels()) * ldf(c, kTexelScale);
      const int32_t pixels = word(c, kDisplayWidth) * word(c, kDisplayHeight);
      const double overdraw = ldf(c, kBackEndCounters + 24) / static_cast<double>(pixels);
      renderer_print(c, 0, kTotalsFormat, be(1), be(0), fe(12), be(2), third(be(3)), third(be(4)), scaled, overdraw);
      break;
    }
    case 2:
      renderer_print(c, 0, kCullFormat, fe(0), fe(1), fe(2), fe(3), fe(4), fe(5));
      renderer_print(c, 0, kCullSecondFormat, fe(6), fe(7), fe(8), fe(9), fe(10), fe(11));
      break;
    case 3:
      renderer_print(c, 0, kExtraCounterFormat, word(c, kViewCluster));
      break;
    case 4:
      if (be(7) != 0) {
        renderer_print(c, 0, kLightsFormat, fe(13), fe(14), be(7), third(be(8)));
        renderer_print(c, 0, kLightsSecondFormat, fe(15), fe(16));
      }
      break;
    case 5:
      renderer_print(c, 0, kFarDistanceFormat, ldf(c, kCurrentView + ViewRecord::kFarDistance));
      break;
    case 6:
      renderer_print(c, 0, kLastCountersFormat, be(9), be(10), be(11));
      break;
    default:
      break;
  }
  for (uint32_t k = 0; k < kFrontEndCounterWords; ++k) w32(c, kFrontEndCounters + 4 * k, 0);
  for (uint32_t k = 0; k < kBackEndCounterWords; ++k) w32(c, kBackEndCounters + 4 * k, 0);
}

void SetStencilAndFrame(CpuContext& c, int32_t stereo_frame) {
  if (!registered(c)) return;
  w32(c, kFinishDone, 0);
  w32(c, kRenderFrameCount, r32(c, kRenderFrameCount) + 1);
  w32(c, kFrameSceneNumber, 0);

  const uint32_t overdraw = variable_of(c, kMeasureOverdrawVariable);
  if (word(c, overdraw + ConsoleVariable::kInteger) != 0) {
    const int32_t stencil_bits = word(c, kGlStencilBits);
    if (stencil_bits < 4) {
      renderer_print(c, 0, kFewStencilBitsFormat, stencil_bits);
      call_renderer_import(c, renderer_import::kSetConsoleVariable, kOverdrawVariableName, kZeroText);
    } else if (variable_integer(c, kShadowVariable) == 2) {
      renderer_print(c, 0, kOverdrawShadowText);
      call_renderer_import(c, renderer_import::kSetConsoleVariable, kOverdrawVariableName, kZeroText);
    } else {
      submit(c);
      call_gl(c, kGlEnableCell, gl::kStencilTest);
      call_gl(c, kGlStencilMaskCell, 0xffffffffu);
      call_gl(c, kGlClearStencilCell, 0u);
      call_gl(c, kGlStencilFuncCell, gl::kAlways, 0u, 0xffffffffu);
      call_gl(c, kGlStencilOpCell, gl::kKeep, gl::kIncr, gl::kIncr);
    }
  } else if (word(c, overdraw + ConsoleVariable::kModified) != 0) {
    submit(c);
    call_gl(c, kGlDisableCell, gl::kStencilTest);
  }
  // The variable may have been set back above: its record is read again.
  w32(c, variable_of(c, kMeasureOverdrawVariable) + ConsoleVariable::kModified, 0);

  const uint32_t texture_mode = variable_of(c, kTextureModeVariable);
  if (word(c, texture_mode + ConsoleVariable::kModified) != 0) {
    submit(c);
    call_c<void, kSetTextureFilterMode>(c, r32(c, texture_mode + ConsoleVariable::kText));
    w32(c, texture_mode + ConsoleVariable::kModified, 0);
  }
  const uint32_t gamma = variable_of(c, kGammaVariable);
  if (word(c, gamma + ConsoleVariable::kModified) != 0) {
    w32(c, gamma + ConsoleVariable::kModified, 0);
    submit(c);
    call_c<void, kBuildLightTables>(c);
  }
  if (variable_integer(c, kIgnoreGlErrorsVariable) == 0) {
    submit(c);
    const uint32_t error = call_gl<uint32_t>(c, kGlGetErrorCell);
    if (error != 0) renderer_error(c, "SetStencilAndFrame", 0, kFrameGlErrorFormat, error);
  }

  const uint32_t command = reserve_command(c, render_command::kSelectBufferSize);
  if (command == 0) return;
  w32(c, command, render_command::kSelectBuffer);
  uint32_t buffer = gl::kBack;
  if (r32(c, kStereoEnabled) != 0) {
    if (stereo_frame == 1) {
      buffer = gl::kBackLeft;
    } else if (stereo_frame == 2) {
      buffer = gl::kBackRight;
    } else {
      renderer_error(c, "SetStencilAndFrame", 0, kStereoFrameFormat, stereo_frame);
    }
  } else {
    if (stereo_frame != 0) renderer_error(c, "SetStencilAndFrame", 0, kMonoFrameFormat, stereo_frame);
    const uint32_t name = r32(c, variable_of(c, kDrawBufferVariable) + ConsoleVariable::kText);
    if (call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, name, kFrontBufferName) == 0) buffer = gl::kFront;
  }
  w32(c, command + render_command::kBuffer, buffer);
}

void FinishFrame(CpuContext& c, uint32_t front_milliseconds, uint32_t back_milliseconds) {
  if (!registered(c)) return;
  const uint32_t command = reserve_command(c, render_command::kPresentSize);
  if (command == 0) return;
  w32(c, command, render_command::kPresent);
  const uint32_t list = terminate_list(c);
  if (thread_active(c)) hand_over(c);
  call_c<void, kReportFrameCounters>(c);
  // No second wait: a render thread goes on drawing while the front end fills the other record.
  run_list(c, list);
  call_c<void, kToggleFrameData>(c);
  if (front_milliseconds != 0) w32(c, front_milliseconds, r32(c, kFrontEndMilliseconds));
  w32(c, kFrontEndMilliseconds, 0);
  if (back_milliseconds != 0) w32(c, back_milliseconds, r32(c, kBackEndMilliseconds));
  w32(c, kBackEndMilliseconds, 0);
}

}  // namespace recomp::engine

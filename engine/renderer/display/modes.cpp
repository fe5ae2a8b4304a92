// Mode changes in place: the window's size and style and the display settings follow a new mode
// or fullscreen state; the GL context, the device context and every texture stay.
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/platform/input/input.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/internal.h"
#include "engine/services.h"

namespace recomp::engine {

namespace {

using namespace display;

constexpr uint32_t kFramedStyle = 0x10c80000;
constexpr uint32_t kFullscreenStyle = 0x90080000;
constexpr uint32_t kMeasuredStyle = 0x90c80000;  // the frame AdjustWindowRect reports
constexpr uint32_t kNoZOrder = 4;
constexpr uint32_t kDevModeSize = 148;

// The fullscreen request for the current size, in `record`.
void build_request(CpuContext& c, uint32_t record) {
  zero(c, record, kDevModeSize);
  w16(c, record + 36, kDevModeSize);
  w32(c, record + 108, r32(c, kDisplayWidth));
  w32(c, record + 112, r32(c, kDisplayHeight));
  w32(c, record + 40, 0x180000);
  if (const int32_t frequency = variable_integer(c, kDisplayFrequencyVariable)) {
    w32(c, record + 120, static_cast<uint32_t>(frequency));
    w32(c, record + 40, 0x580000);
  }
}

void read_frequency(CpuContext& c, uint32_t record) {
  zero(c, record, kDevModeSize);
  w16(c, record + 36, kDevModeSize);
  if (call_import<uint32_t>(c, import_slot::kEnumDisplaySettings, 0u, 0xffffffffu, record) != 0)
    w32(c, kDisplayFrequency, r32(c, record + 120));
}

void place_window(CpuContext& c, int32_t width, int32_t height) {
  call_import(c, import_slot::kSetWindowPos, r32(c, kMainWindow), 0u, 0, 0, width, height, kNoZOrder);
}

// The outer size of a window whose client area is the current mode.
void framed_size(CpuContext& c, uint32_t rect, bool adjust, int32_t& w, int32_t& h) {
  w32(c, rect, 0);
  w32(c, rect + 4, 0);
  w32(c, rect + 8, r32(c, kDisplayWidth));
  w32(c, rect + 12, r32(c, kDisplayHeight));
  if (adjust) call_import(c, import_slot::kAdjustWindowRect, rect, kMeasuredStyle, 0u);
  w = word(c, rect + 8) - word(c, rect);
  h = word(c, rect + 12) - word(c, rect + 4);
}

}  // namespace

int32_t ApplyVideoMode(CpuContext& c, int32_t mode) {
  Local saved(c, RenderConfig::kSize);
  copy(c, saved.address(), kRenderConfigRecord, RenderConfig::kSize);
  call_c<int32_t>(c, service::kGetModeInfo, kDisplayWidth, kDisplayHeight, kDisplayAspect, mode);
  Local records(c, 16 + kDevModeSize);
  const uint32_t rect = records.address(), request = rect + 16;
  int32_t w = 0, h = 0;
  framed_size(c, rect, r32(c, kDisplaySettingsChanged) == 0, w, h);
  place_window(c, w, h);
  if (r32(c, kDisplaySettingsChanged) != 0) {
    build_request(c, request);
    if (call_import<int32_t>(c, import_slot::kChangeDisplaySettings, request, 4u) != 0) {
      copy(c, kRenderConfigRecord, saved.address(), RenderConfig::kSize);
      place_window(c, word(c, kDisplayWidth), word(c, kDisplayHeight));
      return 0;
    }
    read_frequency(c, request);
  }
  call_c<void, kResetMouseCapture>(c);
  return 1;
}

int32_t ApplyFullscreenMode(CpuContext& c, int32_t fullscreen) {
  Local records(c, 16 + kDevModeSize);
  const uint32_t rect = records.address(), request = rect + 16;
  const uint32_t window = r32(c, kMainWindow);
  if (fullscreen != 0 && r32(c, kDisplaySettingsChanged) == 0) {
    build_request(c, request);
    if (call_import<int32_t>(c, import_slot::kChangeDisplaySettings, request, 4u) != 0) return 0;
    call_import(c, import_slot::kSetWindowLong, window, -20, 8u);
    call_import(c, import_slot::kSetWindowLong, window, -16, kFullscreenStyle);
    place_window(c, word(c, kDisplayWidth) - 1, word(c, kDisplayHeight) - 1);
    place_window(c, word(c, kDisplayWidth), word(c, kDisplayHeight));
    w32(c, kDisplaySettingsChanged, 1);
    w32(c, kDisplayFullscreen, 1);
  } else if (fullscreen == 0 && r32(c, kDisplaySettingsChanged) != 0) {
    w32(c, kDisplaySettingsChanged, 0);
    w32(c, kDisplayFullscreen, 0);
    call_import(c, import_slot::kSetWindowLong, window, -20, 0u);
    call_import(c, import_slot::kSetWindowLong, window, -16, kFramedStyle);
    call_import(c, import_slot::kChangeDisplaySettings, 0u, 0u);
    int32_t w = 0, h = 0;
    framed_size(c, rect, true, w, h);
    place_window(c, w - 1, h - 1);
    place_window(c, w, h);
  }
  read_frequency(c, request);
  call_c<void, kResetMouseCapture>(c);
  return 1;
}

}  // namespace recomp::engine

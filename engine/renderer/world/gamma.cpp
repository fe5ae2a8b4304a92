// The display's gamma ramp: saved and checked when the GL window is set up, set from the
// renderer's gamma table, put back at shut-down. Through the driver's gamma extension when the GL
// set-up found it, else through the window system.
#include "engine/platform/imports.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/world/walk.h"
#include "engine/renderer/world/walk_internal.h"

namespace recomp::engine {

namespace {

using namespace walk;

constexpr uint32_t kChannelBytes = 512;  // 256 levels of 16 bits
constexpr uint32_t kRampBytes = 3 * kChannelBytes;
constexpr uint32_t kLeftOverLevel = 181;
constexpr uint32_t kStandardDriverDeclined = 1;  // a driver kind whose ramp is not asked for

uint32_t desktop_dc(CpuContext& c) {
  return call_import<uint32_t>(c, import_slot::kGetDc, call_import<uint32_t>(c, import_slot::kGetDesktopWindow));
}
void release_desktop_dc(CpuContext& c, uint32_t dc) {
  call_import<uint32_t>(c, import_slot::kReleaseDc, call_import<uint32_t>(c, import_slot::kGetDesktopWindow), dc);
}
uint8_t high_byte(const CpuContext& c, uint32_t channel, uint32_t level) {
  return r8(c, kSavedGammaRamp + channel * kChannelBytes + 2 * level + 1);
}

}  // namespace

void CheckHardwareGamma(CpuContext& c) {
  w32(c, kHardwareGammaActive, 0);
  if (r32(c, kWglSetDeviceGammaRamp3DFXCell) != 0) {
    w32(c, kHardwareGammaActive, 1);
    const uint32_t dc = desktop_dc(c);
    w32(c, kHardwareGammaActive, call_std<uint32_t>(c, r32(c, kWglGetDeviceGammaRamp3DFXCell), dc, kSavedGammaRamp));
    release_desktop_dc(c, dc);
    return;
  }
  if (r32(c, kGlDriverKind) == kStandardDriverDeclined || variable_integer(c, kIgnoreHardwareGammaVariable) != 0)
    return;
  const uint32_t dc = desktop_dc(c);
  const uint32_t found = call_import<uint32_t>(c, import_slot::kGetDeviceGammaRamp, dc, kSavedGammaRamp);
  w32(c, kHardwareGammaActive, found);
  release_desktop_dc(c, dc);
  if (found == 0) return;

  for (uint32_t channel = 0; channel < 3; ++channel) {
    if (high_byte(c, channel, 0) >= high_byte(c, channel, 255)) {
      w32(c, kHardwareGammaActive, 0);
      renderer_print(c, 3, kGammaNotRisingText);
      break;
    }
  }
  if (high_byte(c, 0, kLeftOverLevel) == 0xff) {
    renderer_print(c, 3, kGammaLeftOverText);
    for (uint32_t channel = 0; channel < 3; ++channel)
      for (uint32_t level = 0; level < 255; ++level)
        w16(c, kSavedGammaRamp + channel * kChannelBytes + 2 * level, static_cast<uint16_t>(level << 8));
  }
  if (r32(c, kHardwareGammaActive) != 0 && variable_integer(c, kOverbrightBitsVariable) != 0)
    w32(c, kTextureCombineAvailable, 0);
}

void SetGammaRamp(CpuContext& c, uint32_t red, uint32_t green, uint32_t blue) {
  const uint32_t dc = r32(c, kGlDeviceContext);
  if (r32(c, kHardwareGammaActive) == 0 || variable_integer(c, kIgnoreHardwareGammaVariable) != 0 || dc == 0) return;
  Local ramp(c, kRampBytes);
  const uint32_t tables[3] = {red, green, blue};
  for (uint32_t channel = 0; channel < 3; ++channel)
    for (uint32_t level = 0; level < 256; ++level)
      w16(c, ramp.address() + channel * kChannelBytes + 2 * level,
          static_cast<uint16_t>(r8(c, tables[channel] + level) * 257u));
  const uint32_t extension = r32(c, kWglSetDeviceGammaRamp3DFXCell);
  if (extension != 0)
    call_std<uint32_t>(c, extension, dc, ramp.address());
  else
    call_import<uint32_t>(c, import_slot::kSetDeviceGammaRamp, dc, ramp.address());
}

void RestoreGammaRamp(CpuContext& c) {
  if (r32(c, kHardwareGammaActive) == 0) return;
  const uint32_t extension = r32(c, kWglSetDeviceGammaRamp3DFXCell);
  if (extension != 0) {
    call_std<uint32_t>(c, extension, r32(c, kGlDeviceContext), kSavedGammaRamp);
    return;
  }
  const uint32_t dc = desktop_dc(c);
  call_import<uint32_t>(c, import_slot::kSetDeviceGammaRamp, dc, kSavedGammaRamp);
  release_desktop_dc(c, dc);
}

}  // namespace recomp::engine

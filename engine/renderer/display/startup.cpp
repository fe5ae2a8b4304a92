// GL start-up and shutdown: the Windows version, the engine's handles, a driver with its
// fallbacks, the GL strings, the chipset defaults and hardware type, the extensions; and the
// teardown in its fixed order.
#include <algorithm>
#include <array>

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/internal.h"
#include "engine/renderer/gl/cells.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {

namespace {

using namespace display;
using Crt = crt::api<crt::EngineCrt>;

constexpr uint32_t kNameBufferSize = 1024;

// Texts.
constexpr uint32_t kStandardDriverName = 0x4f3e80;
constexpr uint32_t kAlternativeDriverName = 0x4f5650;
constexpr uint32_t kDriverVariableName = 0x4f3e74;
constexpr uint32_t kLastRendererName = 0x4f7d98;
constexpr uint32_t kOutcomeTexts = 0x4f7634;  // two text pointers: failed, succeeded

void copy_bounded(CpuContext& c, uint32_t to, uint32_t from, int32_t size) {
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, to, from, size);
}

// sscanf of one number into a word.
void scan_handle(CpuContext& c, uint32_t text, uint32_t into) {
  Local args(c, 4);
  w32(c, args.address(), into);
  Crt::sscanf(c, text, kIntegerFormat, VaArgs{args.address()});
}

uint32_t look_up(CpuContext& c, uint32_t name) { return call_gl<uint32_t>(c, kWglGetProcAddressCell, name); }

void clear_flag(CpuContext& c, uint32_t pointer) { w32(c, r32(c, pointer) + 0x14, 0); }

void apply_chipset_defaults(CpuContext& c, uint32_t chip) {
  const auto contains = [&](uint32_t text) { return Crt::strstr(c, chip, text) != 0; };
  w32(c, kHardwareType, 0);
  set_variable(c, 0x4f3b48, 0x4f3b58);
  if (contains(0x4f7be0)) {
    set_variable(c, 0x4f3dc4, kWindowXDefault);
    get_variable(c, 0x4f3dc4, kOneText, 0x21);
  } else if (contains(0x4f7bd8)) {
    set_variable(c, 0x4f3d68, 0x4e36a8);
    set_variable(c, 0x4f3e20, kZeroText);
  } else if (contains(0x4f7bd0)) {
    set_variable(c, 0x4f3d68, 0x4e36a8);
  } else if (contains(0x4f7bc4) || contains(0x4f7bb8)) {
    set_variable(c, 0x4f3e04, kZeroText);
  } else {
    set_variable(c, 0x4f3dc4, kZeroText);
    if (contains(0x4f7bac) || contains(0x4f7ba4)) {
      set_variable(c, 0x4f3b74, kZeroText);
    } else if (contains(0x4f7b9c)) {
      set_variable(c, 0x4f7b8c, 0x4f6f88);
      set_variable(c, 0x4f3e04, kZeroText);
    }
  }
}

void apply_hardware_type(CpuContext& c, uint32_t chip) {
  const auto contains = [&](uint32_t text) { return Crt::strstr(c, chip, text) != 0; };
  if (contains(0x4f7b84) || contains(0x4f7b7c)) {
    set_variable(c, kDisplayVariableName, kZeroText);
    clear_flag(c, kDisplayVariable);
    w32(c, kHardwareType, 1);
  } else if (contains(0x4f7be0) || contains(0x4f7b74)) {
    // recognised, nothing to change
  } else if (contains(0x4f7b68) || contains(0x4f7b5c)) {
    w32(c, kHardwareType, 3);
  } else if (contains(0x4f7bac)) {
    // recognised, nothing to change
  } else if (contains(0x4f7b50)) {
    w32(c, kHardwareType, 4);
  } else if (contains(0x4f7b44)) {
    w32(c, kHardwareType, 2);
  }
}

void set_up_extensions(CpuContext& c) {
  const uint32_t extensions = config(RenderConfig::kExtensions);
  const auto has = [&](uint32_t text) { return Crt::strstr(c, extensions, text) != 0; };
  renderer_print(c, 0, 0x4f7af4);

  w32(c, kTextureCompressionAvailable, 0);
  if (has(0x4f7ae8)) {
    if (variable_integer(c, kTextureCompressionVariable) != 0) {
      w32(c, kTextureCompressionAvailable, 1);
      renderer_print(c, 0, 0x4f7ad0);
    } else {
      renderer_print(c, 0, 0x4f7ab8);
    }
  } else {
    renderer_print(c, 0, 0x4f7a9c);
  }

  w32(c, kSecondExtensionAvailable, 0);
  if (has(0x4f7a88)) {
    if (variable_integer(c, kSecondExtensionVariable) != 0) {
      w32(c, kSecondExtensionAvailable, 1);
      renderer_print(c, 0, 0x4f7a64);
    } else {
      renderer_print(c, 0, 0x4f7a40);
    }
  } else {
    renderer_print(c, 0, 0x4f7a18);
  }

  w32(c, kWglSwapIntervalEXTCell, look_up(c, 0x4f7a04));
  if (r32(c, kWglSwapIntervalEXTCell) != 0) {
    renderer_print(c, 0, 0x4f79e4);
    w32(c, r32(c, kSwapIntervalVariable) + 0x14, 1);
  } else {
    renderer_print(c, 0, 0x4f79c0);
  }

  const std::array<uint32_t, 3> multitexture = {kGlMultiTexCoord2fARBCell, kGlActiveTextureARBCell, kGlClientActiveTextureARBCell};
  for (uint32_t cell : multitexture) w32(c, cell, 0);
  if (has(0x4f79ac)) {
    if (variable_integer(c, kMultitextureVariable) == 0) {
      renderer_print(c, 0, 0x4f78e8);
    } else {
      w32(c, kGlMultiTexCoord2fARBCell, look_up(c, 0x4f7994));
      w32(c, kGlActiveTextureARBCell, look_up(c, 0x4f7980));
      w32(c, kGlClientActiveTextureARBCell, look_up(c, 0x4f7964));
      if (r32(c, kGlActiveTextureARBCell) != 0) {
        call_gl(c, kGlGetIntegervCell, 0x84e2u, kTextureUnitCount);
        if (word(c, kTextureUnitCount) <= 1) {
          for (uint32_t cell : multitexture) w32(c, cell, 0);
          renderer_print(c, 0, 0x4f790c);
        } else {
          renderer_print(c, 0, 0x4f7944);
        }
      }
    }
  } else {
    renderer_print(c, 0, 0x4f78c4);
  }

  w32(c, kTextureCombineAvailable, 0);
  if (has(0x4f78a8) && has(0x4f788c)) {
    const auto order = x87::cmp(ldf(c, r32(c, kCombineVariable) + 0x1c), ldf(c, kFloatZero));
    const bool off = order == x87::Order::Equal || order == x87::Order::Unordered;  // unordered counts as equal
    if (off || r32(c, kGlActiveTextureARBCell) == 0) {
      renderer_print(c, 0, 0x4f783c);
    } else {
      w32(c, kTextureCombineAvailable, 1);
      renderer_print(c, 0, 0x4f7864);
    }
  } else {
    renderer_print(c, 0, 0x4f7810);
  }

  w32(c, kGlLockArraysEXTCell, 0);
  w32(c, kGlUnlockArraysEXTCell, 0);
  if (has(0x4f77f0) && word(c, kHardwareType) != 2) {
    if (variable_integer(c, kCompiledArraysVariable) == 0) {
      renderer_print(c, 0, 0x4f7764);
    } else {
      renderer_print(c, 0, 0x4f77c8);
      w32(c, kGlLockArraysEXTCell, look_up(c, 0x4f77b8));
      w32(c, kGlUnlockArraysEXTCell, look_up(c, 0x4f77a4));
      if (r32(c, kGlLockArraysEXTCell) == 0 || r32(c, kGlUnlockArraysEXTCell) == 0)
        renderer_error(c, "InitGL", 0, 0x4f7790);
    }
  } else {
    renderer_print(c, 0, 0x4f7738);
  }

  w32(c, kWglGetDeviceGammaRamp3DFXCell, 0);
  w32(c, kWglSetDeviceGammaRamp3DFXCell, 0);
  if (has(0x4f7720)) {
    if (variable_integer(c, kIgnoreHardwareGammaVariable) == 0 && variable_integer(c, kGammaExtensionVariable) != 0) {
      w32(c, kWglGetDeviceGammaRamp3DFXCell, look_up(c, 0x4f7704));
      w32(c, kWglSetDeviceGammaRamp3DFXCell, look_up(c, 0x4f76e8));
      if (r32(c, kWglGetDeviceGammaRamp3DFXCell) != 0 && r32(c, kWglSetDeviceGammaRamp3DFXCell) != 0) {
        renderer_print(c, 0, 0x4f76c4);
      } else {
        w32(c, kWglGetDeviceGammaRamp3DFXCell, 0);
        w32(c, kWglSetDeviceGammaRamp3DFXCell, 0);
      }
    } else {
      renderer_print(c, 0, 0x4f76a0);
    }
  } else {
    renderer_print(c, 0, 0x4f7678);
  }
}

uint32_t outcome(CpuContext& c, uint32_t result) { return r32(c, kOutcomeTexts + (result != 0 ? 4 : 0)); }

}  // namespace

void InitGL(CpuContext& c) {
  const uint32_t last_renderer = get_variable(c, kLastRendererName, 0x4f7dac, 1);
  renderer_print(c, 0, 0x4f7d78);

  w32(c, kColourBitsChangeAllowed, 0);
  {
    Local version(c, 148);
    const uint32_t v = version.address();
    std::fill_n(guest_span(c, v, 148), 148, uint8_t{0});
    w32(c, v, 148);
    if (call_import<uint32_t>(c, import_slot::kGetVersionEx, v) == 0) {
      renderer_print(c, 0, 0x4f7d4c);
      renderer_error(c, "InitGL", 0, 0x4f7d20);
    }
    const uint32_t major = r32(c, v + 4), build = r32(c, v + 12) & 0xffff, platform = r32(c, v + 16);
    if (major >= 5 || (major == 4 && (platform == 2 || (platform == 1 && build >= 1111))))
      w32(c, kColourBitsChangeAllowed, 1);
  }

  scan_handle(c, r32(c, get_variable(c, kInstanceVariableName, kEmptyText, 0) + 4), kInstanceHandle);
  scan_handle(c, r32(c, get_variable(c, kWindowProcedureVariableName, kEmptyText, 0) + 4), kGlWindowProcedure);

  w32(c, kAllowSoftwareFormatsVariable, get_variable(c, 0x4f7d0c, kZeroText, 0x20));
  w32(c, kForceStandardDriverVariable, get_variable(c, 0x4f7cf8, kZeroText, 0x20));

  const uint32_t driver = r32(c, r32(c, kGlDriverVariable) + 4);
  if (call_c<int32_t, kLoadGLDriver>(c, driver) != 1) {
    std::array<uint32_t, 2> fallbacks{kAlternativeDriverName, kStandardDriverName};
    size_t count = 2;
    if (compare_no_case(c, driver, kStandardDriverName) == 0) {
      count = 1;
    } else if (compare_no_case(c, driver, kAlternativeDriverName) == 0) {
      fallbacks[0] = kStandardDriverName;
      count = 1;
    }
    bool loaded = false;
    for (size_t k = 0; k < count && !loaded; ++k) {
      if (call_c<int32_t, kLoadGLDriver>(c, fallbacks[k]) == 1) {
        set_variable(c, kDriverVariableName, fallbacks[k]);
        clear_flag(c, kGlDriverVariable);
        loaded = true;
      }
    }
    if (!loaded) renderer_error(c, "InitGL", 0, 0x4f7cc0);
  }

  struct Text {
    uint32_t name, field, missing;
    int32_t size;
  };
  for (const Text& t : {Text{0x1f00, RenderConfig::kVendorText, 0x4f7c90, 1024},
                        Text{0x1f01, RenderConfig::kRendererText, 0x4f7c60, 1024},
                        Text{0x1f02, RenderConfig::kVersionText, 0x4f7c30, 1024},
                        Text{0x1f03, RenderConfig::kExtensions, 0x4f7bfc, 2048}}) {
    const uint32_t s = call_gl<uint32_t>(c, kGlGetStringCell, t.name);
    if (s == 0) renderer_error(c, "InitGL", 0, t.missing);
    copy_bounded(c, config(t.field), s, t.size);
  }

  Local chip_buffer(c, kNameBufferSize);
  const uint32_t chip = chip_buffer.address();
  Crt::strcpy(c, chip, config(RenderConfig::kRendererText));
  Crt::strlwr(c, chip);
  if (compare_no_case(c, r32(c, last_renderer + 4), config(RenderConfig::kRendererText)) != 0)
    apply_chipset_defaults(c, chip);
  apply_hardware_type(c, chip);
  set_variable(c, kLastRendererName, config(RenderConfig::kRendererText));

  if (variable_integer(c, kAllowExtensionsVariable) == 0)
    renderer_print(c, 0, 0x4f7b14);
  else
    set_up_extensions(c);
  call_c(c, service::kCheckHardwareGamma);
}

int32_t LoadGLDriver(CpuContext& c, uint32_t name) {
  Local name_buffer(c, kNameBufferSize);
  const uint32_t copy = name_buffer.address();
  // The engine copies without a bound; a name of 1,024 characters or more would overrun the buffer.
  if (Crt::strlen(c, name) >= kNameBufferSize) note_mended("LoadGLDriver", "driver name cut to the buffer");
  copy_bounded(c, copy, name, static_cast<int32_t>(kNameBufferSize));
  Crt::strlwr(c, copy);

  if (Crt::strstr(c, copy, kStandardDriverName) != 0 || variable_integer(c, kForceStandardDriverVariable) != 0) {
    w32(c, kGlDriverKind, 0);
  } else {
    renderer_print(c, 0, 0x4f7e38, name);
    w32(c, kGlDriverKind, 1);
    if (Crt::strstr(c, copy, kAlternativeDriverName) != 0) w32(c, kGlDriverKind, 2);
  }
  Crt::putenv(c, 0x4f7e20);

  const auto fail = [&c] {
    call_c(c, service::kUnbindGLFunctions);
    return 0;
  };
  if (call_c<int32_t>(c, service::kLoadGLFunctions, copy) == 0) return fail();

  const int32_t fullscreen = variable_integer(c, kFullScreenVariable);
  const int32_t colour = variable_integer(c, kColourBitsVariable);
  const int32_t mode = variable_integer(c, kModeVariable);
  int32_t r = call_c<int32_t, kSetDisplayMode>(c, name, mode, colour, fullscreen);
  if (r == 1 || r == 2) {
    if (r == 1)
      renderer_print(c, 0, 0x4f7dbc);
    else
      renderer_print(c, 0, 0x4f7df0, mode);
    if (word(c, kGlDriverKind) != 0) return fail();
    if (variable_integer(c, kColourBitsVariable) == 16 && fullscreen == 1 && variable_integer(c, kModeVariable) == 3)
      return fail();
    r = call_c<int32_t, kSetDisplayMode>(c, name, 3, 16, 1);
    if (r == 1) {
      renderer_print(c, 0, 0x4f7dbc);
      return fail();
    }
    if (r == 2) {
      renderer_print(c, 0, 0x4f7df0, 3);
      return fail();
    }
  }
  if (word(c, kGlDriverKind) == 2) w32(c, kDisplayFullscreen, 1);
  return 1;
}

void ShutdownGL(CpuContext& c) {
  if (r32(c, kWglMakeCurrentCell) == 0) return;
  renderer_print(c, 0, 0x4f8594);
  call_c(c, service::kRestoreGammaRamp);
  uint32_t r = call_gl<uint32_t>(c, kWglMakeCurrentCell, 0u, 0u);
  renderer_print(c, 0, 0x4f856c, outcome(c, r));
  if (const uint32_t context = r32(c, kGlRenderContext)) {
    r = call_gl<uint32_t>(c, kWglDeleteContextCell, context);
    renderer_print(c, 0, 0x4f8550, outcome(c, r));
    w32(c, kGlRenderContext, 0);
  }
  if (const uint32_t dc = r32(c, kGlDeviceContext)) {
    r = call_import<uint32_t>(c, import_slot::kReleaseDc, r32(c, kMainWindow), dc);
    renderer_print(c, 0, 0x4f8538, outcome(c, r));
    w32(c, kGlDeviceContext, 0);
  }
  if (const uint32_t window = r32(c, kMainWindow)) {
    renderer_print(c, 0, 0x4f8520);
    call_import(c, import_slot::kShowWindow, window, 0u);
    call_import(c, import_slot::kDestroyWindow, window);
    w32(c, kMainWindow, 0);
    w32(c, kGlPixelFormatSet, 0);
  }
  if (const uint32_t log = r32(c, kGlLogFile)) {
    Crt::fclose(c, log);
    w32(c, kGlLogFile, 0);
  }
  if (r32(c, kDisplaySettingsChanged) != 0) {
    renderer_print(c, 0, 0x4f8508);
    call_import(c, import_slot::kChangeDisplaySettings, 0u, 0u);
    w32(c, kDisplaySettingsChanged, 0);
  }
  call_c(c, service::kUnbindGLFunctions);
  std::fill_n(guest_span(c, kRenderConfigRecord, RenderConfig::kSize), RenderConfig::kSize, uint8_t{0});
  std::fill_n(guest_span(c, kGlStateCacheRecord, GlStateCache::kSize), GlStateCache::kSize, uint8_t{0});
}

}  // namespace recomp::engine

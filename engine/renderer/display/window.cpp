// Display mode, window, pixel format and GL context: the mode is resolved and the display
// switched (with a search of the display's own modes and a windowed fallback), the one main
// window is made, and a pixel format of the renderer's own ranking is set before the context.
#include <algorithm>
#include <array>

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/platform/jump_table.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/internal.h"
#include "engine/renderer/gl/cells.h"
#include "engine/services.h"
#include "modules/framework/text.h"

namespace recomp::engine {

namespace {

using namespace display;

// Frame of SetDisplayMode, from its working stack pointer B.
namespace mode_frame {
constexpr uint32_t kSize = 0x140;  // locals and the four saved registers
constexpr uint32_t kLabels = 0x10;
constexpr uint32_t kRequested = 0x18;
constexpr uint32_t kSearch = 0xac;
constexpr uint32_t kName = 0x144;
constexpr uint32_t kMode = 0x148;
constexpr uint32_t kColour = 0x14c;
constexpr uint32_t kFullscreen = 0x150;
}  // namespace mode_frame

// Frame of SetUpPixelFormatAndContext, from B.
namespace format_frame {
constexpr uint32_t kSize = 0x2840;
constexpr uint32_t kBest = 0x10;
constexpr uint32_t kCount = 0x14;
constexpr uint32_t kTable = 0x18;  // 257 descriptors of 40 bytes
constexpr uint32_t kRequest = 0x2844;
}  // namespace format_frame

constexpr uint32_t kMaxFormats = 256;

// Texts.
constexpr uint32_t kStandaloneDriverName = 0x4f5650;
constexpr uint32_t kWindowClassName = 0x4f82cc;
constexpr uint32_t kFailedText = 0x4f2208;
constexpr uint32_t kSucceededText = 0x4f55d0;
constexpr uint32_t kSwitchedText = 0x4f2204;

// Mode-change report tables: the branches all print one text each, in this order.
constexpr std::array<uint32_t, 6> kChangeReportTexts = {0x4f7ef8, 0x4f7eec, 0x4f7ee0, 0x4f7ecc, 0x4f7ec0, 0x4f7eb0};
constexpr uint32_t kFirstReportTable = 0x4730a8;
constexpr std::array<JumpBranch<int>, 6> kFirstReportBranches = {
    {{0x472e1a, 0}, {0x472e2b, 1}, {0x472e3c, 2}, {0x472e4d, 3}, {0x472e5e, 4}, {0x472e6f, 5}}};
constexpr uint32_t kSecondReportTable = 0x4730c4;
constexpr std::array<JumpBranch<int>, 6> kSecondReportBranches = {
    {{0x472f16, 0}, {0x472f9f, 1}, {0x472fb0, 2}, {0x472fc1, 3}, {0x472fd2, 4}, {0x472fe3, 5}}};

// Windows record layouts.
namespace devmode {
constexpr uint32_t kSizeField = 36;  // uint16
constexpr uint32_t kFields = 40;
constexpr uint32_t kBitsPerPel = 104;
constexpr uint32_t kWidth = 108;
constexpr uint32_t kHeight = 112;
constexpr uint32_t kFrequency = 120;
constexpr uint32_t kSize = 148;
}  // namespace devmode

namespace pfd {
constexpr uint32_t kSizeField = 0;  // uint16
constexpr uint32_t kVersion = 2;    // uint16
constexpr uint32_t kFlags = 4;
constexpr uint32_t kPixelType = 8;  // uint8
constexpr uint32_t kColour = 9;
constexpr uint32_t kDepth = 23;
constexpr uint32_t kStencil = 24;
constexpr uint32_t kSize = 40;
constexpr uint32_t kStereo = 0x2;
constexpr uint32_t kGeneric = 0x40;
constexpr uint32_t kGenericAccelerated = 0x1000;
}  // namespace pfd

void report_change(CpuContext& c, int32_t code, uint32_t table, std::span<const JumpBranch<int>> branches) {
  if (code < -5 || code > 1) {
    renderer_print(c, 0, 0x4f7e9c, code);
    return;
  }
  const int branch = jump_branch<int>(c, table, 7, static_cast<uint32_t>(code + 5), branches);
  renderer_print(c, 0, kChangeReportTexts[static_cast<size_t>(branch)]);
}

int32_t create_window(CpuContext& c, uint32_t name, int32_t colour, int32_t fullscreen) {
  return call_c<int32_t, kCreateGLWindow>(c, name, word(c, kDisplayWidth), word(c, kDisplayHeight), colour, fullscreen);
}

void restore_desktop(CpuContext& c) { call_import(c, import_slot::kChangeDisplaySettings, 0u, 0u); }

// Steps 2 to 9 of SetDisplayMode, from the mode report on; both ways in run them.
int32_t set_display_mode_from_report(CpuContext& c, uint32_t b, uint32_t width, uint32_t height, uint32_t label) {
  const uint32_t name = r32(c, b + mode_frame::kName);
  const int32_t colour = word(c, b + mode_frame::kColour);
  const int32_t fullscreen = word(c, b + mode_frame::kFullscreen);
  renderer_print(c, 0, 0x4f8128, width, height, label);

  const uint32_t dc = call_import<uint32_t>(c, import_slot::kGetDc, call_import<uint32_t>(c, import_slot::kGetDesktopWindow));
  w32(c, kDesktopColourBits, call_import<uint32_t>(c, import_slot::kGetDeviceCaps, dc, 12u));
  w32(c, kDesktopWidth, call_import<uint32_t>(c, import_slot::kGetDeviceCaps, dc, 8u));
  w32(c, kDesktopHeight, call_import<uint32_t>(c, import_slot::kGetDeviceCaps, dc, 10u));
  call_import(c, import_slot::kReleaseDc, call_import<uint32_t>(c, import_slot::kGetDesktopWindow), dc);

  bool check_depth = true;
  if (word(c, kGlDriverKind) == 2) {
    set_variable(c, kDisplayVariableName, kZeroText);
    w32(c, r32(c, kDisplayVariable) + 0x14, 0);
    check_depth = word(c, kGlDriverKind) != 2;
  }
  if (check_depth) {
    const int32_t desktop = word(c, kDesktopColourBits);
    if (desktop < 15 || desktop == 24) {
      const bool box = colour == 0 || (fullscreen == 0 && colour >= 15);
      if (box && call_import<int32_t>(c, import_slot::kMessageBox, 0u, 0x4f8000u, 0x4f8110u, 0x31u) != 1) return 2;
    }
  }

  const uint32_t requested = b + mode_frame::kRequested;
  if (fullscreen == 0) {
    if (r32(c, kDisplaySettingsChanged) != 0) restore_desktop(c);
    w32(c, kDisplaySettingsChanged, 0);
    if (create_window(c, name, colour, 0) == 0) return 2;
  } else {
    zero(c, requested, devmode::kSize);
    w16(c, requested + devmode::kSizeField, devmode::kSize);
    w32(c, requested + devmode::kWidth, r32(c, kDisplayWidth));
    w32(c, requested + devmode::kHeight, r32(c, kDisplayHeight));
    w32(c, requested + devmode::kFields, 0x180000);
    if (const int32_t frequency = variable_integer(c, kDisplayFrequencyVariable)) {
      w32(c, requested + devmode::kFrequency, static_cast<uint32_t>(frequency));
      w32(c, requested + devmode::kFields, 0x580000);
    }
    if (colour == 0) {
      renderer_print(c, 0, 0x4f7f7c, r32(c, kDesktopColourBits));
    } else if (r32(c, kColourBitsChangeAllowed) == 0) {
      renderer_print(c, 0, 0x4f7fa4);
    } else {
      w32(c, requested + devmode::kBitsPerPel, static_cast<uint32_t>(colour));
      w32(c, requested + devmode::kFields, r32(c, requested + devmode::kFields) + 0x40000);
      renderer_print(c, 0, 0x4f7fe4, colour);
    }

    if (r32(c, kDisplaySettingsChanged) != 0) {
      renderer_print(c, 0, 0x4f7f4c);
      if (create_window(c, name, colour, 1) == 0) {
        renderer_print(c, 0, 0x4f7f2c);
        restore_desktop(c);
        w32(c, kDisplaySettingsChanged, 0);
        return 2;
      }
    } else {
      renderer_print(c, 0, 0x4f7f18);
      int32_t r = call_import<int32_t>(c, import_slot::kChangeDisplaySettings, requested, 4u);
      bool set = false;
      if (r == 0) {
        renderer_print(c, 0, kSwitchedText);
        set = true;
      } else {
        renderer_print(c, 0, 0x4f7f0c);
        report_change(c, r, kFirstReportTable, kFirstReportBranches);
        renderer_print(c, 0, 0x4f7e78);
        const uint32_t search = b + mode_frame::kSearch;
        for (uint32_t i = 0; call_import<uint32_t>(c, import_slot::kEnumDisplaySettings, 0u, i, search) != 0; ++i) {
          if (r32(c, search + devmode::kWidth) >= r32(c, kDisplayWidth) &&
              r32(c, search + devmode::kHeight) >= r32(c, kDisplayHeight) &&
              r32(c, search + devmode::kBitsPerPel) >= 15) {
            r = call_import<int32_t>(c, import_slot::kChangeDisplaySettings, search, 4u);
            if (r == 0) {
              renderer_print(c, 0, 0x4f7e64);
              set = true;
            }
            break;
          }
        }
      }
      if (set) {
        if (create_window(c, name, colour, 1) == 0) {
          renderer_print(c, 0, 0x4f7f2c);
          restore_desktop(c);
          return 2;
        }
        w32(c, kDisplaySettingsChanged, 1);
      } else {
        renderer_print(c, 0, 0x4f7e6c);
        report_change(c, r, kSecondReportTable, kSecondReportBranches);
        renderer_print(c, 0, 0x4f7f2c);
        restore_desktop(c);
        w32(c, kDisplaySettingsChanged, 0);
        w32(c, kDisplayFullscreen, 0);
        return create_window(c, name, colour, 0) != 0 ? 1 : 2;
      }
    }
  }

  zero(c, requested, devmode::kSize);
  w16(c, requested + devmode::kSizeField, devmode::kSize);
  if (call_import<uint32_t>(c, import_slot::kEnumDisplaySettings, 0u, 0xffffffffu, requested) != 0)
    w32(c, kDisplayFrequency, r32(c, requested + devmode::kFrequency));
  w32(c, kDisplayFullscreen, static_cast<uint32_t>(fullscreen));
  return 0;
}

void save_registers(CpuContext& c, uint32_t b) {
  w32(c, b, c.edi);
  w32(c, b + 4, c.esi);
  w32(c, b + 8, c.ebp);
  w32(c, b + 12, c.ebx);
}

// The epilogue a second entry returns through: the saved registers, the frame and the return.
void leave_frame(CpuContext& c, uint32_t b, uint32_t size, uint32_t result) {
  c.edi = r32(c, b);
  c.esi = r32(c, b + 4);
  c.ebp = r32(c, b + 8);
  c.ebx = r32(c, b + 12);
  c.esp = b + size;
  c.eax = result;
  ret(c);
}

bool via_library(CpuContext& c) { return word(c, kGlDriverKind) > 0; }

uint32_t describe_format(CpuContext& c, uint32_t number, uint32_t record) {
  const uint32_t dc = r32(c, kGlDeviceContext);
  if (via_library(c)) return call_gl<uint32_t>(c, kWglDescribePixelFormatCell, dc, number, pfd::kSize, record);
  return call_import<uint32_t>(c, import_slot::kDescribePixelFormat, dc, number, pfd::kSize, record);
}

// Steps 11 (the SetPixelFormat result) to 15 of SetUpPixelFormatAndContext.
int32_t finish_pixel_format(CpuContext& c, uint32_t set_result, bool library) {
  if (set_result == 0) {
    if (library)
      renderer_print(c, 0, 0x4f8354);
    else
      renderer_print(c, 0, 0x4f8338, r32(c, kGlDeviceContext));
    return 1;
  }
  w32(c, kGlPixelFormatSet, 1);
  return 0;
}

int32_t make_context(CpuContext& c) {
  if (r32(c, kGlRenderContext) != 0) return 0;
  renderer_print(c, 0, 0x4f831c);
  const uint32_t dc = r32(c, kGlDeviceContext);
  w32(c, kGlRenderContext, call_gl<uint32_t>(c, kWglCreateContextCell, dc));
  if (r32(c, kGlRenderContext) == 0) {
    renderer_print(c, 0, kFailedText);
    return 2;
  }
  renderer_print(c, 0, kSucceededText);
  renderer_print(c, 0, 0x4f8300);
  if (call_gl<uint32_t>(c, kWglMakeCurrentCell, dc, r32(c, kGlRenderContext)) == 0) {
    call_gl<uint32_t>(c, kWglDeleteContextCell, r32(c, kGlRenderContext));
    w32(c, kGlRenderContext, 0);
    renderer_print(c, 0, kFailedText);
    return 2;
  }
  renderer_print(c, 0, kSucceededText);
  return 0;
}

struct Counts {
  uint8_t colour, depth, stencil;
};

Counts counts(CpuContext& c, uint32_t record) {
  return {r8(c, record + pfd::kColour), r8(c, record + pfd::kDepth), r8(c, record + pfd::kStencil)};
}

// Whether candidate c displaces best b for request q.
bool outranks(const Counts& cand, const Counts& best, const Counts& q) {
  if (best.colour != q.colour && (cand.colour == q.colour || cand.colour > best.colour)) return true;
  if (best.depth != q.depth && (cand.depth == q.depth || cand.depth > best.depth)) return true;
  if (best.stencil == q.stencil) return false;
  return cand.stencil == q.stencil || (cand.stencil > best.stencil && q.stencil != 0);
}

int32_t choose_and_set_format(CpuContext& c, uint32_t b, uint32_t request) {
  const Counts q = counts(c, request);
  renderer_print(c, 0, 0x4f84e8, q.colour, q.depth, q.stencil);
  w32(c, b + format_frame::kBest, 0);
  const uint32_t table = b + format_frame::kTable;
  int32_t count = static_cast<int32_t>(describe_format(c, 1, table));
  if (count > static_cast<int32_t>(kMaxFormats)) {
    renderer_print(c, 3, 0x4f84c4, count, kMaxFormats);
    count = static_cast<int32_t>(kMaxFormats);
  }
  w32(c, b + format_frame::kCount, static_cast<uint32_t>(count));
  renderer_print(c, 0, 0x4f84b0, count - 1);
  for (int32_t n = 1; n <= count; ++n) describe_format(c, static_cast<uint32_t>(n), table + pfd::kSize * static_cast<uint32_t>(n));

  const bool listing = variable_integer(c, kPixelFormatListingVariable) != 0;
  const uint32_t wanted = r32(c, request + pfd::kFlags);
  uint32_t best = 0;
  for (int32_t n = 1; n <= count; ++n) {
    const uint32_t cand = table + pfd::kSize * static_cast<uint32_t>(n);
    const uint32_t flags = r32(c, cand + pfd::kFlags);
    if ((flags & pfd::kGeneric) && variable_integer(c, kAllowSoftwareFormatsVariable) == 0) {
      if (listing) renderer_print(c, 0, 0x4f8484, n);
      continue;
    }
    if (r8(c, cand + pfd::kPixelType) != 0) {
      if (listing) renderer_print(c, 0, 0x4f8464, n);
      continue;
    }
    if ((flags & wanted) != wanted) {
      if (listing) renderer_print(c, 0, 0x4f842c, n, flags, wanted);
      continue;
    }
    const Counts k = counts(c, cand);
    if (k.depth < 15) continue;
    if (k.stencil < 4 && q.stencil != 0) continue;
    if (best == 0 || outranks(k, counts(c, table + pfd::kSize * best), q)) best = static_cast<uint32_t>(n);
  }
  w32(c, b + format_frame::kBest, best);
  if (best == 0) {
    renderer_print(c, 0, 0x4f83ec);
    return 1;
  }
  const uint32_t chosen = table + pfd::kSize * best;
  const uint32_t flags = r32(c, chosen + pfd::kFlags);
  renderer_print(c, 0, (flags & pfd::kGeneric) ? 0x4f83cc : (flags & pfd::kGenericAccelerated) ? 0x4f83b0 : 0x4f8390);
  copy(c, request, chosen, pfd::kSize);
  renderer_print(c, 0, 0x4f8374, best);
  describe_format(c, best, request);
  const bool library = via_library(c);
  const uint32_t dc = r32(c, kGlDeviceContext);
  const uint32_t set = library ? call_gl<uint32_t>(c, kWglSetPixelFormatCell, dc, best, request)
                               : call_import<uint32_t>(c, import_slot::kSetPixelFormat, dc, best, request);
  return finish_pixel_format(c, set, library);
}

}  // namespace

int32_t SetDisplayMode(CpuContext& c, uint32_t name, int32_t mode, int32_t colour, int32_t fullscreen) {
  (void)colour;
  Local frame(c, mode_frame::kSize);
  const uint32_t b = frame.address();
  save_registers(c, b);
  w32(c, b + mode_frame::kLabels, 0x4f8148);
  w32(c, b + mode_frame::kLabels + 4, 0x4f8144);
  renderer_print(c, 0, 0x4f814c, name);
  if (call_c<int32_t>(c, service::kGetModeInfo, kDisplayWidth, kDisplayHeight, kDisplayAspect, mode) == 0) {
    renderer_print(c, 0, 0x4f8134);
    return 2;
  }
  // Only two labels exist: any fullscreen value but 0 takes the second.
  const uint32_t label = r32(c, b + mode_frame::kLabels + (fullscreen != 0 ? 4 : 0));
  return set_display_mode_from_report(c, b, r32(c, kDisplayWidth), r32(c, kDisplayHeight), label);
}

// 0x472b34: inside SetDisplayMode, with the mode report's three values pushed on its frame.
void SetDisplayModeReport(CpuContext& c) {
  const uint32_t b = c.esp + 12;
  const int32_t result = set_display_mode_from_report(c, b, r32(c, c.esp), r32(c, c.esp + 4), r32(c, c.esp + 8));
  leave_frame(c, b, mode_frame::kSize, static_cast<uint32_t>(result));
}

int32_t CreateGLWindow(CpuContext& c, uint32_t name, int32_t width, int32_t height, int32_t colour, int32_t fullscreen) {
  const uint32_t instance = r32(c, kInstanceHandle);
  if (r32(c, kGlWindowClassRegistered) == 0) {
    Local wc(c, 40);
    const uint32_t w = wc.address();
    zero(c, w, 40);
    w32(c, w + 4, r32(c, kGlWindowProcedure));
    w32(c, w + 16, instance);
    w32(c, w + 20, call_import<uint32_t>(c, import_slot::kLoadIcon, instance, 1u));
    w32(c, w + 24, call_import<uint32_t>(c, import_slot::kLoadCursor, 0u, 0x7f00u));
    w32(c, w + 28, 17);
    w32(c, w + 36, kWindowClassName);
    if ((call_import<uint32_t>(c, import_slot::kRegisterClass, w) & 0xffff) == 0) renderer_error(c, "CreateGLWindow", 0, 0x4f8298);
    renderer_print(c, 0, 0x4f827c);
    w32(c, kGlWindowClassRegistered, 1);
  }

  if (r32(c, kMainWindow) == 0) {
    Local rect(c, 16);
    const uint32_t r = rect.address();
    w32(c, r, 0);
    w32(c, r + 4, 0);
    w32(c, r + 8, static_cast<uint32_t>(width));
    w32(c, r + 12, static_cast<uint32_t>(height));
    const bool framed = fullscreen == 0 && compare_no_case(c, kStandaloneDriverName, name) != 0;
    const uint32_t style = framed ? 0x10c80000u : 0x90080000u;
    const uint32_t extended = framed ? 0u : 8u;
    if (framed) call_import(c, import_slot::kAdjustWindowRect, r, style, 0u);
    const int32_t w = word(c, r + 8) - word(c, r);
    const int32_t h = word(c, r + 12) - word(c, r + 4);
    int32_t x = 0, y = 0;
    if (fullscreen == 0 && compare_no_case(c, kStandaloneDriverName, name) != 0) {
      x = word(c, get_variable(c, kWindowXVariableName, kEmptyText, 0) + 32);
      y = word(c, get_variable(c, kWindowYVariableName, kEmptyText, 0) + 32);
      if (x < 0) x = 0;
      if (y < 0) y = 0;
      const int32_t dw = word(c, kDesktopWidth), dh = word(c, kDesktopHeight);
      if (w < dw && h < dh) {
        if (x + w > dw) x = dw - w;
        if (y + h > dh) y = dh - h;
      }
    }
    const uint32_t window = call_import<uint32_t>(c, import_slot::kCreateWindowEx, extended, kWindowClassName, kWindowClassName,
                                                  style, x, y, w, h, 0u, 0u, instance, 0u);
    w32(c, kMainWindow, window);
    if (window == 0) renderer_error(c, "CreateGLWindow", 0, 0x4f8250);
    call_import(c, import_slot::kShowWindow, window, 5u);
    call_import(c, import_slot::kUpdateWindow, window);
    renderer_print(c, 0, 0x4f822c, x, y, w, h);
  } else {
    renderer_print(c, 0, 0x4f81f8);
  }

  const auto fail = [&c] {
    const uint32_t window = r32(c, kMainWindow);
    call_import(c, import_slot::kShowWindow, window, 0u);
    call_import(c, import_slot::kDestroyWindow, window);
    w32(c, kMainWindow, 0);
    return 0;
  };

  renderer_print(c, 0, 0x4f81dc);
  if (r32(c, kGlDeviceContext) == 0) {
    renderer_print(c, 0, 0x4f81cc);
    w32(c, kGlDeviceContext, call_import<uint32_t>(c, import_slot::kGetDc, r32(c, kMainWindow)));
    if (r32(c, kGlDeviceContext) == 0) {
      renderer_print(c, 0, kFailedText);
      return fail();
    }
    renderer_print(c, 0, kSucceededText);
  }

  const int32_t desktop = word(c, kDesktopColourBits);
  int32_t bits = colour != 0 ? colour : desktop;
  int32_t depth = variable_integer(c, kDepthBitsVariable);
  if (depth == 0) depth = bits > 16 ? 24 : 16;
  int32_t stencil = variable_integer(c, kStencilBitsVariable);
  if (depth < 24) stencil = 0;
  const int32_t stereo = variable_integer(c, kStereoVariable);

  if (r32(c, kGlPixelFormatSet) == 0) {
    call_c<void, kBuildPixelFormatDescriptor>(c, kGlPixelFormatRecord, bits, depth, stencil, stereo);
    int32_t r = call_c<int32_t, kSetUpPixelFormatAndContext>(c, kGlPixelFormatRecord);
    if (r == 2) {
      renderer_print(c, 3, 0x4f81bc);
      return fail();
    }
    if (r != 0) {
      if (!(variable_integer(c, kColourBitsVariable) == desktop && stencil == 0)) {
        bits = std::min(bits, desktop);
        call_c<void, kBuildPixelFormatDescriptor>(c, kGlPixelFormatRecord, bits, depth, 0, stereo);
        r = call_c<int32_t, kSetUpPixelFormatAndContext>(c, kGlPixelFormatRecord);
      }
      if (r != 0) {
        if (const uint32_t dc = r32(c, kGlDeviceContext)) {
          call_import(c, import_slot::kReleaseDc, r32(c, kMainWindow), dc);
          w32(c, kGlDeviceContext, 0);
        }
        renderer_print(c, 0, 0x4f818c);
        return fail();
      }
    }
    if ((r32(c, kGlPixelFormatRecord + pfd::kFlags) & pfd::kStereo) == 0 && variable_integer(c, kStereoVariable) != 0) {
      renderer_print(c, 0, 0x4f8160);
      w32(c, kStereoEnabled, 0);
    }
  }

  w32(c, kGlColourBits, r8(c, kGlPixelFormatRecord + pfd::kColour));
  w32(c, kGlDepthBits, r8(c, kGlPixelFormatRecord + pfd::kDepth));
  w32(c, kGlStencilBits, r8(c, kGlPixelFormatRecord + pfd::kStencil));
  call_import(c, import_slot::kSetForegroundWindow, r32(c, kMainWindow));
  call_import(c, import_slot::kSetFocus, r32(c, kMainWindow));
  return 1;
}

void BuildPixelFormatDescriptor(CpuContext& c, uint32_t destination, uint32_t colour, uint32_t depth, uint32_t stencil,
                                int32_t stereo) {
  Local built(c, pfd::kSize);
  const uint32_t p = built.address();
  zero(c, p, pfd::kSize);
  w16(c, p + pfd::kSizeField, pfd::kSize);
  w16(c, p + pfd::kVersion, 1);
  w32(c, p + pfd::kFlags, 0x25);
  w8(c, p + pfd::kColour, static_cast<uint8_t>(colour));
  w8(c, p + pfd::kDepth, static_cast<uint8_t>(depth));
  w8(c, p + pfd::kStencil, static_cast<uint8_t>(stencil));
  if (stereo != 0) {
    renderer_print(c, 0, 0x4f82e0);
    w32(c, p + pfd::kFlags, 0x27);
    w32(c, kStereoEnabled, 1);
  } else {
    w32(c, kStereoEnabled, 0);
  }
  copy(c, destination, p, pfd::kSize);
}

int32_t SetUpPixelFormatAndContext(CpuContext& c, uint32_t request) {
  Local frame(c, format_frame::kSize);
  const uint32_t b = frame.address();
  save_registers(c, b);
  if (r32(c, kGlPixelFormatSet) == 0) {
    if (const int32_t r = choose_and_set_format(c, b, request)) return r;
  }
  return make_context(c);
}

// 0x473938: inside SetUpPixelFormatAndContext right after the gdi32 SetPixelFormat, EAX its result.
void SetUpPixelFormatAfterSet(CpuContext& c) {
  const uint32_t b = c.esp;
  int32_t result = finish_pixel_format(c, c.eax, false);
  if (result == 0) result = make_context(c);
  leave_frame(c, b, format_frame::kSize, static_cast<uint32_t>(result));
}

}  // namespace recomp::engine

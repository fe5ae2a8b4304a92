#pragma once
// Scripted Windows, window-system and engine services for the display, window, pixel-format
// and start-up tests: a desktop, a display that accepts or refuses modes, a list of pixel
// formats and a GL context, each recorded in the call log.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/imports.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"
#include "engine/services.h"

namespace recomp::engine::testing {

struct Format {
  uint32_t flags = 0x25;
  uint8_t type = 0, colour = 32, depth = 24, stencil = 8;
};

struct Mode {
  uint32_t width, height, bits;
};

class Device : public DisplayGuest {
 public:
  // The desktop GetDeviceCaps reports.
  uint32_t desktop_bits = 32, desktop_width = 1024, desktop_height = 768;
  uint32_t box_answer = 1;
  std::deque<int32_t> change_results;  // ChangeDisplaySettingsA with a record; 0 once empty
  std::vector<Mode> modes;             // EnumDisplaySettingsA 0, 1, ...
  uint32_t current_frequency = 60;
  std::vector<Format> formats;         // DescribePixelFormat 1, 2, ...
  uint32_t set_format_result = 1;
  uint32_t context = 0x10001;
  uint32_t make_current_result = 1;
  uint32_t window = 0x8001;
  std::map<std::string, uint32_t> variables;  // GetConsoleVariable by name

  static constexpr uint32_t kDesktopWindow = 16, kDeviceContext = 32;

  Device() {
    stdcall(import_slot::kGetDesktopWindow, "GetDesktopWindow", 0, kDesktopWindow);
    stdcall(import_slot::kGetDc, "GetDC", 1, kDeviceContext);
    stdcall(import_slot::kReleaseDc, "ReleaseDC", 2, 1);
    stdcall(import_slot::kGetDeviceCaps, "GetDeviceCaps", 2, [this](CpuContext& cx) {
      switch (arg(cx, 2)) {
        case 12: return desktop_bits;
        case 8: return desktop_width;
        case 10: return desktop_height;
        default: return 0u;
      }
    });
    stdcall(import_slot::kMessageBox, "MessageBoxA", 4, [this](CpuContext&) { return box_answer; });
    stdcall(import_slot::kChangeDisplaySettings, "ChangeDisplaySettingsA", 2, [this](CpuContext& cx) {
      if (arg(cx, 1) == 0 || change_results.empty()) return 0u;
      const int32_t r = change_results.front();
      change_results.pop_front();
      return static_cast<uint32_t>(r);
    });
    stdcall(import_slot::kEnumDisplaySettings, "EnumDisplaySettingsA", 3, [this](CpuContext& cx) {
      const uint32_t n = arg(cx, 2), record = arg(cx, 3);
      if (n == 0xffffffff) {
        w32(cx, record + 120, current_frequency);
        return 1u;
      }
      if (n >= modes.size()) return 0u;
      w32(cx, record + 40, 0x1c0000);
      w32(cx, record + 104, modes[n].bits);
      w32(cx, record + 108, modes[n].width);
      w32(cx, record + 112, modes[n].height);
      return 1u;
    });
    stdcall(import_slot::kLoadIcon, "LoadIconA", 2, 20);
    stdcall(import_slot::kLoadCursor, "LoadCursorA", 2, 16);
    stdcall(import_slot::kRegisterClass, "RegisterClassA", 1, 0xc001);
    stdcall(import_slot::kAdjustWindowRect, "AdjustWindowRect", 3, [](CpuContext& cx) {
      const uint32_t r = arg(cx, 1);
      w32(cx, r, r32(cx, r) - 3);
      w32(cx, r + 4, r32(cx, r + 4) - 22);
      w32(cx, r + 8, r32(cx, r + 8) + 3);
      w32(cx, r + 12, r32(cx, r + 12) + 3);
      return 1u;
    });
    stdcall(import_slot::kCreateWindowEx, "CreateWindowExA", 12, [this](CpuContext&) { return window; });
    stdcall(import_slot::kShowWindow, "ShowWindow", 2, 1);
    stdcall(import_slot::kUpdateWindow, "UpdateWindow", 1, 1);
    stdcall(import_slot::kSetForegroundWindow, "SetForegroundWindow", 1, 1);
    stdcall(import_slot::kSetFocus, "SetFocus", 1, 0);
    stdcall(import_slot::kDestroyWindow, "DestroyWindow", 1, 1);
    stdcall(import_slot::kDescribePixelFormat, "DescribePixelFormat", 4, [this](CpuContext& cx) { return describe(cx); });
    stdcall(import_slot::kSetPixelFormat, "SetPixelFormat", 3, [this](CpuContext&) { return set_format_result; });
    stdcall(kWglDescribePixelFormatCell, "wglDescribePixelFormat", 4, [this](CpuContext& cx) { return describe(cx); });
    stdcall(kWglSetPixelFormatCell, "wglSetPixelFormat", 3, [this](CpuContext&) { return set_format_result; });
    stdcall(kWglCreateContextCell, "wglCreateContext", 1, [this](CpuContext&) { return context; });
    stdcall(kWglMakeCurrentCell, "wglMakeCurrent", 2, [this](CpuContext&) { return make_current_result; });
    stdcall(kWglDeleteContextCell, "wglDeleteContext", 1, 1);
    routine(service::kGetModeInfo, "GetModeInfo", 4, [](CpuContext& cx) {
      const int32_t mode = static_cast<int32_t>(arg(cx, 4));
      if (mode < -1 || mode > 10) return 0u;
      w32(cx, arg(cx, 1), 640);
      w32(cx, arg(cx, 2), 480);
      w32(cx, arg(cx, 3), fbits(4.0f / 3.0f));
      return 1u;
    });
    import(renderer_import::kGetConsoleVariable, [this](CpuContext& cx) {
      const std::string name = g.text_at(arg(cx, 1));
      calls.push_back({"GetConsoleVariable " + name, {arg(cx, 3)}});
      uint32_t& record = variables[name];
      if (record == 0) {
        record = g.alloc(40);
        std::memset(guest_span(cx, record, 40), 0, 40);
        w32(cx, record + 4, arg(cx, 2));
      }
      cx.eax = record;
      ret(cx);
    });
    import(renderer_import::kSetConsoleVariable, [this](CpuContext& cx) {
      calls.push_back({"SetConsoleVariable " + g.text_at(arg(cx, 1)) + "=" + g.text_at(arg(cx, 2)), {}});
      ret(cx);
    });
    for (uint32_t pointer : {kDisplayFrequencyVariable, kColourBitsVariable, kDepthBitsVariable, kStencilBitsVariable,
                             kStereoVariable, kPixelFormatListingVariable, kAllowSoftwareFormatsVariable, kDisplayVariable})
      variable(pointer, 0);
    g.text(0x4f5650, "alt");
    g.text(0x4f3e80, "standard");
    g.text(0x4df958, "0");
    g.text(0x4f30ac, "display");
    g.text(0x4f30d8, "x");
    g.text(0x4f30cc, "y");
    const uint32_t first[6] = {0x472e1a, 0x472e2b, 0x472e3c, 0x472e4d, 0x472e5e, 0x472e6f};
    const uint32_t second[6] = {0x472f16, 0x472f9f, 0x472fb0, 0x472fc1, 0x472fd2, 0x472fe3};
    for (uint32_t k = 0; k < 7; ++k) {
      set(0x4730a8 + 4 * k, first[k < 6 ? k : 5]);
      set(0x4730c4 + 4 * k, second[k < 6 ? k : 5]);
    }
    set(kInstanceHandle, 0x400000);
    set(kGlWindowProcedure, 0x45f490);
  }

  // The integer of the variable GetConsoleVariable answers for `name`.
  void console(const std::string& name, int32_t value) {
    uint32_t& record = variables[name];
    if (record == 0) {
      record = g.alloc(40);
      std::memset(guest_span(c, record, 40), 0, 40);
    }
    w32(c, record + 32, static_cast<uint32_t>(value));
  }

 private:
  uint32_t describe(CpuContext& cx) {
    const uint32_t n = arg(cx, 2), record = arg(cx, 4);
    if (n >= 1 && n <= formats.size()) {
      const Format& f = formats[n - 1];
      std::memset(guest_span(cx, record, 40), 0, 40);
      w16(cx, record, 40);
      w16(cx, record + 2, 1);
      w32(cx, record + 4, f.flags);
      w8(cx, record + 8, f.type);
      w8(cx, record + 9, f.colour);
      w8(cx, record + 23, f.depth);
      w8(cx, record + 24, f.stencil);
    }
    return static_cast<uint32_t>(formats.size());
  }
};

}  // namespace recomp::engine::testing

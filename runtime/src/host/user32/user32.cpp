#include "runtime/src/host/user32/user32.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/user32/window.h"
#include "runtime/src/host/user32/wsprintf.h"

namespace recomp {
namespace {

std::atomic<int32_t> cursor_count{0};

void write_rect(CpuContext& c, uint32_t at, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
  w32(c, at, left);
  w32(c, at + 4, top);
  w32(c, at + 8, right);
  w32(c, at + 12, bottom);
}

uint32_t get_cursor_pos(CpuContext& c, uint32_t point) {
  w32(c, point, c.runtime->cursor.x);
  w32(c, point + 4, c.runtime->cursor.y);
  return 1;
}

uint32_t set_cursor_pos(CpuContext& c, uint32_t x, uint32_t y) {
  RuntimeState& rt = *c.runtime;
  rt.cursor.x = std::min(x, 639u);
  rt.cursor.y = std::min(y, 479u);
  const HostHooks& h = rt.host;
  if (h.video_present && h.video_present(rt) && h.held_mouse_buttons && h.held_mouse_buttons(rt) != 0 &&
      h.relative_mouse && !h.relative_mouse(rt) && h.enable_relative_mouse)
    h.enable_relative_mouse(c);
  return 1;
}

int32_t show_cursor(CpuContext&, uint32_t show) { return (cursor_count += show != 0 ? 1 : -1); }

uint32_t get_clip_cursor(CpuContext& c, uint32_t rect) {
  write_rect(c, rect, 0, 0, 640, 480);
  return 1;
}

uint32_t get_window_rect(CpuContext& c, uint32_t, uint32_t rect) {
  write_rect(c, rect, 0, 0, 640, 480);
  return 1;
}

uint32_t set_rect(CpuContext& c, uint32_t rect, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
  write_rect(c, rect, left, top, right, bottom);
  return 1;
}

uint32_t get_system_metrics(CpuContext&, uint32_t index) { return index == 0 ? 640 : index == 1 ? 480 : 0; }

uint32_t system_parameters_info(CpuContext& c, uint32_t action, uint32_t, uint32_t data, uint32_t) {
  if (data == 0) return 1;
  if (action == 112) {
    w32(c, data, 10);
  } else if (action == 3) {
    w32(c, data, 6);
    w32(c, data + 4, 10);
    w32(c, data + 8, 1);
  } else {
    w32(c, data, 0);
  }
  return 1;
}

uint32_t enum_display_settings(CpuContext& c, uint32_t, uint32_t mode, uint32_t devmode) {
  if (mode != 0 && mode != 0xFFFFFFFFu) return 0;
  std::memset(guest_span(c, devmode, 156), 0, 156);
  w16(c, devmode + 36, 156);
  w32(c, devmode + 40, 0x1C0000);
  w32(c, devmode + 104, 32);
  w32(c, devmode + 108, 640);
  w32(c, devmode + 112, 480);
  w32(c, devmode + 120, 60);
  return 1;
}

// Guest text for the terminal: Latin-1 as UTF-8, control characters other than tab and line
// feed (C1 included) spelled \xNN so that game text can't drive the terminal.
std::string printable(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if ((b < 0x20 && b != '\t' && b != '\n') || (b >= 0x7F && b < 0xA0)) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", b);
      out += esc;
    } else if (b >= 0x80) {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

uint32_t message_box(CpuContext& c, uint32_t, uint32_t text, uint32_t caption, uint32_t) {
  const std::string line =
      "message box: " + printable(read_guest_bytes(c, caption)) + ": " + printable(read_guest_bytes(c, text)) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return 1;
}

uint32_t write_formatted(CpuContext& c, uint32_t buffer, uint32_t format, uint32_t args) {
  const std::string out = format_wsprintf(c, read_guest_bytes(c, format), args);
  uint8_t* p = guest_span(c, buffer, out.size() + 1);
  std::memcpy(p, out.data(), out.size());
  p[out.size()] = 0;
  return static_cast<uint32_t>(out.size());
}

uint32_t wsprintf(CpuContext& c, uint32_t buffer, uint32_t format, VaArgs rest) {
  return write_formatted(c, buffer, format, rest.address);
}

uint32_t wvsprintf(CpuContext& c, uint32_t buffer, uint32_t format, uint32_t list) {
  return write_formatted(c, buffer, format, list);
}

uint32_t oem_key_scan_handler(CpuContext&, uint32_t character) { return oem_key_scan(character & 0xFF); }

uint32_t begin_paint(CpuContext& c, uint32_t, uint32_t paint) {
  std::memset(guest_span(c, paint, 64), 0, 64);
  return 32;
}

uint32_t get_window_text(CpuContext& c, uint32_t, uint32_t buffer, uint32_t size) {
  if (size != 0) w8(c, buffer, 0);
  return 0;
}

uint32_t set_timer(CpuContext&, uint32_t, uint32_t id, uint32_t, uint32_t) { return id != 0 ? id : 1; }

uint32_t new_handle(CpuContext& c, uint32_t, uint32_t) { return HandleCounter(*c.runtime); }

uint32_t get_device_caps(CpuContext&, uint32_t, uint32_t index) { return index == 12 ? 16 : index == 14 ? 1 : 0; }

// C convention (wsprintfA): the handler removes only its return address.
template <auto Body>
void c_handler_native(CpuContext& c) {
  using T = detail::body_traits<decltype(Body)>;
  detail::run_body<Body, false, typename T::result>(c, c.esp + 4, static_cast<typename T::args*>(nullptr),
                                                    std::make_index_sequence<std::tuple_size_v<typename T::args>>{});
  c.esp += 4;
}

using Named = NamedHandler;

constexpr Named kUser32[] = {
    {"GetCursorPos", std_handler<&get_cursor_pos, 4>},
    {"SetCursorPos", std_handler<&set_cursor_pos, 8>},
    {"ShowCursor", std_handler<&show_cursor, 4>},
    {"GetClipCursor", std_handler<&get_clip_cursor, 4>},
    {"GetWindowRect", std_handler<&get_window_rect, 8>},
    {"SetRect", std_handler<&set_rect, 20>},
    {"GetSystemMetrics", std_handler<&get_system_metrics, 4>},
    {"SystemParametersInfoA", std_handler<&system_parameters_info, 16>},
    {"EnumDisplaySettingsA", std_handler<&enum_display_settings, 12>},
    {"MessageBoxA", std_handler<&message_box, 16>},
    {"wsprintfA", &c_handler_native<&wsprintf>},
    {"wvsprintfA", std_handler<&wvsprintf, 12>},
    {"OemKeyScan", std_handler<&oem_key_scan_handler, 4>},
    {"BeginPaint", std_handler<&begin_paint, 8>},
    {"GetWindowTextA", std_handler<&get_window_text, 12>},
    {"SetTimer", std_handler<&set_timer, 16>},
    {"RegisterWindowMessageA", &constant_handler<0xC000, 4>},
    {"LoadBitmapA", std_handler<&new_handle, 8>},
    {"GetDesktopWindow", &constant_handler<16, 0>},
    {"LoadCursorA", &constant_handler<16, 8>},
    {"LoadIconA", &constant_handler<20, 8>},
    {"GetDC", &constant_handler<32, 4>},
    {"GetWindowDC", &constant_handler<32, 4>},
    {"GetMenu", &constant_handler<64, 4>},
    {"LoadMenuA", &constant_handler<64, 8>},
    {"LoadAcceleratorsA", &constant_handler<68, 8>},
    {"AdjustWindowRect", &constant_handler<1, 12>},
    {"FillRect", &constant_handler<1, 12>},
    {"InvalidateRect", &constant_handler<1, 12>},
    {"ChangeDisplaySettingsA", &constant_handler<0, 8>},
    {"EnableWindow", &constant_handler<0, 8>},
    {"FindWindowA", &constant_handler<0, 8>},
    {"GetWindowLongA", &constant_handler<0, 8>},
    {"SetClipboardData", &constant_handler<0, 8>},
    {"GetClipboardData", &constant_handler<0, 4>},
    {"IsIconic", &constant_handler<0, 4>},
    {"OpenClipboard", &constant_handler<0, 4>},
    {"SetCursor", &constant_handler<0, 4>},
    {"TranslateMessage", &constant_handler<0, 4>},
    {"ClientToScreen", &constant_handler<1, 8>},
    {"EndPaint", &constant_handler<1, 8>},
    {"ReleaseDC", &constant_handler<1, 8>},
    {"SetMenu", &constant_handler<1, 8>},
    {"SetWindowTextA", &constant_handler<1, 8>},
    {"UnregisterHotKey", &constant_handler<1, 8>},
    {"EnableMenuItem", &constant_handler<0, 12>},
    {"SetClassLongA", &constant_handler<0, 12>},
    {"SetWindowLongA", &constant_handler<0, 12>},
    {"TranslateAcceleratorA", &constant_handler<0, 12>},
    {"EmptyClipboard", &constant_handler<0, 0>},
    {"RegisterHotKey", &constant_handler<1, 16>},
    {"SetMenuItemInfoA", &constant_handler<1, 16>},
    {"ClipCursor", &constant_handler<1, 4>},
    {"CloseWindow", &constant_handler<1, 4>},
    {"DestroyMenu", &constant_handler<1, 4>},
    {"SetForegroundWindow", &constant_handler<1, 4>},
    {"CloseClipboard", &constant_handler<1, 0>},
    {"ReleaseCapture", &constant_handler<1, 0>},
    {"SetWindowPos", &constant_handler<1, 28>},
    {"CheckMenuRadioItem", &constant_handler<1, 20>},
};

constexpr Named kGdi32[] = {
    {"GetDeviceCaps", std_handler<&get_device_caps, 8>},
    {"GetStockObject", &constant_handler<40, 4>},
    {"SelectObject", &constant_handler<40, 8>},
    {"CreateFontA", &constant_handler<48, 56>},
    {"CreateSolidBrush", &constant_handler<44, 4>},
    {"CreatePalette", &constant_handler<52, 4>},
    {"SelectPalette", &constant_handler<52, 12>},
    {"CreateCompatibleDC", &constant_handler<36, 4>},
    {"SetBkMode", &constant_handler<1, 8>},
    {"SetBkColor", &constant_handler<0, 8>},
    {"SetTextAlign", &constant_handler<0, 8>},
    {"SetTextColor", &constant_handler<0, 8>},
    {"RealizePalette", &constant_handler<0, 4>},
    {"DeleteDC", &constant_handler<1, 4>},
    {"DeleteObject", &constant_handler<1, 4>},
    {"GetSystemPaletteEntries", &constant_handler<0, 16>},
    {"SetDIBColorTable", &constant_handler<0, 16>},
    {"TextOutA", &constant_handler<1, 20>},
    {"StretchBlt", &constant_handler<1, 44>},
    {"BitBlt", &constant_handler<1, 36>},
};

}  // namespace

GuestApiHandler resolve_user32(std::string_view name) {
  if (GuestApiHandler h = resolve_window_model(name)) return h;
  return find_handler(kUser32, name);
}

GuestApiHandler resolve_gdi32(std::string_view name) { return find_handler(kGdi32, name); }

uint32_t oem_key_scan(uint8_t character) {
  uint32_t mark = 0;
  if (character >= 'A' && character <= 'Z') {
    character = static_cast<uint8_t>(character - 'A' + 'a');
    mark = 0x20000;
  }
  if (character == ' ') return 57;
  struct Row {
    std::string_view keys;
    uint32_t first;
  };
  constexpr Row kRows[] = {{"1234567890-=", 2}, {"qwertyuiop[]", 16}, {"asdfghjkl;'`", 30}, {"\\zxcvbnm,./", 43}};
  for (const Row& row : kRows) {
    const size_t at = row.keys.find(static_cast<char>(character));
    if (at != std::string_view::npos) return (row.first + static_cast<uint32_t>(at)) | mark;
  }
  return 0xFFFFFFFFu;
}

int32_t cursor_display_count() { return cursor_count.load(); }

}  // namespace recomp

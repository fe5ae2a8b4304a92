#include "engine/platform/console/console.h"
#include "engine/framework/profile.h"
#include "modules/framework/text.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/events/events.h"
#include "engine/platform/imports.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "runtime/src/host/mod/guest_strings.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;

constexpr uint32_t kConsoleStyle = 0x80ca0000;  // popup, caption, system menu, minimise box
constexpr uint32_t kInputLineStyle = 0x50800080;
constexpr uint32_t kButtonStyle = 0x50000001;
constexpr uint32_t kBufferStyle = 0x50a00844;
constexpr uint32_t kErrorBoxStyle = 0x50001000;
constexpr uint32_t kConvertedSize = 32768;
constexpr uint32_t kTypedLineSize = 1024;

// The 40-byte window class record.
struct WindowClass {
  static constexpr uint32_t kProcedure = 4;
  static constexpr uint32_t kInstance = 16;
  static constexpr uint32_t kIcon = 20;
  static constexpr uint32_t kCursor = 24;
  static constexpr uint32_t kBackground = 28;
  static constexpr uint32_t kClassName = 36;
  static constexpr uint32_t kSize = 40;
};

int32_t variable_integer(const CpuContext& c, uint32_t variable) {
  return static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
}

uint32_t send_message(CpuContext& c, uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) {
  return call_import<uint32_t>(c, import_slot::kSendMessage, window, message, wparam, lparam);
}

uint32_t create_window(CpuContext& c, uint32_t class_name, uint32_t style, int32_t x, int32_t y, int32_t width,
                       int32_t height, uint32_t parent, uint32_t id) {
  return call_import<uint32_t>(c, import_slot::kCreateWindowEx, 0u, class_name, 0u, style, x, y, width, height, parent,
                               id, r32(c, kInstanceHandle), 0u);
}

uint32_t default_procedure(CpuContext& c, uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) {
  return call_import<uint32_t>(c, import_slot::kDefWindowProc, window, message, wparam, lparam);
}

void SetConsoleVariable(CpuContext& c, uint32_t value) {
  call_c(c, service::kSetConsoleVariable, kConsoleWindowVariableName, value);
}

// The quit command goes to the command buffer as a typed console line would.
void queue_quit_line(CpuContext& c) {
  const uint32_t copy = call_c<uint32_t>(c, service::kCopyString, kQuitCommandText);
  const auto length = static_cast<int32_t>(Crt::strlen(c, copy) + 1);
  call_c<void, kQueueSystemEvent>(c, 0, event_type::kConsoleText, 0, 0, length, copy);
}

// The message as one line, so that it reads whole on a terminal and in the run log.
void print_diagnostic_line(CpuContext& c, uint32_t message) {
  std::string line = read_guest_string(c, message);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& ch : line)
    if (ch == '\n' || ch == '\r') ch = ' ';
  std::fputs(("engine error: " + line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

void ShowSystemErrorAndExit(CpuContext& c, uint32_t format, VaArgs args) {
  Local message(c, kFatalMessageSize);
  Crt::format_cut(c, message.address(), kFatalMessageSize, format, args);
  // The console stays hidden in this system: the terminal and the run log get the message.
  print_diagnostic_line(c, message.address());
  call_c<void, kAppendConsoleText>(c, message.address());
  call_c<void, kAppendConsoleText>(c, kLineEndText);
  call_c<void, kSetConsoleErrorText>(c, message.address());
  call_c<void, kShowSystemConsole>(c, 1, 1);
  call_import<uint32_t>(c, import_slot::kTimeEndPeriod, 1u);
  call_c(c, service::kShutdownInput);
  Local msg(c, win::kMessageSize);
  for (;;) {
    if (call_import<uint32_t>(c, import_slot::kGetMessage, msg.address(), 0u, 0u, 0u) == 0) {
      call_c(c, service::kQuit);
      fw::returned(crt::EngineCrt::kProfile.name, "Quit");
    }
    call_import(c, import_slot::kTranslateMessage, msg.address());
    call_import(c, import_slot::kDispatchMessage, msg.address());
  }
}

void PrintToSystemConsole(CpuContext& c, uint32_t text) { call_c<void, kAppendConsoleText>(c, text); }

void SendTextToDebugger(CpuContext& c, uint32_t text) { call_import(c, import_slot::kOutputDebugString, text); }

void AppendConsoleText(CpuContext& c, uint32_t text) {
  const auto n = static_cast<int32_t>(Crt::strlen(c, text));
  uint32_t i = n > kConsoleAppendMax ? text + static_cast<uint32_t>(n - kConsoleAppendMax) : text;
  // Every source character makes at most two, so 16383 of them always fit.
  std::string converted;
  for (uint8_t ch; (ch = r8(c, i)) != 0; ++i) {
    if (static_cast<int32_t>(converted.size()) >= kConsoleBufferMax) break;
    if (ch == '\n' && r8(c, i + 1) == '\r') {
      converted += "\r\n";
      ++i;
    } else if (ch == '\r' || ch == '\n') {
      converted += "\r\n";
    } else if (ch == 27) {
      if (r8(c, i + 1) != 0) ++i;
    } else {
      converted += static_cast<char>(ch);
    }
  }
  Local local(c, kConvertedSize);
  write_guest_string(c, local.address(), converted);
  const auto j = static_cast<int32_t>(converted.size());
  const uint32_t buffer = r32(c, kConsoleBuffer);
  int32_t count = static_cast<int32_t>(r32(c, kConsoleCharacterCount)) + j;
  if (count > kConsoleBufferMax) {
    send_message(c, buffer, win::kSetSelection, 0, 0xffffffffu);  // the whole text is replaced below
    count = j;
  }
  w32(c, kConsoleCharacterCount, static_cast<uint32_t>(count));
  send_message(c, buffer, win::kLineScroll, 0, 0xffff);
  send_message(c, buffer, win::kScrollCaret, 0, 0);
  send_message(c, buffer, win::kReplaceSelection, 0, local.address());
}

void SetConsoleErrorText(CpuContext& c, uint32_t text) {
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, kConsoleErrorText, text, kConsoleErrorTextSize);
  // The box shows the first text for good; later texts only change the stored copy.
  if (r32(c, kConsoleErrorBox) != 0) return;
  w32(c, kConsoleErrorBox,
      create_window(c, kStaticClassName, kErrorBoxStyle, 6, 400, 528, 30, r32(c, kConsoleWindow),
                    console_id::kErrorBox));
  send_message(c, r32(c, kConsoleErrorBox), win::kSetFont, r32(c, kConsoleFont), 0);
  call_import<uint32_t>(c, import_slot::kSetWindowText, r32(c, kConsoleErrorBox), kConsoleErrorText);
  call_import<uint32_t>(c, import_slot::kDestroyWindow, r32(c, kConsoleInputLine));
  w32(c, kConsoleInputLine, 0);
}

void CreateSystemConsole(CpuContext& c) {
  const uint32_t instance = r32(c, kInstanceHandle);
  {
    Local record(c, WindowClass::kSize);
    const uint32_t wc = record.address();
    std::memset(guest_span(c, wc, WindowClass::kSize), 0, WindowClass::kSize);
    w32(c, wc + WindowClass::kProcedure, static_cast<uint32_t>(kSystemConsoleProcedure.address));
    w32(c, wc + WindowClass::kInstance, instance);
    w32(c, wc + WindowClass::kIcon, call_import<uint32_t>(c, import_slot::kLoadIcon, instance, 1u));
    w32(c, wc + WindowClass::kCursor, call_import<uint32_t>(c, import_slot::kLoadCursor, 0u, 0x7f00u));
    w32(c, wc + WindowClass::kBackground, 5);
    w32(c, wc + WindowClass::kClassName, kConsoleClassName);
    if ((call_import<uint32_t>(c, import_slot::kRegisterClass, wc) & 0xffff) == 0) return;
  }

  Local rect(c, 16);
  const uint32_t r = rect.address();
  std::memset(guest_span(c, r, 16), 0, 16);
  w32(c, r + 8, 540);
  w32(c, r + 12, 464);
  call_import<uint32_t>(c, import_slot::kAdjustWindowRect, r, kConsoleStyle, 0u);
  const int32_t width = static_cast<int32_t>(r32(c, r + 8) - r32(c, r + 0)) + 1;
  const int32_t height = static_cast<int32_t>(r32(c, r + 12) - r32(c, r + 4)) + 1;
  w32(c, kConsoleWidth, static_cast<uint32_t>(width));
  w32(c, kConsoleHeight, static_cast<uint32_t>(height));

  const uint32_t desktop_dc =
      call_import<uint32_t>(c, import_slot::kGetDc, call_import<uint32_t>(c, import_slot::kGetDesktopWindow));
  const auto screen_width = call_import<int32_t>(c, import_slot::kGetDeviceCaps, desktop_dc, 8);
  const auto screen_height = call_import<int32_t>(c, import_slot::kGetDeviceCaps, desktop_dc, 10);
  call_import<uint32_t>(c, import_slot::kReleaseDc, call_import<uint32_t>(c, import_slot::kGetDesktopWindow),
                        desktop_dc);

  // Centred as a 600 x 450 window, whatever its own size.
  const uint32_t window =
      call_import<uint32_t>(c, import_slot::kCreateWindowEx, 0u, kConsoleClassName, kConsoleCaption, kConsoleStyle,
                            (screen_width - 600) / 2, (screen_height - 450) / 2, width, height, 0u, 0u, instance, 0u);
  w32(c, kConsoleWindow, window);
  if (window == 0) return;

  const uint32_t dc = call_import<uint32_t>(c, import_slot::kGetDc, window);
  const auto points = call_import<int32_t>(c, import_slot::kMulDiv, 8,
                                           call_import<int32_t>(c, import_slot::kGetDeviceCaps, dc, 90), 72);
  w32(c, kConsoleFont,
      call_import<uint32_t>(c, import_slot::kCreateFont, -points, 0, 0, 0, 300, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 49u,
                            kConsoleFontFace));
  call_import<uint32_t>(c, import_slot::kReleaseDc, window, dc);

  w32(c, kConsoleInputLine,
      create_window(c, kEditClassName, kInputLineStyle, 6, 405, 528, 20, window, console_id::kInputLine));
  struct Button {
    uint32_t handle;
    int32_t x;
    uint32_t id;
    uint32_t caption;
  };
  for (const Button& b : {Button{kConsoleCopyButton, 5, console_id::kCopy, kCopyButtonCaption},
                          Button{kConsoleClearButton, 82, console_id::kClear, kClearButtonCaption},
                          Button{kConsoleQuitButton, 462, console_id::kQuit, kQuitCommandText}}) {
    w32(c, b.handle, create_window(c, kButtonClassName, kButtonStyle, b.x, 434, 72, 24, window, b.id));
    send_message(c, r32(c, b.handle), win::kSetText, 0, b.caption);
  }
  w32(c, kConsoleBuffer, create_window(c, kEditClassName, kBufferStyle, 6, 172, 526, 224, window, console_id::kBuffer));
  send_message(c, r32(c, kConsoleBuffer), win::kSetFont, r32(c, kConsoleFont), 0);

  w32(c, kConsoleInputProcedure,
      call_import<uint32_t>(c, import_slot::kSetWindowLong, r32(c, kConsoleInputLine), -4,
                            static_cast<uint32_t>(kConsoleInputLineProcedure.address)));
  send_message(c, r32(c, kConsoleInputLine), win::kSetFont, r32(c, kConsoleFont), 0);

  call_import<uint32_t>(c, import_slot::kShowWindow, window, win::kShowDefault);
  call_import<uint32_t>(c, import_slot::kUpdateWindow, window);
  call_import<uint32_t>(c, import_slot::kSetForegroundWindow, window);
  call_import<uint32_t>(c, import_slot::kSetFocus, r32(c, kConsoleInputLine));
  w32(c, kConsoleLevel, 1);
}

uint32_t SystemConsoleProcedure(CpuContext& c, uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) {
  switch (message) {
    case win::kCreate:
      w32(c, kConsoleBitmap, call_import<uint32_t>(c, import_slot::kLoadBitmap, r32(c, kInstanceHandle), 1u));
      w32(c, kConsoleBufferBrush, call_import<uint32_t>(c, import_slot::kCreateSolidBrush, 0x000000u));
      w32(c, kConsoleErrorBrush, call_import<uint32_t>(c, import_slot::kCreateSolidBrush, 0xffffffu));
      call_import<uint32_t>(c, import_slot::kSetTimer, window, 1u, 1000u, 0u);
      break;
    case win::kActivate: {
      if ((wparam & 0xffff) != 0) call_import<uint32_t>(c, import_slot::kSetFocus, r32(c, kConsoleInputLine));
      const uint32_t level = r32(c, kConsoleWindowVariable), server_only = r32(c, kServerOnlyVariable);
      // The console-window variable follows the user's minimising and restoring.
      if (level != 0 && server_only != 0 && variable_integer(c, server_only) == 0) {
        const bool minimised = (wparam >> 16) != 0;
        if (variable_integer(c, level) == 1 && minimised)
          SetConsoleVariable(c, kConsoleMinimisedValue);
        else if (variable_integer(c, level) == 2 && !minimised)
          SetConsoleVariable(c, kOneText);
      }
      break;
    }
    case win::kClose: {
      const uint32_t server_only = r32(c, kServerOnlyVariable);
      if (server_only != 0 && variable_integer(c, server_only) != 0) {
        queue_quit_line(c);
      } else if (r32(c, kConsoleQuitOnClose) != 0) {
        call_import(c, import_slot::kPostQuitMessage, 0u);
      } else {
        call_c<void, kShowSystemConsole>(c, 0, 0);
        SetConsoleVariable(c, kZeroText);
      }
      return 0;
    }
    case win::kEraseBackground: {
      const uint32_t memory_dc = call_import<uint32_t>(c, import_slot::kCreateCompatibleDc, wparam);
      if (memory_dc != 0) {
        if (call_import<uint32_t>(c, import_slot::kSelectObject, memory_dc, r32(c, kConsoleBitmap)) != 0)
          call_import<uint32_t>(c, import_slot::kStretchBlt, wparam, 0, 0, r32(c, kConsoleWidth),
                                r32(c, kConsoleHeight), memory_dc, 0, 0, 512, 384, 0xcc0020u);
        call_import<uint32_t>(c, import_slot::kDeleteDc, memory_dc);
      }
      break;
    }
    case win::kCommand:
      if (wparam == console_id::kCopy) {
        send_message(c, r32(c, kConsoleBuffer), win::kSetSelection, 0, 0xffffffffu);
        send_message(c, r32(c, kConsoleBuffer), win::kCopy, 0, 0);
      } else if (wparam == console_id::kQuit) {
        if (r32(c, kConsoleQuitOnClose) != 0)
          call_import(c, import_slot::kPostQuitMessage, 0u);
        else
          queue_quit_line(c);
      } else if (wparam == console_id::kClear) {
        send_message(c, r32(c, kConsoleBuffer), win::kSetSelection, 0, 0xffffffffu);
        send_message(c, r32(c, kConsoleBuffer), win::kReplaceSelection, 0, kEmptyText);
        call_import<uint32_t>(c, import_slot::kUpdateWindow, r32(c, kConsoleBuffer));
      }
      break;
    case win::kTimer:
      if (wparam == 1) {
        w32(c, kConsoleBlink, r32(c, kConsoleBlink) == 0 ? 1u : 0u);
        if (r32(c, kConsoleErrorBox) != 0)
          call_import<uint32_t>(c, import_slot::kInvalidateRect, r32(c, kConsoleErrorBox), 0u, 0u);
      }
      break;
    case win::kControlColorStatic:
      if (lparam == r32(c, kConsoleBuffer)) {
        call_import<uint32_t>(c, import_slot::kSetBkColor, wparam, 0x000000u);
        call_import<uint32_t>(c, import_slot::kSetTextColor, wparam, 0x80ffffu);
        return r32(c, kConsoleBufferBrush);
      }
      if (lparam == r32(c, kConsoleErrorBox)) {
        call_import<uint32_t>(c, import_slot::kSetBkColor, wparam, 0xffffffu);
        call_import<uint32_t>(c, import_slot::kSetTextColor, wparam,
                              (r32(c, kConsoleBlink) & 1) != 0 ? 0x0000ffu : 0x000000u);
        return r32(c, kConsoleErrorBrush);
      }
      break;
    default:
      break;
  }
  return default_procedure(c, window, message, wparam, lparam);
}

uint32_t ConsoleInputLineProcedure(CpuContext& c, uint32_t window, uint32_t message, uint32_t wparam,
                                      uint32_t lparam) {
  if (message == win::kKillFocus) {
    // The focus stays in the line while the console or its error box takes it.
    if (wparam == r32(c, kConsoleWindow) || wparam == r32(c, kConsoleErrorBox)) {
      call_import<uint32_t>(c, import_slot::kSetFocus, window);
      return 0;
    }
  } else if (message == win::kChar && wparam == 13) {
    Local line(c, kTypedLineSize);
    call_import<uint32_t>(c, import_slot::kGetWindowText, r32(c, kConsoleInputLine), line.address(), kTypedLineSize);
    // Lines wait here until the event reader takes them; what finds no room is cut.
    const auto pending = static_cast<int32_t>(Crt::strlen(c, kConsoleTypedText));
    if (pending < kConsoleTypedRoom)
      Crt::strncat(c, kConsoleTypedText, line.address(), static_cast<uint32_t>(kConsoleTypedRoom - pending));
    const auto filled = Crt::strlen(c, kConsoleTypedText);
    if (filled + 1 < kConsoleTypedSize)
      Crt::strncat(c, kConsoleTypedText, kLineEndText, kConsoleTypedSize - 1 - filled);
    call_import<uint32_t>(c, import_slot::kSetWindowText, r32(c, kConsoleInputLine), kEmptyText);
    const uint32_t echo = call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kConsoleEchoFormat, line.address());
    call_c<void, kPrintToSystemConsole>(c, echo);
    return 0;
  }
  return call_import<uint32_t>(c, import_slot::kCallWindowProc, r32(c, kConsoleInputProcedure), window, message, wparam,
                               lparam);
}

void DestroySystemConsole(CpuContext& c) {
  const uint32_t window = r32(c, kConsoleWindow);
  if (window == 0) return;
  call_import<uint32_t>(c, import_slot::kShowWindow, window, win::kHide);
  call_import<uint32_t>(c, import_slot::kConsoleWindowRelease, window);
  call_import<uint32_t>(c, import_slot::kDestroyWindow, window);
  w32(c, kConsoleWindow, 0);
}

void ShowSystemConsole(CpuContext& c, int32_t level, int32_t quit_on_close) {
  w32(c, kConsoleQuitOnClose, static_cast<uint32_t>(quit_on_close));
  if (level == static_cast<int32_t>(r32(c, kConsoleLevel))) return;
  w32(c, kConsoleLevel, static_cast<uint32_t>(level));
  const uint32_t window = r32(c, kConsoleWindow);
  if (window == 0) return;
  switch (level) {
    case 0:
      call_import<uint32_t>(c, import_slot::kShowWindow, window, win::kHide);
      break;
    case 1:
      call_import<uint32_t>(c, import_slot::kShowWindow, window, win::kShowNormal);
      send_message(c, r32(c, kConsoleBuffer), win::kLineScroll, 0, 0xffff);
      break;
    case 2:
      call_import<uint32_t>(c, import_slot::kShowWindow, window, win::kMinimize);
      break;
    default:
      call_c<void, kShowSystemErrorAndExit>(c, kConsoleLevelErrorFormat, level);
  }
}

uint32_t ReadConsoleInput(CpuContext& c) {
  if (r8(c, kConsoleTypedText) == 0) return 0;
  Crt::strcpy(c, kConsoleHandedText, kConsoleTypedText);
  w8(c, kConsoleTypedText, 0);
  return kConsoleHandedText;
}

std::vector<DispatchEntry> console_entries() {
  return {kShowSystemErrorAndExit, kPrintToSystemConsole,   kSendTextToDebugger,   kConsoleInputLineProcedure,
          kCreateSystemConsole,    kSystemConsoleProcedure, kDestroySystemConsole, kShowSystemConsole,
          kReadConsoleInput,       kAppendConsoleText,      kSetConsoleErrorText};
}

}  // namespace recomp::engine

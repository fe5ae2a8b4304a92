#include "engine/platform/window/window.h"
#include "engine/framework/profile.h"
#include "modules/framework/text.h"

#include <array>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/events/events.h"
#include "engine/platform/imports.h"
#include "engine/platform/jump_table.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"

namespace recomp::engine {
namespace {

constexpr uint32_t kWindowStyleIndex = static_cast<uint32_t>(-16);  // GWL_STYLE

// The full-screen variable's integer. Its pointer is 0 until WM_CREATE; the image reads the
// record without a test and would fault, here it would read low guest memory: count as windowed.
int32_t full_screen(CpuContext& c, const char* routine) {
  const uint32_t variable = r32(c, kFullScreenVariable);
  if (variable == 0) {
    note_mended(routine, "no full-screen variable before the window's creation: taken as windowed");
    return 0;
  }
  return static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
}

void queue_key(CpuContext& c, int32_t key, int32_t down) {
  call_c<void, kQueueSystemEvent>(c, static_cast<int32_t>(r32(c, kLastMessageTime)), event_type::kKey, key, down, 0,
                                  0u);
}

void queue_wheel_step(CpuContext& c, bool up) {
  const int32_t key = up ? kKeyWheelUp : kKeyWheelDown;
  queue_key(c, key, 1);
  queue_key(c, key, 0);
}

void mouse_buttons(CpuContext& c, uint32_t wparam) {
  int32_t mask = 0;
  if ((wparam & 0x01) != 0) mask |= 1;          // left
  if ((wparam & 0x02) != 0) mask |= 2;          // right
  if ((wparam & 0x10) != 0) mask |= 4;          // middle
  call_c(c, service::kMouseButtonEvent, mask);  // by address: the sticky-click override runs
}

// Outer window position from the client position of WM_MOVE.
void window_moved(CpuContext& c, uint32_t window, uint32_t lparam) {
  Local rect(c, 16);
  const uint32_t r = rect.address();
  w32(c, r + 0, 0);  // {0, 0, 1, 1}
  w32(c, r + 4, 0);
  w32(c, r + 8, 1);
  w32(c, r + 12, 1);
  const uint32_t style = call_import<uint32_t>(c, import_slot::kGetWindowLong, window, kWindowStyleIndex);
  call_import<uint32_t>(c, import_slot::kAdjustWindowRect, r, style, 0u);
  const int32_t x = static_cast<int16_t>(lparam & 0xffff) + static_cast<int32_t>(r32(c, r + 0));
  const int32_t y = static_cast<int16_t>(lparam >> 16) + static_cast<int32_t>(r32(c, r + 4));
  call_c(c, service::kSetVariableNumber, kWindowXVariableName, static_cast<float>(x));
  call_c(c, service::kSetVariableNumber, kWindowYVariableName, static_cast<float>(y));
  // The window's own moves are no reason to save the configuration.
  w32(c, r32(c, kWindowXVariable) + ConsoleVariable::kModified, 0);
  w32(c, r32(c, kWindowYVariable) + ConsoleVariable::kModified, 0);
  if (r32(c, kApplicationActive) != 0) call_c(c, service::kSetInputActive, 1);
}

void window_created(CpuContext& c, uint32_t window) {
  w32(c, kMainWindow, window);
  auto variable = [&](uint32_t name, uint32_t default_text, uint32_t flags) {
    return call_c<uint32_t>(c, service::kGetConsoleVariable, name, default_text, flags);
  };
  w32(c, kWindowXVariable, variable(kWindowXVariableName, kWindowXDefault, 0x1));
  w32(c, kWindowYVariable, variable(kWindowYVariableName, kWindowYDefault, 0x1));
  w32(c, kFullScreenVariable, variable(kFullScreenVariableName, kOneText, 0x21));
  w32(c, kDisplayVariable, variable(kDisplayVariableName, kOneText, 0x1));
  w32(c, kWheelMessage, call_import<uint32_t>(c, import_slot::kRegisterWindowMessage, kWheelMessageName));
  const uint32_t developer = r32(c, kDeveloperVariable);
  if (static_cast<int32_t>(r32(c, developer + ConsoleVariable::kInteger)) != 0)
    call_c<void, kEnableTaskSwitchKeys>(c);
  else if (full_screen(c, "WindowProcedure") != 0)
    call_c<void, kDisableTaskSwitchKeys>(c);
  else
    call_c<void, kEnableTaskSwitchKeys>(c);
}

void toggle_full_screen(CpuContext& c) {
  if (r32(c, kFullScreenVariable) == 0) return;
  call_c(c, service::kSetVariableNumber, kFullScreenVariableName, full_screen(c, "WindowProcedure") == 0 ? 1.0f : 0.0f);
  call_c(c, service::kAppendCommandText, kFullScreenCommandText);
}

enum class MouseBranch { Buttons, Wheel, Nothing };
constexpr std::array<JumpBranch<MouseBranch>, 3> kMouseBranches{{
    {0x45f8ab, MouseBranch::Buttons},
    {0x45f843, MouseBranch::Wheel},
    {0x45f8ce, MouseBranch::Nothing},
}};

// Results of the scan-code tables' branches; kUnchanged keeps the table's key.
constexpr int32_t kUnchanged = -1;
constexpr std::array<JumpBranch<int32_t>, 11> kScanKeyBranches{{
    {0x45fa98, 160},
    {0x45fa9e, 161},
    {0x45faa4, 162},
    {0x45faaa, 163},
    {0x45fab0, 165},
    {0x45fab6, 166},
    {0x45fabc, 167},
    {0x45fac2, 168},
    {0x45fac8, 170},
    {0x45face, 171},
    {0x45fb05, kUnchanged},
}};
constexpr std::array<JumpBranch<int32_t>, 5> kExtendedScanKeyBranches{{
    {0x45faee, 175},
    {0x45faf4, 169},
    {0x45fafa, 172},
    {0x45fb00, 174},
    {0x45fb05, kUnchanged},
}};

}  // namespace

uint32_t WindowProcedure(CpuContext& c, uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) {
  if (r32(c, kIgnoredMessage) == 0) {
    w32(c, kIgnoredMessage, call_import<uint32_t>(c, import_slot::kRegisterWindowMessage, kIgnoredMessageName));
  } else if (message == r32(c, kIgnoredMessage)) {
    return 1;
  }
  if (message == r32(c, kWheelMessage)) {
    queue_wheel_step(c, static_cast<int32_t>(wparam) > 0);
  } else {
    switch (message) {
      case win::kCreate:
        window_created(c, window);
        break;
      case win::kDestroy:
        w32(c, kMainWindow, 0);
        if (full_screen(c, "WindowProcedure") != 0) call_c<void, kEnableTaskSwitchKeys>(c);
        break;
      case win::kMove:
        // Before WM_CREATE there are no position variables to keep.
        if (r32(c, kFullScreenVariable) == 0) {
          note_mended("WindowProcedure", "WM_MOVE before the window's creation: no position variables yet");
        } else if (full_screen(c, "WindowProcedure") == 0) {
          window_moved(c, window, lparam);
        }
        break;
      case win::kActivate:
        call_c<void, kActivateApplication>(c, (wparam & 0xffff) != 0 ? 1 : 0, static_cast<int32_t>(wparam >> 16));
        break;
      case win::kClose:
        call_c(c, service::kExecuteCommandText, 2, kQuitCommandText);
        break;
      case win::kKeyDown:
        queue_key(c, call_c<int32_t, kMapScanCodeToKey>(c, lparam), 1);
        break;
      case win::kKeyUp:
      case win::kSysKeyUp:
        queue_key(c, call_c<int32_t, kMapScanCodeToKey>(c, lparam), 0);
        break;
      case win::kChar:
        call_c<void, kQueueSystemEvent>(c, static_cast<int32_t>(r32(c, kLastMessageTime)), event_type::kCharacter,
                                        static_cast<int32_t>(wparam), 0, 0, 0u);
        break;
      case win::kSysKeyDown:
        if (wparam == 13) {  // Alt+Enter
          toggle_full_screen(c);
          return 0;
        }
        queue_key(c, call_c<int32_t, kMapScanCodeToKey>(c, lparam), 1);
        break;
      case win::kSysCommand:
        if (wparam == win::kScreenSave || wparam == win::kKeyMenu) return 0;
        break;
      case win::kMouseMove:
      case win::kLeftButtonDown:
      case win::kLeftButtonUp:
        mouse_buttons(c, wparam);
        break;
      default:
        if (message >= win::kRightButtonDown && message <= win::kMouseWheel) {
          switch (
              jump_branch<MouseBranch>(c, kMouseMessageJumpTable, 7, message - win::kRightButtonDown, kMouseBranches)) {
            case MouseBranch::Buttons:
              mouse_buttons(c, wparam);
              break;
            case MouseBranch::Wheel:
              queue_wheel_step(c, static_cast<int16_t>(wparam >> 16) > 0);
              break;
            case MouseBranch::Nothing:
              break;
          }
        }
        break;
    }
  }
  return call_import<uint32_t>(c, import_slot::kDefWindowProc, window, message, wparam, lparam);
}

void ActivateApplication(CpuContext& c, int32_t active, int32_t minimised) {
  w32(c, kApplicationMinimised, static_cast<uint32_t>(minimised));
  call_c(c, service::kClearKeyStates);
  if (active != 0 && minimised == 0) {
    w32(c, kApplicationActive, 1);
    call_c(c, service::kSetInputActive, 1);
    call_c<void, kDoNothing>(c, 1);
    call_import<uint32_t>(c, import_slot::kSetForegroundWindow, r32(c, kMainWindow));
    call_import<uint32_t>(c, import_slot::kShowWindow, r32(c, kMainWindow), win::kRestore);
  } else {
    w32(c, kApplicationActive, 0);
    call_c(c, service::kSetInputActive, 0);
    call_c<void, kDoNothing>(c, 0);
    if (full_screen(c, "ActivateApplication") != 0)
      call_import<uint32_t>(c, import_slot::kShowWindow, r32(c, kMainWindow), win::kMinimize);
  }
}

namespace {

// The family whose task switch is held by a hot key rather than by the system parameter.
bool hot_key_family(CpuContext& c) {
  const uint32_t family = call_c<uint32_t>(c, service::kGetVariableString, kSystemFamilyVariableName);
  return call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, family, kHotKeyFamilyText) == 0;
}

constexpr uint32_t kScreenSaverRunning = 97;  // SPI_SETSCREENSAVERRUNNING

}  // namespace

void DisableTaskSwitchKeys(CpuContext& c) {
  if (r32(c, kTaskSwitchKeysBlocked) != 0) return;
  if (hot_key_family(c)) {
    call_import<uint32_t>(c, import_slot::kRegisterHotKey, 0u, 0u, 1u, 9u);  // Alt+Tab
  } else {
    Local old(c, 4);
    call_import<uint32_t>(c, import_slot::kSystemParametersInfo, kScreenSaverRunning, 1u, old.address(), 0u);
  }
  w32(c, kTaskSwitchKeysBlocked, 1);
}

void EnableTaskSwitchKeys(CpuContext& c) {
  if (r32(c, kTaskSwitchKeysBlocked) == 0) return;
  if (hot_key_family(c)) {
    call_import<uint32_t>(c, import_slot::kUnregisterHotKey, 0u, 0u);
  } else {
    Local old(c, 4);
    call_import<uint32_t>(c, import_slot::kSystemParametersInfo, kScreenSaverRunning, 0u, old.address(), 0u);
  }
  w32(c, kTaskSwitchKeysBlocked, 0);
}

int32_t MapScanCodeToKey(CpuContext& c, uint32_t lparam) {
  const uint32_t scan = (lparam >> 16) & 0xff;
  if (scan > 127) return 0;
  const int32_t key = r8(c, kScanCodeKeyTable + scan);
  int32_t result = kUnchanged;
  if ((lparam & 0x01000000) == 0) {
    if (key >= 132 && key <= 144)
      result = jump_branch<int32_t>(c, kScanKeyJumpTable, 13, static_cast<uint32_t>(key - 132), kScanKeyBranches);
  } else if (key >= 13 && key <= 175) {
    const uint32_t entry = r8(c, kExtendedScanKeyIndex + static_cast<uint32_t>(key - 13));
    result = jump_branch<int32_t>(c, kExtendedScanKeyJumpTable, 5, entry, kExtendedScanKeyBranches);
  }
  return result == kUnchanged ? key : result;
}

std::vector<DispatchEntry> window_entries() {
  return {kWindowProcedure, kDisableTaskSwitchKeys, kEnableTaskSwitchKeys, kActivateApplication, kMapScanCodeToKey};
}

}  // namespace recomp::engine

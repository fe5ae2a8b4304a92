#include "engine/platform/input/input.h"

#include "engine/globals.h"
#include "engine/platform/input/input_shared.h"
#include "engine/platform/midi/midi.h"
#include "engine/services.h"

namespace recomp::engine {
namespace {

using namespace input_detail;

constexpr uint32_t kSaved = 0x01;
constexpr uint32_t kAtRestart = 0x20;  // a typed change waits for the next registration
constexpr uint32_t kCarried = 0x100;   // no effect in the variable system

void create_setting(CpuContext& c, uint32_t global, uint32_t name, uint32_t default_text, uint32_t flags) {
  w32(c, global, call_c<uint32_t>(c, service::kGetConsoleVariable, name, default_text, flags));
}

}  // namespace

void InitInput(CpuContext& c) {
  create_setting(c, kMidiVariable, kMidiName, kZeroText, kSaved);
  create_setting(c, kMidiChannelVariable, kMidiChannelName, kOneText, kSaved);
  create_setting(c, kMidiDeviceVariable, kMidiDeviceName, kZeroText, kSaved);
  call_c(c, service::kAddCommand, kMidiCommandName, static_cast<uint32_t>(kMidiInfoCommand.address));
  create_setting(c, kMouseModeVariable, kMouseModeName, kOneText, kSaved | kAtRestart);
  create_setting(c, kJoystickVariable, kJoystickName, kZeroText, kSaved | kAtRestart);
  create_setting(c, kJoystickMouseFactorVariable, kJoystickMouseFactorName, kJoystickMouseFactorDefault, kSaved);
  create_setting(c, kJoystickPrintVariable, kJoystickPrintName, kZeroText, kCarried);
  create_setting(c, kJoystickThresholdVariable, kJoystickThresholdName, kJoystickThresholdDefault, kSaved);
  print_message(c, kInputStartText);
  call_c<void, kStartMouse>(c);
  call_c<void, kInitJoystick>(c);
  call_c<void, kStartMidiInput>(c);
  print_message(c, kInputReadyText);
  w32(c, r32(c, kMouseModeVariable) + ConsoleVariable::kModified, 0);
  w32(c, r32(c, kJoystickVariable) + ConsoleVariable::kModified, 0);
}

void ShutdownInput(CpuContext& c) {
  call_c<void, kDeactivateMouse>(c);
  call_c<void, kReleaseInputDevices>(c);
  call_c<void, kStopMidiInput>(c);
  call_c(c, service::kRemoveCommand, kMidiCommandName);
}

void ProcessInputFrame(CpuContext& c) {
  call_c<void, kReadJoystick>(c);
  if (r32(c, kMouseInitialised) == 0) return;
  if (r32(c, kInputActive) == 0) {
    call_c<void, kDeactivateMouse>(c);
    return;
  }
  call_c<void, kActivateMouse>(c);
  Local movement(c, 8);
  const uint32_t dx = movement.address(), dy = dx + 4;
  w32(c, dx, 0);
  w32(c, dy, 0);
  if (r32(c, kMouseDevice) != 0)
    call_c<void, kReadMouseDevice>(c, dx, dy);
  else
    call_c<void, kReadCursorMovement>(c, dx, dy);
  const auto x = static_cast<int32_t>(r32(c, dx)), y = static_cast<int32_t>(r32(c, dy));
  if (x != 0 || y != 0) queue_event(c, 0, kMouseEvent, x, y);
}

void SetInputActive(CpuContext& c, int32_t active) {
  w32(c, kInputActive, static_cast<uint32_t>(active));
  if (active == 0) call_c<void, kDeactivateMouse>(c);
}

void RestartInputCommand(CpuContext& c) {
  call_c<void, kShutdownInput>(c);
  call_c<void, kInitInput>(c);
}

void RestartNetworkCommand(CpuContext& c) { call_c(c, service::kConfigureNetworkSockets, r32(c, kSocketsEnabled)); }

std::vector<DispatchEntry> input_entries() {
  return {
      kReadCursorMovement,   kLoadInputDeviceLibrary, kReleaseInputDevices, kAcquireMouseDevice, kUnacquireMouseDevice,
      kReadMouseDevice,      kActivateMouse,          kDeactivateMouse,     kResetMouseCapture,  kStartMouse,
      kMouseButtonEvent,     kShutdownInput,          kInitInput,           kSetInputActive,     kProcessInputFrame,
      kInitJoystick,         kScaleJoystickAxis,      kCenterJoystickAxis,  kReadJoystick,       kRestartInputCommand,
      kRestartNetworkCommand};
}

}  // namespace recomp::engine

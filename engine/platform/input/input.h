#pragma once
// The engine's input devices: their settings and life (start, shutdown, the per-pass poll), the
// mouse (the window system's cursor, or a device of the system input-device library when it
// loads), and the joystick of the multimedia library. Each change becomes a system event.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// Records of the input-device library (standard convention methods through the table at +0).
struct InputDeviceMethod {
  static constexpr uint32_t kRelease = 8;
  static constexpr uint32_t kCreateDevice = 12;  // IDirectInput: (id, out device, 0)
  static constexpr uint32_t kSetProperty = 24;   // (property, record)
  static constexpr uint32_t kAcquire = 28;
  static constexpr uint32_t kUnacquire = 32;
  static constexpr uint32_t kGetDeviceState = 36;       // (size, state)
  static constexpr uint32_t kGetDeviceData = 40;        // (record size, records, in/out count, flags)
  static constexpr uint32_t kSetDataFormat = 44;        // (format)
  static constexpr uint32_t kSetCooperativeLevel = 52;  // (window, level)
};

// One buffered change of the device.
struct InputDeviceData {
  static constexpr uint32_t kObject = 0;  // byte offset in the mouse state
  static constexpr uint32_t kData = 4;    // bit 7 of the low byte: pressed
  static constexpr uint32_t kTime = 8;    // milliseconds
  static constexpr uint32_t kSequence = 12;
  static constexpr uint32_t kSize = 16;
};

struct MouseState {
  static constexpr uint32_t kX = 0;  // int32 movement
  static constexpr uint32_t kY = 4;
  static constexpr uint32_t kWheel = 8;
  static constexpr uint32_t kButtons = 12;  // four bytes
  static constexpr uint32_t kSize = 16;
};

// The multimedia library's joystick capabilities (404 bytes).
struct JoystickCaps {
  static constexpr uint32_t kProduct = 4;  // char[32]
  static constexpr uint32_t kButtons = 60;
  static constexpr uint32_t kCaps = 96;  // 0x10: a hat
  static constexpr uint32_t kMaxAxes = 100;
  static constexpr uint32_t kAxes = 104;
  static constexpr uint32_t kMaxButtons = 108;
  static constexpr uint32_t kRegistryKey = 112;  // char[32]
  static constexpr uint32_t kDriver = 144;       // char[260]
  static constexpr uint32_t kSize = 404;
};

// Its position record (52 bytes): six axes 0..65535, centred at 32768.
struct JoystickPosition {
  static constexpr uint32_t kRecordSize = 0;
  static constexpr uint32_t kFlags = 4;
  static constexpr uint32_t kX = 8;
  static constexpr uint32_t kY = 12;
  static constexpr uint32_t kZ = 16;
  static constexpr uint32_t kR = 20;
  static constexpr uint32_t kU = 24;
  static constexpr uint32_t kV = 28;
  static constexpr uint32_t kButtons = 32;
  static constexpr uint32_t kHat = 40;  // hundredths of a degree, 65535 centred
  static constexpr uint32_t kSize = 52;
};

void InitInput(CpuContext& c);
void ShutdownInput(CpuContext& c);
void ProcessInputFrame(CpuContext& c);
void SetInputActive(CpuContext& c, int32_t active);
void RestartInputCommand(CpuContext& c);
void RestartNetworkCommand(CpuContext& c);

void StartMouse(CpuContext& c);
int32_t LoadInputDeviceLibrary(CpuContext& c);
void ReleaseInputDevices(CpuContext& c);
void AcquireMouseDevice(CpuContext& c);
void UnacquireMouseDevice(CpuContext& c);
void ActivateMouse(CpuContext& c);
void DeactivateMouse(CpuContext& c);
void ResetMouseCapture(CpuContext& c);
void ReadCursorMovement(CpuContext& c, uint32_t dx, uint32_t dy);
void ReadMouseDevice(CpuContext& c, uint32_t dx, uint32_t dy);
void MouseButtonEvent(CpuContext& c, uint32_t state);

void InitJoystick(CpuContext& c);
void ReadJoystick(CpuContext& c);
double ScaleJoystickAxis(CpuContext& c, uint32_t raw);
int32_t CenterJoystickAxis(CpuContext& c, uint32_t raw);

inline constexpr DispatchEntry kReadCursorMovement = c_entry<0x456f50, &ReadCursorMovement>;
inline constexpr DispatchEntry kLoadInputDeviceLibrary = c_entry<0x456fa0, &LoadInputDeviceLibrary>;
inline constexpr DispatchEntry kReleaseInputDevices = c_entry<0x457150, &ReleaseInputDevices>;
inline constexpr DispatchEntry kAcquireMouseDevice = c_entry<0x457190, &AcquireMouseDevice>;
inline constexpr DispatchEntry kUnacquireMouseDevice = c_entry<0x4571d0, &UnacquireMouseDevice>;
inline constexpr DispatchEntry kReadMouseDevice = c_entry<0x4571e0, &ReadMouseDevice>;
inline constexpr DispatchEntry kActivateMouse = c_entry<0x457360, &ActivateMouse>;
inline constexpr DispatchEntry kDeactivateMouse = c_entry<0x4573a0, &DeactivateMouse>;
inline constexpr DispatchEntry kResetMouseCapture = c_entry<0x4573d0, &ResetMouseCapture>;
inline constexpr DispatchEntry kStartMouse = c_entry<0x457400, &StartMouse>;
// Behind the click override: callers reach it by address.
inline constexpr DispatchEntry kMouseButtonEvent = c_entry<0x457490, &MouseButtonEvent>;
inline constexpr DispatchEntry kShutdownInput = c_entry<0x4575c0, &ShutdownInput>;
inline constexpr DispatchEntry kInitInput = c_entry<0x4575e0, &InitInput>;
inline constexpr DispatchEntry kSetInputActive = c_entry<0x4576b0, &SetInputActive>;
inline constexpr DispatchEntry kProcessInputFrame = c_entry<0x4576d0, &ProcessInputFrame>;
inline constexpr DispatchEntry kInitJoystick = c_entry<0x457700, &InitJoystick>;
inline constexpr DispatchEntry kScaleJoystickAxis = c_entry<0x4578b0, &ScaleJoystickAxis>;
inline constexpr DispatchEntry kCenterJoystickAxis = c_entry<0x457900, &CenterJoystickAxis>;
inline constexpr DispatchEntry kReadJoystick = c_entry<0x457910, &ReadJoystick>;
inline constexpr DispatchEntry kRestartInputCommand = c_entry<0x458bf0, &RestartInputCommand>;      // command handler
inline constexpr DispatchEntry kRestartNetworkCommand = c_entry<0x458c00, &RestartNetworkCommand>;  // command handler

std::vector<DispatchEntry> input_entries();

}  // namespace recomp::engine

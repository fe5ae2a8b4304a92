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

void init_input(CpuContext& c);
void shutdown_input(CpuContext& c);
void process_input_frame(CpuContext& c);
void set_input_active(CpuContext& c, int32_t active);
void restart_input_command(CpuContext& c);
void restart_network_command(CpuContext& c);

void start_mouse(CpuContext& c);
int32_t load_input_device_library(CpuContext& c);
void release_input_devices(CpuContext& c);
void acquire_mouse_device(CpuContext& c);
void unacquire_mouse_device(CpuContext& c);
void activate_mouse(CpuContext& c);
void deactivate_mouse(CpuContext& c);
void reset_mouse_capture(CpuContext& c);
void read_cursor_movement(CpuContext& c, uint32_t dx, uint32_t dy);
void read_mouse_device(CpuContext& c, uint32_t dx, uint32_t dy);
void mouse_button_event(CpuContext& c, uint32_t state);

void init_joystick(CpuContext& c);
void read_joystick(CpuContext& c);
double scale_joystick_axis(CpuContext& c, uint32_t raw);
int32_t center_joystick_axis(CpuContext& c, uint32_t raw);

inline constexpr DispatchEntry kReadCursorMovement = c_entry<0x456f50, &read_cursor_movement>;
inline constexpr DispatchEntry kLoadInputDeviceLibrary = c_entry<0x456fa0, &load_input_device_library>;
inline constexpr DispatchEntry kReleaseInputDevices = c_entry<0x457150, &release_input_devices>;
inline constexpr DispatchEntry kAcquireMouseDevice = c_entry<0x457190, &acquire_mouse_device>;
inline constexpr DispatchEntry kUnacquireMouseDevice = c_entry<0x4571d0, &unacquire_mouse_device>;
inline constexpr DispatchEntry kReadMouseDevice = c_entry<0x4571e0, &read_mouse_device>;
inline constexpr DispatchEntry kActivateMouse = c_entry<0x457360, &activate_mouse>;
inline constexpr DispatchEntry kDeactivateMouse = c_entry<0x4573a0, &deactivate_mouse>;
inline constexpr DispatchEntry kResetMouseCapture = c_entry<0x4573d0, &reset_mouse_capture>;
inline constexpr DispatchEntry kStartMouse = c_entry<0x457400, &start_mouse>;
// Behind the click override: callers reach it by address.
inline constexpr DispatchEntry kMouseButtonEvent = c_entry<0x457490, &mouse_button_event>;
inline constexpr DispatchEntry kShutdownInput = c_entry<0x4575c0, &shutdown_input>;
inline constexpr DispatchEntry kInitInput = c_entry<0x4575e0, &init_input>;
inline constexpr DispatchEntry kSetInputActive = c_entry<0x4576b0, &set_input_active>;
inline constexpr DispatchEntry kProcessInputFrame = c_entry<0x4576d0, &process_input_frame>;
inline constexpr DispatchEntry kInitJoystick = c_entry<0x457700, &init_joystick>;
inline constexpr DispatchEntry kScaleJoystickAxis = c_entry<0x4578b0, &scale_joystick_axis>;
inline constexpr DispatchEntry kCenterJoystickAxis = c_entry<0x457900, &center_joystick_axis>;
inline constexpr DispatchEntry kReadJoystick = c_entry<0x457910, &read_joystick>;
inline constexpr DispatchEntry kRestartInputCommand = c_entry<0x458bf0, &restart_input_command>;      // command handler
inline constexpr DispatchEntry kRestartNetworkCommand = c_entry<0x458c00, &restart_network_command>;  // command handler

std::vector<DispatchEntry> input_entries();

}  // namespace recomp::engine

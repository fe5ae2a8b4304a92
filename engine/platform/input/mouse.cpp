// The mouse: the window system's cursor held at the window's centre, or a device of the system
// input-device library when that loads. Buttons come as a state word from the window procedure
// or from the device's buffer.
#include <algorithm>

#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/platform/input/input.h"
#include "engine/platform/input/input_shared.h"
#include "engine/services.h"

namespace recomp::engine {
namespace {

using namespace input_detail;
using M = InputDeviceMethod;

constexpr uint32_t kVersionMajor = kVersionRecord + 4;
constexpr uint32_t kVersionPlatform = kVersionRecord + 16;
constexpr uint32_t kInputVersion = 0x500;
constexpr uint32_t kBufferSizeProperty = 1;  // DIPROP_BUFFERSIZE
constexpr uint32_t kBufferEntries = 16;
constexpr uint32_t kExclusiveForeground = 5;
constexpr uint32_t kInputLost = 0x8007001e;
constexpr uint32_t kNotAcquired = 0x8007000c;
constexpr int32_t kFirstButtonKey = 178;

// A window rectangle: four signed words.
struct Rect {
  static constexpr uint32_t kLeft = 0, kTop = 4, kRight = 8, kBottom = 12, kSize = 16;
};

int32_t s32(const CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }
void put(CpuContext& c, uint32_t address, int32_t value) { w32(c, address, static_cast<uint32_t>(value)); }

// Prints the failure and answers 0, leaving what was created so far.
int32_t device_failed(CpuContext& c, uint32_t message) {
  print_message(c, message);
  return 0;
}

}  // namespace

void StartMouse(CpuContext& c) {
  w32(c, kMouseInitialised, 0);
  if (integer_of(c, kMouseModeVariable) == 0) {
    print_message(c, kMouseOffText);
    return;
  }
  if (r32(c, kVersionPlatform) == 2 && r32(c, kVersionMajor) == 4) {
    print_message(c, kMouseModeForcedText);
    call_c(c, service::kSetConsoleVariable, kMouseModeName, kMinusOneText);
  }
  w32(c, kMouseInitialised, 1);
  if (integer_of(c, kMouseModeVariable) == -1) {
    print_message(c, kMouseWindowSystemText);
    return;
  }
  if (call_c<int32_t, kLoadInputDeviceLibrary>(c) == 0) print_message(c, kMouseFallbackText);
}

int32_t LoadInputDeviceLibrary(CpuContext& c) {
  print_message(c, kInputLibraryStartText);
  Local property(c, 20);
  w32(c, property.address() + 0, 20);
  w32(c, property.address() + 4, 16);
  w32(c, property.address() + 8, 0);
  w32(c, property.address() + 12, 0);
  w32(c, property.address() + 16, kBufferEntries);

  if (r32(c, kInputLibrary) == 0) {
    w32(c, kInputLibrary, call_import<uint32_t>(c, import_slot::kLoadLibrary, kInputLibraryName));
    if (r32(c, kInputLibrary) == 0) return device_failed(c, kInputLoadFailedText);
  }
  if (r32(c, kInputCreate) == 0) {
    w32(c, kInputCreate, call_import<uint32_t>(c, import_slot::kGetProcAddress, r32(c, kInputLibrary), kInputEntryName));
    if (r32(c, kInputCreate) == 0) return device_failed(c, kInputEntryMissingText);
  }
  if (call_std<int32_t>(c, r32(c, kInputCreate), r32(c, kInstanceHandle), kInputVersion, kInputRoot, 0u) < 0)
    return device_failed(c, kInputRootFailedText);
  if (call_method(c, r32(c, kInputRoot), M::kCreateDevice, kMouseDeviceId, kMouseDevice, 0u) < 0)
    return device_failed(c, kMouseDeviceFailedText);
  if (call_method(c, r32(c, kMouseDevice), M::kSetDataFormat, kMouseDataFormat) < 0)
    return device_failed(c, kMouseDataFormatFailedText);
  if (call_method(c, r32(c, kMouseDevice), M::kSetCooperativeLevel, r32(c, kMainWindow), kExclusiveForeground) < 0)
    return device_failed(c, kMouseCooperationFailedText);
  if (call_method(c, r32(c, kMouseDevice), M::kSetProperty, kBufferSizeProperty, property.address()) < 0)
    return device_failed(c, kMouseBufferSizeFailedText);

  // Empty the buffer and the movement gathered so far.
  Local drained(c, 8);
  call_c<void, kReadMouseDevice>(c, drained.address(), drained.address() + 4);
  call_c<void, kReadMouseDevice>(c, drained.address(), drained.address() + 4);
  print_message(c, kMouseReadyText);
  return 1;
}

void ReleaseInputDevices(CpuContext& c) {
  if (r32(c, kMouseDevice) != 0) {
    call_method(c, r32(c, kMouseDevice), M::kRelease);
    w32(c, kMouseDevice, 0);
  }
  if (r32(c, kInputRoot) != 0) {
    call_method(c, r32(c, kInputRoot), M::kRelease);
    w32(c, kInputRoot, 0);
  }
}

void AcquireMouseDevice(CpuContext& c) {
  const uint32_t device = r32(c, kMouseDevice);
  if (device == 0) return;
  if (call_method(c, device, M::kAcquire) >= 0) return;
  if (call_c<int32_t, kLoadInputDeviceLibrary>(c) == 0) {
    print_message(c, kMouseFallbackText);
    call_c(c, service::kSetConsoleVariable, kMouseModeName, kOneText);
  }
}

void UnacquireMouseDevice(CpuContext& c) {
  const uint32_t device = r32(c, kMouseDevice);
  if (device != 0) call_method(c, device, M::kUnacquire);
}

void ActivateMouse(CpuContext& c) {
  if (r32(c, kMouseInitialised) == 0) return;
  if (integer_of(c, kMouseModeVariable) == 0) {
    w32(c, kMouseActive, 0);
    return;
  }
  if (r32(c, kMouseActive) != 0) return;
  w32(c, kMouseActive, 1);
  call_c<void, kAcquireMouseDevice>(c);

  const int32_t width = call_import<int32_t>(c, import_slot::kGetSystemMetrics, 0);
  const int32_t height = call_import<int32_t>(c, import_slot::kGetSystemMetrics, 1);
  Local rect(c, Rect::kSize);
  const uint32_t r = rect.address();
  call_import<uint32_t>(c, import_slot::kGetWindowRect, r32(c, kMainWindow), r);
  put(c, r + Rect::kLeft, std::max(s32(c, r + Rect::kLeft), 0));
  put(c, r + Rect::kTop, std::max(s32(c, r + Rect::kTop), 0));
  put(c, r + Rect::kRight, std::min(s32(c, r + Rect::kRight), width - 1));
  put(c, r + Rect::kBottom, std::min(s32(c, r + Rect::kBottom), height - 1));
  const int32_t x = (s32(c, r + Rect::kLeft) + s32(c, r + Rect::kRight)) / 2;
  const int32_t y = (s32(c, r + Rect::kTop) + s32(c, r + Rect::kBottom)) / 2;
  put(c, kCursorCentreX, x);
  put(c, kCursorCentreY, y);
  call_import<uint32_t>(c, import_slot::kSetCursorPos, x, y);
  call_import<uint32_t>(c, import_slot::kSetCapture, r32(c, kMainWindow));
  call_import<uint32_t>(c, import_slot::kClipCursor, r);
  while (call_import<int32_t>(c, import_slot::kShowCursor, 0) >= 0) {
  }
}

void DeactivateMouse(CpuContext& c) {
  if (r32(c, kMouseInitialised) == 0 || r32(c, kMouseActive) == 0) return;
  w32(c, kMouseActive, 0);
  call_c<void, kUnacquireMouseDevice>(c);
  call_import<uint32_t>(c, import_slot::kClipCursor, 0u);
  call_import<uint32_t>(c, import_slot::kReleaseCapture);
  while (call_import<int32_t>(c, import_slot::kShowCursor, 1) < 0) {
  }
}

void ResetMouseCapture(CpuContext& c) {
  if (r32(c, kMouseInitialised) == 0 || integer_of(c, kMouseModeVariable) == 0 || r32(c, kMouseActive) == 0) return;
  call_c<void, kDeactivateMouse>(c);
  call_c<void, kActivateMouse>(c);
}

void ReadCursorMovement(CpuContext& c, uint32_t dx, uint32_t dy) {
  Local point(c, 8);
  call_import<uint32_t>(c, import_slot::kGetCursorPos, point.address());
  const int32_t x = s32(c, kCursorCentreX), y = s32(c, kCursorCentreY);
  call_import<uint32_t>(c, import_slot::kSetCursorPos, x, y);
  put(c, dx, s32(c, point.address()) - x);
  put(c, dy, s32(c, point.address() + 4) - y);
}

void ReadMouseDevice(CpuContext& c, uint32_t dx, uint32_t dy) {
  const uint32_t device = r32(c, kMouseDevice);
  if (device == 0) return;
  Local record(c, InputDeviceData::kSize);
  Local count(c, 4);
  const uint32_t data = record.address();
  for (;;) {
    w32(c, count.address(), 1);
    const int32_t result = call_method(c, device, M::kGetDeviceData, InputDeviceData::kSize, data, count.address(), 0u);
    if (static_cast<uint32_t>(result) == kInputLost || static_cast<uint32_t>(result) == kNotAcquired) {
      call_method(c, device, M::kAcquire);
      w32(c, dx, 0);
      w32(c, dy, 0);
      return;
    }
    if (result < 0 || r32(c, count.address()) == 0) break;
    const uint32_t object = r32(c, data + InputDeviceData::kObject);
    if (object >= MouseState::kButtons && object < MouseState::kButtons + 3) {
      const int32_t down = (r8(c, data + InputDeviceData::kData) & 0x80) != 0 ? 1 : 0;
      queue_event(c, s32(c, data + InputDeviceData::kTime), kKeyEvent,
                  kFirstButtonKey + static_cast<int32_t>(object - MouseState::kButtons), down);
    }
  }
  Local state(c, MouseState::kSize);
  if (call_method(c, device, M::kGetDeviceState, MouseState::kSize, state.address()) < 0) {
    w32(c, dx, 0);
    w32(c, dy, 0);
    return;
  }
  w32(c, dx, r32(c, state.address() + MouseState::kX));
  w32(c, dy, r32(c, state.address() + MouseState::kY));
}

void MouseButtonEvent(CpuContext& c, uint32_t state) {
  if (r32(c, kMouseInitialised) == 0) return;
  const uint32_t last = r32(c, kMouseButtons);
  for (int32_t n = 0; n < 3; ++n) {
    const uint32_t bit = 1u << n;
    if ((state & bit) != 0 && (last & bit) == 0)
      queue_event(c, s32(c, kLastMessageTime), kKeyEvent, kFirstButtonKey + n, 1);
    if ((state & bit) == 0 && (last & bit) != 0)
      queue_event(c, s32(c, kLastMessageTime), kKeyEvent, kFirstButtonKey + n, 0);
  }
  w32(c, kMouseButtons, state);
}

}  // namespace recomp::engine

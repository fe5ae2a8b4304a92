#pragma once
// winmm.dll: the run's clock, multimedia timers that never fire, the MIDI answers of a machine
// without MIDI, and the joystick names that the input unit serves.
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

// Filled by the input unit before the imports are bound; empty slots bind without a handler.
struct JoystickHandlers {
  GuestApiHandler get_num_devs = nullptr;   // joyGetNumDevs
  GuestApiHandler get_dev_caps = nullptr;   // joyGetDevCapsA
  GuestApiHandler get_pos_ex = nullptr;     // joyGetPosEx
};
void set_joystick_handlers(const JoystickHandlers& handlers);

// 25 names.
GuestApiHandler resolve_winmm(std::string_view name);

}  // namespace recomp

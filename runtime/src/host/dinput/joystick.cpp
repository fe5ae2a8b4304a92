// winmm's joystick 0: the gamepad as the game's Windows joystick.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/dinput/gamepad.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/guest_memory.h"

namespace recomp {
namespace {

constexpr uint32_t kBadDevCapsId = 165;  // JOYERR_PARMS
constexpr uint32_t kBadPosId = 167;      // JOYERR_UNPLUGGED
constexpr uint32_t kJoyCapsBytes = 404;  // JOYCAPSA
constexpr uint32_t kJoyInfoBytes = 52;   // JOYINFOEX

// The guest word holding the address of the engine's console variable that lets a light push
// of the left stick walk (0 until the client has started); its integer value lies at +0x20.
constexpr uint32_t kWalkVariableSlot = 0xC9F298u;
constexpr uint32_t kVariableInteger = 0x20;

void put32(uint8_t* record, size_t offset, uint32_t value) { std::memcpy(record + offset, &value, 4); }

std::array<uint8_t, kJoyCapsBytes> joy_caps() {
  std::array<uint8_t, kJoyCapsBytes> r{};
  std::memcpy(r.data() + 4, "Controller", 10);
  for (size_t offset : {40, 48, 56, 76, 84, 92}) put32(r.data(), offset, 0xFFFF);
  put32(r.data(), 60, 14);
  put32(r.data(), 64, 10);
  put32(r.data(), 68, 1000);
  put32(r.data(), 96, 63);  // z, r, u, v, point of view, four-direction point of view
  put32(r.data(), 100, 6);
  put32(r.data(), 104, 6);
  put32(r.data(), 108, 32);
  return r;
}

// A pointer whose record would leave guest memory counts as the variable being off.
bool walk_variable_on(const CpuContext& c) {
  const uint32_t record = r32(c, kWalkVariableSlot);
  if (record == 0 || uint64_t{record} + kVariableInteger + 4 > kGuestSpace) return false;
  return r32(c, record + kVariableInteger) != 0;
}

uint32_t joy_get_num_devs(CpuContext&) { return 1; }

// Only as much of the record as the game says it has room for.
uint32_t joy_get_dev_caps(CpuContext& c, uint32_t id, uint32_t record, uint32_t size) {
  if (id != 0) return kBadDevCapsId;
  const auto caps = joy_caps();
  const uint32_t n = std::min(size, kJoyCapsBytes);
  std::memcpy(guest_span(c, record, n), caps.data(), n);
  return 0;
}

uint32_t joy_get_pos_ex(CpuContext& c, uint32_t id, uint32_t record) {
  if (id != 0) return kBadPosId;
  // The whole record is checked: record + 8 in 32 bits would wrap to low guest memory.
  uint8_t* out = guest_span(c, record, kJoyInfoBytes) + 8;
  const RuntimeState& runtime = *c.runtime;
  const bool original_left_stick = option_value(c, "left_stick") == 1u;
  const JoystickReading r =
      joystick_reading(runtime.gamepad, runtime.opengl.page_previous, walk_variable_on(c), original_left_stick);
  put32(out, 0, r.x);
  put32(out, 4, r.y);
  for (size_t offset : {8, 12, 16, 20}) put32(out, offset, 0x8000);
  put32(out, 24, r.buttons);
  put32(out, 28, static_cast<uint32_t>(std::popcount(r.buttons)));
  put32(out, 32, r.point_of_view);
  return 0;
}

}  // namespace

JoystickHandlers joystick_handlers() {
  return {std_handler<&joy_get_num_devs, 0>, std_handler<&joy_get_dev_caps, 12>, std_handler<&joy_get_pos_ex, 8>};
}

}  // namespace recomp

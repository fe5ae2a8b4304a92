// The joystick of the multimedia library: the first one that answers, polled once per pass.
// Buttons and axis directions become keys; the fifth and sixth axes can move the mouse.
#include <cstring>
#include <string>

#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/platform/input/input.h"
#include "engine/platform/input/input_shared.h"
#include "engine/services.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {
namespace {

using namespace input_detail;
using Caps = JoystickCaps;
using Pos = JoystickPosition;

constexpr uint32_t kReturnCentered = 0x400;  // JOY_RETURNCENTERED
constexpr uint32_t kReturnAll = 0xff;        // JOY_RETURNALL
constexpr uint32_t kHasHat = 0x10;           // JOYCAPS_HASPOV
constexpr uint32_t kHatCentred = 65535;
constexpr int32_t kFirstJoystickKey = 185;
// The button word has 32 bits, and the keys from 185 + 32 on are MIDI notes.
constexpr uint32_t kButtonBits = 32;

void clear_position(CpuContext& c, uint32_t flags) {
  std::memset(guest_span(c, kJoystickPosition, Pos::kSize), 0, Pos::kSize);
  w32(c, kJoystickPosition + Pos::kRecordSize, Pos::kSize);
  w32(c, kJoystickPosition + Pos::kFlags, flags);
}

uint32_t caps_word(const CpuContext& c, uint32_t field) { return r32(c, kJoystickCaps + field); }
uint32_t position_word(const CpuContext& c, uint32_t field) { return r32(c, kJoystickPosition + field); }

// Presses for bits newly set, releases for bits newly clear, over the first n bits.
template <class KeyOf>
void queue_changes(CpuContext& c, uint32_t now, uint32_t before, uint32_t n, KeyOf key_of) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t bit = 1u << i;
    if ((now & bit) != 0 && (before & bit) == 0)
      queue_event(c, static_cast<int32_t>(r32(c, kLastMessageTime)), kKeyEvent, key_of(i), 1);
    if ((now & bit) == 0 && (before & bit) != 0)
      queue_event(c, static_cast<int32_t>(r32(c, kLastMessageTime)), kKeyEvent, key_of(i), 0);
  }
}

}  // namespace

void InitJoystick(CpuContext& c) {
  w32(c, kJoystickAvailable, 0);
  if (integer_of(c, kJoystickVariable) == 0) {
    print_message(c, kJoystickOffText);
    return;
  }
  const uint32_t n = call_import<uint32_t>(c, import_slot::kJoyGetNumDevs);
  if (n == 0) {
    print_message(c, kJoystickNoDevicesText);
    return;
  }
  uint32_t result = 0;
  for (uint32_t id = 0; id < n; ++id) {
    w32(c, kJoystickId, id);
    clear_position(c, kReturnCentered);
    result = call_import<uint32_t>(c, import_slot::kJoyGetPosEx, id, kJoystickPosition);
    if (result == 0) break;
  }
  if (result != 0) {
    print_message(c, kJoystickNotFoundFormat, result);
    return;
  }
  std::memset(guest_span(c, kJoystickCaps, Caps::kSize), 0, Caps::kSize);
  result = call_import<uint32_t>(c, import_slot::kJoyGetDevCaps, r32(c, kJoystickId), kJoystickCaps, Caps::kSize);
  if (result != 0) {
    print_message(c, kJoystickCapsFailedFormat, result);
    return;
  }
  print_message(c, kJoystickFoundText);
  print_message(c, kJoystickProductFormat, kJoystickCaps + Caps::kProduct);
  print_message(c, kJoystickDriverFormat, kJoystickCaps + Caps::kDriver);
  print_message(c, kJoystickKeyFormat, kJoystickCaps + Caps::kRegistryKey);
  print_message(c, kJoystickButtonsFormat, caps_word(c, Caps::kButtons), caps_word(c, Caps::kMaxButtons));
  print_message(c, kJoystickAxesFormat, caps_word(c, Caps::kAxes), caps_word(c, Caps::kMaxAxes));
  print_message(c, kJoystickCapsFormat, caps_word(c, Caps::kCaps));
  print_message(c, (caps_word(c, Caps::kCaps) & kHasHat) != 0 ? kJoystickHatText : kJoystickNoHatText);
  w32(c, kJoystickPreviousButtons, 0);
  w32(c, kJoystickPreviousDirections, 0);
  w32(c, kJoystickAvailable, 1);
}

double ScaleJoystickAxis(CpuContext& c, uint32_t raw) {
  const double x = static_cast<double>(static_cast<int32_t>(raw - 32768)) * load<double>(c, kJoystickAxisScale);
  const double lowest = ldf(c, kJoystickAxisLowest), highest = ldf(c, kFloatOne);
  if (x < lowest) return lowest;
  if (x > highest) return highest;
  return x;
}

int32_t CenterJoystickAxis(CpuContext&, uint32_t raw) { return static_cast<int32_t>(raw - 32768); }

void ReadJoystick(CpuContext& c) {
  if (r32(c, kJoystickAvailable) == 0) return;
  clear_position(c, kReturnAll);
  if (call_import<uint32_t>(c, import_slot::kJoyGetPosEx, r32(c, kJoystickId), kJoystickPosition) != 0) return;

  if (integer_of(c, kJoystickPrintVariable) != 0) {
    auto scaled = [&](uint32_t axis) { return call_c<double, kScaleJoystickAxis>(c, position_word(c, axis)); };
    auto centred = [&](uint32_t axis) { return call_c<int32_t, kCenterJoystickAxis>(c, position_word(c, axis)); };
    const double x = scaled(Pos::kX), y = scaled(Pos::kY), z = scaled(Pos::kZ), r = scaled(Pos::kR);
    const int32_t u = centred(Pos::kU), v = centred(Pos::kV);
    print_message(c, kJoystickStateFormat, position_word(c, Pos::kButtons), position_word(c, Pos::kHat), x, y, z, r, u,
                  v);
  }

  const uint32_t buttons = position_word(c, Pos::kButtons);
  uint32_t count = caps_word(c, Caps::kButtons);
  if (count > kButtonBits) {
    note_mended("ReadJoystick", std::to_string(count) + " joystick buttons reported, 32 read");
    count = kButtonBits;
  }
  queue_changes(c, buttons, r32(c, kJoystickPreviousButtons), count,
                [](uint32_t n) { return kFirstJoystickKey + static_cast<int32_t>(n); });
  w32(c, kJoystickPreviousButtons, buttons);

  uint32_t bits = 0;
  const uint32_t axes = caps_word(c, Caps::kAxes);
  constexpr uint32_t kDirectionAxes[] = {Pos::kX, Pos::kY, Pos::kZ, Pos::kR};
  for (uint32_t k = 0; k < 4 && k < axes; ++k) {
    const double v = call_c<double, kScaleJoystickAxis>(c, position_word(c, kDirectionAxes[k]));
    const double t = value_of(c, kJoystickThresholdVariable);
    // Both tests strict; a NaN threshold sets no bit.
    if (x87::cmp(v, -t) == x87::Order::Less)
      bits |= 1u << (2 * k);
    else if (x87::cmp(v, t) == x87::Order::Greater)
      bits |= 1u << (2 * k + 1);
  }
  const uint32_t hat = position_word(c, Pos::kHat);
  if ((caps_word(c, Caps::kCaps) & kHasHat) != 0 && hat != kHatCentred) {
    if (hat == 0) bits |= 1u << 12;
    if (hat == 18000) bits |= 1u << 13;
    if (hat == 9000) bits |= 1u << 14;
    if (hat == 27000) bits |= 1u << 15;
  }
  queue_changes(c, bits, r32(c, kJoystickPreviousDirections), 16,
                [&](uint32_t i) { return static_cast<int32_t>(r32(c, kJoystickDirectionKeys + 4 * i)); });
  w32(c, kJoystickPreviousDirections, bits);

  if (axes < 6) return;
  const double factor = value_of(c, kJoystickMouseFactorVariable);
  auto moved = [&](uint32_t axis) {
    const int32_t centred = call_c<int32_t, kCenterJoystickAxis>(c, position_word(c, axis));
    return static_cast<int32_t>(static_cast<uint32_t>(x87_truncate_to_int64(c, centred * factor)));
  };
  const int32_t dx = moved(Pos::kU), dy = moved(Pos::kV);
  if (dx != 0 || dy != 0) queue_event(c, static_cast<int32_t>(r32(c, kLastMessageTime)), kMouseEvent, dx, dy);
}

}  // namespace recomp::engine

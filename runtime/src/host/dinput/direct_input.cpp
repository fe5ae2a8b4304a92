#include "runtime/src/host/dinput/direct_input.h"

#include <algorithm>
#include <cstring>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/dinput/input_tracking.h"
#include "runtime/src/host/mod/com_object.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {
namespace {

constexpr uint32_t kMouseGuid = 0x6F1D2B60u;
constexpr uint32_t kKeyboardGuid = 0x6F1D2B61u;
constexpr uint32_t kClassNotRegistered = 0x80040154u;
// The largest records these calls fill (DIDEVCAPS, DIMOUSESTATE2): a garbage size must not
// wipe guest memory beyond them.
constexpr uint32_t kDevCapsBytes = 44;
constexpr uint32_t kDevCapsFields = 20;
constexpr uint32_t kMouseStateBytes = 20;

DirectInputState& dinput(CpuContext& c) { return c.runtime->dinput; }

uint32_t query_interface(CpuContext& c) {
  w32(c, arg(c, 3), arg(c, 1));
  return 0;
}

InputDeviceKind kind_of(CpuContext& c, uint32_t object) {
  const auto found = dinput(c).devices.find(object);
  return found == dinput(c).devices.end() ? InputDeviceKind::keyboard : found->second;
}

uint32_t create_device(CpuContext& c) {
  const uint32_t guid = r32(c, arg(c, 2));
  if (guid != kMouseGuid && guid != kKeyboardGuid) return kClassNotRegistered;
  const uint32_t result = arg(c, 3);
  guest_span(c, result, 4);  // checked before anything is allocated
  const uint32_t object = guest_heap_alloc(c, 8);
  std::memset(guest_span(c, object, 8), 0, 8);
  w32(c, object, dinput(c).device_vtable);
  dinput(c).devices[object] = guid == kMouseGuid ? InputDeviceKind::mouse : InputDeviceKind::keyboard;
  w32(c, result, object);
  return 0;
}

uint32_t get_capabilities(CpuContext& c) {
  const bool mouse = kind_of(c, arg(c, 1)) == InputDeviceKind::mouse;
  const uint32_t caps = arg(c, 2);
  // The fields written lie in the first 20 bytes; the whole record is checked at once, since
  // caps + 4 in 32 bits would wrap to low guest memory.
  const uint32_t size = std::clamp(r32(c, caps), kDevCapsFields, kDevCapsBytes);
  uint8_t* record = guest_span(c, caps, size);
  std::memset(record + 4, 0, size - 4);
  const uint32_t fields[4] = {1, mouse ? 2u : 3u, mouse ? 2u : 0u, mouse ? 2u : 256u};
  std::memcpy(record + 4, fields, sizeof fields);
  return 0;
}

uint32_t get_device_state(CpuContext& c) {
  RuntimeState& runtime = *c.runtime;
  expire_key_releases(runtime, runtime.clock->now());
  DirectInputState& d = runtime.dinput;
  const uint32_t size = arg(c, 2);
  const uint32_t data = arg(c, 3);
  if (kind_of(c, arg(c, 1)) == InputDeviceKind::keyboard) {
    const uint32_t bytes = std::min<uint32_t>(size, 256);
    std::memcpy(guest_span(c, data, bytes), d.keys.state.data(), bytes);
    return 0;
  }
  const uint32_t bytes = std::min(size, kMouseStateBytes);
  uint8_t* out = guest_span(c, data, bytes);
  std::memset(out, 0, bytes);
  const uint32_t x = runtime.cursor.x, y = runtime.cursor.y;
  const uint32_t dx = d.mouse_seen ? x - d.mouse_last_x : 0;
  const uint32_t dy = d.mouse_seen ? y - d.mouse_last_y : 0;
  // The record's fields, each only where the guest's size holds it.
  if (bytes >= 4) std::memcpy(out, &dx, 4);
  if (bytes >= 8) std::memcpy(out + 4, &dy, 4);
  if (bytes >= 16) std::memcpy(out + 12, d.keys.state.data() + kLeftButtonEntry, 4);
  d.mouse_seen = true;
  d.mouse_last_x = x;
  d.mouse_last_y = y;
  return 0;
}

constexpr ComSlotEntry kDirectInput[] = {
    {0, 3, &com_method<3, &query_interface>},
    {4, 1, &com_method<1, &answer<1>>},
    {8, 1, &com_method<1, &answer<0>>},
    {12, 4, &com_method<4, &create_device>},
};

constexpr ComSlotEntry kDevice[] = {
    {0, 3, &com_method<3, &query_interface>},
    {4, 1, &com_method<1, &answer<1>>},
    {8, 1, &com_method<1, &answer<0>>},
    {12, 2, &com_method<2, &get_capabilities>},
    {24, 3, &com_method<3, &answer<0>>},
    {28, 1, &com_method<1, &answer<0>>},
    {32, 1, &com_method<1, &answer<0>>},
    {36, 3, &com_method<3, &get_device_state>},
    {44, 2, &com_method<2, &answer<0>>},
    {52, 3, &com_method<3, &answer<0>>},
};

uint32_t direct_input_create(CpuContext& c) {
  DirectInputState& d = dinput(c);
  if (d.direct_input_vtable == 0) {
    d.direct_input_vtable = make_com_object(c, "IDirectInput", 8, kDirectInput);
    d.device_vtable = make_com_object(c, "IDirectInputDevice", 18, kDevice);
  }
  const uint32_t result = arg(c, 3);
  guest_span(c, result, 4);
  const uint32_t object = guest_heap_alloc(c, 8);
  std::memset(guest_span(c, object, 8), 0, 8);
  w32(c, object, d.direct_input_vtable);
  w32(c, result, object);
  return 0;
}

}  // namespace

GuestApiHandler resolve_dinput(std::string_view name) {
  if (name == "DirectInputCreateA") return &com_method<4, &direct_input_create>;
  return nullptr;
}

}  // namespace recomp

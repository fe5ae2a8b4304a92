#include "runtime/src/host/timers/winmm.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/host_clock.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {
namespace {

JoystickHandlers joystick;

constexpr uint32_t kBadDeviceId = 2;       // MMSYSERR_BADDEVICEID
constexpr uint32_t kMidiOutCapsSize = 52;  // MIDIOUTCAPSA
constexpr uint32_t kMidiHeaderPrepared = 2;

uint32_t time_get_time(CpuContext& c) { return count_clock_reading(*c.runtime, milliseconds_since_start(*c.runtime)); }

uint32_t time_set_event(CpuContext& c, uint32_t delay, uint32_t, uint32_t callback, uint32_t user, uint32_t kind) {
  RuntimeState& rt = *c.runtime;
  TimerList& list = rt.timers;
  const uint32_t id = ++list.last_id;
  const uint32_t ms = std::max(delay, 1u);
  TimerRecord record;
  record.period_seconds = ms / 1000;
  record.period_nanoseconds = (ms % 1000) * 1000000u;
  record.due = rt.clock->now() + std::chrono::milliseconds(ms);
  record.id = id;
  record.callback = callback;
  record.user_word = user;
  record.periodic = (kind & 1) != 0;
  list.records.push_back(record);
  return id;
}

uint32_t time_kill_event(CpuContext& c, uint32_t id) {
  auto& records = c.runtime->timers.records;
  std::erase_if(records, [id](const TimerRecord& r) { return r.id == id; });
  return 0;
}

// Windows copies no more than the record, and only inside guest memory.
uint32_t midi_out_get_dev_caps(CpuContext& c, uint32_t, uint32_t record, uint32_t size) {
  const uint64_t n = std::min<uint64_t>({size, kMidiOutCapsSize, (1ull << 32) - record});
  std::memset(guest_span(c, record, n), 0, n);
  return 0;
}

uint32_t midi_out_prepare_header(CpuContext& c, uint32_t, uint32_t header, uint32_t) {
  w32(c, header + 16, r32(c, header + 16) | kMidiHeaderPrepared);
  return 0;
}

uint32_t midi_out_unprepare_header(CpuContext& c, uint32_t, uint32_t header, uint32_t) {
  w32(c, header + 16, r32(c, header + 16) & ~kMidiHeaderPrepared);
  return 0;
}

uint32_t midi_stream_open(CpuContext& c, uint32_t handle_address, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  w32(c, handle_address, HandleCounter(*c.runtime));
  return 0;
}

using Named = NamedHandler;

constexpr Named kWinmm[] = {
    {"timeGetTime", std_handler<&time_get_time, 0>},
    {"timeBeginPeriod", &constant_handler<0, 4>},
    {"timeEndPeriod", &constant_handler<0, 4>},
    {"timeSetEvent", std_handler<&time_set_event, 20>},
    {"timeKillEvent", std_handler<&time_kill_event, 4>},
    {"midiOutGetDevCapsA", std_handler<&midi_out_get_dev_caps, 12>},
    {"midiOutPrepareHeader", std_handler<&midi_out_prepare_header, 12>},
    {"midiOutUnprepareHeader", std_handler<&midi_out_unprepare_header, 12>},
    {"midiOutReset", &constant_handler<0, 4>},
    {"midiOutSetVolume", &constant_handler<0, 8>},
    {"midiInGetNumDevs", &constant_handler<0, 0>},
    {"midiInGetDevCapsA", &constant_handler<kBadDeviceId, 12>},
    {"midiInOpen", &constant_handler<kBadDeviceId, 20>},
    {"midiInStart", &constant_handler<0, 4>},
    {"midiInClose", &constant_handler<0, 4>},
    {"midiStreamOpen", std_handler<&midi_stream_open, 24>},
    {"midiStreamClose", &constant_handler<0, 4>},
    {"midiStreamOut", &constant_handler<0, 12>},
    {"midiStreamPause", &constant_handler<0, 4>},
    {"midiStreamRestart", &constant_handler<0, 4>},
    {"midiStreamStop", &constant_handler<0, 4>},
    {"midiStreamProperty", &constant_handler<0, 12>},
};

}  // namespace

void set_joystick_handlers(const JoystickHandlers& handlers) { joystick = handlers; }

GuestApiHandler resolve_winmm(std::string_view name) {
  if (GuestApiHandler h = find_handler(kWinmm, name)) return h;
  if (name == "joyGetNumDevs") return joystick.get_num_devs;
  if (name == "joyGetDevCapsA") return joystick.get_dev_caps;
  if (name == "joyGetPosEx") return joystick.get_pos_ex;
  return nullptr;
}

}  // namespace recomp

#include "engine/platform/midi/midi.h"

#include <cstring>
#include <string>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/services.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {
namespace {

using Caps = MidiDeviceCaps;

constexpr uint32_t kDataMessage = 0x3c3;  // MIM_DATA
constexpr uint32_t kNoteOn = 0x90;
constexpr uint32_t kNoteOff = 0x80;
constexpr int32_t kNoteToKey = 157;
constexpr int32_t kFirstKey = 217;
constexpr int32_t kLastKey = 255;
constexpr uint32_t kCallbackFunction = 0x30000;  // CALLBACK_FUNCTION
constexpr uint32_t kMidiBlockBytes = 4 + kMidiDeviceRecords * Caps::kSize + 4;

int32_t integer_of(const CpuContext& c, uint32_t variable) {
  return static_cast<int32_t>(r32(c, r32(c, variable) + ConsoleVariable::kInteger));
}

uint32_t caps_record(uint32_t index) { return kMidiDeviceCaps + index * Caps::kSize; }

void queue_key(CpuContext& c, int32_t key, int32_t down) {
  call_c(c, service::kQueueSystemEvent, r32(c, kLastMessageTime), 1, key, down, 0, 0);
}

}  // namespace

void StartMidiInput(CpuContext& c) {
  const double on = call_c<double>(c, service::kGetVariableValue, kMidiName);
  if (x87::cmp(on, ldf(c, kFloatZero)) == x87::Order::Equal) return;

  // The table has eight records; a larger count would fill past it and into the device handle.
  uint32_t count = call_import<uint32_t>(c, import_slot::kMidiInGetNumDevs);
  if (count > kMidiDeviceRecords) {
    note_mended("StartMidiInput", std::to_string(count) + " MIDI devices reported, the table keeps 8");
    count = kMidiDeviceRecords;
  }
  w32(c, kMidiDeviceCount, count);
  for (uint32_t i = 0; i < count; ++i)
    call_import<uint32_t>(c, import_slot::kMidiInGetDevCaps, i, caps_record(i), Caps::kSize);

  const int32_t device = integer_of(c, kMidiDeviceVariable);
  const uint32_t result =
      call_import<uint32_t>(c, import_slot::kMidiInOpen, kMidiHandle, device,
                            static_cast<uint32_t>(kMidiInputCallback.address), 0u, kCallbackFunction);
  if (result == 0) {
    call_import<uint32_t>(c, import_slot::kMidiInStart, r32(c, kMidiHandle));
    return;
  }
  const double number = ldf(c, r32(c, kMidiDeviceVariable) + ConsoleVariable::kFloat);
  const auto index = static_cast<int32_t>(static_cast<uint32_t>(x87_truncate_to_int64(c, number)));
  // The message shows the chosen device's record; a number that names none gets an empty one
  // rather than bytes from beyond the table.
  const bool listed = index >= 0 && index < static_cast<int32_t>(count);
  if (!listed)
    note_mended("StartMidiInput", "device " + std::to_string(index) + " has no record, printed without a name");
  print_message(c, kMidiOpenFailedFormat, device, InSlot<Caps::kSize>{[&](CpuContext& g, uint32_t at) {
                  uint8_t* to = guest_span(g, at, Caps::kSize);
                  if (listed)
                    std::memcpy(to, guest_span(g, caps_record(static_cast<uint32_t>(index)), Caps::kSize), Caps::kSize);
                  else
                    std::memset(to, 0, Caps::kSize);
                }});
}

void StopMidiInput(CpuContext& c) {
  const uint32_t handle = r32(c, kMidiHandle);
  if (handle != 0) call_import<uint32_t>(c, import_slot::kMidiInClose, handle);
  std::memset(guest_span(c, kMidiDeviceCount, kMidiBlockBytes), 0, kMidiBlockBytes);
}

void MidiInfoCommand(CpuContext& c) {
  print_message(c, kMidiSwitchFormat, integer_of(c, kMidiVariable) != 0 ? kMidiOnText : kMidiOffText);
  print_message(c, kMidiChannelFormat, integer_of(c, kMidiChannelVariable));
  print_message(c, kMidiDeviceNumberFormat, integer_of(c, kMidiDeviceVariable));
  const auto count = static_cast<int32_t>(r32(c, kMidiDeviceCount));
  print_message(c, kMidiCountFormat, count);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = caps_record(static_cast<uint32_t>(i));
    const double chosen = call_c<double>(c, service::kGetVariableValue, kMidiDeviceName);
    const bool mark = x87::cmp(chosen, static_cast<double>(i)) == x87::Order::Equal;
    print_message(c, mark ? kMidiChosenMark : kMidiOtherMark);
    print_message(c, kMidiDeviceFormat, i, record + Caps::kName);
    print_message(c, kMidiMakerFormat, uint32_t{r16(c, record + Caps::kMaker)});
    print_message(c, kMidiProductFormat, uint32_t{r16(c, record + Caps::kProduct)});
    print_message(c, kLineEndText);
  }
}

// The multimedia library would call this on its own thread; this system never opens a device,
// so it runs only when called directly.
void MidiInputCallback(CpuContext& c, uint32_t, uint32_t message, uint32_t, uint32_t first, uint32_t) {
  if (message != kDataMessage) return;
  const uint32_t status = first & 0xff;
  const auto note = static_cast<int32_t>((first >> 8) & 0xff);
  const auto velocity = static_cast<int32_t>((first >> 16) & 0xff);
  const bool channel = static_cast<int32_t>(status & 0x0f) + 1 == integer_of(c, kMidiChannelVariable);
  if (!channel) return;
  if ((status & 0xf0) == kNoteOn)
    call_c<void, kMidiNoteOn>(c, note, velocity);
  else if ((status & 0xf0) == kNoteOff)
    call_c<void, kMidiNoteOff>(c, note);
}

void MidiNoteOff(CpuContext& c, int32_t note) {
  const int32_t key = note + kNoteToKey;
  if (key >= kFirstKey && key <= kLastKey) queue_key(c, key, 0);
}

void MidiNoteOn(CpuContext& c, int32_t note, int32_t velocity) {
  if (velocity == 0) {
    call_c<void, kMidiNoteOff>(c, note);
    return;
  }
  const int32_t key = note + kNoteToKey;
  if (key >= kFirstKey && key <= kLastKey) queue_key(c, key, 1);
}

std::vector<DispatchEntry> midi_entries() {
  return {kMidiInfoCommand, kStartMidiInput, kMidiInputCallback, kMidiNoteOff, kMidiNoteOn, kStopMidiInput};
}

}  // namespace recomp::engine

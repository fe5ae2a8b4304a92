#pragma once
// MIDI input: notes 60 to 98 of one channel of a MIDI keyboard become the engine keys 217 to
// 255. The multimedia library calls the callback; a console command lists the devices.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The multimedia library's MIDI input capabilities (44 bytes).
struct MidiDeviceCaps {
  static constexpr uint32_t kMaker = 0;    // uint16
  static constexpr uint32_t kProduct = 2;  // uint16
  static constexpr uint32_t kName = 8;     // char[32]
  static constexpr uint32_t kSize = 44;
};

// The table at kMidiDeviceCaps holds this many records.
inline constexpr uint32_t kMidiDeviceRecords = 8;

void StartMidiInput(CpuContext& c);
void StopMidiInput(CpuContext& c);
void MidiInfoCommand(CpuContext& c);
void MidiInputCallback(CpuContext& c, uint32_t device, uint32_t message, uint32_t instance, uint32_t first,
                         uint32_t second);
void MidiNoteOn(CpuContext& c, int32_t note, int32_t velocity);
void MidiNoteOff(CpuContext& c, int32_t note);

inline constexpr DispatchEntry kMidiInfoCommand = c_entry<0x457c20, &MidiInfoCommand>;  // command handler
inline constexpr DispatchEntry kStartMidiInput = c_entry<0x457d40, &StartMidiInput>;
inline constexpr DispatchEntry kMidiInputCallback = std_entry<0x457e10, &MidiInputCallback, 20>;
inline constexpr DispatchEntry kMidiNoteOff = c_entry<0x457e90, &MidiNoteOff>;
inline constexpr DispatchEntry kMidiNoteOn = c_entry<0x457ec0, &MidiNoteOn>;
inline constexpr DispatchEntry kStopMidiInput = c_entry<0x457f10, &StopMidiInput>;

std::vector<DispatchEntry> midi_entries();

}  // namespace recomp::engine

#pragma once
// The engine frame and its event loop. Every frame drains the engine's events (keys, characters,
// mouse and joystick movement, typed lines, packets) until an empty event gives the time; that
// time, not a clock of its own, paces the frame, so a recorded event journal replays a run with
// the same frame times. Between the system event queue and the loop sit the journal (record or
// replay) and a small ring of events read early by GetEngineMilliseconds.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

inline constexpr int32_t kPushedEventRingSize = 64;
// The largest event data the engine makes: a packet's 49,152 bytes after its 20-byte sender.
inline constexpr int32_t kLargestEventData = 49172;
inline constexpr uint32_t kNetAddressSize = 20;
inline constexpr uint32_t kConfigurationNameSize = 64;  // WriteConfigurationCommand's copy of the name

// Values of the journal variable.
namespace journal_mode {
inline constexpr int32_t kRecord = 1;
inline constexpr int32_t kReplay = 2;
}  // namespace journal_mode

// Event loop and journal.
void InitEventJournal(CpuContext& c);
uint32_t GetJournaledEvent(CpuContext& c, uint32_t out);
void PushEngineEvent(CpuContext& c, uint32_t event);
uint32_t GetEngineEvent(CpuContext& c, uint32_t out);
void RunServerPacket(CpuContext& c, uint32_t sender, uint32_t message);
int32_t RunEventLoop(CpuContext& c);
int32_t GetEngineMilliseconds(CpuContext& c);

// The frame.
void ToggleFlagVariable(CpuContext& c);
void SaveConfiguration(CpuContext& c, uint32_t name);
void SaveConfigurationIfChanged(CpuContext& c);
void WriteConfigurationCommand(CpuContext& c);
int32_t ComputeFrameTime(CpuContext& c, int32_t msec);
void RunFrame(CpuContext& c);

inline constexpr DispatchEntry kInitEventJournal = c_entry<0x42da40, &InitEventJournal>;
inline constexpr DispatchEntry kGetJournaledEvent = c_entry<0x42db20, &GetJournaledEvent>;
inline constexpr DispatchEntry kPushEngineEvent = c_entry<0x42dc40, &PushEngineEvent>;
inline constexpr DispatchEntry kGetEngineEvent = c_entry<0x42dcc0, &GetEngineEvent>;
inline constexpr DispatchEntry kRunServerPacket = c_entry<0x42dd20, &RunServerPacket>;
inline constexpr DispatchEntry kRunEventLoop = c_entry<0x42dd90, &RunEventLoop>;
inline constexpr DispatchEntry kGetEngineMilliseconds = c_entry<0x42e010, &GetEngineMilliseconds>;
inline constexpr DispatchEntry kToggleFlagVariable = c_entry<0x42e060, &ToggleFlagVariable>;  // command handler
inline constexpr DispatchEntry kSaveConfiguration = c_entry<0x42e650, &SaveConfiguration>;
inline constexpr DispatchEntry kSaveConfigurationIfChanged = c_entry<0x42e710, &SaveConfigurationIfChanged>;
inline constexpr DispatchEntry kWriteConfigurationCommand = c_entry<0x42e750, &WriteConfigurationCommand>;  // handler
inline constexpr DispatchEntry kComputeFrameTime = c_entry<0x42e7c0, &ComputeFrameTime>;
// Behind the frame override (run_frame_with_error_recovery): called by address only.
inline constexpr DispatchEntry kRunFrame = c_entry<0x42e850, &RunFrame>;

std::vector<DispatchEntry> frame_entries();

}  // namespace recomp::engine

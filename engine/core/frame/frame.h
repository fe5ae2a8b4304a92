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
void init_event_journal(CpuContext& c);
uint32_t get_journaled_event(CpuContext& c, uint32_t out);
void push_engine_event(CpuContext& c, uint32_t event);
uint32_t get_engine_event(CpuContext& c, uint32_t out);
void run_server_packet(CpuContext& c, uint32_t sender, uint32_t message);
int32_t run_event_loop(CpuContext& c);
int32_t get_engine_milliseconds(CpuContext& c);

// The frame.
void toggle_flag_variable(CpuContext& c);
void save_configuration(CpuContext& c, uint32_t name);
void save_configuration_if_changed(CpuContext& c);
void write_configuration_command(CpuContext& c);
int32_t compute_frame_time(CpuContext& c, int32_t msec);
void run_frame(CpuContext& c);

inline constexpr DispatchEntry kInitEventJournal = c_entry<0x42da40, &init_event_journal>;
inline constexpr DispatchEntry kGetJournaledEvent = c_entry<0x42db20, &get_journaled_event>;
inline constexpr DispatchEntry kPushEngineEvent = c_entry<0x42dc40, &push_engine_event>;
inline constexpr DispatchEntry kGetEngineEvent = c_entry<0x42dcc0, &get_engine_event>;
inline constexpr DispatchEntry kRunServerPacket = c_entry<0x42dd20, &run_server_packet>;
inline constexpr DispatchEntry kRunEventLoop = c_entry<0x42dd90, &run_event_loop>;
inline constexpr DispatchEntry kGetEngineMilliseconds = c_entry<0x42e010, &get_engine_milliseconds>;
inline constexpr DispatchEntry kToggleFlagVariable = c_entry<0x42e060, &toggle_flag_variable>;  // command handler
inline constexpr DispatchEntry kSaveConfiguration = c_entry<0x42e650, &save_configuration>;
inline constexpr DispatchEntry kSaveConfigurationIfChanged = c_entry<0x42e710, &save_configuration_if_changed>;
inline constexpr DispatchEntry kWriteConfigurationCommand = c_entry<0x42e750, &write_configuration_command>;  // handler
inline constexpr DispatchEntry kComputeFrameTime = c_entry<0x42e7c0, &compute_frame_time>;
// Behind the frame override (run_frame_with_error_recovery): called by address only.
inline constexpr DispatchEntry kRunFrame = c_entry<0x42e850, &run_frame>;

std::vector<DispatchEntry> frame_entries();

}  // namespace recomp::engine

#pragma once
// The engine's start-up: InitEngine in its fixed order (command line split into start-up lines,
// core services, configuration files with the command line's settings laid over them, the core
// variables, platform, network channels, server and client), the four routines over the start-up
// lines, and the debugging commands it registers.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

inline constexpr int32_t kStartupLineLimit = 32;
inline constexpr uint32_t kStartupConfigurationNameSize = 128;
// What the fault test writes, and where.
inline constexpr uint32_t kFaultTestAddress = 0;
inline constexpr uint32_t kFaultTestValue = 0x12345678;

void InitEngine(CpuContext& c, uint32_t command_line);
void SplitStartupCommandLine(CpuContext& c, uint32_t text);
int32_t FindSafeStartCommand(CpuContext& c);
void ApplyStartupSettings(CpuContext& c, uint32_t name);
int32_t AppendStartupCommands(CpuContext& c);
void ErrorTestCommand(CpuContext& c);
void FaultTestCommand(CpuContext& c);
void FreezeCommand(CpuContext& c);

inline constexpr DispatchEntry kSplitStartupCommandLine = c_entry<0x42d510, &SplitStartupCommandLine>;
inline constexpr DispatchEntry kFindSafeStartCommand = c_entry<0x42d560, &FindSafeStartCommand>;
inline constexpr DispatchEntry kApplyStartupSettings = c_entry<0x42d5e0, &ApplyStartupSettings>;
inline constexpr DispatchEntry kAppendStartupCommands = c_entry<0x42d6d0, &AppendStartupCommands>;
inline constexpr DispatchEntry kInitEngine = c_entry<0x42e0b0, &InitEngine>;
inline constexpr DispatchEntry kErrorTestCommand = c_entry<0x42e5a0, &ErrorTestCommand>;  // command handler
inline constexpr DispatchEntry kFreezeCommand = c_entry<0x42e5d0, &FreezeCommand>;         // command handler
inline constexpr DispatchEntry kFaultTestCommand = c_entry<0x42e640, &FaultTestCommand>;  // command handler

std::vector<DispatchEntry> init_entries();

}  // namespace recomp::engine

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
inline constexpr uint32_t kConfigurationNameSize = 128;
// What the fault test writes, and where.
inline constexpr uint32_t kFaultTestAddress = 0;
inline constexpr uint32_t kFaultTestValue = 0x12345678;

void init_engine(CpuContext& c, uint32_t command_line);
void split_startup_command_line(CpuContext& c, uint32_t text);
int32_t find_safe_start_command(CpuContext& c);
void apply_startup_settings(CpuContext& c, uint32_t name);
int32_t append_startup_commands(CpuContext& c);
void error_test_command(CpuContext& c);
void fault_test_command(CpuContext& c);
void freeze_command(CpuContext& c);

inline constexpr DispatchEntry kSplitStartupCommandLine = c_entry<0x42d510, &split_startup_command_line>;
inline constexpr DispatchEntry kFindSafeStartCommand = c_entry<0x42d560, &find_safe_start_command>;
inline constexpr DispatchEntry kApplyStartupSettings = c_entry<0x42d5e0, &apply_startup_settings>;
inline constexpr DispatchEntry kAppendStartupCommands = c_entry<0x42d6d0, &append_startup_commands>;
inline constexpr DispatchEntry kInitEngine = c_entry<0x42e0b0, &init_engine>;
inline constexpr DispatchEntry kErrorTestCommand = c_entry<0x42e5a0, &error_test_command>;  // command handler
inline constexpr DispatchEntry kFreezeCommand = c_entry<0x42e5d0, &freeze_command>;         // command handler
inline constexpr DispatchEntry kFaultTestCommand = c_entry<0x42e640, &fault_test_command>;  // command handler

std::vector<DispatchEntry> init_entries();

}  // namespace recomp::engine

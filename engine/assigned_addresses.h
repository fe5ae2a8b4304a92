#pragma once
// Guest addresses this project gives to engine functions that have none of their own but whose
// address a native stores into guest memory (an exit routine, a callback). One constant a line,
// with its folder, in 16-byte steps; never reused.
#include <cstdint>

namespace recomp::engine {

inline constexpr uint32_t kAssignedBase = 0xD0000000;  // engine: 0xD0000000-0xD0FFFFF0

// engine/framework (byte order): the conversions that InitByteOrder stores into ByteOrderTable.
inline constexpr uint32_t kKeepBytes16Routine = 0xD0000000;
inline constexpr uint32_t kSwapBytes16Routine = 0xD0000010;
inline constexpr uint32_t kSwapBytes16WordRoutine = 0xD0000020;  // SwapBytes16Wide in the framework
inline constexpr uint32_t kKeepBytes32Routine = 0xD0000030;
inline constexpr uint32_t kSwapBytes32Routine = 0xD0000040;
inline constexpr uint32_t kKeepBytesFloatRoutine = 0xD0000050;
inline constexpr uint32_t kSwapBytesFloatRoutine = 0xD0000060;

// engine/server (game-module interface): RunGameConsoleCommand, which ExecuteCommandLine
// (engine/core/commands) calls by address; the image's own address of it is not known.
inline constexpr uint32_t kRunGameConsoleCommandRoutine = 0xD0000070;

}  // namespace recomp::engine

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

// engine/renderer: ranges for the renderer's folders (one constant a line within each).
inline constexpr uint32_t kGetRendererDataRoutine = 0xD0000080;     // export slot 50
inline constexpr uint32_t kListVideoModesCommandRoutine = 0xD0000090;  // a command handler
inline constexpr uint32_t kRendererInfoCommandRoutine = 0xD00000A0;    // a command handler
// engine/renderer/scene_entities: the flat vertex-lighting routine that LightCurrentEntity stores.
inline constexpr uint32_t kLightVertexesWhiteRoutine = 0xD0000C00;
// engine/renderer/view: 0xD0000100-0xD00001F0; engine/renderer/gl: 0xD0000200-0xD00002F0;
// engine/renderer/images: 0xD0000300-0xD00003F0; engine/renderer/display: 0xD0000400-0xD00004F0;
// engine/platform/sockets: 0xD0000500-0xD00005F0; engine/renderer/shaders: 0xD0000600-0xD00006F0;
// engine/renderer/shader_registry: 0xD0000700-0xD00007F0; engine/renderer/scene: 0xD0000800-0xD00008F0;
// engine/renderer/models: 0xD0000900-0xD00009F0; engine/renderer/backend: 0xD0000A00-0xD0000AF0;
// engine/renderer/world: 0xD0000B00-0xD0000BF0; engine/renderer/scene_entities: 0xD0000C00-0xD0000CF0.

}  // namespace recomp::engine

#pragma once
// The engine image's own entry and its platform start-up: WindowsMain with the endless main loop
// (one input step and one frame a pass), InitPlatform (timer resolution, the two restart
// commands, the system and processor description as variables, input), the millisecond clock,
// and the loading of the game and client-game modules.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

inline constexpr uint32_t kCommandLineSize = 1024;
inline constexpr uint32_t kModulePathSize = 128;

// The 148-byte record GetVersionExA fills (OSVERSIONINFOA).
struct VersionRecord {
  static constexpr uint32_t kRecordSize = 0;
  static constexpr uint32_t kMajor = 4;
  static constexpr uint32_t kMinor = 8;
  static constexpr uint32_t kBuild = 12;
  static constexpr uint32_t kPlatform = 16;
  static constexpr uint32_t kServiceText = 20;  // char[128]
  static constexpr uint32_t kSize = 148;
};

// Processor codes above this one have no entry in the image's index table.
inline constexpr uint32_t kLastProcessorCode = 48;

uint32_t windows_main(CpuContext& c, uint32_t instance, uint32_t previous, uint32_t command_line, int32_t show);
void init_platform(CpuContext& c);
int32_t get_milliseconds(CpuContext& c);

uint32_t load_game_library(CpuContext& c, uint32_t import_table);
void unload_game_library(CpuContext& c);
uint32_t load_client_game_library(CpuContext& c);
void unload_client_game_library(CpuContext& c);

inline constexpr DispatchEntry kUnloadGameLibrary = c_entry<0x458640, &unload_game_library>;
inline constexpr DispatchEntry kLoadGameLibrary = c_entry<0x458670, &load_game_library>;
inline constexpr DispatchEntry kUnloadClientGameLibrary = c_entry<0x458810, &unload_client_game_library>;
inline constexpr DispatchEntry kLoadClientGameLibrary = c_entry<0x458840, &load_client_game_library>;
inline constexpr DispatchEntry kInitPlatform = c_entry<0x458c10, &init_platform>;
inline constexpr DispatchEntry kWindowsMain = std_entry<0x459030, &windows_main, 16>;
inline constexpr DispatchEntry kGetMilliseconds = c_entry<0x45a670, &get_milliseconds>;

std::vector<DispatchEntry> startup_entries();

}  // namespace recomp::engine

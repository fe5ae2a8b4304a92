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

uint32_t WindowsMain(CpuContext& c, uint32_t instance, uint32_t previous, uint32_t command_line, int32_t show);
void InitPlatform(CpuContext& c);
int32_t GetMilliseconds(CpuContext& c);

uint32_t LoadGameLibrary(CpuContext& c, uint32_t import_table);
void UnloadGameLibrary(CpuContext& c);
uint32_t LoadClientGameLibrary(CpuContext& c);
void UnloadClientGameLibrary(CpuContext& c);

inline constexpr DispatchEntry kUnloadGameLibrary = c_entry<0x458640, &UnloadGameLibrary>;
inline constexpr DispatchEntry kLoadGameLibrary = c_entry<0x458670, &LoadGameLibrary>;
inline constexpr DispatchEntry kUnloadClientGameLibrary = c_entry<0x458810, &UnloadClientGameLibrary>;
inline constexpr DispatchEntry kLoadClientGameLibrary = c_entry<0x458840, &LoadClientGameLibrary>;
inline constexpr DispatchEntry kInitPlatform = c_entry<0x458c10, &InitPlatform>;
inline constexpr DispatchEntry kWindowsMain = std_entry<0x459030, &WindowsMain, 16>;
inline constexpr DispatchEntry kGetMilliseconds = c_entry<0x45a670, &GetMilliseconds>;

std::vector<DispatchEntry> startup_entries();

}  // namespace recomp::engine

#pragma once
// The renderer's meeting point with the engine: the versioned entry that hands out the export
// table, shut-down and mode changes, the renderer's console variables and commands, its start-up
// with the GL limits and default state, the release of the GL library and screenshots.
#include <cstdint>
#include <vector>

#include "engine/assigned_addresses.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The interface version the client asks for.
inline constexpr int32_t kRendererInterfaceVersion = 8;
inline constexpr uint32_t kRendererVariableCount = 117;
inline constexpr uint32_t kRendererInfoTextSize = 4096;
inline constexpr uint32_t kBackEndDataSize = 1924060;
inline constexpr uint32_t kWaveTableLength = 1024;

// One row of the video mode table (the engine's data).
struct VideoMode {
  static constexpr uint32_t kDescription = 0;  // char*
  static constexpr uint32_t kWidth = 4;
  static constexpr uint32_t kHeight = 8;
  static constexpr uint32_t kPixelAspect = 12;  // float
  static constexpr uint32_t kSize = 16;
};

// The screenshot file's header.
inline constexpr uint32_t kTgaHeaderSize = 18;

uint32_t RendererEntry(CpuContext& c, int32_t version, uint32_t imports);
void ShutdownRenderer(CpuContext& c, int32_t destroy_window);
int32_t InitRenderer(CpuContext& c, int32_t mode, uint32_t config_out);
int32_t RestartRenderer(CpuContext& c, int32_t value, uint32_t config_out);
uint32_t GetRendererData(CpuContext& c);

void RegisterRendererVariables(CpuContext& c);
void CheckVariableRange(CpuContext& c, uint32_t variable, float minimum, float maximum, int32_t integral);

void InitRendererCore(CpuContext& c);
void SetDefaultGLState(CpuContext& c);
void CheckGLErrors(CpuContext& c);
int32_t GetVideoModeSize(CpuContext& c, uint32_t width_out, uint32_t height_out, uint32_t aspect_out, int32_t mode);
void BuildRendererInfoText(CpuContext& c, uint32_t text);
void AppendFormattedText(CpuContext& c, uint32_t destination, int32_t size, uint32_t format, VaArgs args);
void ListVideoModesCommand(CpuContext& c);
void RendererInfoCommand(CpuContext& c);

void UnbindGLFunctions(CpuContext& c);

void ScreenshotCommand(CpuContext& c);
void WriteScreenshot(CpuContext& c, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t name);
void WriteScaledScreenshot(CpuContext& c, uint32_t name, int32_t width, int32_t height);

inline constexpr DispatchEntry kCheckGLErrors = c_entry<0x45fc70, &CheckGLErrors>;
inline constexpr DispatchEntry kGetVideoModeSize = c_entry<0x45fe20, &GetVideoModeSize>;  // GetModeInfo
inline constexpr DispatchEntry kScreenshotCommand = c_entry<0x460220, &ScreenshotCommand>;
inline constexpr DispatchEntry kSetDefaultGLState = c_entry<0x4605d0, &SetDefaultGLState>;  // SetDefaultGlState
inline constexpr DispatchEntry kInitRenderer = c_entry<0x460b70, &InitRenderer>;
inline constexpr DispatchEntry kRestartRenderer = c_entry<0x460ba0, &RestartRenderer>;
inline constexpr DispatchEntry kRegisterRendererVariables = c_entry<0x460bd0, &RegisterRendererVariables>;
inline constexpr DispatchEntry kInitRendererCore = c_entry<0x461960, &InitRendererCore>;
inline constexpr DispatchEntry kShutdownRenderer = c_entry<0x461c60, &ShutdownRenderer>;
inline constexpr DispatchEntry kRendererEntry = c_entry<0x461d60, &RendererEntry>;
inline constexpr DispatchEntry kUnbindGLFunctions = c_entry<0x4647e0, &UnbindGLFunctions>;
// Stored in guest memory (export slot 50, command records): project-assigned addresses.
inline constexpr DispatchEntry kGetRendererData = c_entry<kGetRendererDataRoutine, &GetRendererData>;
inline constexpr DispatchEntry kListVideoModesCommand = c_entry<kListVideoModesCommandRoutine, &ListVideoModesCommand>;
inline constexpr DispatchEntry kRendererInfoCommand = c_entry<kRendererInfoCommandRoutine, &RendererInfoCommand>;
// Only natives call these.
inline constexpr DispatchEntry kCheckVariableRange = c_entry<0, &CheckVariableRange>;
inline constexpr DispatchEntry kBuildRendererInfoText = c_entry<0, &BuildRendererInfoText>;
inline constexpr DispatchEntry kAppendFormattedText = c_entry<0, &AppendFormattedText>;
inline constexpr DispatchEntry kWriteScreenshot = c_entry<0, &WriteScreenshot>;
inline constexpr DispatchEntry kWriteScaledScreenshot = c_entry<0, &WriteScaledScreenshot>;

// The address that holds the ConsoleVariable pointer of a registration row (1-117).
uint32_t renderer_variable_slot(CpuContext& c, uint32_t row);

// The image's name and own default text of a row (1-117), 0 where this project supplies them.
uint32_t renderer_variable_image_name(uint32_t row);
uint32_t renderer_variable_image_default(uint32_t row);

// The export table's contents, slot by slot.
extern const uint32_t kRendererExports[51];

std::vector<DispatchEntry> renderer_entry_entries();

}  // namespace recomp::engine

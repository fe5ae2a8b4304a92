#pragma once
// The engine's own system console window (a text buffer, an input line, copy/clear/quit buttons,
// and after a fatal error an error box in place of the input line), the text output into it, and
// the fatal-error path that shows it and then only pumps window messages until the user quits.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

inline constexpr uint32_t kConsoleErrorTextSize = 80;
inline constexpr uint32_t kConsoleTypedSize = 512;
inline constexpr int32_t kConsoleTypedRoom = 507;    // characters of typed lines kept before their line ends
inline constexpr int32_t kConsoleAppendMax = 16383;  // an appended text keeps its last characters
inline constexpr int32_t kConsoleBufferMax = 32767;  // characters in the buffer before it is replaced
inline constexpr uint32_t kFatalMessageSize = 4096;

// Child window ids of the console.
namespace console_id {
inline constexpr uint32_t kCopy = 1;
inline constexpr uint32_t kQuit = 2;
inline constexpr uint32_t kClear = 3;
inline constexpr uint32_t kErrorBox = 10;
inline constexpr uint32_t kBuffer = 100;
inline constexpr uint32_t kInputLine = 101;
}  // namespace console_id

[[noreturn]] void ShowSystemErrorAndExit(CpuContext& c, uint32_t format, VaArgs args);
void PrintToSystemConsole(CpuContext& c, uint32_t text);
void SendTextToDebugger(CpuContext& c, uint32_t text);
void AppendConsoleText(CpuContext& c, uint32_t text);
void SetConsoleErrorText(CpuContext& c, uint32_t text);
void CreateSystemConsole(CpuContext& c);
uint32_t SystemConsoleProcedure(CpuContext& c, uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam);
uint32_t ConsoleInputLineProcedure(CpuContext& c, uint32_t window, uint32_t message, uint32_t wparam,
                                      uint32_t lparam);
void DestroySystemConsole(CpuContext& c);
void ShowSystemConsole(CpuContext& c, int32_t level, int32_t quit_on_close);
uint32_t ReadConsoleInput(CpuContext& c);

inline constexpr DispatchEntry kShowSystemErrorAndExit = c_entry<0x457f40, &ShowSystemErrorAndExit>;
// PrintToSystemConsole and SendTextToDebugger are carried inline by their callers as well.
inline constexpr DispatchEntry kPrintToSystemConsole = c_entry<0x458000, &PrintToSystemConsole>;
inline constexpr DispatchEntry kSendTextToDebugger = c_entry<0x458010, &SendTextToDebugger>;
inline constexpr DispatchEntry kConsoleInputLineProcedure = std_entry<0x45e990, &ConsoleInputLineProcedure, 16>;
inline constexpr DispatchEntry kCreateSystemConsole = c_entry<0x45eac0, &CreateSystemConsole>;
inline constexpr DispatchEntry kSystemConsoleProcedure = std_entry<0x45ee10, &SystemConsoleProcedure, 16>;
inline constexpr DispatchEntry kDestroySystemConsole = c_entry<0x45f1b0, &DestroySystemConsole>;
inline constexpr DispatchEntry kShowSystemConsole = c_entry<0x45f1f0, &ShowSystemConsole>;
inline constexpr DispatchEntry kReadConsoleInput = c_entry<0x45f270, &ReadConsoleInput>;
inline constexpr DispatchEntry kAppendConsoleText = c_entry<0x45f2c0, &AppendConsoleText>;
inline constexpr DispatchEntry kSetConsoleErrorText = c_entry<0x45f3f0, &SetConsoleErrorText>;

std::vector<DispatchEntry> console_entries();

}  // namespace recomp::engine

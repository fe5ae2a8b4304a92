#pragma once
// The engine's command system: the command text buffer and its executor, the one argument table
// that every command handler reads, the registry of commands, aliases and the dispatch of a line,
// the print redirect, and the command system's own six commands. Records and lists live in guest
// memory; handlers are guest addresses, called through the dispatcher.
#include <cstdint>
#include <vector>

#include "engine/globals.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The command buffer's text area; kCommandBuffer's MessageBuffer record points at it.
inline constexpr int32_t kCommandBufferSize = 8192;

// At kCommandArgCount: the arguments of the current line, replaced by every tokenization.
struct CommandArgumentTable {
  static constexpr uint32_t kCount = 0;        // int32, 0-256
  static constexpr uint32_t kArguments = 4;    // char*[256], into the text area
  static constexpr uint32_t kText = 0x404;     // char[1280]: the texts, each with its terminator
  static constexpr uint32_t kSize = 0x904;
  static constexpr int32_t kMaxArguments = 256;
  static constexpr uint32_t kTextSize = 1280;
};

// kCommandArgLineBuffer holds at most this many characters and the terminator.
inline constexpr uint32_t kCommandArgLineSize = 1024;

// One registered name (tracked memory, tag 8), in the list at kCommandList, most recently used first.
struct CommandRecord {
  static constexpr uint32_t kNext = 0;     // CommandRecord*
  static constexpr uint32_t kName = 4;     // char*: the record's own copy
  static constexpr uint32_t kHandler = 8;  // guest code, no arguments; 0: listed only, the line goes on
  static constexpr uint32_t kSize = 12;
};

// One alias (tracked memory, tag 8), in the list at kAliasList, newest first.
struct AliasRecord {
  static constexpr uint32_t kNext = 0;      // AliasRecord*
  static constexpr uint32_t kName = 4;      // char[32], at most 31 characters
  static constexpr uint32_t kValue = 36;    // char*: a copy of the alias text
  static constexpr uint32_t kSize = 40;
  static constexpr uint32_t kNameSize = 32;
};

// The alias values' buffers: at most 1,023 characters and the terminator.
inline constexpr uint32_t kAliasValueSize = 1024;

// Where PrintMessage collects its text while a redirect is active (three loose globals).
struct PrintRedirect {
  static constexpr uint32_t kBuffer = kPrintRedirectBuffer;  // char*: 0 when no redirect is active
  static constexpr uint32_t kSize = kPrintRedirectSize;      // uint32: the buffer's size in bytes
  static constexpr uint32_t kFlush = kPrintRedirectFlush;    // guest code (buffer): sends the text on
};

// The sixteenth alias expansion of one buffer run is refused.
inline constexpr int32_t kAliasExpansionLimit = 16;

// Command text buffer.
void InitCommandBuffer(CpuContext& c);
void AppendCommandText(CpuContext& c, uint32_t text);
void InsertCommandText(CpuContext& c, uint32_t text);
void ExecuteCommandText(CpuContext& c, int32_t mode, uint32_t text);
void ExecuteCommandBuffer(CpuContext& c, int32_t elapsed);
void RunWaitCommand(CpuContext& c);

// Arguments and registry.
void TokenizeCommandLine(CpuContext& c, uint32_t text);
int32_t GetCommandArgCount(CpuContext& c);
uint32_t GetCommandArg(CpuContext& c, int32_t index);
uint32_t GetCommandArgLine(CpuContext& c);
void AddCommand(CpuContext& c, uint32_t name, uint32_t handler);
void RemoveCommand(CpuContext& c, uint32_t name);
uint32_t CompleteCommandName(CpuContext& c, uint32_t partial, int32_t index);
void ExecuteCommandLine(CpuContext& c, uint32_t text);
void BeginPrintRedirect(CpuContext& c, uint32_t buffer, uint32_t size, uint32_t flush);
void EndPrintRedirect(CpuContext& c);

// The command system's commands.
void RegisterCommandSystemCommands(CpuContext& c);
void RunListCommandsCommand(CpuContext& c);
void RunScriptFileCommand(CpuContext& c);
void RunVariableTextCommand(CpuContext& c);
void run_print_arguments_command(CpuContext& c);
void RunAliasCommand(CpuContext& c);
void SetCommandAlias(CpuContext& c, uint32_t name, uint32_t value);
void WriteCommandAliases(CpuContext& c, uint32_t file);

inline constexpr DispatchEntry kRunWaitCommand = c_entry<0x42c410, &RunWaitCommand>;  // command handler
inline constexpr DispatchEntry kInitCommandBuffer = c_entry<0x42c440, &InitCommandBuffer>;
inline constexpr DispatchEntry kAppendCommandText = c_entry<0x42c460, &AppendCommandText>;
inline constexpr DispatchEntry kInsertCommandText = c_entry<0x42c4b0, &InsertCommandText>;
inline constexpr DispatchEntry kExecuteCommandText = c_entry<0x42c540, &ExecuteCommandText>;
inline constexpr DispatchEntry kExecuteCommandBuffer = c_entry<0x42c590, &ExecuteCommandBuffer>;
inline constexpr DispatchEntry kRunScriptFileCommand = c_entry<0x42c690, &RunScriptFileCommand>;  // handler
inline constexpr DispatchEntry kRunVariableTextCommand = c_entry<0x42c740, &RunVariableTextCommand>;  // handler
inline constexpr DispatchEntry kRunPrintArgumentsCommand =
    c_entry<0x42c780, &run_print_arguments_command>;  // command handler
inline constexpr DispatchEntry kSetCommandAlias = c_entry<0x42c7c0, &SetCommandAlias>;
inline constexpr DispatchEntry kRunAliasCommand = c_entry<0x42c8a0, &RunAliasCommand>;  // command handler
inline constexpr DispatchEntry kWriteCommandAliases = c_entry<0x42cab0, &WriteCommandAliases>;
inline constexpr DispatchEntry kGetCommandArgCount = c_entry<0x42cb50, &GetCommandArgCount>;
inline constexpr DispatchEntry kGetCommandArg = c_entry<0x42cb60, &GetCommandArg>;
inline constexpr DispatchEntry kGetCommandArgLine = c_entry<0x42cb80, &GetCommandArgLine>;
inline constexpr DispatchEntry kTokenizeCommandLine = c_entry<0x42cc30, &TokenizeCommandLine>;
inline constexpr DispatchEntry kAddCommand = c_entry<0x42cd30, &AddCommand>;
inline constexpr DispatchEntry kRemoveCommand = c_entry<0x42cdd0, &RemoveCommand>;
inline constexpr DispatchEntry kCompleteCommandName = c_entry<0x42ce30, &CompleteCommandName>;
inline constexpr DispatchEntry kExecuteCommandLine = c_entry<0x42cec0, &ExecuteCommandLine>;
inline constexpr DispatchEntry kRunListCommandsCommand = c_entry<0x42cfd0, &RunListCommandsCommand>;  // handler
inline constexpr DispatchEntry kRegisterCommandSystemCommands = c_entry<0x42d040, &RegisterCommandSystemCommands>;
inline constexpr DispatchEntry kBeginPrintRedirect = c_entry<0x42d0a0, &BeginPrintRedirect>;
inline constexpr DispatchEntry kEndPrintRedirect = c_entry<0x42d0d0, &EndPrintRedirect>;

std::vector<DispatchEntry> commands_entries();

}  // namespace recomp::engine

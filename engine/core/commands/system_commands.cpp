// The command system's own commands (script files, variable text, printing the arguments, the
// wait, aliases, the command list) and the alias services for the interface and the configuration.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/commands/commands.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/paths/paths.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_strings.h"

namespace recomp::engine {
namespace {

using AR = AliasRecord;

constexpr uint32_t kAliasValueMax = kAliasValueSize - 1;  // characters

int32_t argument_count(CpuContext& c) { return call_c<int32_t, kGetCommandArgCount>(c); }
uint32_t argument(CpuContext& c, int32_t i) { return call_c<uint32_t, kGetCommandArg>(c, i); }

void put_guest_text(CpuContext& c, uint32_t at, const std::string& text) {
  std::memcpy(guest_span(c, at, text.size() + 1), text.c_str(), text.size() + 1);
}

// The alias of that exact name (letter case counts), its old value freed; or a new record at the
// head of the list. The name is copied in either case. 0 when the name is too long.
uint32_t alias_record_for(CpuContext& c, uint32_t name) {
  const std::string wanted = read_guest_bytes(c, name);
  if (wanted.size() >= AR::kNameSize) {
    print_message(c, kAliasNameTooLongText);
    return 0;
  }
  uint32_t record = r32(c, kAliasList);
  while (record != 0 && read_guest_bytes(c, record + AR::kName) != wanted) record = r32(c, record + AR::kNext);
  if (record != 0) {
    call_c<void, kFreeMemory>(c, r32(c, record + AR::kValue));
  } else {
    record = call_c<uint32_t, kAllocateMemory>(c, static_cast<int32_t>(AR::kSize), memory_tag::kCommands);
    w32(c, record + AR::kNext, r32(c, kAliasList));
    w32(c, kAliasList, record);
  }
  put_guest_text(c, record + AR::kName, wanted);
  return record;
}

// The value's copy, and the configuration is due to be saved.
void store_alias_value(CpuContext& c, uint32_t record, uint32_t value) {
  w32(c, record + AR::kValue, call_c<uint32_t>(c, service::kCopyString, value));
  w32(c, kModifiedVariableFlags, r32(c, kModifiedVariableFlags) | 1u);
}

}  // namespace

void RegisterCommandSystemCommands(CpuContext& c) {
  const uint32_t names[] = {kListCommandsName,          kScriptFileCommandName, kVariableTextCommandName,
                            kPrintArgumentsCommandName, kWaitCommandName,       kAliasCommandName};
  const uint32_t handlers[] = {kRunListCommandsCommand.address, kRunScriptFileCommand.address,
                               kRunVariableTextCommand.address, kRunPrintArgumentsCommand.address,
                               kRunWaitCommand.address,         kRunAliasCommand.address};
  for (size_t i = 0; i < 6; ++i) call_c<void, kAddCommand>(c, names[i], handlers[i]);
}

void RunScriptFileCommand(CpuContext& c) {
  if (argument_count(c) != 2) {
    print_message(c, kScriptUsageText);
    return;
  }
  Local name(c, 64);
  Local text(c, 4);
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, name.address(), argument(c, 1), 64);
  call_c<void, kAppendMissingExtension>(c, name.address(), 64, kScriptExtension);
  call_c<int32_t>(c, service::kLoadFile, name.address(), text.address());
  const uint32_t loaded = r32(c, text.address());
  if (loaded == 0) {
    print_message(c, kScriptMissingFormat, argument(c, 1));
    return;
  }
  print_message(c, kScriptRunningFormat, argument(c, 1));
  call_c<void, kInsertCommandText>(c, loaded);
  call_c(c, service::kFreeFile, loaded);
}

void RunVariableTextCommand(CpuContext& c) {
  if (argument_count(c) != 2) {
    print_message(c, kVariableTextUsageText);
    return;
  }
  const uint32_t value = call_c<uint32_t>(c, service::kGetVariableString, argument(c, 1));
  call_c<void, kInsertCommandText>(c, call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kTextLineFormat, value));
}

void run_print_arguments_command(CpuContext& c) {
  for (int32_t i = 1; i < argument_count(c); ++i) print_message(c, kPrintArgumentFormat, argument(c, i));
  print_message(c, kLineEndText);
}

void RunAliasCommand(CpuContext& c) {
  const int32_t count = argument_count(c);
  if (count == 1) {
    print_message(c, kAliasListHeading);
    for (uint32_t a = r32(c, kAliasList); a != 0; a = r32(c, a + AR::kNext))
      print_message(c, kAliasListFormat, a + AR::kName, r32(c, a + AR::kValue));
    return;
  }
  const uint32_t record = alias_record_for(c, argument(c, 1));
  if (record == 0) return;

  const std::string separator = read_guest_bytes(c, kBlankText);
  const std::string line_end = read_guest_bytes(c, kLineEndText);
  std::string value;
  for (int32_t i = 2; i < count; ++i) {
    value += read_guest_bytes(c, argument(c, i));
    if (i != count - 1) value += separator;
  }
  // The value's buffer holds 1,023 characters; the words are cut so that the line end, which the
  // configuration's writer drops again, still fits behind them.
  const size_t room = line_end.size() < kAliasValueMax ? kAliasValueMax - line_end.size() : 0;
  if (value.size() > room) {
    note_mended("RunAliasCommand", "alias value cut at " + std::to_string(room) + " characters from " +
                                       std::to_string(value.size()));
    value.resize(room);
  }
  value += line_end;
  value.resize(std::min<size_t>(value.size(), kAliasValueMax));
  Local buffer(c, kAliasValueSize);
  put_guest_text(c, buffer.address(), value);
  store_alias_value(c, record, buffer.address());
}

void SetCommandAlias(CpuContext& c, uint32_t name, uint32_t value) {
  const uint32_t record = alias_record_for(c, name);
  if (record == 0) return;
  // The alias command and the configuration's writer keep values in 1,024-byte buffers.
  const uint32_t length = crt::api<crt::EngineCrt>::strlen(c, value);
  if (length <= kAliasValueMax) {
    store_alias_value(c, record, value);
    return;
  }
  note_mended("SetCommandAlias", "alias value cut at 1,023 characters from " + std::to_string(length));
  Local buffer(c, kAliasValueSize);
  std::memcpy(guest_span(c, buffer.address(), kAliasValueMax), guest_span(c, value, kAliasValueMax), kAliasValueMax);
  w8(c, buffer.address() + kAliasValueMax, 0);
  store_alias_value(c, record, buffer.address());
}

void WriteCommandAliases(CpuContext& c, uint32_t file) {
  Local value(c, kAliasValueSize);
  Local line(c, kAliasValueSize);
  for (uint32_t a = r32(c, kAliasList); a != 0; a = r32(c, a + AR::kNext)) {
    // Without the line end that the alias command appended. Stored values are at most 1,023
    // characters, so the copy fits.
    std::string text = read_guest_bytes(c, r32(c, a + AR::kValue));
    text.resize(std::min<size_t>(text.size(), kAliasValueMax));
    if (!text.empty()) text.pop_back();
    put_guest_text(c, value.address(), text);
    call_c<void, fw::kFormatString<EngineFw>>(c, line.address(), kAliasValueSize, kAliasLineFormat, a + AR::kName,
           value.address());
    call_c(c, service::kPrintToFile, file, kTextFormat, line.address());
  }
}

void RunListCommandsCommand(CpuContext& c) {
  const uint32_t filter = argument_count(c) >= 2 ? argument(c, 1) : 0;
  int32_t listed = 0;
  for (uint32_t r = r32(c, kCommandList); r != 0; r = r32(c, r + CommandRecord::kNext)) {
    const uint32_t name = r32(c, r + CommandRecord::kName);
    if (filter != 0 && call_c<int32_t>(c, service::kMatchWildcard, filter, name, 0) == 0) continue;
    print_message(c, kTextLineFormat, name);
    ++listed;
  }
  print_message(c, kCommandCountFormat, listed);
}

std::vector<DispatchEntry> commands_entries() {
  return {kRunWaitCommand,
          kInitCommandBuffer,
          kAppendCommandText,
          kInsertCommandText,
          kExecuteCommandText,
          kExecuteCommandBuffer,
          kRunScriptFileCommand,
          kRunVariableTextCommand,
          kRunPrintArgumentsCommand,
          kSetCommandAlias,
          kRunAliasCommand,
          kWriteCommandAliases,
          kGetCommandArgCount,
          kGetCommandArg,
          kGetCommandArgLine,
          kTokenizeCommandLine,
          kAddCommand,
          kRemoveCommand,
          kCompleteCommandName,
          kExecuteCommandLine,
          kRunListCommandsCommand,
          kRegisterCommandSystemCommands,
          kBeginPrintRedirect,
          kEndPrintRedirect};
}

}  // namespace recomp::engine

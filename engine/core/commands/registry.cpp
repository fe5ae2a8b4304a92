// One command line turned into arguments and run: the argument table, the registered commands,
// the dispatch of a line (command, alias, variable, the two modules, the server) and the print
// redirect that the server wraps around a remote command.
#include <cstring>
#include <string>

#include "engine/core/commands/commands.h"
#include "engine/core/variables/console_variable.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_strings.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
using A = CommandArgumentTable;
using R = CommandRecord;

// Every byte whose signed value is at most 32 separates arguments: controls, the space, 0x80-0xFF.
bool is_blank(uint8_t b) { return static_cast<int8_t>(b) <= 32; }

// The argument that starts at p (quoted or plain), without touching the table.
std::string argument_at(const CpuContext& c, uint32_t p) {
  std::string out;
  if (r8(c, p) == '"') {
    for (++p; r8(c, p) != 0 && r8(c, p) != '"'; ++p) out.push_back(static_cast<char>(r8(c, p)));
    return out;
  }
  for (;; ++p) {
    const uint8_t b = r8(c, p);
    if (is_blank(b) || b == '"') break;
    if (b == '/' && (r8(c, p + 1) == '/' || r8(c, p + 1) == '*')) break;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

// Argument 0 of the current line names this, ignoring letter case.
bool is_argument0(CpuContext& c, uint32_t name) {
  return call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, call_c<uint32_t, kGetCommandArg>(c, 0), name) == 0;
}

bool is_running(const CpuContext& c, uint32_t variable_pointer) {
  const uint32_t variable = r32(c, variable_pointer);
  return variable != 0 && r32(c, variable + ConsoleVariable::kInteger) != 0;
}

}  // namespace

void TokenizeCommandLine(CpuContext& c, uint32_t text) {
  const uint32_t table = kCommandArgCount;
  w32(c, table + A::kCount, 0);
  if (text == 0) return;
  int32_t count = 0;
  uint32_t used = 0;  // bytes of the text area taken
  uint32_t p = text;
  while (count < A::kMaxArguments) {
    // Blanks and comments up to the next argument.
    for (;;) {
      while (r8(c, p) != 0 && is_blank(r8(c, p))) ++p;
      if (r8(c, p) == 0) return;
      if (r8(c, p) == '/' && r8(c, p + 1) == '/') return;
      if (r8(c, p) == '/' && r8(c, p + 1) == '*') {
        uint32_t q = p + 1;  // from the opener's '*', so "/*/" is closed already
        while (r8(c, q) != 0 && !(r8(c, q) == '*' && r8(c, q + 1) == '/')) ++q;
        if (r8(c, q) == 0) return;
        p = q + 2;
        continue;
      }
      break;
    }

    const bool quoted = r8(c, p) == '"';
    const std::string argument = argument_at(c, p);
    // The text area holds 1,280 bytes while a line may hold 8,191: an argument whose text and
    // terminator do not fit ends the line here, and those taken keep their exact text.
    if (used + argument.size() + 1 > A::kTextSize) {
      note_mended("TokenizeCommandLine", "the argument texts filled the table after " + std::to_string(count) +
                                             " arguments; the rest of the line ignored");
      return;
    }
    const uint32_t at = table + A::kText + used;
    std::memcpy(guest_span(c, at, argument.size() + 1), argument.c_str(), argument.size() + 1);
    w32(c, table + A::kArguments + 4 * static_cast<uint32_t>(count), at);
    ++count;
    w32(c, table + A::kCount, static_cast<uint32_t>(count));
    used += static_cast<uint32_t>(argument.size()) + 1;

    p += static_cast<uint32_t>(argument.size()) + (quoted ? 1 : 0);
    if (r8(c, p) == 0) return;
    if (quoted) ++p;  // the closing quote
  }
}

int32_t GetCommandArgCount(CpuContext& c) { return static_cast<int32_t>(r32(c, kCommandArgCount + A::kCount)); }

uint32_t GetCommandArg(CpuContext& c, int32_t index) {
  const uint32_t count = r32(c, kCommandArgCount + A::kCount);
  if (static_cast<uint32_t>(index) >= count) return kEmptyText;
  return r32(c, kCommandArgCount + A::kArguments + 4 * static_cast<uint32_t>(index));
}

uint32_t GetCommandArgLine(CpuContext& c) {
  const int32_t count = call_c<int32_t, kGetCommandArgCount>(c);
  const std::string separator = read_guest_bytes(c, kBlankText);
  std::string line;
  for (int32_t i = 1; i < count; ++i) {
    line += read_guest_bytes(c, call_c<uint32_t, kGetCommandArg>(c, i));
    if (i != count - 1) line += separator;
  }
  // The buffer holds 1,024 bytes while the arguments may join to 1,279 and more.
  if (line.size() > kCommandArgLineSize - 1) {
    note_mended("GetCommandArgLine", "the joined arguments cut at 1,023 characters from " +
                                         std::to_string(line.size()));
    line.resize(kCommandArgLineSize - 1);
  }
  std::memcpy(guest_span(c, kCommandArgLineBuffer, line.size() + 1), line.c_str(), line.size() + 1);
  return kCommandArgLineBuffer;
}

void AddCommand(CpuContext& c, uint32_t name, uint32_t handler) {
  const std::string wanted = read_guest_bytes(c, name);
  for (uint32_t r = r32(c, kCommandList); r != 0; r = r32(c, r + R::kNext)) {
    if (read_guest_bytes(c, r32(c, r + R::kName)) != wanted) continue;
    if (handler != 0) print_message(c, kCommandDefinedFormat, name);
    return;
  }
  const uint32_t record = call_c<uint32_t, kAllocateMemory>(c, static_cast<int32_t>(R::kSize), memory_tag::kCommands);
  w32(c, record + R::kName, call_c<uint32_t>(c, service::kCopyString, name));
  w32(c, record + R::kHandler, handler);
  w32(c, record + R::kNext, r32(c, kCommandList));
  w32(c, kCommandList, record);
}

void RemoveCommand(CpuContext& c, uint32_t name) {
  const std::string wanted = read_guest_bytes(c, name);
  for (uint32_t link = kCommandList; r32(c, link) != 0; link = r32(c, link) + R::kNext) {
    const uint32_t r = r32(c, link);
    if (read_guest_bytes(c, r32(c, r + R::kName)) != wanted) continue;
    w32(c, link, r32(c, r + R::kNext));
    // The name's copy stays: CompleteCommandName may have handed it to the interface library.
    call_c<void, kFreeMemory>(c, r);
    return;
  }
}

uint32_t CompleteCommandName(CpuContext& c, uint32_t partial, int32_t index) {
  const uint32_t length = Crt::strlen(c, partial);
  if (length == 0) return 0;
  for (uint32_t r = r32(c, kCommandList); r != 0; r = r32(c, r + R::kNext)) {
    const uint32_t name = r32(c, r + R::kName);
    if (Crt::strncmp(c, partial, name, length) != 0) continue;
    if (index == 0) return name;
    --index;
  }
  for (uint32_t a = r32(c, kAliasList); a != 0; a = r32(c, a + AliasRecord::kNext)) {
    const uint32_t name = a + AliasRecord::kName;
    if (Crt::strncmp(c, partial, name, length) != 0) continue;
    if (index == 0) return name;
    --index;
  }
  return 0;
}

void ExecuteCommandLine(CpuContext& c, uint32_t text) {
  call_c<void, kTokenizeCommandLine>(c, text);
  if (call_c<int32_t, kGetCommandArgCount>(c) == 0) return;

  for (uint32_t link = kCommandList; r32(c, link) != 0; link = r32(c, link) + R::kNext) {
    const uint32_t r = r32(c, link);
    if (!is_argument0(c, r32(c, r + R::kName))) continue;
    // Found: to the head of the list, so that names in use are met first.
    w32(c, link, r32(c, r + R::kNext));
    w32(c, r + R::kNext, r32(c, kCommandList));
    w32(c, kCommandList, r);
    const uint32_t handler = r32(c, r + R::kHandler);
    if (handler != 0) {
      call_c(c, handler);
      return;
    }
    break;  // listed only: the line goes on
  }

  for (uint32_t a = r32(c, kAliasList); a != 0; a = r32(c, a + AliasRecord::kNext)) {
    if (!is_argument0(c, a + AliasRecord::kName)) continue;
    const auto expansions = static_cast<int32_t>(r32(c, kAliasExpansionCount)) + 1;
    w32(c, kAliasExpansionCount, static_cast<uint32_t>(expansions));
    if (expansions == kAliasExpansionLimit) {
      print_message(c, kAliasLoopText);
      return;
    }
    call_c<void, kInsertCommandText>(c, r32(c, a + AliasRecord::kValue));
    return;
  }

  if (call_c<int32_t>(c, service::kExecuteVariableCommand) != 0) return;
  if (is_running(c, kClientRunningVariable) && call_c<int32_t>(c, service::kRunClientGameConsoleCommand) != 0) return;
  if (is_running(c, kServerRunningVariable) && call_c<int32_t>(c, service::kRunGameConsoleCommand) != 0) return;
  call_c(c, service::kForwardCommandToServer);
}

void BeginPrintRedirect(CpuContext& c, uint32_t buffer, uint32_t size, uint32_t flush) {
  if (buffer == 0 || size == 0 || flush == 0) return;
  w32(c, PrintRedirect::kBuffer, buffer);
  w32(c, PrintRedirect::kSize, size);
  w32(c, PrintRedirect::kFlush, flush);
  w8(c, buffer, 0);
}

void EndPrintRedirect(CpuContext& c) {
  const uint32_t flush = r32(c, PrintRedirect::kFlush);
  if (flush != 0) call_c(c, flush, r32(c, PrintRedirect::kBuffer));
  w32(c, PrintRedirect::kBuffer, 0);
  w32(c, PrintRedirect::kSize, 0);
  w32(c, PrintRedirect::kFlush, 0);
}

}  // namespace recomp::engine

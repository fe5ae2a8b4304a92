// The start-up lines (the command line split at '+' and line feed) and the routines that read
// them; the debugging commands InitEngine registers.
#include <string>

#include "engine/core/commands/commands.h"
#include "engine/core/printing/printing.h"
#include "engine/core/startup/init.h"
#include "engine/core/variables/console_variable.h"
#include "engine/core/variables/variables.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/sys/stop.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;

int32_t line_count(const CpuContext& c) { return static_cast<int32_t>(r32(c, kStartupLineCount)); }
uint32_t line_at(const CpuContext& c, int32_t i) { return r32(c, kStartupLines + 4 * static_cast<uint32_t>(i)); }
uint32_t argument(CpuContext& c, int32_t i) { return call_c<uint32_t, kGetCommandArg>(c, i); }

}  // namespace

void SplitStartupCommandLine(CpuContext& c, uint32_t text) {
  w32(c, kStartupLines, text);
  int32_t count = 1;
  for (uint32_t at = text; r8(c, at) != 0; ++at) {
    const uint8_t ch = r8(c, at);
    if (ch != '+' && ch != '\n') continue;
    // The 32nd line keeps the rest of the text, separators and all.
    if (count == kStartupLineLimit) break;
    w32(c, kStartupLines + 4 * static_cast<uint32_t>(count), at + 1);
    ++count;
    w8(c, at, 0);
  }
  w32(c, kStartupLineCount, static_cast<uint32_t>(count));
}

int32_t FindSafeStartCommand(CpuContext& c) {
  for (int32_t i = 0; i < line_count(c); ++i) {
    call_c<void, kTokenizeCommandLine>(c, line_at(c, i));
    const uint32_t word = argument(c, 0);
    if (call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, word, kSafeStartCommandText) == 0 ||
        call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, word, kVariableRestoreCommandName) == 0) {
      w8(c, line_at(c, i), 0);
      return 1;
    }
  }
  return 0;
}

void ApplyStartupSettings(CpuContext& c, uint32_t name) {
  for (int32_t i = 0; i < line_count(c); ++i) {
    call_c<void, kTokenizeCommandLine>(c, line_at(c, i));
    if (Crt::strcmp(c, argument(c, 0), kVariableSetCommandName) != 0) continue;
    const uint32_t variable_name = argument(c, 1);
    if (name != 0 && Crt::strcmp(c, variable_name, name) != 0) continue;
    call_c<uint32_t, kSetConsoleVariable>(c, variable_name, argument(c, 2));
    const uint32_t variable = call_c<uint32_t, kGetConsoleVariable>(c, variable_name, kEmptyText, 0u);
    w32(c, variable + ConsoleVariable::kFlags, r32(c, variable + ConsoleVariable::kFlags) | variable_flag::kTyped);
  }
}

int32_t AppendStartupCommands(CpuContext& c) {
  int32_t added = 0;
  for (int32_t i = 0; i < line_count(c); ++i) {
    const uint32_t line = line_at(c, i);
    if (r8(c, line) == 0) continue;
    // Setting lines run once more, but only other lines count.
    if (call_c<int32_t, fw::kCompareTextNoCaseN<EngineFw>>(c, line, kVariableSetCommandName, 3) != 0) added = 1;
    call_c<void, kAppendCommandText>(c, line);
    call_c<void, kAppendCommandText>(c, kLineEndText);
  }
  return added;
}

void ErrorTestCommand(CpuContext& c) {
  const bool drop = call_c<int32_t, kGetCommandArgCount>(c) >= 2;
  call_c<void, kReportError>(c, drop ? 1 : 0, drop ? kErrorTestDropText : kErrorTestFatalText);
  fw::returned(crt::EngineCrt::kProfile.name, "ReportError");
}

void FaultTestCommand(CpuContext& c) {
  w32(c, kFaultTestAddress, kFaultTestValue);
  // Guest address 0 is ordinary memory here: the write would pass unnoticed and leave the
  // corrupted word behind. The run ends as the processor's fault would have ended it.
  note_mended("FaultTestCommand", "the write to guest address 0 stopped the run");
  stop("the fault test command wrote to guest address 0");
}

void FreezeCommand(CpuContext& c) {
  if (call_c<int32_t, kGetCommandArgCount>(c) != 2) {
    call_c<void, kPrintMessage>(c, kFreezeUsageText);
    return;
  }
  const double seconds = Crt::atof(c, argument(c, 1));
  const double factor = load<double>(c, kFreezeSecondsPerMillisecond);
  const auto start = call_c<int32_t>(c, service::kGetEngineMilliseconds);
  for (;;) {
    const auto now = call_c<int32_t>(c, service::kGetEngineMilliseconds);
    // atof gives no NaN; an infinite time waits for ever, as it did.
    if (x87::cmp(static_cast<double>(now - start) * factor, seconds) == x87::Order::Greater) return;
  }
}

}  // namespace recomp::engine

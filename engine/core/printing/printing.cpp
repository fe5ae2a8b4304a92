#include "engine/core/printing/printing.h"

#include <string>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"
#include "src/overrides/error_recovery.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;

// A variable whose pointer lies at `global`, when it exists and its integer is not 0.
int32_t variable_integer(const CpuContext& c, uint32_t global) {
  const uint32_t variable = r32(c, global);
  return variable == 0 ? 0 : static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
}
bool variable_set(const CpuContext& c, uint32_t global) { return variable_integer(c, global) != 0; }

// The message buffers hold 4,095 characters: a longer text would run past them, so it is
// formatted cut there.
void format_message(CpuContext& c, const char* routine, uint32_t to, uint32_t format, VaArgs args) {
  const int32_t n = Crt::format_cut(c, to, kPrintBufferSize, format, args);
  if (n >= static_cast<int32_t>(kPrintBufferSize))
    note_mended(routine, "a message of " + std::to_string(n) + " characters cut to 4095");
}

// Appends to the redirect buffer, flushing it first when the message does not fit.
void redirect(CpuContext& c, uint32_t buffer, uint32_t text) {
  const uint32_t size = r32(c, kPrintRedirectSize);
  uint32_t have = Crt::strlen(c, buffer);
  uint32_t add = Crt::strlen(c, text);
  if (have + add > size - 1) {
    call_c(c, r32(c, kPrintRedirectFlush), buffer);
    w8(c, buffer, 0);
    have = 0;
  }
  // A message longer than the whole buffer would still run past it after the flush: it keeps
  // what fits.
  const uint32_t room = size == 0 ? 0 : size - 1;
  if (have + add > room) {
    note_mended("PrintMessage", "a message of " + std::to_string(add) + " characters cut to the redirect's " +
                                    std::to_string(size) + " bytes");
    if (size == 0 || have >= room) return;
    add = room - have;
  }
  Crt::memmove(c, buffer + have, text, add);
  w8(c, buffer + have + add, 0);
}

// Opens the log and prints its dated first line. The flag keeps the messages printed meanwhile
// (the file system's debug line, the dated line after a failed open) from opening it again:
// without it a failed open would recurse for ever.
void open_log(CpuContext& c, uint32_t opening) {
  w32(c, opening, 1);
  Local now(c, 4);
  Crt::time(c, now.address());
  const uint32_t local = Crt::localtime(c, now.address());
  const uint32_t handle = call_c<uint32_t>(c, service::kOpenFileForAppendUnchecked, kLogFileName);
  w32(c, kLogFileHandle, handle);
  call_c<void, kPrintMessage>(c, kLogOpeningFormat, Crt::asctime(c, local));
  if (handle == 0) {
    note_mended("PrintMessage", "the log file did not open; tried again at the next message");
  } else if (variable_integer(c, kLogVariable) > 1) {
    call_c<int32_t>(c, service::kSetFileUnbuffered, handle);
  }
  w32(c, opening, 0);
}

// The platform end of Quit (0x457fe0): nothing else enters it.
[[noreturn]] void end_process(CpuContext& c) {
  call_std<uint32_t>(c, r32(c, import_slot::kTimeEndPeriod), 1u);
  call_c(c, service::kShutdownInput);
  call_c(c, service::kDestroySystemConsole);
  call_c<void, kShutdownMemory>(c);
  Crt::exit(c, 0);
}

}  // namespace

namespace printing {

void PrintMessage(CpuContext& c, uint32_t format, VaArgs args) {
  Local message(c, kPrintBufferSize);
  format_message(c, "PrintMessage", message.address(), format, args);
  const uint32_t buffer = r32(c, kPrintRedirectBuffer);
  if (buffer != 0) {
    redirect(c, buffer, message.address());
    return;
  }
  const uint32_t server_only = r32(c, kServerOnlyVariable);
  if (server_only != 0 && r32(c, server_only + ConsoleVariable::kInteger) == 0)
    call_c(c, service::kSendFormattedToClientAConsole, message.address());
  // A bell reaches the client's console only.
  const uint32_t text = message.address() + (r8(c, message.address()) == 7 ? 1 : 0);
  call_c(c, service::kPrintToSystemConsole, text);
  if (!variable_set(c, kLogVariable)) return;
  const uint32_t opening = supplied(c, Supplied::LogOpening);
  if (r32(c, kLogFileHandle) == 0 && r32(c, opening) == 0) open_log(c, opening);
  const uint32_t handle = r32(c, kLogFileHandle);
  if (handle != 0 && call_c<int32_t>(c, service::kIsFileSystemInitialised) != 0)
    call_c<int32_t>(c, service::kWriteToFile, text, Crt::strlen(c, text), handle);
}

void PrintDeveloperMessage(CpuContext& c, uint32_t format, VaArgs args) {
  if (!variable_set(c, kDeveloperVariable)) return;
  Local message(c, kPrintBufferSize);
  format_message(c, "PrintDeveloperMessage", message.address(), format, args);
  call_c<void, kPrintMessage>(c, kTextFormat, message.address());
}

void PrintDebuggerMessage(CpuContext& c, uint32_t format, VaArgs args) {
  if (!variable_set(c, kDeveloperVariable)) return;
  Local message(c, kPrintBufferSize);
  format_message(c, "PrintDebuggerMessage", message.address(), format, args);
  call_c(c, service::kSendTextToDebugger, message.address());
}

void ReportError(CpuContext& c, int32_t code, uint32_t format, VaArgs args) {
  if (variable_set(c, kErrorsFatalVariable)) code = 0;
  call_c(c, service::kSetPureArchiveList, kEmptyText);

  // More than three reports each less than 100 ms after the one before: the next is fatal.
  const auto now = call_c<int32_t>(c, service::kGetMilliseconds);
  if (now - static_cast<int32_t>(r32(c, kLastErrorTime)) < 100) {
    const uint32_t repeats = r32(c, kErrorRepeatCount) + 1;
    w32(c, kErrorRepeatCount, repeats);
    if (static_cast<int32_t>(repeats) > 3) code = 0;
  } else {
    w32(c, kErrorRepeatCount, 0);
  }
  w32(c, kLastErrorTime, static_cast<uint32_t>(now));

  if (r32(c, kErrorInProgress) != 0) {
    call_c(c, service::kShowSystemErrorAndExit, kErrorDuringErrorFormat, kErrorMessageBuffer);
    fw::returned(crt::EngineCrt::kProfile.name, "ShowSystemErrorAndExit");
  }
  w32(c, kErrorInProgress, 1);
  format_message(c, "ReportError", kErrorMessageBuffer, format, args);

  // With no frame running and no set-jump scope open on the recovery point (after start-up,
  // outside the frame), the buffer holds the context of a routine that has returned: jumping
  // there would resume dead guest state. The report ends as a fatal one with its own message.
  if ((code == 1 || code == 2) && overrides::error_recovery_depth == 0 &&
      !crt::scope_open(c, kErrorRecoveryPoint)) {
    note_mended("ReportError", "code " + std::to_string(code) + " outside any frame ended as a fatal report");
    code = 0;
  }

  if (code == 1) {
    call_c<void, kPrintMessage>(c, kDropMessageFormat, kErrorMessageBuffer);
    call_c(c, service::kShutdownServer,
           call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kDropReasonFormat, kErrorMessageBuffer));
  }
  if (code == 1 || code == 2) {
    call_c(c, service::kDropToMenu);
    call_c(c, service::kStopClientGameAndSounds);
    call_c(c, service::kStartClientSubsystems);
    w32(c, kErrorInProgress, 0);
    call_c(c, crt::EngineCrt::kProfile.longjmp, kErrorRecoveryPoint, -1);
    fw::returned(crt::EngineCrt::kProfile.name, "ReportError");
  }

  call_c(c, service::kShutdownClient);
  call_c(c, service::kShutdownServer,
         call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kFatalReasonFormat, kErrorMessageBuffer));
  call_c(c, service::kShutdownFileSystem);
  call_c(c, service::kShowSystemErrorAndExit, kTextFormat, kErrorMessageBuffer);
  fw::returned(crt::EngineCrt::kProfile.name, "ShowSystemErrorAndExit");
}

void Quit(CpuContext& c) {
  if (r32(c, kErrorInProgress) == 0) {
    call_c(c, service::kShutdownServer, kQuitReason);
    call_c(c, service::kShutdownClient);
    call_c(c, service::kShutdownFileSystem);
  }
  end_process(c);
}

}  // namespace printing

std::vector<DispatchEntry> printing_entries() {
  return {kPrintMessage, kPrintDeveloperMessage, kPrintDebuggerMessage, kReportError, kQuit,
          kCopyString,   kPrintInfoText,         kFindSubstring,         kMatchWildcard};
}

}  // namespace recomp::engine

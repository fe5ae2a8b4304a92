#include "engine/platform/startup/startup.h"

#include <array>

#include "engine/core/commands/commands.h"
#include "engine/core/printing/printing.h"
#include "engine/core/variables/console_variable.h"
#include "engine/core/variables/variables.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/platform/console/console.h"
#include "engine/platform/imports.h"
#include "engine/platform/input/input.h"
#include "engine/platform/jump_table.h"
#include "engine/platform/window/window.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"
#include "modules/crt/startup.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;

constexpr uint32_t kAllFloatExceptions = 0x8001f;  // the control-word mask of the six exception bits
constexpr uint32_t kMinimisedSleep = 5;             // milliseconds
constexpr uint32_t kFolderBufferSize = 128;
constexpr uint32_t kNoFlags = 0;

// A variable the start-up creates; 0 before it does (the null record reads as 0).
int32_t integer_of(const CpuContext& c, uint32_t global) {
  const uint32_t variable = r32(c, global);
  return variable == 0 ? 0 : static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
}

template <class... A>
void print(CpuContext& c, uint32_t format, const A&... args) {
  call_c<void, kPrintMessage>(c, format, args...);
}

// ShowSystemErrorAndExit is reached by address, as ReportError reaches it: the process ends there.
[[noreturn]] void show_error_and_exit(CpuContext& c, uint32_t message) {
  call_c(c, service::kShowSystemErrorAndExit, message);
  fw::returned(crt::EngineCrt::kProfile.name, "ShowSystemErrorAndExit");
}

uint32_t format_static(CpuContext& c, uint32_t format, uint32_t value) {
  return call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, format, value);
}

void set_variable(CpuContext& c, uint32_t name, uint32_t text) {
  call_c<uint32_t, kSetConsoleVariable>(c, name, text);
}

// The operating-system family by platform id and the build's low 16 bits.
uint32_t system_family(uint32_t platform, uint32_t build) {
  const uint32_t low = build & 0xffff;
  if (platform == 2) return kHotKeyFamilyText;
  if (platform != 1) return kSystemFamilyOther;
  if (low >= 1998) return kSystemFamilyNewer;
  if (low >= 1111) return kSystemFamilyOlder;
  return kSystemFamilyOldest;
}

// The blocks of the processor-code switch: each sets the processor variable to its text; the
// last one is the fatal report (text 0), also taken for codes above the index table.
constexpr uint32_t kProcessorFailedBlock = 0x458e5d;
constexpr std::array<JumpBranch<uint32_t>, 8> kProcessorBranches{{
    {0x458dbc, kProcessorTextA},
    {0x458dd3, kProcessorTextB},
    {0x458dea, kProcessorTextC},
    {0x458e01, kProcessorTextD},
    {0x458e18, kProcessorTextE},
    {0x458e2f, kProcessorTextF},
    {0x458e46, kProcessorTextG},
    {kProcessorFailedBlock, 0},
}};
constexpr uint32_t kProcessorTableEntries = 8;

struct ProcessorKeyword {
  uint32_t text;
  uint32_t code;
};
constexpr std::array<ProcessorKeyword, 6> kProcessorKeywords{{
    {kProcessorTextA, 0},
    {kProcessorKeyword33, 33},
    {kProcessorKeyword34, 34},
    {kProcessorKeyword48, 48},
    {kProcessorKeyword35, 35},
    {kProcessorKeyword16, 16},
}};

uint32_t detected_processor(CpuContext& c) {
  print(c, kProcessorDetectingText);
  const uint32_t code = call_c<uint32_t>(c, service::kIdentifyProcessor);
  const uint32_t text =
      code <= kLastProcessorCode
          ? jump_branch<uint32_t>(c, kProcessorJumpTable, kProcessorTableEntries, r8(c, kProcessorCodeIndex + code),
                                  kProcessorBranches)
          : 0;
  if (text == 0) {
    call_c<void, kReportError>(c, 0, kProcessorCodeFailedFormat, code);
    fw::returned(crt::EngineCrt::kProfile.name, "ReportError");
  }
  set_variable(c, kProcessorVariableName, text);
  return code;
}

uint32_t named_processor(CpuContext& c, uint32_t variable) {
  print(c, kProcessorNamedText);
  const uint32_t text = r32(c, variable + ConsoleVariable::kText);
  for (const ProcessorKeyword& k : kProcessorKeywords)
    if (call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, text, k.text) == 0) return k.code;
  print(c, kProcessorUnknownFormat, text);
  return 0;
}

}  // namespace

// The C runtime's EXE start-up calls it by this address.
static_assert(kWindowsMain.address == crt::kWindowsMain);

uint32_t WindowsMain(CpuContext& c, uint32_t instance, uint32_t previous, uint32_t command_line, int32_t) {
  if (previous != 0) return 0;
  w32(c, kInstanceHandle, instance);
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, kCommandLineCopy, command_line,
                                                 static_cast<int32_t>(kCommandLineSize));
  call_c<void, kCreateSystemConsole>(c);
  call_import<uint32_t>(c, import_slot::kStartupKernelCall, 1u);
  call_c<int32_t, kGetMilliseconds>(c);  // starts the clock
  call_c<void, kDoNothing>(c);
  // By address: the core's start-up links this folder for InitPlatform.
  call_c(c, service::kInitEngine, kCommandLineCopy);
  call_c(c, service::kInitNetwork);
  call_c(c, service::kInitSound, 1);
  {
    Local folder(c, kFolderBufferSize);
    Crt::getcwd(c, folder.address(), static_cast<int32_t>(kFolderBufferSize));
    print(c, kCurrentFolderFormat, folder.address());
  }
  if (integer_of(c, kServerOnlyVariable) == 0 && integer_of(c, kConsoleWindowVariable) == 0)
    call_c<void, kShowSystemConsole>(c, 0, 0);

  // The engine ends through Quit; a report inside the frame comes back out of the frame's
  // override as if the frame had returned.
  for (;;) {
    if (r32(c, kApplicationMinimised) != 0 || integer_of(c, kServerOnlyVariable) != 0)
      call_import<uint32_t>(c, import_slot::kSleep, kMinimisedSleep);
    Crt::controlfp(c, 0xffffffff, kAllFloatExceptions);
    const int32_t start = call_c<int32_t, kGetMilliseconds>(c);
    call_c<void, kProcessInputFrame>(c);
    call_c<int32_t>(c, service::kRunFrame);
    const int32_t end = call_c<int32_t, kGetMilliseconds>(c);
    w32(c, kMainLoopMilliseconds, static_cast<uint32_t>(static_cast<int32_t>(r32(c, kMainLoopMilliseconds)) + (end - start)));
    w32(c, kMainLoopPasses, r32(c, kMainLoopPasses) + 1);
  }
}

void InitPlatform(CpuContext& c) {
  call_import<uint32_t>(c, import_slot::kTimeBeginPeriod, 1u);
  call_c<void, kAddCommand>(c, kRestartInputCommandName, static_cast<uint32_t>(kRestartInputCommand.address));
  call_c<void, kAddCommand>(c, kRestartNetworkCommandName, static_cast<uint32_t>(kRestartNetworkCommand.address));

  w32(c, kVersionRecord + VersionRecord::kRecordSize, VersionRecord::kSize);
  if (call_import<uint32_t>(c, import_slot::kGetVersionEx, kVersionRecord) == 0)
    show_error_and_exit(c, kSystemVersionFailedText);
  const uint32_t major = r32(c, kVersionRecord + VersionRecord::kMajor);
  const uint32_t platform = r32(c, kVersionRecord + VersionRecord::kPlatform);
  if (major < 4) show_error_and_exit(c, kSystemTooOldText);
  if (platform == 0) show_error_and_exit(c, kSystemPlatformZeroText);
  set_variable(c, kSystemMajorVariableName, format_static(c, kStringNumberFormat, major));
  set_variable(c, kSystemMinorVariableName,
               format_static(c, kStringNumberFormat, r32(c, kVersionRecord + VersionRecord::kMinor)));
  set_variable(c, kSystemFamilyVariableName,
               system_family(platform, r32(c, kVersionRecord + VersionRecord::kBuild)));

  call_c<uint32_t, kGetConsoleVariable>(c, kInstanceVariableName,
                                        format_static(c, kIntegerFormat, r32(c, kInstanceHandle)), variable_flag::kReadOnly);
  call_c<uint32_t, kGetConsoleVariable>(
      c, kWindowProcedureVariableName,
      format_static(c, kIntegerFormat, static_cast<uint32_t>(kWindowProcedure.address)), variable_flag::kReadOnly);
  const uint32_t processor =
      call_c<uint32_t, kGetConsoleVariable>(c, kProcessorVariableName, kProcessorDetectText, kNoFlags);

  const bool detect = call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(
                          c, r32(c, processor + ConsoleVariable::kText), kProcessorDetectText) == 0;
  const uint32_t code = detect ? detected_processor(c) : named_processor(c, processor);
  call_c<void, kSetVariableNumber>(c, kProcessorCodeVariableName, static_cast<float>(code));
  print(c, kTextLineFormat, r32(c, processor + ConsoleVariable::kText));
  set_variable(c, kUserNameVariableName, call_c<uint32_t>(c, service::kGetUserLoginName));
  call_c<void, kInitInput>(c);
}

int32_t GetMilliseconds(CpuContext& c) {
  if (r32(c, kClockStarted) == 0) {
    w32(c, kClockBase, call_import<uint32_t>(c, import_slot::kTimeGetTime));
    w32(c, kClockStarted, 1);
  }
  return static_cast<int32_t>(call_import<uint32_t>(c, import_slot::kTimeGetTime) - r32(c, kClockBase));
}

std::vector<DispatchEntry> startup_entries() {
  return {kUnloadGameLibrary, kLoadGameLibrary, kUnloadClientGameLibrary, kLoadClientGameLibrary,
          kInitPlatform,      kWindowsMain,     kGetMilliseconds};
}

}  // namespace recomp::engine

#include "engine/core/startup/init.h"

#include <array>

#include "engine/core/commands/commands.h"
#include "engine/core/printing/printing.h"
#include "engine/core/variables/console_variable.h"
#include "engine/core/variables/variables.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/platform/console/console.h"
#include "engine/platform/startup/startup.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/paths/paths.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
namespace flag = variable_flag;

constexpr int32_t kCurrentUser = 1;
constexpr uint32_t kLogFlags = 0x100;  // a bit the variable system gives no meaning

struct CoreVariable {
  uint32_t pointer, name, default_text, flags;
};

constexpr CoreVariable kDeveloperRow{kDeveloperVariable, kDeveloperVariableName, kZeroText, flag::kSaved};
constexpr CoreVariable kConfigurationRow{kConfigurationFileVariable, kConfigurationVariableName, kEmptyText, 0};

// Created after the configuration files ran, in this order.
constexpr std::array<CoreVariable, 17> kCoreVariables{{
    {kFrameRateCapVariable, kFrameRateCapVariableName, kFrameRateCapDefault, flag::kSaved},
    {kToggleGuardVariable, kFlagSwitchVariableName, kZeroText, 0},
    {kToggledFlagVariable, kToggledFlagVariableName, kZeroText, flag::kReadOnly},
    {kFrameRateVariable, kFrameRateMeasureVariableName, kZeroText, flag::kSaved},
    {kLogVariable, kLogVariableName, kZeroText, kLogFlags},
    {kTimeScaleVariable, kTimeScaleVariableName, kOneText, flag::kSystemText | flag::kRestricted},
    {kFixedFrameTimeVariable, kFixedFrameTimeVariableName, kZeroText, flag::kRestricted},
    {kTraceStatisticsVariable, kTraceStatisticsVariableName, kZeroText, flag::kRestricted},
    {kPacketDropVariable, kPacketDropVariableName, kZeroText, flag::kRestricted},
    {kConsoleWindowVariable, kConsoleWindowVariableName, kZeroText, flag::kRestricted},
    {kTimingVariable, kTimingVariableName, kZeroText, 0},
    {kFrameRateCapOffVariable, kFrameCapOffVariableName, kZeroText, flag::kRestricted},
    {kServerOnlyVariable, kServerOnlyVariableName, kZeroText, flag::kDelayed},
    {kServerRunningVariable, kServerRunningVariableName, kZeroText, flag::kReadOnly},
    {kClientRunningVariable, kClientRunningVariableName, kZeroText, flag::kReadOnly},
    {kErrorsFatalVariable, kErrorsFatalVariableName, kZeroText, 0},
    {kUnusedSavedVariable, kUnusedSavedVariableName, kZeroText, flag::kSaved},
}};

struct StartupCommand {
  uint32_t name, handler;
};
constexpr std::array<StartupCommand, 3> kTestCommands{{
    {kErrorTestCommandName, static_cast<uint32_t>(kErrorTestCommand.address)},
    {kFaultTestCommandName, static_cast<uint32_t>(kFaultTestCommand.address)},
    {kFreezeCommandName, static_cast<uint32_t>(kFreezeCommand.address)},
}};
constexpr std::array<StartupCommand, 4> kCoreCommands{{
    {kQuitCommandText, service::kQuit},
    {kNetStatisticCommandName, service::kPrintNetMessageStatistic},
    {kWriteConfigurationCommandName, service::kWriteConfigurationCommand},
    {kToggleFlagCommandName, service::kToggleFlagVariable},
}};

void create(CpuContext& c, const CoreVariable& v, uint32_t default_text) {
  w32(c, v.pointer, call_c<uint32_t, kGetConsoleVariable>(c, v.name, default_text, v.flags));
}
void create(CpuContext& c, const CoreVariable& v) { create(c, v, v.default_text); }

int32_t integer_of(const CpuContext& c, uint32_t global) {
  const uint32_t variable = r32(c, global);
  return variable == 0 ? 0 : static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
}

void register_commands(CpuContext& c, const auto& commands) {
  for (const StartupCommand& command : commands) call_c<void, kAddCommand>(c, command.name, command.handler);
}

// The configuration file's name: the command line's when it gives one, otherwise the one kept in
// the registry, with the script extension.
void choose_configuration(CpuContext& c, uint32_t name) {
  Crt::strncpy(c, name, kDefaultConfigurationName, kStartupConfigurationNameSize);
  call_c<void, kApplyStartupSettings>(c, kConfigurationVariableName);
  create(c, kConfigurationRow);
  const uint32_t given = r32(c, r32(c, kConfigurationFileVariable) + ConsoleVariable::kText);
  if (Crt::strlen(c, given) >= 2) {
    Crt::strncpy(c, name, given, kStartupConfigurationNameSize);
    call_c<void, kPrintMessage>(c, kConfigurationGivenFormat, name);
    call_c<int32_t>(c, service::kWriteRegistryValue, kCurrentUser, kConfigurationVariableName, name,
                    kStartupConfigurationNameSize);
  } else {
    Local size(c, 4);
    w32(c, size.address(), kStartupConfigurationNameSize);
    call_c<int32_t>(c, service::kReadRegistryValue, kCurrentUser, kConfigurationVariableName, name, size.address());
    call_c<void, kAppendMissingExtension>(c, name, kStartupConfigurationNameSize, kScriptExtension);
  }
  call_c<uint32_t, kSetConsoleVariable>(c, kConfigurationVariableName, name);
}

// Steps after the recovery point: everything a report during start-up abandons.
void start(CpuContext& c, uint32_t command_line) {
  call_c<void, kSplitStartupCommandLine>(c, command_line);
  call_c<void, fw::kInitByteOrder<EngineFw>>(c);
  call_c<void, kInitCommandBuffer>(c);
  call_c<void, kInitMemory>(c);
  call_c<void, kRegisterCommandSystemCommands>(c);
  call_c<void, kInitConsoleVariables>(c);
  call_c<void, kApplyStartupSettings>(c, 0u);
  call_c<void, kApplyStartupSettings>(c, kDeveloperVariableName);
  create(c, kDeveloperRow);
  call_c(c, service::kRegisterKeyBindingCommands);
  call_c(c, service::kInitFileSystem);
  call_c(c, service::kInitEventJournal);
  call_c<void, kAppendCommandText>(c, kFixedConfigurationCommandA);
  call_c<void, kAppendCommandText>(c, kFixedConfigurationCommandB);

  Local name(c, kStartupConfigurationNameSize);
  choose_configuration(c, name.address());
  if (call_c<int32_t, kFindSafeStartCommand>(c) == 0)
    call_c<void, kAppendCommandText>(
        c, call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kExecuteConfigurationFormat, name.address()));
  call_c<void, kPrintMessage>(c, kConfigurationNameFormat, name.address());
  call_c<void, kAppendCommandText>(c, kStartupCommandsA);
  call_c<void, kAppendCommandText>(c, kStartupCommandsB);
  call_c<void, kExecuteCommandBuffer>(c, 0);

  // The command line wins over the configuration files, whose settings are no change to save.
  call_c<void, kApplyStartupSettings>(c, 0u);
  w32(c, kModifiedVariableFlags, r32(c, kModifiedVariableFlags) & ~flag::kSaved);

  if (integer_of(c, kDeveloperVariable) == 0) register_commands(c, kTestCommands);
  register_commands(c, kCoreCommands);
  for (const CoreVariable& v : kCoreVariables) create(c, v);
  if (integer_of(c, kServerOnlyVariable) != 0 && integer_of(c, kConsoleWindowVariable) == 0)
    call_c<uint32_t, kSetConsoleVariable>(c, kConsoleWindowVariableName, kOneText);
  const uint32_t version = call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kVersionFormat, kBannerTextA,
                                                                                 kBannerTextB, kBannerTextC);
  create(c, {kVersionVariable, kVersionVariableName, 0, flag::kServerText | flag::kReadOnly}, version);
  create(c, {kBuildVariable, kBuildVariableName, kBuildVariableDefault, flag::kReadOnly});

  call_c<void, kInitPlatform>(c);
  const auto time = call_c<int32_t>(c, service::kGetEngineMilliseconds);
  call_c(c, service::kInitNetChannels, static_cast<uint32_t>(time) & 0xffff);
  call_c(c, service::kInitServer);
  w32(c, r32(c, kServerOnlyVariable) + ConsoleVariable::kModified, 0);
  if (integer_of(c, kServerOnlyVariable) == 0) {
    call_c(c, service::kInitClient);
    call_c<void, kShowSystemConsole>(c, integer_of(c, kConsoleWindowVariable), 0);
  }
  w32(c, kFrameTime, static_cast<uint32_t>(call_c<int32_t>(c, service::kGetEngineMilliseconds)));
  call_c<int32_t, kAppendStartupCommands>(c);
  w32(c, kEngineStarted, 1);
  call_c<void, kPrintMessage>(c, kEngineStartedText);
}

}  // namespace

void InitEngine(CpuContext& c, uint32_t command_line) {
  call_c<void, kPrintMessage>(c, kBannerFormat, kBannerTextA, kBannerTextB, kBannerTextC);
  {
    Local no_count(c, 4);
    w32(c, no_count.address(), 0);
    Crt::setjmp3(c, kErrorRecoveryPoint, VaArgs{no_count.address()});
  }
  // The image's set-jump return point has no entry: a report during start-up (code 1 or 2)
  // long-jumps here as an unwind of this scope, and the start-up ends the program.
  crt::SetJmpScope recovery(c, kErrorRecoveryPoint);
  if (recovery.run([&] { start(c, command_line); }) != 0) {
    call_c(c, service::kShowSystemErrorAndExit, kStartupFailedText);
    fw::returned(crt::EngineCrt::kProfile.name, "ShowSystemErrorAndExit");
  }
}

std::vector<DispatchEntry> init_entries() {
  return {kSplitStartupCommandLine, kFindSafeStartCommand, kApplyStartupSettings, kInitEngine,
          kAppendStartupCommands,   kErrorTestCommand,     kFreezeCommand,        kFaultTestCommand};
}

}  // namespace recomp::engine

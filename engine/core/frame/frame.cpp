// One engine frame, its time step, and the configuration save.
#include <cstdint>

#include "engine/core/commands/commands.h"
#include "engine/core/frame/frame.h"
#include "engine/core/variables/console_variable.h"
#include "engine/core/variables/variables.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/platform/console/console.h"
#include "engine/services.h"
#include "engine/utilities/paths/paths.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
using V = ConsoleVariable;

constexpr int32_t kServerOnlyStallLimit = 500;  // a longer server-only step is reported
constexpr int32_t kLongestStep = 5000;
constexpr int32_t kLongestLocalServerStep = 200;
constexpr uint32_t kFrameRateSlotMask = 15;

int32_t global_word(const CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }

uint32_t variable_of(const CpuContext& c, uint32_t global) { return r32(c, global); }

int32_t integer_of(const CpuContext& c, uint32_t global) {
  return static_cast<int32_t>(r32(c, variable_of(c, global) + V::kInteger));
}

double float_of(const CpuContext& c, uint32_t global) { return ldf(c, variable_of(c, global) + V::kFloat); }

void stamp(CpuContext& c, uint32_t global) {
  w32(c, global, static_cast<uint32_t>(call_c<int32_t>(c, service::kGetMilliseconds)));
}

bool timing(const CpuContext& c) { return integer_of(c, kTimingVariable) != 0; }

void print_timing_report(CpuContext& c) {
  const int32_t after_client = global_word(c, kTimeAfterClient);
  const int32_t before_server = global_word(c, kTimeBeforeServer);
  const int32_t before_client = global_word(c, kTimeBeforeClient);
  const int32_t game = global_word(c, kGameFrameTime);
  const int32_t front = global_word(c, kFrontEndTime);
  const int32_t back = global_word(c, kBackEndTime);
  const int32_t all = after_client - before_server;
  const int32_t server = global_word(c, kTimeBeforeClientEvents) - before_server - game;
  const int32_t events = before_server - global_word(c, kTimeBeforeEvents) + before_client -
                         global_word(c, kTimeBeforeClientEvents);
  const int32_t client = after_client - before_client - front - back;
  print_message(c, kFrameTimingFormat, global_word(c, kFrameNumber), all, server, events, client, game, front, back);
}

void measure_frame_rate(CpuContext& c) {
  const double t = static_cast<double>(call_c<int32_t>(c, service::kGetMilliseconds)) * ldf(c, kMillisecondsToSeconds);
  const uint32_t i = r32(c, kFrameRatePosition) + 1;
  const uint32_t slot = kFrameDurations + 8 * i;
  const double duration = t - load<double>(c, kLastFrameSeconds);
  const double sum = load<double>(c, kFrameDurationSum) - load<double>(c, slot) + duration;
  store<double>(c, kFrameDurationSum, sum);
  store<double>(c, slot, duration);
  w32(c, kFrameRatePosition, i & kFrameRateSlotMask);
  store<double>(c, kLastFrameSeconds, t);
  const bool measured = x87::cmp(sum, load<double>(c, kDoubleNearZero)) == x87::Order::Greater;
  stf(c, kFrameRate, measured ? load<double>(c, kFrameRateFrames) / sum : 0.0);
}

void print_trace_statistics(CpuContext& c) {
  static constexpr uint32_t kCounters[] = {kTraceCounter1, kTraceCounter2, kTraceCounter3, kTraceCounter4};
  print_message(c, kTraceStatisticsFormat, global_word(c, kCounters[0]), global_word(c, kCounters[1]),
                global_word(c, kCounters[2]), global_word(c, kCounters[3]));
  for (uint32_t counter : kCounters) w32(c, counter, 0);
}

// The server-only switch changed: the client starts or stops with it.
void apply_server_only_change(CpuContext& c) {
  const uint32_t server_only = variable_of(c, kServerOnlyVariable);
  // Lets a change that waits as the pending text take effect now.
  call_c<uint32_t, kGetConsoleVariable>(c, kServerOnlyVariableName, kZeroText, 0u);
  w32(c, server_only + V::kModified, 0);
  if (integer_of(c, kServerOnlyVariable) == 0) {
    call_c(c, service::kInitClient);
    call_c<void, kShowSystemConsole>(c, integer_of(c, kConsoleWindowVariable), 0);
  } else {
    call_c(c, service::kShutdownClient);
    call_c<void, kShowSystemConsole>(c, 1, 1);
  }
}

}  // namespace

void ToggleFlagVariable(CpuContext& c) {
  if (integer_of(c, kToggledFlagVariable) != 0) {
    call_c<uint32_t, kSetConsoleVariable>(c, kToggledFlagVariableName, kZeroText);
    return;
  }
  // Only with a local server.
  if (integer_of(c, kToggleGuardVariable) == 0 && integer_of(c, kServerRunningVariable) != 0)
    call_c<uint32_t, kSetConsoleVariable>(c, kToggledFlagVariableName, kOneText);
}

void SaveConfiguration(CpuContext& c, uint32_t name) {
  const uint32_t file = call_c<uint32_t>(c, service::kOpenFileForWrite, name);
  if (file == 0) {
    print_message(c, kConfigurationOpenFailedFormat, name);
    return;
  }
  const auto put = [&](uint32_t text) { call_c<int32_t>(c, service::kPrintToFile, file, text); };
  put(kConfigurationHeader);
  put(kConfigurationSpacer);
  put(kConfigurationBindingsHeading);
  put(kConfigurationSpacer);
  call_c(c, service::kWriteKeyBindings, file);
  put(kConfigurationSpacer);
  put(kConfigurationVariablesHeading);
  put(kConfigurationSpacer);
  call_c<void, kWriteConfigurationVariables>(c, file);
  put(kConfigurationSpacer);
  put(kConfigurationAliasesHeading);
  put(kConfigurationSpacer);
  call_c<void, kWriteCommandAliases>(c, file);
  call_c(c, service::kCloseFile, file);
}

void SaveConfigurationIfChanged(CpuContext& c) {
  if (r32(c, kEngineStarted) == 0) return;
  const uint32_t flags = r32(c, kModifiedVariableFlags);
  if ((flags & variable_flag::kSaved) == 0) return;
  w32(c, kModifiedVariableFlags, flags & ~variable_flag::kSaved);
  const uint32_t name = r32(c, variable_of(c, kConfigurationFileVariable) + V::kText);
  if (r8(c, name) != 0) call_c<void, kSaveConfiguration>(c, name);
}

void WriteConfigurationCommand(CpuContext& c) {
  if (call_c<int32_t, kGetCommandArgCount>(c) != 2) {
    print_message(c, kWriteConfigurationUsageText);
    return;
  }
  Local name(c, kConfigurationNameSize);
  const auto size = static_cast<int32_t>(kConfigurationNameSize);
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, name.address(), call_c<uint32_t, kGetCommandArg>(c, 1), size);
  call_c<void, kAppendMissingExtension>(c, name.address(), size, kScriptExtension);
  print_message(c, kConfigurationWritingFormat, name.address());
  call_c<void, kSaveConfiguration>(c, name.address());
}

int32_t ComputeFrameTime(CpuContext& c, int32_t msec) {
  if (integer_of(c, kFixedFrameTimeVariable) != 0) {
    msec = integer_of(c, kFixedFrameTimeVariable);
  } else {
    const double scale = float_of(c, kTimeScaleVariable);
    // A scale of 0 leaves the step alone; a NaN one counts as set and truncates to 0 (then 1).
    if (x87::cmp(scale, ldf(c, kFloatZero)) != x87::Order::Equal)
      msec = static_cast<int32_t>(static_cast<uint32_t>(x87_truncate_to_int64(c, static_cast<double>(msec) * scale)));
  }
  if (msec < 1) msec = 1;
  int32_t clamp = kLongestStep;
  if (integer_of(c, kServerOnlyVariable) != 0) {
    if (msec > kServerOnlyStallLimit) print_message(c, kFrameStallFormat, msec);
  } else if (integer_of(c, kServerRunningVariable) != 0) {
    clamp = kLongestLocalServerStep;
  }
  return msec > clamp ? clamp : msec;
}

void RunFrame(CpuContext& c) {
  // The frame override catches a report's long jump to this point and returns for the frame, so
  // the set-jump here only records the point; it never comes back non-zero.
  Crt::setjmp3(c, kErrorRecoveryPoint, VaArgs{0});
  call_c<void, kSaveConfigurationIfChanged>(c);

  const uint32_t console_window = variable_of(c, kConsoleWindowVariable);
  if (r32(c, console_window + V::kModified) != 0) {
    if (x87::cmp(float_of(c, kServerOnlyVariable), ldf(c, kFloatZero)) == x87::Order::Equal)
      call_c<void, kShowSystemConsole>(c, integer_of(c, kConsoleWindowVariable), 0);
    w32(c, console_window + V::kModified, 0);
  }
  if (timing(c)) stamp(c, kTimeBeforeEvents);

  int32_t min_msec = 1;
  const int32_t cap = integer_of(c, kFrameRateCapVariable);
  if (integer_of(c, kServerOnlyVariable) == 0 && cap > 0 && integer_of(c, kFrameRateCapOffVariable) == 0)
    min_msec = 1000 / cap;
  // The cap waits busily, handling events meanwhile; the served timer sleeps after many equal
  // answers, so this does not spin a core.
  int32_t msec = 0;
  do {
    const int32_t now = call_c<int32_t, kRunEventLoop>(c);
    w32(c, kFrameTime, static_cast<uint32_t>(now));
    if (global_word(c, kPreviousFrameTime) > now) w32(c, kPreviousFrameTime, static_cast<uint32_t>(now));
    msec = now - global_word(c, kPreviousFrameTime);
  } while (msec < min_msec);

  call_c<void, kExecuteCommandBuffer>(c, 0);
  w32(c, kPreviousFrameTime, r32(c, kFrameTime));
  w32(c, kMeasuredFrameTime, static_cast<uint32_t>(msec));
  msec = call_c<int32_t, kComputeFrameTime>(c, msec);

  if (timing(c)) stamp(c, kTimeBeforeServer);
  call_c(c, service::kRunServerFrame, msec);
  if (r32(c, variable_of(c, kServerOnlyVariable) + V::kModified) != 0) apply_server_only_change(c);

  if (integer_of(c, kServerOnlyVariable) == 0) {
    if (timing(c)) stamp(c, kTimeBeforeClientEvents);
    // The server's replies of this frame reach the client without a frame of delay.
    call_c<int32_t, kRunEventLoop>(c);
    call_c<void, kExecuteCommandBuffer>(c, msec);
    if (timing(c)) stamp(c, kTimeBeforeClient);
    call_c(c, service::kRunClientFrame, msec);
    if (timing(c)) stamp(c, kTimeAfterClient);
  }

  if (timing(c)) print_timing_report(c);
  if (integer_of(c, kFrameRateVariable) != 0) measure_frame_rate(c);
  if (integer_of(c, kTraceStatisticsVariable) != 0) print_trace_statistics(c);
  w32(c, kFrameNumber, r32(c, kFrameNumber) + 1);
}

std::vector<DispatchEntry> frame_entries() {
  return {kInitEventJournal,   kGetJournaledEvent,          kPushEngineEvent,           kGetEngineEvent,
          kRunServerPacket,    kRunEventLoop,               kGetEngineMilliseconds,     kToggleFlagVariable,
          kSaveConfiguration,  kSaveConfigurationIfChanged, kWriteConfigurationCommand, kComputeFrameTime,
          kRunFrame};
}

}  // namespace recomp::engine

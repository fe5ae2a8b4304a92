#include <array>
#include <cstring>
#include <utility>

#include "engine/core/variables/access.h"
#include "engine/core/variables/variables.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

using namespace variable_access;
namespace flag = variable_flag;

namespace {

// The set command's value buffer; a word goes in only while the joined text stays below 254
// characters, so the separator after it still fits.
constexpr uint32_t kJoinedSize = 256;
constexpr uint32_t kJoinedWordLimit = 254;

int32_t truncated(const CpuContext& c, double value) {
  return static_cast<int32_t>(static_cast<uint32_t>(x87_truncate_to_int64(c, value)));
}

// The set-with-flag commands: the set command's change, then the flag on the variable.
void set_and_flag(CpuContext& c, uint32_t usage, uint32_t added) {
  if (arg_count(c) != 3) {
    print_message(c, usage);
    return;
  }
  call_c<void, kRunSetVariableCommand>(c);
  const uint32_t v = call_c<uint32_t, kFindConsoleVariable>(c, arg_text(c, 1));
  if (v != 0) w32(c, v + V::kFlags, field(c, v, V::kFlags) | added);
}

// The arithmetic commands: the variable's value and the number, combined in double precision.
template <class Op>
void combine(CpuContext& c, uint32_t usage, Op op) {
  if (arg_count(c) < 3) {
    print_message(c, usage);
    return;
  }
  const double number = static_cast<float>(Crt::atof(c, arg_text(c, 2)));
  const double value = call_c<double, kGetVariableValue>(c, arg_text(c, 1));
  const double result = op(value, number);
  const int32_t whole = truncated(c, result);
  Local buffer(c, 32);
  // A NaN never equals its truncation, so it takes the float format.
  if (static_cast<double>(whole) == result)
    call_c<void, fw::kFormatString<EngineFw>>(c, buffer.address(), int32_t{32}, kIntegerFormat, whole);
  else
    call_c<void, fw::kFormatString<EngineFw>>(c, buffer.address(), int32_t{32}, kStringFloatFormat, result);
  call_c<uint32_t, kSetVariableWithForce>(c, arg_text(c, 1), buffer.address(), int32_t{0});
}

}  // namespace

void RunToggleVariableCommand(CpuContext& c) {
  if (arg_count(c) != 2) {
    print_message(c, kToggleUsageText);
    return;
  }
  const int32_t now = truncated(c, call_c<double, kGetVariableValue>(c, arg_text(c, 1)));
  const uint32_t text = call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kIntegerFormat, int32_t{now == 0 ? 1 : 0});
  call_c<uint32_t, kSetVariableWithForce>(c, arg_text(c, 1), text, int32_t{0});
}

void RunSetVariableCommand(CpuContext& c) {
  const int32_t count = arg_count(c);
  if (count < 3) {
    print_message(c, kSetUsageText);
    return;
  }
  Local joined(c, kJoinedSize);
  const uint32_t buffer = joined.address();
  w8(c, buffer, 0);
  uint32_t length = 0;
  for (int32_t i = 2; i < count; ++i) {
    const uint32_t word = arg_text(c, i);
    const uint32_t word_length = Crt::strlen(c, word);
    if (length + word_length >= kJoinedWordLimit) break;
    Crt::strcat(c, buffer, word);
    length += word_length;
    if (i != count - 1) {
      Crt::strncat(c, buffer, kBlankText, kJoinedSize - 1 - length);
      length = Crt::strlen(c, buffer);
    }
  }
  call_c<uint32_t, kSetVariableWithForce>(c, arg_text(c, 1), buffer, int32_t{0});
}

void run_set_client_text_variable_command(CpuContext& c) {
  set_and_flag(c, kSetClientTextUsageText, flag::kClientText);
}

void run_set_server_text_variable_command(CpuContext& c) {
  set_and_flag(c, kSetServerTextUsageText, flag::kServerText);
}

void RunSetSavedVariableCommand(CpuContext& c) { set_and_flag(c, kSetSavedUsageText, flag::kSaved); }

void RunResetVariableCommand(CpuContext& c) {
  if (arg_count(c) != 2) {
    print_message(c, kResetUsageText);
    return;
  }
  call_c<uint32_t, kResetConsoleVariable>(c, arg_text(c, 1));
}

void RunAddToVariableCommand(CpuContext& c) {
  combine(c, kAddUsageText, [](double v, double a) { return v + a; });
}

void run_subtract_from_variable_command(CpuContext& c) {
  combine(c, kSubtractUsageText, [](double v, double a) { return v - a; });
}

void RunMultiplyVariableCommand(CpuContext& c) {
  combine(c, kMultiplyUsageText, [](double v, double a) { return v * a; });
}

void WriteConfigurationVariables(CpuContext& c, uint32_t file) {
  for (uint32_t v = r32(c, kVariableList); v != 0; v = field(c, v, V::kNext)) {
    if ((field(c, v, V::kFlags) & flag::kSaved) == 0) continue;
    const uint32_t pending = field(c, v, V::kPendingText);
    const uint32_t saved = pending != 0 ? pending : field(c, v, V::kText);
    if (same_text(c, saved, field(c, v, V::kDefaultText))) continue;
    Local line(c, 1024);
    call_c<void, fw::kFormatString<EngineFw>>(c, line.address(), int32_t{1024}, kConfigurationLineFormat, field(c, v, V::kName),
           saved);
    call_c<int32_t>(c, service::kPrintToFile, file, kTextFormat, line.address());
  }
}

void RunListVariablesCommand(CpuContext& c) {
  const uint32_t filter = arg_count(c) >= 2 ? arg_text(c, 1) : 0;
  struct Column {
    uint32_t flags;
    uint32_t text;
  };
  static constexpr std::array<Column, 7> kColumns{{{flag::kServerText, kListColumnServerText},
                                                   {flag::kClientText, kListColumnClientText},
                                                   {flag::kReadOnly, kListColumnReadOnly},
                                                   {flag::kProtected, kListColumnProtected},
                                                   {flag::kSaved, kListColumnSaved},
                                                   {flag::kDelayed | flag::kDelayedToo, kListColumnDelayed},
                                                   {flag::kRestricted, kListColumnRestricted}}};
  int32_t walked = 0;
  for (uint32_t v = r32(c, kVariableList); v != 0; v = field(c, v, V::kNext)) {
    ++walked;
    const uint32_t name = field(c, v, V::kName);
    if (filter != 0 && call_c<int32_t>(c, service::kMatchWildcard, filter, name, int32_t{0}) == 0) continue;
    const uint32_t flags = field(c, v, V::kFlags);
    for (const Column& column : kColumns) print_message(c, (flags & column.flags) != 0 ? column.text : kBlankText);
    print_message(c, kVariableListLineFormat, name, field(c, v, V::kText));
  }
  print_message(c, kVariableTotalFormat, walked);
}

void run_restore_variable_defaults_command(CpuContext& c) {
  constexpr uint32_t kKept = flag::kProtected | flag::kReadOnly | flag::kKeepOnRestore;
  uint32_t link = kVariableList;
  for (uint32_t v = r32(c, link); v != 0; v = r32(c, link)) {
    const uint32_t flags = field(c, v, V::kFlags);
    if ((flags & kKept) != 0) {
      link = v + V::kNext;
    } else if ((flags & flag::kTyped) != 0) {
      // Unlinked, its texts freed; the slot stays taken and its record where it is.
      w32(c, link, field(c, v, V::kNext));
      for (const uint32_t offset : {V::kName, V::kText, V::kPendingText, V::kDefaultText}) {
        const uint32_t text = field(c, v, offset);
        if (text != 0) free_text(c, text);
      }
      w32(c, v + V::kName, 0);
    } else {
      call_c<uint32_t, kSetConsoleVariable>(c, field(c, v, V::kName), field(c, v, V::kDefaultText));
      link = v + V::kNext;
    }
  }
}

uint32_t BuildVariableInfoText(CpuContext& c, uint32_t mask) {
  w8(c, kVariableInfoTextBuffer, 0);
  for (uint32_t v = r32(c, kVariableList); v != 0; v = field(c, v, V::kNext))
    if ((field(c, v, V::kFlags) & mask) != 0)
      call_c<void, kSetInfoValue>(c, kVariableInfoTextBuffer, field(c, v, V::kName), field(c, v, V::kText));
  return kVariableInfoTextBuffer;
}

void InitConsoleVariables(CpuContext& c) {
  std::memset(guest_span(c, kVariableStorage, V::kSize * kVariableSlots), 0, V::kSize * kVariableSlots);
  w32(c, kVariableList, 0);
  w32(c, kRestrictedVariablesSwitch, 0);
  const uint32_t restricted = call_c<uint32_t, kGetConsoleVariable>(c, kRestrictedSwitchName, kOneText,
                                                                     flag::kSystemText | flag::kReadOnly);
  w32(c, kRestrictedVariablesSwitch, restricted);
  static constexpr std::array<std::pair<uint32_t, uint32_t>, 11> kCommands{{
      {kVariableToggleCommandName, static_cast<uint32_t>(kRunToggleVariableCommand.address)},
      {kVariableSetCommandName, static_cast<uint32_t>(kRunSetVariableCommand.address)},
      {kVariableSetServerTextCommandName, static_cast<uint32_t>(kRunSetServerTextVariableCommand.address)},
      {kVariableSetClientTextCommandName, static_cast<uint32_t>(kRunSetClientTextVariableCommand.address)},
      {kVariableSetSavedCommandName, static_cast<uint32_t>(kRunSetSavedVariableCommand.address)},
      {kVariableResetCommandName, static_cast<uint32_t>(kRunResetVariableCommand.address)},
      {kVariableListCommandName, static_cast<uint32_t>(kRunListVariablesCommand.address)},
      {kVariableRestoreCommandName, static_cast<uint32_t>(kRunRestoreVariableDefaultsCommand.address)},
      {kVariableAddCommandName, static_cast<uint32_t>(kRunAddToVariableCommand.address)},
      {kVariableSubtractCommandName, static_cast<uint32_t>(kRunSubtractFromVariableCommand.address)},
      {kVariableMultiplyCommandName, static_cast<uint32_t>(kRunMultiplyVariableCommand.address)},
  }};
  for (const auto& [name, handler] : kCommands) call_c(c, service::kAddCommand, name, handler);
}

int32_t IsFileSystemInitialised(CpuContext& c) { return r32(c, kSearchPathHead) != 0 ? 1 : 0; }

}  // namespace recomp::engine

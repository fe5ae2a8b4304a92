#include "engine/core/variables/variables.h"

#include "engine/core/variables/access.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

using namespace variable_access;
namespace flag = variable_flag;

uint32_t FindConsoleVariable(CpuContext& c, uint32_t name) {
  for (uint32_t v = r32(c, kVariableList); v != 0; v = field(c, v, V::kNext))
    if (call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, name, field(c, v, V::kName)) == 0) return v;
  return 0;
}

double GetVariableValue(CpuContext& c, uint32_t name) {
  const uint32_t v = call_c<uint32_t, kFindConsoleVariable>(c, name);
  return ldf(c, v != 0 ? v + V::kFloat : kFloatZero);
}

uint32_t GetVariableString(CpuContext& c, uint32_t name) {
  const uint32_t v = call_c<uint32_t, kFindConsoleVariable>(c, name);
  return v != 0 ? field(c, v, V::kText) : kEmptyText;
}

uint32_t CompleteVariableName(CpuContext& c, uint32_t partial, int32_t index) {
  const auto length = static_cast<int32_t>(Crt::strlen(c, partial));
  if (length == 0) return 0;
  for (uint32_t v = r32(c, kVariableList); v != 0; v = field(c, v, V::kNext)) {
    if (call_c<int32_t, fw::kCompareTextNoCaseN<EngineFw>>(c, partial, field(c, v, V::kName), length) != 0) continue;
    if (index == 0) return field(c, v, V::kName);
    --index;
  }
  return 0;
}

uint32_t GetConsoleVariable(CpuContext& c, uint32_t name, uint32_t default_text, uint32_t flags) {
  if (name == 0 || default_text == 0) report_error(c, "GetConsoleVariable", 0, kVariableNullArgumentText);
  if (call_c<int32_t, kValidateVariableText>(c, name) == 0) {
    print_message(c, kInvalidVariableNameFormat, name);
    name = kInvalidVariableName;
  }

  const uint32_t v = call_c<uint32_t, kFindConsoleVariable>(c, name);
  if (v != 0) {
    const uint32_t had = field(c, v, V::kFlags);
    const bool replace = (flags & flag::kNewDefault) != 0 || ((had & flag::kTyped) != 0 && (flags & flag::kTyped) == 0);
    if (replace && !is_empty(c, default_text)) {
      w32(c, v + V::kFlags, had & ~flag::kTyped);
      free_text(c, field(c, v, V::kDefaultText));
      w32(c, v + V::kDefaultText, copy_string(c, default_text));
      w32(c, kModifiedVariableFlags, r32(c, kModifiedVariableFlags) | flags);
    }
    w32(c, v + V::kFlags, field(c, v, V::kFlags) | flags);

    const uint32_t stored = field(c, v, V::kDefaultText);
    if (is_empty(c, stored)) {
      free_text(c, stored);
      w32(c, v + V::kDefaultText, copy_string(c, default_text));
    } else if (!is_empty(c, default_text) && !same_text(c, default_text, stored) && developer_level(c) == 2) {
      print_developer(c, kVariableDefaultDiffersFormat, name, stored, default_text);
    }

    // A change that waited for this registration takes effect now.
    const uint32_t pending = field(c, v, V::kPendingText);
    if (pending != 0) {
      w32(c, v + V::kPendingText, 0);
      call_c<uint32_t, kSetVariableWithForce>(c, name, pending, int32_t{1});
      free_text(c, pending);
    }
    return v;
  }

  const auto count = static_cast<int32_t>(r32(c, kVariableCount));
  if (count >= kVariableSlots || count < 0) report_error(c, "GetConsoleVariable", 0, kVariableStorageFullText);
  const uint32_t slot = kVariableStorage + V::kSize * static_cast<uint32_t>(count);
  w32(c, kVariableCount, static_cast<uint32_t>(count + 1));
  w32(c, slot + V::kName, copy_string(c, name));
  const uint32_t text = copy_string(c, default_text);
  w32(c, slot + V::kText, text);
  w32(c, slot + V::kModified, 1);
  w32(c, slot + V::kChangeCount, 1);
  stf(c, slot + V::kFloat, Crt::atof(c, text));
  w32(c, slot + V::kInteger, static_cast<uint32_t>(Crt::atoi(c, text)));
  w32(c, slot + V::kDefaultText, copy_string(c, default_text));
  w32(c, slot + V::kPendingText, 0);
  w32(c, slot + V::kFlags, flags);
  w32(c, slot + V::kNext, r32(c, kVariableList));
  w32(c, kVariableList, slot);
  return slot;
}

int32_t ValidateVariableText(CpuContext& c, uint32_t text) {
  if (text == 0) return 0;
  for (const char refused : {'\\', '"', ';'})
    if (Crt::strchr(c, text, refused) != 0) return 0;
  return 1;
}

uint32_t SetVariableWithForce(CpuContext& c, uint32_t name, uint32_t value, int32_t force) {
  if (developer_level(c) == 2) print_developer(c, kVariableSetDeveloperFormat, name, value);
  if (call_c<int32_t, kValidateVariableText>(c, name) == 0) {
    print_message(c, kInvalidVariableNameFormat, name);
    name = kInvalidVariableName;
  }

  const uint32_t v = call_c<uint32_t, kFindConsoleVariable>(c, name);
  if (v == 0) {
    if (value == 0) return 0;
    return call_c<uint32_t, kGetConsoleVariable>(c, name, value, force != 0 ? 0u : flag::kTyped);
  }
  if (value == 0) value = field(c, v, V::kDefaultText);

  const uint32_t flags = field(c, v, V::kFlags);
  w32(c, kModifiedVariableFlags, r32(c, kModifiedVariableFlags) | flags);

  if (force == 0) {
    if ((flags & flag::kReadOnly) != 0) {
      print_message(c, kVariableReadOnlyFormat, name);
      return v;
    }
    if ((flags & flag::kProtected) != 0) {
      print_message(c, kVariableProtectedFormat, name);
      return v;
    }
    if ((flags & (flag::kDelayed | flag::kDelayedToo)) != 0) {
      const uint32_t pending = field(c, v, V::kPendingText);
      if (pending != 0) {
        if (same_text(c, value, pending)) return v;
        free_text(c, pending);
      } else if (same_text(c, value, field(c, v, V::kText))) {
        return v;
      }
      print_message(c, kVariableDelayedFormat, name);
      w32(c, v + V::kPendingText, copy_string(c, value));
      w32(c, v + V::kChangeCount, field(c, v, V::kChangeCount) + 1);
      w32(c, v + V::kModified, 1);
      return v;
    }
    const uint32_t restricted = r32(c, kRestrictedVariablesSwitch);
    if ((flags & flag::kRestricted) != 0 && (restricted == 0 || integer_of(c, restricted) == 0)) {
      print_message(c, kVariableRestrictedFormat, name);
      return v;
    }
  } else {
    const uint32_t pending = field(c, v, V::kPendingText);
    if (pending != 0) {
      free_text(c, pending);
      w32(c, v + V::kPendingText, 0);
    }
  }

  if (same_text(c, value, field(c, v, V::kText))) return v;
  w32(c, v + V::kModified, 1);
  w32(c, v + V::kChangeCount, field(c, v, V::kChangeCount) + 1);
  free_text(c, field(c, v, V::kText));
  const uint32_t text = copy_string(c, value);
  w32(c, v + V::kText, text);
  stf(c, v + V::kFloat, Crt::atof(c, text));
  w32(c, v + V::kInteger, static_cast<uint32_t>(Crt::atoi(c, text)));
  return v;
}

uint32_t SetConsoleVariable(CpuContext& c, uint32_t name, uint32_t value) {
  return call_c<uint32_t, kSetVariableWithForce>(c, name, value, int32_t{1});
}

void SetVariableNumber(CpuContext& c, uint32_t name, float number) {
  const double wide = number;
  const auto whole = static_cast<int32_t>(static_cast<uint32_t>(x87_truncate_to_int64(c, wide)));
  Local buffer(c, 32);
  // A NaN never equals its truncation, so it takes the float format.
  if (static_cast<double>(whole) == wide)
    call_c<void, fw::kFormatString<EngineFw>>(c, buffer.address(), int32_t{32}, kIntegerFormat, whole);
  else
    call_c<void, fw::kFormatString<EngineFw>>(c, buffer.address(), int32_t{32}, kStringFloatFormat, wide);
  call_c<uint32_t, kSetConsoleVariable>(c, name, buffer.address());
}

uint32_t ResetConsoleVariable(CpuContext& c, uint32_t name) {
  return call_c<uint32_t, kSetVariableWithForce>(c, name, 0u, int32_t{0});
}

void ResetRestrictedVariables(CpuContext& c) {
  for (uint32_t v = r32(c, kVariableList); v != 0; v = field(c, v, V::kNext))
    if ((field(c, v, V::kFlags) & flag::kRestricted) != 0)
      call_c<uint32_t, kSetConsoleVariable>(c, field(c, v, V::kName), field(c, v, V::kDefaultText));
}

int32_t ExecuteVariableCommand(CpuContext& c) {
  const uint32_t v = call_c<uint32_t, kFindConsoleVariable>(c, arg_text(c, 0));
  if (v == 0) return 0;
  if (arg_count(c) == 1) {
    print_message(c, kVariableLineFormat, field(c, v, V::kName), field(c, v, V::kText), field(c, v, V::kDefaultText));
    const uint32_t pending = field(c, v, V::kPendingText);
    if (pending != 0) print_message(c, kVariablePendingLineFormat, pending);
    return 1;
  }
  call_c<uint32_t, kSetVariableWithForce>(c, field(c, v, V::kName), arg_text(c, 1), int32_t{0});
  return 1;
}

std::vector<DispatchEntry> variables_entries() {
  return {kFormatWithVariableStem,
          kDeleteStemFiles,
          kInitCrc16,
          kComputeCrc16,
          kFindConsoleVariable,
          kGetVariableValue,
          kGetVariableString,
          kCompleteVariableName,
          kGetConsoleVariable,
          kValidateVariableText,
          kSetVariableWithForce,
          kSetConsoleVariable,
          kSetVariableNumber,
          kResetConsoleVariable,
          kResetRestrictedVariables,
          kExecuteVariableCommand,
          kRunToggleVariableCommand,
          kRunSetVariableCommand,
          kRunSetClientTextVariableCommand,
          kRunSetServerTextVariableCommand,
          kRunSetSavedVariableCommand,
          kRunResetVariableCommand,
          kRunAddToVariableCommand,
          kRunSubtractFromVariableCommand,
          kRunMultiplyVariableCommand,
          kWriteConfigurationVariables,
          kRunListVariablesCommand,
          kRunRestoreVariableDefaultsCommand,
          kBuildVariableInfoText,
          kInitConsoleVariables,
          kIsFileSystemInitialised};
}

}  // namespace recomp::engine

#pragma once
// Console variables: named settings in fixed storage (1,024 records of ConsoleVariable at
// kVariableStorage, never moved, never reused), the commands that list and change them, the
// configuration lines and key/value texts built from them, the file names made from the
// configuration file's stem, and the 16-bit CRC the game module is offered.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

inline constexpr int32_t kVariableSlots = 1024;

// Flag bits of ConsoleVariable::kFlags (the same bits collect in kModifiedVariableFlags).
namespace variable_flag {
inline constexpr uint32_t kSaved = 0x1;       // written into the configuration file
inline constexpr uint32_t kClientText = 0x2;  // the client's key/value text
inline constexpr uint32_t kServerText = 0x4;  // the server's key/value text
inline constexpr uint32_t kSystemText = 0x8;  // the server's second text, applied by the clients
inline constexpr uint32_t kProtected = 0x10;  // typed changes refused
inline constexpr uint32_t kDelayed = 0x20;    // typed changes wait as the pending text
inline constexpr uint32_t kReadOnly = 0x40;   // typed changes refused
inline constexpr uint32_t kTyped = 0x80;      // created by a typed change or the command line
inline constexpr uint32_t kRestricted = 0x200;  // typed changes only while the switch is set
inline constexpr uint32_t kKeepOnRestore = 0x400;
inline constexpr uint32_t kNewDefault = 0x800;  // a registration replaces the stored default
inline constexpr uint32_t kDelayedToo = 0x1000;
}  // namespace variable_flag

// Variables.
uint32_t FindConsoleVariable(CpuContext& c, uint32_t name);
double GetVariableValue(CpuContext& c, uint32_t name);
uint32_t GetVariableString(CpuContext& c, uint32_t name);
uint32_t CompleteVariableName(CpuContext& c, uint32_t partial, int32_t index);
uint32_t GetConsoleVariable(CpuContext& c, uint32_t name, uint32_t default_text, uint32_t flags);
int32_t ValidateVariableText(CpuContext& c, uint32_t text);
uint32_t SetVariableWithForce(CpuContext& c, uint32_t name, uint32_t value, int32_t force);
uint32_t SetConsoleVariable(CpuContext& c, uint32_t name, uint32_t value);
void SetVariableNumber(CpuContext& c, uint32_t name, float number);
uint32_t ResetConsoleVariable(CpuContext& c, uint32_t name);
void ResetRestrictedVariables(CpuContext& c);
int32_t ExecuteVariableCommand(CpuContext& c);

// Commands and configuration output.
void RunToggleVariableCommand(CpuContext& c);
void RunSetVariableCommand(CpuContext& c);
void run_set_client_text_variable_command(CpuContext& c);
void run_set_server_text_variable_command(CpuContext& c);
void RunSetSavedVariableCommand(CpuContext& c);
void RunResetVariableCommand(CpuContext& c);
void RunAddToVariableCommand(CpuContext& c);
void run_subtract_from_variable_command(CpuContext& c);
void RunMultiplyVariableCommand(CpuContext& c);
void WriteConfigurationVariables(CpuContext& c, uint32_t file);
void RunListVariablesCommand(CpuContext& c);
void run_restore_variable_defaults_command(CpuContext& c);
uint32_t BuildVariableInfoText(CpuContext& c, uint32_t mask);
void InitConsoleVariables(CpuContext& c);
int32_t IsFileSystemInitialised(CpuContext& c);

// Stem names and CRC-16.
uint32_t FormatWithVariableStem(CpuContext& c, uint32_t a, uint32_t b);
void DeleteStemFiles(CpuContext& c, uint32_t name);
void InitCrc16(CpuContext& c, uint32_t crc);
void ComputeCrc16(CpuContext& c, uint32_t data, int32_t length);  // the CRC in AX

inline constexpr DispatchEntry kFormatWithVariableStem = c_entry<0x42eba0, &FormatWithVariableStem>;
inline constexpr DispatchEntry kDeleteStemFiles = c_entry<0x42ec50, &DeleteStemFiles>;
inline constexpr DispatchEntry kInitCrc16 = c_entry<0x42ecb0, &InitCrc16>;
inline constexpr DispatchEntry kComputeCrc16 = c_entry<0x42ecc0, &ComputeCrc16>;
inline constexpr DispatchEntry kFindConsoleVariable = c_entry<0x42ed20, &FindConsoleVariable>;
inline constexpr DispatchEntry kGetVariableValue = c_entry<0x42ed60, &GetVariableValue>;  // result on ST0
inline constexpr DispatchEntry kGetVariableString = c_entry<0x42ed80, &GetVariableString>;
inline constexpr DispatchEntry kCompleteVariableName = c_entry<0x42eda0, &CompleteVariableName>;
inline constexpr DispatchEntry kGetConsoleVariable = c_entry<0x42ee00, &GetConsoleVariable>;
inline constexpr DispatchEntry kValidateVariableText = c_entry<0x42efe0, &ValidateVariableText>;
inline constexpr DispatchEntry kSetVariableWithForce = c_entry<0x42f030, &SetVariableWithForce>;
inline constexpr DispatchEntry kSetConsoleVariable = c_entry<0x42f2a0, &SetConsoleVariable>;
inline constexpr DispatchEntry kSetVariableNumber = c_entry<0x42f2c0, &SetVariableNumber>;
inline constexpr DispatchEntry kResetConsoleVariable = c_entry<0x42f330, &ResetConsoleVariable>;
inline constexpr DispatchEntry kResetRestrictedVariables = c_entry<0x42f350, &ResetRestrictedVariables>;
inline constexpr DispatchEntry kExecuteVariableCommand = c_entry<0x42f380, &ExecuteVariableCommand>;
inline constexpr DispatchEntry kRunToggleVariableCommand = c_entry<0x42f400, &RunToggleVariableCommand>;
inline constexpr DispatchEntry kRunSetVariableCommand = c_entry<0x42f460, &RunSetVariableCommand>;
inline constexpr DispatchEntry kRunSetClientTextVariableCommand =
    c_entry<0x42f560, &run_set_client_text_variable_command>;
inline constexpr DispatchEntry kRunSetServerTextVariableCommand =
    c_entry<0x42f5a0, &run_set_server_text_variable_command>;
inline constexpr DispatchEntry kRunSetSavedVariableCommand = c_entry<0x42f5e0, &RunSetSavedVariableCommand>;
inline constexpr DispatchEntry kRunResetVariableCommand = c_entry<0x42f620, &RunResetVariableCommand>;
inline constexpr DispatchEntry kRunAddToVariableCommand = c_entry<0x42f650, &RunAddToVariableCommand>;
inline constexpr DispatchEntry kRunSubtractFromVariableCommand =
    c_entry<0x42f700, &run_subtract_from_variable_command>;
inline constexpr DispatchEntry kRunMultiplyVariableCommand = c_entry<0x42f7b0, &RunMultiplyVariableCommand>;
inline constexpr DispatchEntry kWriteConfigurationVariables = c_entry<0x42f860, &WriteConfigurationVariables>;
inline constexpr DispatchEntry kRunListVariablesCommand = c_entry<0x42f900, &RunListVariablesCommand>;
inline constexpr DispatchEntry kRunRestoreVariableDefaultsCommand =
    c_entry<0x42fa40, &run_restore_variable_defaults_command>;
inline constexpr DispatchEntry kBuildVariableInfoText = c_entry<0x42fad0, &BuildVariableInfoText>;
inline constexpr DispatchEntry kInitConsoleVariables = c_entry<0x42fb20, &InitConsoleVariables>;
inline constexpr DispatchEntry kIsFileSystemInitialised = c_entry<0x42fc00, &IsFileSystemInitialised>;

std::vector<DispatchEntry> variables_entries();

}  // namespace recomp::engine

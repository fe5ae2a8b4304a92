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
uint32_t find_console_variable(CpuContext& c, uint32_t name);
double get_variable_value(CpuContext& c, uint32_t name);
uint32_t get_variable_string(CpuContext& c, uint32_t name);
uint32_t complete_variable_name(CpuContext& c, uint32_t partial, int32_t index);
uint32_t get_console_variable(CpuContext& c, uint32_t name, uint32_t default_text, uint32_t flags);
int32_t validate_variable_text(CpuContext& c, uint32_t text);
uint32_t set_variable_with_force(CpuContext& c, uint32_t name, uint32_t value, int32_t force);
uint32_t set_console_variable(CpuContext& c, uint32_t name, uint32_t value);
void set_variable_number(CpuContext& c, uint32_t name, float number);
uint32_t reset_console_variable(CpuContext& c, uint32_t name);
void reset_restricted_variables(CpuContext& c);
int32_t execute_variable_command(CpuContext& c);

// Commands and configuration output.
void run_toggle_variable_command(CpuContext& c);
void run_set_variable_command(CpuContext& c);
void run_set_client_text_variable_command(CpuContext& c);
void run_set_server_text_variable_command(CpuContext& c);
void run_set_saved_variable_command(CpuContext& c);
void run_reset_variable_command(CpuContext& c);
void run_add_to_variable_command(CpuContext& c);
void run_subtract_from_variable_command(CpuContext& c);
void run_multiply_variable_command(CpuContext& c);
void write_configuration_variables(CpuContext& c, uint32_t file);
void run_list_variables_command(CpuContext& c);
void run_restore_variable_defaults_command(CpuContext& c);
uint32_t build_variable_info_text(CpuContext& c, uint32_t mask);
void init_console_variables(CpuContext& c);
int32_t is_file_system_initialised(CpuContext& c);

// Stem names and CRC-16.
uint32_t format_with_variable_stem(CpuContext& c, uint32_t a, uint32_t b);
void delete_stem_files(CpuContext& c, uint32_t name);
void init_crc16(CpuContext& c, uint32_t crc);
void compute_crc16(CpuContext& c, uint32_t data, int32_t length);  // the CRC in AX

inline constexpr DispatchEntry kFormatWithVariableStem = c_entry<0x42eba0, &format_with_variable_stem>;
inline constexpr DispatchEntry kDeleteStemFiles = c_entry<0x42ec50, &delete_stem_files>;
inline constexpr DispatchEntry kInitCrc16 = c_entry<0x42ecb0, &init_crc16>;
inline constexpr DispatchEntry kComputeCrc16 = c_entry<0x42ecc0, &compute_crc16>;
inline constexpr DispatchEntry kFindConsoleVariable = c_entry<0x42ed20, &find_console_variable>;
inline constexpr DispatchEntry kGetVariableValue = c_entry<0x42ed60, &get_variable_value>;  // result on ST0
inline constexpr DispatchEntry kGetVariableString = c_entry<0x42ed80, &get_variable_string>;
inline constexpr DispatchEntry kCompleteVariableName = c_entry<0x42eda0, &complete_variable_name>;
inline constexpr DispatchEntry kGetConsoleVariable = c_entry<0x42ee00, &get_console_variable>;
inline constexpr DispatchEntry kValidateVariableText = c_entry<0x42efe0, &validate_variable_text>;
inline constexpr DispatchEntry kSetVariableWithForce = c_entry<0x42f030, &set_variable_with_force>;
inline constexpr DispatchEntry kSetConsoleVariable = c_entry<0x42f2a0, &set_console_variable>;
inline constexpr DispatchEntry kSetVariableNumber = c_entry<0x42f2c0, &set_variable_number>;
inline constexpr DispatchEntry kResetConsoleVariable = c_entry<0x42f330, &reset_console_variable>;
inline constexpr DispatchEntry kResetRestrictedVariables = c_entry<0x42f350, &reset_restricted_variables>;
inline constexpr DispatchEntry kExecuteVariableCommand = c_entry<0x42f380, &execute_variable_command>;
inline constexpr DispatchEntry kRunToggleVariableCommand = c_entry<0x42f400, &run_toggle_variable_command>;
inline constexpr DispatchEntry kRunSetVariableCommand = c_entry<0x42f460, &run_set_variable_command>;
inline constexpr DispatchEntry kRunSetClientTextVariableCommand =
    c_entry<0x42f560, &run_set_client_text_variable_command>;
inline constexpr DispatchEntry kRunSetServerTextVariableCommand =
    c_entry<0x42f5a0, &run_set_server_text_variable_command>;
inline constexpr DispatchEntry kRunSetSavedVariableCommand = c_entry<0x42f5e0, &run_set_saved_variable_command>;
inline constexpr DispatchEntry kRunResetVariableCommand = c_entry<0x42f620, &run_reset_variable_command>;
inline constexpr DispatchEntry kRunAddToVariableCommand = c_entry<0x42f650, &run_add_to_variable_command>;
inline constexpr DispatchEntry kRunSubtractFromVariableCommand =
    c_entry<0x42f700, &run_subtract_from_variable_command>;
inline constexpr DispatchEntry kRunMultiplyVariableCommand = c_entry<0x42f7b0, &run_multiply_variable_command>;
inline constexpr DispatchEntry kWriteConfigurationVariables = c_entry<0x42f860, &write_configuration_variables>;
inline constexpr DispatchEntry kRunListVariablesCommand = c_entry<0x42f900, &run_list_variables_command>;
inline constexpr DispatchEntry kRunRestoreVariableDefaultsCommand =
    c_entry<0x42fa40, &run_restore_variable_defaults_command>;
inline constexpr DispatchEntry kBuildVariableInfoText = c_entry<0x42fad0, &build_variable_info_text>;
inline constexpr DispatchEntry kInitConsoleVariables = c_entry<0x42fb20, &init_console_variables>;
inline constexpr DispatchEntry kIsFileSystemInitialised = c_entry<0x42fc00, &is_file_system_initialised>;

std::vector<DispatchEntry> variables_entries();

}  // namespace recomp::engine

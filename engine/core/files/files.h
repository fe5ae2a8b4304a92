#pragma once
// The engine's open files: a table of eight handles in guest memory, filled by opening a game name
// along the search path (archive entries and plain files) or an OS path, or by opening a file
// for writing under the base path; reading, writing and seeking through a handle; whole-file
// reads with the data journal; and the path routines the rest of the file system shares.
// search_records.h has the handle entry and the search path's records.
#include <cstdint>
#include <vector>

#include "modules/framework/module.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

void shutdown_file_system(CpuContext& c);
int32_t set_file_unbuffered(CpuContext& c, int32_t handle);
uint32_t get_file_stream(CpuContext& c, int32_t handle);
int32_t get_file_length(CpuContext& c, int32_t handle);
uint32_t build_os_path(CpuContext& c, uint32_t root, uint32_t game_folder, uint32_t name);
void convert_path_separators(CpuContext& c, uint32_t text);
void create_path(CpuContext& c, uint32_t os_path);
void copy_file_in_game_folder(CpuContext& c, uint32_t from_name, uint32_t to_name);
void copy_os_file(CpuContext& c, uint32_t from_os_path, uint32_t to_os_path);
void close_file(CpuContext& c, int32_t handle);
void close_file_tail(CpuContext& c);
int32_t open_file_for_write(CpuContext& c, uint32_t name);
int32_t find_free_handle(CpuContext& c);
int32_t open_file_for_append_unchecked(CpuContext& c, uint32_t name);
int32_t open_file_for_append(CpuContext& c, uint32_t name);
int32_t compare_path_names(CpuContext& c, uint32_t a, uint32_t b);
int32_t open_file_for_read(CpuContext& c, uint32_t name, uint32_t handle_pointer, int32_t own_reader, int32_t quiet);
int32_t find_file_in_search_path(CpuContext& c, uint32_t name);
int32_t hash_file_name(CpuContext& c, uint32_t name);

int32_t read_from_file(CpuContext& c, uint32_t buffer, int32_t length, int32_t handle);
int32_t write_to_file(CpuContext& c, uint32_t buffer, int32_t length, int32_t handle);
int32_t print_to_file(CpuContext& c, int32_t handle, uint32_t format, VaArgs args);
int32_t seek_file(CpuContext& c, int32_t handle, int32_t offset, int32_t origin);
int32_t read_whole_file(CpuContext& c, uint32_t name, uint32_t buffer_pointer, int32_t quiet);

inline constexpr DispatchEntry kShutdownFileSystem = c_entry<0x42eb60, &shutdown_file_system>;
inline constexpr DispatchEntry kSetFileUnbuffered = c_entry<0x42fc10, &set_file_unbuffered>;
inline constexpr DispatchEntry kGetFileStream = c_entry<0x42fc30, &get_file_stream>;
inline constexpr DispatchEntry kGetFileLength = c_entry<0x42fc90, &get_file_length>;
inline constexpr DispatchEntry kBuildOsPath = c_entry<0x42fcd0, &build_os_path>;
inline constexpr DispatchEntry kConvertPathSeparators = c_entry<0x42fd50, &convert_path_separators>;
inline constexpr DispatchEntry kCreatePath = c_entry<0x42fd80, &create_path>;
inline constexpr DispatchEntry kCopyFileInGameFolder = c_entry<0x42fe20, &copy_file_in_game_folder>;
inline constexpr DispatchEntry kCopyOsFile = c_entry<0x42fed0, &copy_os_file>;
inline constexpr DispatchEntry kCloseFile = c_entry<0x42ffa0, &close_file>;
// CloseFile's epilogue entered on its own: pops EDI and ESI, then returns (ESP + 12, EAX kept).
inline constexpr DispatchEntry kCloseFileTail = raw_entry(0x430001, &fw::traced<0x430001, &close_file_tail>);
inline constexpr DispatchEntry kOpenFileForWrite = c_entry<0x430020, &open_file_for_write>;
inline constexpr DispatchEntry kFindFreeHandle = c_entry<0x4300d0, &find_free_handle>;
inline constexpr DispatchEntry kOpenFileForAppendUnchecked = c_entry<0x430100, &open_file_for_append_unchecked>;
inline constexpr DispatchEntry kOpenFileForAppend = c_entry<0x4301a0, &open_file_for_append>;
inline constexpr DispatchEntry kComparePathNames = c_entry<0x430260, &compare_path_names>;
inline constexpr DispatchEntry kOpenFileForRead = c_entry<0x4302c0, &open_file_for_read>;
inline constexpr DispatchEntry kReadFromFile = c_entry<0x430a00, &read_from_file>;
inline constexpr DispatchEntry kWriteToFile = c_entry<0x430b00, &write_to_file>;
inline constexpr DispatchEntry kPrintToFile = c_entry<0x430bc0, &print_to_file>;
inline constexpr DispatchEntry kSeekFile = c_entry<0x430c20, &seek_file>;
inline constexpr DispatchEntry kFindFileInSearchPath = c_entry<0x430cf0, &find_file_in_search_path>;
// Behind the options-menu override: every caller calls 0x430df0 by address.
inline constexpr DispatchEntry kReadWholeFile = c_entry<0x430df0, &read_whole_file>;

// The archive look-ups' bucket of a name (0..1023), a renderer routine that only natives call.
inline constexpr DispatchEntry kHashFileName = c_entry<0, &hash_file_name>;

// The longest formatted line PrintToFile writes is one less.
inline constexpr uint32_t kPrintToFileBufferSize = 4096;

std::vector<DispatchEntry> files_entries();

}  // namespace recomp::engine

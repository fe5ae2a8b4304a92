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

void ShutdownFileSystem(CpuContext& c);
int32_t SetFileUnbuffered(CpuContext& c, int32_t handle);
uint32_t GetFileStream(CpuContext& c, int32_t handle);
int32_t GetFileLength(CpuContext& c, int32_t handle);
uint32_t BuildOsPath(CpuContext& c, uint32_t root, uint32_t game_folder, uint32_t name);
void ConvertPathSeparators(CpuContext& c, uint32_t text);
void CreatePath(CpuContext& c, uint32_t os_path);
void CopyFileInGameFolder(CpuContext& c, uint32_t from_name, uint32_t to_name);
void CopyOsFile(CpuContext& c, uint32_t from_os_path, uint32_t to_os_path);
void CloseFile(CpuContext& c, int32_t handle);
void CloseFileTail(CpuContext& c);
int32_t OpenFileForWrite(CpuContext& c, uint32_t name);
int32_t FindFreeHandle(CpuContext& c);
int32_t OpenFileForAppendUnchecked(CpuContext& c, uint32_t name);
int32_t OpenFileForAppend(CpuContext& c, uint32_t name);
int32_t ComparePathNames(CpuContext& c, uint32_t a, uint32_t b);
int32_t OpenFileForRead(CpuContext& c, uint32_t name, uint32_t handle_pointer, int32_t own_reader, int32_t quiet);
int32_t FindFileInSearchPath(CpuContext& c, uint32_t name);
int32_t HashFileName(CpuContext& c, uint32_t name);

int32_t ReadFromFile(CpuContext& c, uint32_t buffer, int32_t length, int32_t handle);
int32_t WriteToFile(CpuContext& c, uint32_t buffer, int32_t length, int32_t handle);
int32_t PrintToFile(CpuContext& c, int32_t handle, uint32_t format, VaArgs args);
int32_t SeekFile(CpuContext& c, int32_t handle, int32_t offset, int32_t origin);
int32_t ReadWholeFile(CpuContext& c, uint32_t name, uint32_t buffer_pointer, int32_t quiet);

inline constexpr DispatchEntry kShutdownFileSystem = c_entry<0x42eb60, &ShutdownFileSystem>;
inline constexpr DispatchEntry kSetFileUnbuffered = c_entry<0x42fc10, &SetFileUnbuffered>;
inline constexpr DispatchEntry kGetFileStream = c_entry<0x42fc30, &GetFileStream>;
inline constexpr DispatchEntry kGetFileLength = c_entry<0x42fc90, &GetFileLength>;
inline constexpr DispatchEntry kBuildOsPath = c_entry<0x42fcd0, &BuildOsPath>;
inline constexpr DispatchEntry kConvertPathSeparators = c_entry<0x42fd50, &ConvertPathSeparators>;
inline constexpr DispatchEntry kCreatePath = c_entry<0x42fd80, &CreatePath>;
inline constexpr DispatchEntry kCopyFileInGameFolder = c_entry<0x42fe20, &CopyFileInGameFolder>;
inline constexpr DispatchEntry kCopyOsFile = c_entry<0x42fed0, &CopyOsFile>;
inline constexpr DispatchEntry kCloseFile = c_entry<0x42ffa0, &CloseFile>;
// CloseFile's epilogue entered on its own: pops EDI and ESI, then returns (ESP + 12, EAX kept).
inline constexpr DispatchEntry kCloseFileTail = raw_entry(0x430001, &fw::traced<0x430001, &CloseFileTail>);
inline constexpr DispatchEntry kOpenFileForWrite = c_entry<0x430020, &OpenFileForWrite>;
inline constexpr DispatchEntry kFindFreeHandle = c_entry<0x4300d0, &FindFreeHandle>;
inline constexpr DispatchEntry kOpenFileForAppendUnchecked = c_entry<0x430100, &OpenFileForAppendUnchecked>;
inline constexpr DispatchEntry kOpenFileForAppend = c_entry<0x4301a0, &OpenFileForAppend>;
inline constexpr DispatchEntry kComparePathNames = c_entry<0x430260, &ComparePathNames>;
inline constexpr DispatchEntry kOpenFileForRead = c_entry<0x4302c0, &OpenFileForRead>;
inline constexpr DispatchEntry kReadFromFile = c_entry<0x430a00, &ReadFromFile>;
inline constexpr DispatchEntry kWriteToFile = c_entry<0x430b00, &WriteToFile>;
inline constexpr DispatchEntry kPrintToFile = c_entry<0x430bc0, &PrintToFile>;
inline constexpr DispatchEntry kSeekFile = c_entry<0x430c20, &SeekFile>;
inline constexpr DispatchEntry kFindFileInSearchPath = c_entry<0x430cf0, &FindFileInSearchPath>;
// Behind the options-menu override: every caller calls 0x430df0 by address.
inline constexpr DispatchEntry kReadWholeFile = c_entry<0x430df0, &ReadWholeFile>;

// The archive look-ups' bucket of a name (0..1023), a renderer routine that only natives call.
inline constexpr DispatchEntry kHashFileName = c_entry<0, &HashFileName>;

// The longest formatted line PrintToFile writes is one less.
inline constexpr uint32_t kPrintToFileBufferSize = 4096;

std::vector<DispatchEntry> files_entries();

}  // namespace recomp::engine

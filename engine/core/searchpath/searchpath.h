#pragma once
// The search path of folders and zip archives that every file the engine reads by its game name
// is looked up along (built once at start-up, each archive's directory hashed by name with a
// checksum per archive, and the pure list of checksums a server accepts), and the file services
// built on it: whole-file reads and writes, file lists across the path, and file queries.
// Opening and reading through the path are the files folder's.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

inline constexpr int32_t kMaxArchivesPerFolder = 1024;  // further archives of one folder are left out
inline constexpr int32_t kPureListCapacity = 64;
inline constexpr uint32_t kArchiveChecksumTextSize = 1024;
inline constexpr uint32_t kWritablePathSize = 128;
inline constexpr int32_t kFileListCapacity = 4095;  // names ListFiles gathers at most
inline constexpr uint32_t kFolderPartSize = 128;    // ListFiles' buffer for a folder part

// Search path and archives.
void InitFileSystem(CpuContext& c);
void StartFileSystem(CpuContext& c, uint32_t game_folder);
void AddGameDirectory(CpuContext& c, uint32_t base_path, uint32_t game_folder);
uint32_t RegisterZipArchive(CpuContext& c, uint32_t os_path);
int32_t CompareArchiveNames(CpuContext& c, uint32_t a, uint32_t b);
void EmptyStartupStep(CpuContext& c);
void PrintSearchPath(CpuContext& c);
uint32_t GetLoadedArchiveChecksums(CpuContext& c);
void SetPureArchiveList(CpuContext& c, uint32_t text);

// Whole files, file lists and file queries.
int32_t LoadFile(CpuContext& c, uint32_t name, uint32_t buffer);
uint32_t GetGameFolderName(CpuContext& c);
void FreeFile(CpuContext& c, uint32_t buffer);
uint32_t BuildWritablePath(CpuContext& c, uint32_t name);
void WriteWholeFile(CpuContext& c, uint32_t name, uint32_t buffer, int32_t length);
void AppendWholeFile(CpuContext& c, uint32_t name, uint32_t buffer, int32_t length);
uint32_t ListFiles(CpuContext& c, uint32_t folder, uint32_t extension, uint32_t count);
int32_t SplitFolderPart(CpuContext& c, uint32_t name, uint32_t out, uint32_t depth);
int32_t AddFileToList(CpuContext& c, uint32_t name, uint32_t list, int32_t count);
void FreeFileList(CpuContext& c, uint32_t list);
void ReferenceFileCommand(CpuContext& c);
int32_t TellFile(CpuContext& c, int32_t handle);
int32_t FlushFile(CpuContext& c, int32_t handle);
void GetFileDateAndSize(CpuContext& c, uint32_t name, uint32_t date_text, uint32_t size_text);
int32_t CompareFileTimes(CpuContext& c, uint32_t a, uint32_t b);
void DeleteGameFile(CpuContext& c, uint32_t name);

inline constexpr DispatchEntry kInitFileSystem = c_entry<0x432550, &InitFileSystem>;
inline constexpr DispatchEntry kStartFileSystem = c_entry<0x4325c0, &StartFileSystem>;
inline constexpr DispatchEntry kAddGameDirectory = c_entry<0x432790, &AddGameDirectory>;
inline constexpr DispatchEntry kRegisterZipArchive = c_entry<0x4328f0, &RegisterZipArchive>;
inline constexpr DispatchEntry kCompareArchiveNames = c_entry<0x432af0, &CompareArchiveNames>;  // qsort's
inline constexpr DispatchEntry kEmptyStartupStep = c_entry<0x432b30, &EmptyStartupStep>;
inline constexpr DispatchEntry kPrintSearchPath = c_entry<0x4315d0, &PrintSearchPath>;  // also a command
inline constexpr DispatchEntry kGetLoadedArchiveChecksums = c_entry<0x4324b0, &GetLoadedArchiveChecksums>;
inline constexpr DispatchEntry kSetPureArchiveList = c_entry<0x432500, &SetPureArchiveList>;

inline constexpr DispatchEntry kLoadFile = c_entry<0x431060, &LoadFile>;
inline constexpr DispatchEntry kGetGameFolderName = c_entry<0x431080, &GetGameFolderName>;
inline constexpr DispatchEntry kFreeFile = c_entry<0x431090, &FreeFile>;
inline constexpr DispatchEntry kBuildWritablePath = c_entry<0x431100, &BuildWritablePath>;
inline constexpr DispatchEntry kWriteWholeFile = c_entry<0x431140, &WriteWholeFile>;
inline constexpr DispatchEntry kAppendWholeFile = c_entry<0x4311c0, &AppendWholeFile>;
inline constexpr DispatchEntry kListFiles = c_entry<0x431210, &ListFiles>;
inline constexpr DispatchEntry kSplitFolderPart = c_entry<0x4314a0, &SplitFolderPart>;
inline constexpr DispatchEntry kAddFileToList = c_entry<0x431500, &AddFileToList>;
inline constexpr DispatchEntry kFreeFileList = c_entry<0x431580, &FreeFileList>;
inline constexpr DispatchEntry kReferenceFileCommand = c_entry<0x4316c0, &ReferenceFileCommand>;  // command
inline constexpr DispatchEntry kTellFile = c_entry<0x432b40, &TellFile>;
inline constexpr DispatchEntry kFlushFile = c_entry<0x432ba0, &FlushFile>;
inline constexpr DispatchEntry kGetFileDateAndSize = c_entry<0x432bc0, &GetFileDateAndSize>;
inline constexpr DispatchEntry kCompareFileTimes = c_entry<0x432c90, &CompareFileTimes>;
inline constexpr DispatchEntry kDeleteGameFile = c_entry<0x432d10, &DeleteGameFile>;

std::vector<DispatchEntry> searchpath_entries();

}  // namespace recomp::engine

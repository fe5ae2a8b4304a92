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

// The fields of the files folder's handle table entry that these routines read (PrintSearchPath
// lists the open handles; TellFile and FlushFile reach the entry's object). They give way to the
// files folder's record once both folders build together.
struct HandleTableFields {
  static constexpr uint32_t kObject = 0;         // C-runtime stream, or zip reader state; 0: free
  static constexpr uint32_t kArchiveEntry = 20;  // int32: 1 when the entry reads inside an archive
  static constexpr uint32_t kName = 24;          // char[80]
  static constexpr uint32_t kSize = 104;
  static constexpr int32_t kCount = 8;
};

// Search path and archives.
void init_file_system(CpuContext& c);
void start_file_system(CpuContext& c, uint32_t game_folder);
void add_game_directory(CpuContext& c, uint32_t base_path, uint32_t game_folder);
uint32_t register_zip_archive(CpuContext& c, uint32_t os_path);
int32_t compare_archive_names(CpuContext& c, uint32_t a, uint32_t b);
void empty_startup_step(CpuContext& c);
void print_search_path(CpuContext& c);
uint32_t get_loaded_archive_checksums(CpuContext& c);
void set_pure_archive_list(CpuContext& c, uint32_t text);

// Whole files, file lists and file queries.
int32_t load_file(CpuContext& c, uint32_t name, uint32_t buffer);
uint32_t get_game_folder_name(CpuContext& c);
void free_file(CpuContext& c, uint32_t buffer);
uint32_t build_writable_path(CpuContext& c, uint32_t name);
void write_whole_file(CpuContext& c, uint32_t name, uint32_t buffer, int32_t length);
void append_whole_file(CpuContext& c, uint32_t name, uint32_t buffer, int32_t length);
uint32_t list_files(CpuContext& c, uint32_t folder, uint32_t extension, uint32_t count);
int32_t split_folder_part(CpuContext& c, uint32_t name, uint32_t out, uint32_t depth);
int32_t add_file_to_list(CpuContext& c, uint32_t name, uint32_t list, int32_t count);
void free_file_list(CpuContext& c, uint32_t list);
void reference_file_command(CpuContext& c);
int32_t tell_file(CpuContext& c, int32_t handle);
int32_t flush_file(CpuContext& c, int32_t handle);
void get_file_date_and_size(CpuContext& c, uint32_t name, uint32_t date_text, uint32_t size_text);
int32_t compare_file_times(CpuContext& c, uint32_t a, uint32_t b);
void delete_game_file(CpuContext& c, uint32_t name);

inline constexpr DispatchEntry kInitFileSystem = c_entry<0x432550, &init_file_system>;
inline constexpr DispatchEntry kStartFileSystem = c_entry<0x4325c0, &start_file_system>;
inline constexpr DispatchEntry kAddGameDirectory = c_entry<0x432790, &add_game_directory>;
inline constexpr DispatchEntry kRegisterZipArchive = c_entry<0x4328f0, &register_zip_archive>;
inline constexpr DispatchEntry kCompareArchiveNames = c_entry<0x432af0, &compare_archive_names>;  // qsort's
inline constexpr DispatchEntry kEmptyStartupStep = c_entry<0x432b30, &empty_startup_step>;
inline constexpr DispatchEntry kPrintSearchPath = c_entry<0x4315d0, &print_search_path>;  // also a command
inline constexpr DispatchEntry kGetLoadedArchiveChecksums = c_entry<0x4324b0, &get_loaded_archive_checksums>;
inline constexpr DispatchEntry kSetPureArchiveList = c_entry<0x432500, &set_pure_archive_list>;

inline constexpr DispatchEntry kLoadFile = c_entry<0x431060, &load_file>;
inline constexpr DispatchEntry kGetGameFolderName = c_entry<0x431080, &get_game_folder_name>;
inline constexpr DispatchEntry kFreeFile = c_entry<0x431090, &free_file>;
inline constexpr DispatchEntry kBuildWritablePath = c_entry<0x431100, &build_writable_path>;
inline constexpr DispatchEntry kWriteWholeFile = c_entry<0x431140, &write_whole_file>;
inline constexpr DispatchEntry kAppendWholeFile = c_entry<0x4311c0, &append_whole_file>;
inline constexpr DispatchEntry kListFiles = c_entry<0x431210, &list_files>;
inline constexpr DispatchEntry kSplitFolderPart = c_entry<0x4314a0, &split_folder_part>;
inline constexpr DispatchEntry kAddFileToList = c_entry<0x431500, &add_file_to_list>;
inline constexpr DispatchEntry kFreeFileList = c_entry<0x431580, &free_file_list>;
inline constexpr DispatchEntry kReferenceFileCommand = c_entry<0x4316c0, &reference_file_command>;  // command
inline constexpr DispatchEntry kTellFile = c_entry<0x432b40, &tell_file>;
inline constexpr DispatchEntry kFlushFile = c_entry<0x432ba0, &flush_file>;
inline constexpr DispatchEntry kGetFileDateAndSize = c_entry<0x432bc0, &get_file_date_and_size>;
inline constexpr DispatchEntry kCompareFileTimes = c_entry<0x432c90, &compare_file_times>;
inline constexpr DispatchEntry kDeleteGameFile = c_entry<0x432d10, &delete_game_file>;

std::vector<DispatchEntry> searchpath_entries();

}  // namespace recomp::engine

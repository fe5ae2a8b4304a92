#pragma once
// The engine's fixture with its served game folder, stand-ins for the folder creation and the
// flush that other folders build, and the search path's records written as registration would
// write them: folders, and archives made by Info-ZIP's zip.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/files/files.h"
#include "engine/core/files/search_records.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

// The routines' engine addresses, written out so that a wrong one in the entries shows.
namespace at {
inline constexpr uint32_t kShutdownFileSystem = 0x42eb60;
inline constexpr uint32_t kSetFileUnbuffered = 0x42fc10;
inline constexpr uint32_t kGetFileStream = 0x42fc30;
inline constexpr uint32_t kGetFileLength = 0x42fc90;
inline constexpr uint32_t kBuildOsPath = 0x42fcd0;
inline constexpr uint32_t kConvertPathSeparators = 0x42fd50;
inline constexpr uint32_t kCreatePath = 0x42fd80;
inline constexpr uint32_t kCopyFileInGameFolder = 0x42fe20;
inline constexpr uint32_t kCopyOsFile = 0x42fed0;
inline constexpr uint32_t kCloseFile = 0x42ffa0;
inline constexpr uint32_t kCloseFileTail = 0x430001;
inline constexpr uint32_t kOpenFileForWrite = 0x430020;
inline constexpr uint32_t kFindFreeHandle = 0x4300d0;
inline constexpr uint32_t kOpenFileForAppendUnchecked = 0x430100;
inline constexpr uint32_t kOpenFileForAppend = 0x4301a0;
inline constexpr uint32_t kComparePathNames = 0x430260;
inline constexpr uint32_t kOpenFileForRead = 0x4302c0;
inline constexpr uint32_t kReadFromFile = 0x430a00;
inline constexpr uint32_t kWriteToFile = 0x430b00;
inline constexpr uint32_t kPrintToFile = 0x430bc0;
inline constexpr uint32_t kSeekFile = 0x430c20;
inline constexpr uint32_t kFindFileInSearchPath = 0x430cf0;
inline constexpr uint32_t kReadWholeFile = 0x430df0;
// Other folders' routines, stood in for here.
inline constexpr uint32_t kFlushFile = 0x432ba0;
inline constexpr uint32_t kCreateOsFolder = 0x458020;
}  // namespace at

// A host file's bytes.
std::string file_bytes(const std::filesystem::path& p);

// A report as "code: text".
inline std::string said(const Reported& r) { return std::to_string(r.code) + ": " + r.text; }

class FileGuest : public EngineGuest {
 public:
  FileGuest();

  // The served game folder (C:\GAME\base).
  std::filesystem::path folder;

  uint32_t text_of(const std::string& s) { return put_text(s); }
  uint32_t entry(int32_t handle) { return kFileHandleTable + FileHandleEntry::kSize * static_cast<uint32_t>(handle); }
  uint32_t object(int32_t handle) { return r32(c, entry(handle) + FileHandleEntry::kObject); }
  // The handles whose entries hold an open file.
  std::vector<int32_t> busy_handles();

  // OpenFileForRead: (length, handle).
  std::pair<int32_t, int32_t> open_read(const std::string& name, int32_t own_reader = 0, int32_t quiet = 0);
  int32_t open_write(const std::string& name) { return call_c<int32_t>(at::kOpenFileForWrite, text_of(name)); }
  // ReadFromFile of up to n bytes: its result and the bytes it delivered.
  std::pair<int32_t, std::string> read(int32_t handle, int32_t n);
  int32_t write(int32_t handle, const std::string& bytes);
  int32_t seek(int32_t handle, int32_t offset, int32_t origin) {
    return call_c<int32_t>(at::kSeekFile, handle, offset, origin);
  }
  void close(int32_t handle) { call_c(at::kCloseFile, handle); }
  // ReadWholeFile through 0x430df0: its result and the block's bytes with the terminator (none
  // when no block came back).
  std::pair<int32_t, std::string> read_whole(const std::string& name, int32_t quiet = 0);

  // A folder entry at the head of the search path.
  void add_folder(const std::string& base_path, const std::string& game_folder);
  // The archive at this OS path registered and put at the head of the search path, its
  // directory read by the zip reader; the record, or 0 when it would not open.
  uint32_t add_archive(const std::string& os_path, uint32_t checksum = 0);
  // Info-ZIP's zip run in the served folder: zip -q [options] archive names...
  void zip(const std::string& archive, const std::string& options, const std::string& names);

  // The CreateOsFolder stand-in's calls; it makes the folder through the C runtime.
  std::vector<std::string> folders_made;

 private:
  void push_entry(uint32_t archive, uint32_t folder);
};

}  // namespace recomp::engine::testing

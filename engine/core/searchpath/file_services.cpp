// The file services on the handle layer and the search path: whole files read, written and
// freed, file lists gathered across the path, and the date, size, age and removal of files of
// the current game folder.
#include <string>

#include "engine/core/commands/commands.h"
#include "engine/core/files/search_records.h"
#include "engine/core/printing/printing.h"
#include "engine/core/searchpath/fatal.h"
#include "engine/core/searchpath/searchpath.h"
#include "engine/core/variables/console_variable.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/zip/zip.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using FileCrt = crt::api<crt::EngineCrt>;
using H = FileHandleEntry;

// The C runtime's records: _findfirst's (280 bytes) and _stat's (36), and localtime's result.
constexpr uint32_t kFindRecordSize = 280, kFindWriteTime = 12, kFindSize = 16;
constexpr uint32_t kStatRecordSize = 36, kStatModified = 28;
constexpr uint32_t kTmMinute = 4, kTmHour = 8, kTmDay = 12, kTmMonth = 16, kTmYear = 20;

void require_started(CpuContext& c, const char* routine) {
  if (r32(c, kSearchPathHead) == 0) report_fatal(c, routine, kFileSystemNotStartedText);
}

uint32_t base_path(const CpuContext& c) { return r32(c, r32(c, kBasePathVariable) + ConsoleVariable::kText); }

uint32_t game_path(CpuContext& c, uint32_t name) {
  return call_c<uint32_t>(c, service::kBuildOsPath, base_path(c), kCurrentGameFolder, name);
}

// The handle's entry; 0 for a handle outside the table, where the guest would have read
// whatever lay beside it.
uint32_t handle_entry(int32_t handle, const char* routine) {
  if (handle < 0 || handle >= kFileHandleCount) {
    note_mended(routine, "handle " + std::to_string(handle) + " lies outside the table: -1");
    return 0;
  }
  return kFileHandleTable + H::kSize * static_cast<uint32_t>(handle);
}

bool is_separator(uint8_t b) { return b == '/' || b == '\\'; }

// Where SplitFolderPart would cut the name: the position of its last separator, 0 when none.
uint32_t folder_part_length(const CpuContext& c, uint32_t name) {
  uint32_t cut = 0;
  for (uint32_t i = 0; r8(c, name + i) != 0; ++i)
    if (is_separator(r8(c, name + i))) cut = i;
  return cut;
}

void gather_archive(CpuContext& c, uint32_t archive, uint32_t folder, uint32_t extension, uint32_t scratch,
                    int32_t folder_depth, uint32_t list, int32_t& n) {
  using AR = ArchiveRecord;
  using FR = ArchiveFileRecord;
  const auto folder_length = static_cast<int32_t>(FileCrt::strlen(c, folder));
  const auto extension_length = static_cast<int32_t>(FileCrt::strlen(c, extension));
  const uint32_t files = r32(c, archive + AR::kFiles);
  const auto count = static_cast<int32_t>(r32(c, archive + AR::kEntryCount));
  Local depth(c, 4);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t name = files + FR::kSize * static_cast<uint32_t>(i) + FR::kName;
    const int32_t name_folder_length = call_c<int32_t, kSplitFolderPart>(c, name, scratch, depth.address());
    if (static_cast<int32_t>(r32(c, depth.address())) - folder_depth > 2) continue;
    if (folder_length > name_folder_length) continue;
    if (call_c<int32_t, fw::kCompareTextNoCaseN<EngineFw>>(c, name, folder, folder_length) != 0) continue;
    const auto name_length = static_cast<int32_t>(FileCrt::strlen(c, name));
    if (name_length < extension_length) continue;
    if (FileCrt::strcmp(c, name + static_cast<uint32_t>(name_length - extension_length), extension) != 0) continue;
    // The prefix test has no separator check: "sounds/d.wav" under "sound" gives "/d.wav".
    const uint32_t rest = folder_length == 0 ? name : name + static_cast<uint32_t>(folder_length) + 1;
    n = call_c<int32_t, kAddFileToList>(c, rest, list, n);
  }
}

}  // namespace

int32_t LoadFile(CpuContext& c, uint32_t name, uint32_t buffer) {
  return call_c<int32_t>(c, service::kReadWholeFile, name, buffer, int32_t{0});
}

uint32_t GetGameFolderName(CpuContext&) { return kCurrentGameFolder; }

void FreeFile(CpuContext& c, uint32_t buffer) {
  require_started(c, "FreeFile");
  if (buffer == 0) report_fatal(c, "FreeFile", kFreeNullFileText);
  call_c<void, kFreeMemory>(c, buffer);
}

uint32_t BuildWritablePath(CpuContext& c, uint32_t name) {
  call_c<uint32_t, fw::kFormatString<EngineFw>>(c, kWritablePathBuffer, static_cast<int32_t>(kWritablePathSize),
                                                kGameFilePathFormat, kCurrentGameFolder, name);
  call_c(c, service::kConvertPathSeparators, kWritablePathBuffer);
  call_c(c, service::kCreatePath, kWritablePathBuffer);
  return kWritablePathBuffer;
}

void WriteWholeFile(CpuContext& c, uint32_t name, uint32_t buffer, int32_t length) {
  require_started(c, "WriteWholeFile");
  if (name == 0 || buffer == 0) report_fatal(c, "WriteWholeFile", kWriteNullArgumentText);
  const auto handle = call_c<int32_t>(c, service::kOpenFileForWrite, name);
  if (handle == 0) {
    call_c<void, kPrintMessage>(c, kWriteFailedFormat, name);
    return;
  }
  call_c<int32_t>(c, service::kWriteToFile, buffer, length, handle);
  call_c(c, service::kCloseFile, handle);
}

void AppendWholeFile(CpuContext& c, uint32_t name, uint32_t buffer, int32_t length) {
  const auto handle = call_c<int32_t>(c, service::kOpenFileForAppendUnchecked, name);
  if (handle == 0) {
    call_c<void, kPrintMessage>(c, kWriteFailedFormat, name);
    return;
  }
  call_c<int32_t>(c, service::kWriteToFile, buffer, length, handle);
  call_c(c, service::kCloseFile, handle);
}

uint32_t ListFiles(CpuContext& c, uint32_t folder, uint32_t extension, uint32_t count) {
  require_started(c, "ListFiles");
  if (folder == 0) {
    w32(c, count, 0);
    return 0;
  }
  if (extension == 0) extension = kEmptyText;
  // The folder part is split into a buffer of 128 bytes: a longer one would run past it, so
  // such a folder is refused as one that holds nothing.
  const uint32_t part = folder_part_length(c, folder);
  if (part >= kFolderPartSize) {
    note_mended("ListFiles", "a folder part of " + std::to_string(part) + " characters refused: no files");
    w32(c, count, 0);
    return 0;
  }
  Local list(c, 4 * (kFileListCapacity + 1));
  Local scratch(c, kFolderPartSize);
  Local depth(c, 4);
  call_c<int32_t, kSplitFolderPart>(c, folder, scratch.address(), depth.address());
  const auto folder_depth = static_cast<int32_t>(r32(c, depth.address()));
  int32_t n = 0;

  for (uint32_t e = r32(c, kSearchPathHead); e != 0; e = r32(c, e + SearchPathEntry::kNext)) {
    const uint32_t archive = r32(c, e + SearchPathEntry::kArchive);
    if (archive != 0) {
      gather_archive(c, archive, folder, extension, scratch.address(), folder_depth, list.address(), n);
      continue;
    }
    const uint32_t entry_folder = r32(c, e + SearchPathEntry::kFolder);
    const uint32_t os_folder = call_c<uint32_t>(c, service::kBuildOsPath, entry_folder + SearchFolder::kBasePath,
                                                entry_folder + SearchFolder::kGameFolder, folder);
    Local m(c, 4);
    const uint32_t names = call_c<uint32_t>(c, service::kListOsFolder, os_folder, extension, m.address());
    const auto found = static_cast<int32_t>(r32(c, m.address()));
    for (int32_t i = 0; i < found; ++i)
      n = call_c<int32_t, kAddFileToList>(c, r32(c, names + 4 * static_cast<uint32_t>(i)), list.address(), n);
    call_c(c, service::kFreeOsFolderList, names);
  }

  w32(c, count, static_cast<uint32_t>(n));
  if (n == 0) return 0;
  const uint32_t block = call_c<uint32_t, kAllocateGeneralMemory>(c, (n + 1) * 4);
  FileCrt::memmove(c, block, list.address(), 4 * static_cast<uint32_t>(n));
  w32(c, block + 4 * static_cast<uint32_t>(n), 0);
  return block;
}

int32_t SplitFolderPart(CpuContext& c, uint32_t name, uint32_t out, uint32_t depth) {
  int32_t levels = 0;
  const uint32_t cut = folder_part_length(c, name);
  for (uint32_t i = 0; r8(c, name + i) != 0; ++i)
    if (is_separator(r8(c, name + i))) ++levels;
  FileCrt::memmove(c, out, name, cut);
  w8(c, out + cut, 0);
  w32(c, depth, static_cast<uint32_t>(levels));
  return static_cast<int32_t>(cut);
}

int32_t AddFileToList(CpuContext& c, uint32_t name, uint32_t list, int32_t count) {
  // The list holds 4,096 pointers: a count past the last free one would write beyond it.
  if (count >= kFileListCapacity) {
    if (count > kFileListCapacity) note_mended("AddFileToList", "a count past the list's end: nothing added");
    return count;
  }
  for (int32_t i = 0; i < count; ++i)
    if (FileCrt::strcmp(c, r32(c, list + 4 * static_cast<uint32_t>(i)), name) == 0) return count;
  w32(c, list + 4 * static_cast<uint32_t>(count), call_c<uint32_t, kCopyString>(c, name));
  return count + 1;
}

void FreeFileList(CpuContext& c, uint32_t list) {
  require_started(c, "FreeFileList");
  if (list == 0) return;
  for (uint32_t p = list; r32(c, p) != 0; p += 4) call_c<void, kFreeMemory>(c, r32(c, p));
  call_c<void, kFreeMemory>(c, list);
}

void ReferenceFileCommand(CpuContext& c) {
  if (call_c<int32_t, kGetCommandArgCount>(c) != 2) {
    call_c<void, kPrintMessage>(c, kReferenceFileUsageText);
    return;
  }
  Local handle(c, 4);
  w32(c, handle.address(), 0);
  call_c<int32_t>(c, service::kOpenFileForRead, call_c<uint32_t, kGetCommandArg>(c, 1), handle.address(), 0, 0);
  if (r32(c, handle.address()) != 0) call_c(c, service::kCloseFile, r32(c, handle.address()));
}

int32_t TellFile(CpuContext& c, int32_t handle) {
  const uint32_t entry = handle_entry(handle, "TellFile");
  if (entry == 0) return -1;
  const uint32_t object = r32(c, entry + H::kObject);
  if (r32(c, entry + H::kInArchive) == 1) {
    if (call_c<int32_t, kHasOpenZipEntry>(c, object) == 0)
      report_fatal(c, "TellFile", kNoOpenArchiveEntryFormat, entry + H::kName);
    return call_c<int32_t, kTellCurrentZipEntry>(c, object);
  }
  return FileCrt::ftell(c, object);
}

int32_t FlushFile(CpuContext& c, int32_t handle) {
  const uint32_t entry = handle_entry(handle, "FlushFile");
  if (entry == 0) return -1;
  return FileCrt::fflush(c, r32(c, entry + H::kObject));
}

void GetFileDateAndSize(CpuContext& c, uint32_t name, uint32_t date_text, uint32_t size_text) {
  w8(c, date_text, 0);
  w8(c, size_text, 0);
  Local record(c, kFindRecordSize);
  const int32_t search = FileCrt::findfirst(c, game_path(c, name), record.address());
  if (search == -1) return;

  Local stamp(c, 4);
  w32(c, stamp.address(), r32(c, record.address() + kFindWriteTime));
  const uint32_t tm = FileCrt::localtime(c, stamp.address());
  if (tm == 0) {
    // The runtime has no calendar time for a stamp before 1970 or past 2038; the guest would
    // have read its fields through the null result.
    note_mended("GetFileDateAndSize", "a write time without a calendar time: no date");
  } else {
    const auto hour = static_cast<int32_t>(r32(c, tm + kTmHour));
    Local words(c, 24);
    const uint32_t w = words.address();
    w32(c, w, r32(c, tm + kTmMonth) + 1);
    w32(c, w + 4, r32(c, tm + kTmDay));
    w32(c, w + 8, r32(c, tm + kTmYear) + 1900);
    w32(c, w + 12, static_cast<uint32_t>((hour + 12) % 12));
    w32(c, w + 16, r32(c, tm + kTmMinute));
    w32(c, w + 20, hour < 12 ? 'a' : 'p');
    FileCrt::sprintf(c, date_text, kFileDateFormat, VaArgs{w});
  }
  Local size(c, 4);
  w32(c, size.address(), r32(c, record.address() + kFindSize));
  FileCrt::sprintf(c, size_text, kStringNumberFormat, VaArgs{size.address()});
  FileCrt::findclose(c, search);
}

int32_t CompareFileTimes(CpuContext& c, uint32_t a, uint32_t b) {
  Local first(c, kStatRecordSize), second(c, kStatRecordSize);
  const int32_t a_missing = FileCrt::stat(c, game_path(c, a), first.address());
  const int32_t b_missing = FileCrt::stat(c, game_path(c, b), second.address());
  if (a_missing != 0) return 0;
  if (b_missing != 0) return 1;
  return static_cast<int32_t>(r32(c, first.address() + kStatModified)) -
         static_cast<int32_t>(r32(c, second.address() + kStatModified));
}

void DeleteGameFile(CpuContext& c, uint32_t name) {
  require_started(c, "DeleteGameFile");
  const uint32_t path = game_path(c, name);
  const uint32_t debug = r32(c, kFileSystemDebugVariable);
  if (debug != 0 && r32(c, debug + ConsoleVariable::kInteger) != 0)
    call_c<void, kPrintMessage>(c, kDeleteFileFormat, path);
  FileCrt::remove(c, path);
}

}  // namespace recomp::engine

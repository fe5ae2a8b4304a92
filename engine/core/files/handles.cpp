// The handle table and every way of filling it: opens for writing under the base path, opens for
// reading along the search path or by OS path, closing; the path routines and the file copy.
#include <cstring>
#include <string>

#include "engine/core/files/files.h"
#include "engine/core/files/search_records.h"
#include "engine/core/variables/console_variable.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/zip/zip.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
using H = FileHandleEntry;
using SP = SearchPathEntry;
using SF = SearchFolder;
using AR = ArchiveRecord;
using AF = ArchiveFileRecord;

constexpr uint32_t kPathBufferSize = 128;

uint32_t entry_of(int32_t handle) { return kFileHandleTable + H::kSize * static_cast<uint32_t>(handle); }

int32_t variable_integer(const CpuContext& c, uint32_t global) {
  return static_cast<int32_t>(r32(c, r32(c, global) + ConsoleVariable::kInteger));
}
uint32_t variable_text(const CpuContext& c, uint32_t global) { return r32(c, r32(c, global) + ConsoleVariable::kText); }

void require_started(CpuContext& c, const char* routine) {
  if (r32(c, kSearchPathHead) == 0) report_error(c, routine, 0, kFileSystemNotStartedText);
}

bool contains_forbidden(CpuContext& c, uint32_t text) {
  return Crt::strstr(c, text, kParentFolderName) != 0 || Crt::strstr(c, text, kForbiddenPathTextB) != 0;
}

void copy_bounded(CpuContext& c, uint32_t to, uint32_t from, uint32_t size) {
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, to, from, static_cast<int32_t>(size));
}

// The name ends with the text: its last characters equal it byte for byte, the text's length
// taken as the tail's (a shorter name does not match).
bool ends_with(CpuContext& c, uint32_t name, uint32_t length, uint32_t type, uint32_t tail) {
  return length >= tail && Crt::strcmp(c, name + length - tail, type) == 0;
}

bool has_three_letter_type(CpuContext& c, uint32_t name, uint32_t length) {
  for (const uint32_t type : {kStemKindB, kStemKindA, kStemKindC, kStemKindD})
    if (ends_with(c, name, length, type, 3)) return true;
  return false;
}

// The types a drive-letter name may have while folders are restricted.
bool drive_letter_type(CpuContext& c, uint32_t name) {
  const uint32_t length = Crt::strlen(c, name);
  return ends_with(c, name, length, kScriptExtension, 4) || has_three_letter_type(c, name, length);
}

// The types plain folders serve while restricted or under a pure list.
bool folder_type(CpuContext& c, uint32_t name) {
  const uint32_t length = Crt::strlen(c, name);
  return ends_with(c, name, length, kScriptExtension, 4) || ends_with(c, name, length, kFolderTypeText, 4) ||
         has_three_letter_type(c, name, length);
}

bool archive_is_pure(const CpuContext& c, uint32_t archive) {
  const auto count = static_cast<int32_t>(r32(c, kPureChecksumCount));
  if (count == 0) return true;
  const uint32_t checksum = r32(c, archive + AR::kChecksum);
  for (int32_t i = 0; i < count; ++i)
    if (r32(c, kPureChecksums + 4 * static_cast<uint32_t>(i)) == checksum) return true;
  return false;
}

// The archive's record of that name, or 0: the first of the bucket's chain that matches.
uint32_t find_in_archive(CpuContext& c, uint32_t archive, int32_t bucket, uint32_t name) {
  uint32_t record = r32(c, archive + AR::kBuckets + 4 * static_cast<uint32_t>(bucket));
  for (; record != 0; record = r32(c, record + AF::kNextInBucket))
    if (call_c<int32_t, kComparePathNames>(c, record + AF::kName, name) == 0) return record;
  return 0;
}

// The leading '/' or '\' that a game name may carry is not part of it.
uint32_t without_leading_slash(const CpuContext& c, uint32_t name) {
  const uint8_t first = r8(c, name);
  return first == '/' || first == '\\' ? name + 1 : name;
}

// The three opens for writing differ in their check, debug line and mode.
int32_t open_for_change(CpuContext& c, uint32_t name, uint32_t debug_format, uint32_t mode) {
  const int32_t handle = call_c<int32_t, kFindFreeHandle>(c);
  const uint32_t entry = entry_of(handle);
  w32(c, entry + H::kInArchive, 0);
  copy_bounded(c, entry + H::kName, name, H::kNameSize);
  const uint32_t path =
      call_c<uint32_t, kBuildOsPath>(c, variable_text(c, kBasePathVariable), kCurrentGameFolder, name);
  if (variable_integer(c, kFileSystemDebugVariable) != 0) print_message(c, debug_format, path);
  call_c<void, kCreatePath>(c, path);
  w32(c, entry + H::kObject, Crt::fopen(c, path, mode));
  w32(c, entry + H::kFlush, 0);
  return r32(c, entry + H::kObject) != 0 ? handle : 0;
}

}  // namespace

void ShutdownFileSystem(CpuContext& c) {
  for (const uint32_t variable : {kLogFileHandle, kEventJournalFile}) {
    const auto handle = static_cast<int32_t>(r32(c, variable));
    if (handle == 0) continue;
    call_c<void, kCloseFile>(c, handle);
    w32(c, variable, 0);
  }
}

int32_t SetFileUnbuffered(CpuContext& c, int32_t handle) {
  return Crt::setvbuf(c, call_c<uint32_t, kGetFileStream>(c, handle), 0, 4, 0);
}

uint32_t GetFileStream(CpuContext& c, int32_t handle) {
  if (handle < 0 || handle >= kFileHandleCount) report_error(c, "GetFileStream", 1, kBadFileHandleText);
  const uint32_t entry = entry_of(handle);
  if (r32(c, entry + H::kInArchive) == 1) report_error(c, "GetFileStream", 1, kArchiveFileHandleText);
  if (r32(c, entry + H::kObject) == 0) report_error(c, "GetFileStream", 1, kFreeFileHandleText);
  return r32(c, entry + H::kObject);
}

int32_t GetFileLength(CpuContext& c, int32_t handle) {
  const uint32_t stream = call_c<uint32_t, kGetFileStream>(c, handle);
  const int32_t here = Crt::ftell(c, stream);
  Crt::fseek(c, stream, 0, 2);
  const int32_t length = Crt::ftell(c, stream);
  Crt::fseek(c, stream, here, 0);
  return length;
}

uint32_t BuildOsPath(CpuContext& c, uint32_t root, uint32_t game_folder, uint32_t name) {
  const uint32_t selector = r32(c, kOsPathSelector) == 0 ? 1 : 0;
  w32(c, kOsPathSelector, selector);
  Local rest(c, kPathBufferSize);
  call_c<void, fw::kFormatString<EngineFw>>(c, rest.address(), static_cast<int32_t>(kPathBufferSize), kGamePathFormat,
                                            game_folder, name);
  call_c<void, kConvertPathSeparators>(c, rest.address());
  const uint32_t result = kOsPathBuffers + kPathBufferSize * selector;
  call_c<void, fw::kFormatString<EngineFw>>(c, result, static_cast<int32_t>(kPathBufferSize), kOsPathFormat, root,
                                            rest.address());
  return result;
}

void ConvertPathSeparators(CpuContext& c, uint32_t text) {
  for (uint32_t at = text; r8(c, at) != 0; ++at)
    if (r8(c, at) == '/') w8(c, at, '\\');
}

void CreatePath(CpuContext& c, uint32_t os_path) {
  if (contains_forbidden(c, os_path)) {
    print_message(c, kCreatePathRefusedFormat, os_path);
    return;
  }
  Local copy(c, kPathBufferSize);
  Crt::strncpy(c, copy.address(), os_path, kPathBufferSize - 1);
  w8(c, copy.address() + kPathBufferSize - 1, 0);
  for (uint32_t at = copy.address() + 1; r8(c, at) != 0; ++at) {
    if (r8(c, at) != '\\') continue;
    w8(c, at, 0);
    call_c<int32_t>(c, service::kCreateOsFolder, copy.address());
    w8(c, at, '\\');
  }
}

void CopyFileInGameFolder(CpuContext& c, uint32_t from_name, uint32_t to_name) {
  Local from(c, kPathBufferSize), to(c, kPathBufferSize);
  Crt::strcpy(c, from.address(),
              call_c<uint32_t, kBuildOsPath>(c, variable_text(c, kBasePathVariable), kCurrentGameFolder, from_name));
  Crt::strcpy(c, to.address(),
              call_c<uint32_t, kBuildOsPath>(c, variable_text(c, kBasePathVariable), kCurrentGameFolder, to_name));
  call_c<void, kCopyOsFile>(c, from.address(), to.address());
}

void CopyOsFile(CpuContext& c, uint32_t from_os_path, uint32_t to_os_path) {
  print_message(c, kCopyFileFormat, from_os_path, to_os_path);
  const uint32_t from = Crt::fopen(c, from_os_path, kReadModeText);
  if (from == 0) return;
  Crt::fseek(c, from, 0, 2);
  const int32_t length = Crt::ftell(c, from);
  Crt::fseek(c, from, 0, 0);
  const uint32_t block = Crt::malloc(c, static_cast<uint32_t>(length));
  // The original reads into whatever malloc gave, a null block included.
  if (block == 0) {
    note_mended("CopyOsFile", "no memory for " + std::to_string(length) + " bytes: nothing copied");
    Crt::fclose(c, from);
    return;
  }
  if (Crt::fread(c, block, 1, static_cast<uint32_t>(length), from) != static_cast<uint32_t>(length))
    report_error(c, "CopyOsFile", 0, kCopyReadFailedText);
  Crt::fclose(c, from);
  call_c<void, kCreatePath>(c, to_os_path);
  const uint32_t to = Crt::fopen(c, to_os_path, kWriteModeText);
  if (to == 0) {
    Crt::free(c, block);
    return;
  }
  if (Crt::fwrite(c, block, 1, static_cast<uint32_t>(length), to) != static_cast<uint32_t>(length))
    report_error(c, "CopyOsFile", 0, kCopyWriteFailedText);
  Crt::fclose(c, to);
  Crt::free(c, block);
}

void CloseFile(CpuContext& c, int32_t handle) {
  require_started(c, "CloseFile");
  // The original closes whatever the entry it indexes holds: a handle outside the table reads
  // and clears memory beyond it, a free entry closes a null stream.
  if (handle < 0 || handle >= kFileHandleCount || r32(c, entry_of(handle) + H::kObject) == 0) {
    note_mended("CloseFile", "handle " + std::to_string(handle) + " holds no open file: nothing closed");
    return;
  }
  const uint32_t entry = entry_of(handle);
  const uint32_t object = r32(c, entry + H::kObject);
  if (r32(c, entry + H::kInArchive) == 1) {
    call_c<int32_t, kCloseCurrentZipEntry>(c, object);
    if (r32(c, entry + H::kOwnReader) != 0) call_c<int32_t, kCloseZipArchive>(c, object);
  } else {
    Crt::fclose(c, object);
  }
  std::memset(guest_span(c, entry, H::kSize), 0, H::kSize);
}

void CloseFileTail(CpuContext& c) {
  c.edi = pop(c);
  c.esi = pop(c);
  ret(c);
}

int32_t OpenFileForWrite(CpuContext& c, uint32_t name) {
  require_started(c, "OpenFileForWrite");
  return open_for_change(c, name, kOpenForWriteFormat, kWriteModeText);
}

int32_t FindFreeHandle(CpuContext& c) {
  for (int32_t handle = 1; handle < kFileHandleCount; ++handle)
    if (r32(c, entry_of(handle) + H::kObject) == 0) return handle;
  report_error(c, "FindFreeHandle", 1, kNoFreeFileHandleText);
}

int32_t OpenFileForAppendUnchecked(CpuContext& c, uint32_t name) {
  return open_for_change(c, name, kOpenForAppendUncheckedFormat, kAppendUncheckedModeText);
}

int32_t OpenFileForAppend(CpuContext& c, uint32_t name) {
  require_started(c, "OpenFileForAppend");
  return open_for_change(c, name, kOpenForAppendFormat, kAppendModeText);
}

int32_t ComparePathNames(CpuContext& c, uint32_t a, uint32_t b) {
  const auto folded = [](uint8_t ch) -> uint8_t {
    if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
    return ch == '\\' || ch == ':' ? '/' : ch;
  };
  for (uint32_t i = 0;; ++i) {
    const uint8_t x = folded(r8(c, a + i)), y = folded(r8(c, b + i));
    if (x != y) return -1;
    if (x == 0) return 0;
  }
}

int32_t OpenFileForRead(CpuContext& c, uint32_t name, uint32_t handle_pointer, int32_t own_reader, int32_t quiet) {
  require_started(c, "OpenFileForRead");
  if (handle_pointer == 0) report_error(c, "OpenFileForRead", 0, kNullHandlePointerText);
  if (name == 0) report_error(c, "OpenFileForRead", 0, kNullFileNameText);
  name = without_leading_slash(c, name);
  if (contains_forbidden(c, name)) {
    w32(c, handle_pointer, 0);
    return -1;
  }

  const int32_t debug = variable_integer(c, kFileSystemDebugVariable);
  const bool restricted = variable_integer(c, kRestrictedFoldersVariable) != 0;
  // A drive-letter name is an OS path; when it cannot be opened it is a game name after all.
  if (r8(c, name + 1) == ':' && (!restricted || drive_letter_type(c, name))) {
    Local path(c, kPathBufferSize);
    Crt::strncpy(c, path.address(), name, kPathBufferSize - 1);
    w8(c, path.address() + kPathBufferSize - 1, 0);
    call_c<void, kConvertPathSeparators>(c, path.address());
    const int32_t handle = call_c<int32_t, kFindFreeHandle>(c);
    w32(c, handle_pointer, static_cast<uint32_t>(handle));
    const uint32_t entry = entry_of(handle);
    w32(c, entry + H::kObject, Crt::fopen(c, path.address(), kReadModeText));
    if (r32(c, entry + H::kObject) != 0) {
      w32(c, entry + H::kInArchive, 0);
      if (debug != 0) print_message(c, kOpenedOsPathFormat, name);
      return call_c<int32_t, kGetFileLength>(c, handle);
    }
  }

  const int32_t bucket = call_c<int32_t, kHashFileName>(c, name);
  const int32_t handle = call_c<int32_t, kFindFreeHandle>(c);
  w32(c, handle_pointer, static_cast<uint32_t>(handle));
  const uint32_t entry = entry_of(handle);
  w32(c, entry + H::kOwnReader, static_cast<uint32_t>(own_reader));
  const bool pure = r32(c, kPureChecksumCount) != 0;

  for (uint32_t at = r32(c, kSearchPathHead); at != 0; at = r32(c, at + SP::kNext)) {
    if (const uint32_t archive = r32(c, at + SP::kArchive); archive != 0) {
      if (r32(c, archive + AR::kBuckets + 4 * static_cast<uint32_t>(bucket)) == 0) continue;
      if (!archive_is_pure(c, archive)) continue;
      const uint32_t record = find_in_archive(c, archive, bucket, name);
      if (record == 0) continue;

      uint32_t reader = r32(c, archive + AR::kReader);
      if (own_reader != 0) {
        reader = call_c<uint32_t, kReopenZipArchive>(c, archive + AR::kOsPath, reader);
        if (reader == 0) report_error(c, "OpenFileForRead", 0, kArchiveReopenFailedFormat, archive);
      }
      w32(c, entry + H::kObject, reader);
      copy_bounded(c, entry + H::kName, name, H::kNameSize);
      w32(c, entry + H::kInArchive, 1);
      // The saved state puts the reader on the entry; the reader keeps its own stream.
      Crt::memmove(c, reader + 4, record + AF::kReaderState + 4, AF::kReaderStateSize - 4);
      call_c<int32_t, kOpenCurrentZipEntry>(c, reader);
      if (debug != 0) print_message(c, kFoundInArchiveFormat, name, archive);
      return static_cast<int32_t>(r32(c, record + AF::kUncompressedSize));
    }

    const uint32_t folder = r32(c, at + SP::kFolder);
    if ((restricted || pure) && !folder_type(c, name)) continue;
    const uint32_t path = call_c<uint32_t, kBuildOsPath>(c, folder + SF::kBasePath, folder + SF::kGameFolder, name);
    w32(c, entry + H::kObject, Crt::fopen(c, path, kReadModeText));
    if (r32(c, entry + H::kObject) == 0) continue;

    copy_bounded(c, entry + H::kName, name, H::kNameSize);
    w32(c, entry + H::kInArchive, 0);
    if (debug != 0) print_message(c, kFoundInFolderFormat, name, folder + SF::kBasePath, folder + SF::kGameFolder);
    if (variable_integer(c, kDiscCopyVariable) != 0 &&
        Crt::strcmp(c, folder + SF::kBasePath, variable_text(c, kDiscPathVariable)) == 0)
      call_c<void, kCopyOsFile>(
          c, path,
          call_c<uint32_t, kBuildOsPath>(c, variable_text(c, kBasePathVariable), folder + SF::kGameFolder, name));
    return call_c<int32_t, kGetFileLength>(c, handle);
  }

  if (quiet == 0) print_developer(c, kFileNotFoundFormat, name);
  w32(c, handle_pointer, 0);
  return -1;
}

int32_t FindFileInSearchPath(CpuContext& c, uint32_t name) {
  require_started(c, "FindFileInSearchPath");
  if (name == 0) report_error(c, "FindFileInSearchPath", 0, kNullFileNameText);
  name = without_leading_slash(c, name);
  if (contains_forbidden(c, name)) return -1;
  const int32_t bucket = call_c<int32_t, kHashFileName>(c, name);
  for (uint32_t at = r32(c, kSearchPathHead); at != 0; at = r32(c, at + SP::kNext)) {
    const uint32_t archive = r32(c, at + SP::kArchive);
    if (archive == 0 || r32(c, archive + AR::kBuckets + 4 * static_cast<uint32_t>(bucket)) == 0) continue;
    if (!archive_is_pure(c, archive)) continue;
    if (find_in_archive(c, archive, bucket, name) != 0) return 1;
  }
  return -1;
}

int32_t HashFileName(CpuContext& c, uint32_t name) {
  int32_t hash = 0;
  for (uint32_t i = 0;; ++i) {
    const uint8_t byte = r8(c, name + i);
    if (byte == 0) break;
    int32_t ch = Crt::tolower(c, static_cast<int8_t>(byte));
    if (ch == '.') break;
    if (ch == '\\') ch = '/';
    hash += static_cast<int8_t>(ch) * static_cast<int32_t>(i + 119);
  }
  return hash & static_cast<int32_t>(AR::kBucketCount - 1);
}

std::vector<DispatchEntry> files_entries() {
  return {kShutdownFileSystem, kSetFileUnbuffered, kGetFileStream, kGetFileLength, kBuildOsPath,
          kConvertPathSeparators, kCreatePath, kCopyFileInGameFolder, kCopyOsFile, kCloseFile, kCloseFileTail,
          kOpenFileForWrite, kFindFreeHandle, kOpenFileForAppendUnchecked, kOpenFileForAppend, kComparePathNames,
          kOpenFileForRead, kReadFromFile, kWriteToFile, kPrintToFile, kSeekFile, kFindFileInSearchPath,
          kReadWholeFile};
}

}  // namespace recomp::engine

// The search path: built once at start-up, newest entry first, each game folder preceded by its
// archives (the later name first); archive registration with its name hash and checksum; the
// printed path, the checksum text and the pure list.
#include <string>

#include "engine/core/commands/commands.h"
#include "engine/core/files/search_records.h"
#include "engine/core/printing/printing.h"
#include "engine/core/searchpath/fatal.h"
#include "engine/core/searchpath/searchpath.h"
#include "engine/core/text/text.h"
#include "engine/core/variables/console_variable.h"
#include "engine/core/variables/variables.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/checksum/md4.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/zip/zip.h"
#include "modules/crt/api.h"
#include "modules/framework/byteorder.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using PathCrt = crt::api<crt::EngineCrt>;
using E = SearchPathEntry;
using F = SearchFolder;
using A = ArchiveRecord;
using R = ArchiveFileRecord;

uint32_t general_block(CpuContext& c, uint32_t bytes) {
  return call_c<uint32_t, kAllocateGeneralMemory>(c, static_cast<int32_t>(bytes));
}

uint32_t variable_text(const CpuContext& c, uint32_t pointer_at) {
  return r32(c, r32(c, pointer_at) + ConsoleVariable::kText);
}

uint32_t make_variable(CpuContext& c, uint32_t pointer_at, uint32_t name, uint32_t default_text, int32_t flags) {
  const uint32_t v = call_c<uint32_t, kGetConsoleVariable>(c, name, default_text, flags);
  w32(c, pointer_at, v);
  return v;
}

void push_entry(CpuContext& c, uint32_t field, uint32_t record) {
  const uint32_t entry = general_block(c, E::kSize);
  w32(c, entry + field, record);
  w32(c, entry + E::kNext, r32(c, kSearchPathHead));
  w32(c, kSearchPathHead, entry);
}

// The archive bucket of a name: over the characters before the first '.', lower case and '\'
// as '/', the sum of each signed byte times its position + 119, within 0-1023. The files folder's
// HashFileName computes the same; this gives way to it once both folders build together.
int32_t archive_bucket(CpuContext& c, uint32_t name) {
  int32_t hash = 0;
  for (uint32_t i = 0;; ++i) {
    const uint8_t b = r8(c, name + i);
    if (b == 0) break;
    int32_t ch = PathCrt::tolower(c, static_cast<int8_t>(b));
    if (ch == '.') break;
    if (ch == '\\') ch = '/';
    hash += static_cast<int8_t>(ch) * static_cast<int32_t>(i + 119);
  }
  return hash & static_cast<int32_t>(A::kBucketCount - 1);
}

bool on_pure_list(const CpuContext& c, uint32_t checksum) {
  const auto count = static_cast<int32_t>(r32(c, kPureChecksumCount));
  for (int32_t i = 0; i < count; ++i)
    if (r32(c, kPureChecksums + 4 * static_cast<uint32_t>(i)) == checksum) return true;
  return false;
}

}  // namespace

void InitFileSystem(CpuContext& c) {
  for (const uint32_t name :
       {kDiscPathName, kBasePathName, kSecondGameFolderName, kDiscCopyName, kRestrictedFoldersName})
    call_c(c, service::kApplyStartupSettings, name);
  call_c<void, kStartFileSystem>(c, kDefaultGameFolder);
  call_c<void, kEmptyStartupStep>(c);
  if (call_c<int32_t, kLoadFile>(c, kRequiredFileName, 0u) <= 0)
    report_fatal(c, "InitFileSystem", kRequiredFileMissingText);
}

void StartFileSystem(CpuContext& c, uint32_t game_folder) {
  call_c<void, kPrintMessage>(c, kFileSystemStartText);
  make_variable(c, kFileSystemDebugVariable, kFileDebugName, kZeroText, 0);
  make_variable(c, kDiscCopyVariable, kDiscCopyName, kZeroText, 0x10);
  make_variable(c, kDiscPathVariable, kDiscPathName, call_c<uint32_t>(c, service::kGetDiscDataPath), 0x10);
  make_variable(c, kBasePathVariable, kBasePathName, call_c<uint32_t>(c, service::kGetDefaultBaseFolder), 0x10);
  make_variable(c, kSecondGameFolderVariable, kSecondGameFolderName, kEmptyText, 0x14);
  make_variable(c, kRestrictedFoldersVariable, kRestrictedFoldersName, kEmptyText, 0x10);

  if (r8(c, variable_text(c, kDiscPathVariable)) != 0)
    call_c<void, kAddGameDirectory>(c, variable_text(c, kDiscPathVariable), game_folder);
  call_c<void, kAddGameDirectory>(c, variable_text(c, kBasePathVariable), game_folder);

  const uint32_t second = variable_text(c, kSecondGameFolderVariable);
  if (r8(c, second) != 0 &&
      call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, game_folder, kDefaultGameFolder) == 0 &&
      call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, second, game_folder) != 0) {
    if (r8(c, variable_text(c, kDiscPathVariable)) != 0)
      call_c<void, kAddGameDirectory>(c, variable_text(c, kDiscPathVariable),
                                      variable_text(c, kSecondGameFolderVariable));
    call_c<void, kAddGameDirectory>(c, variable_text(c, kBasePathVariable),
                                    variable_text(c, kSecondGameFolderVariable));
  }

  // After the second game folder, so that the OS path names the folder added last.
  make_variable(c, kBrowseFolderVariable, kBrowseFolderName, kEmptyText, 0);
  const uint32_t browse = call_c<uint32_t>(c, service::kBuildOsPath, variable_text(c, kBasePathVariable),
                                           kCurrentGameFolder, kBrowseOsFolderLeaf);
  make_variable(c, kBrowseOsFolderVariable, kBrowseOsFolderName, browse, 0);

  call_c<void, kAddCommand>(c, kSearchPathCommandName, static_cast<uint32_t>(kPrintSearchPath.address));
  call_c<void, kAddCommand>(c, kListFolderCommandName, service::kListFolderCommand);
  call_c<void, kAddCommand>(c, kChangeFolderCommandName, service::kChangeFolderCommand);
  call_c<void, kAddCommand>(c, kReferenceFileCommandName, static_cast<uint32_t>(kReferenceFileCommand.address));

  call_c<void, kPrintSearchPath>(c);
  call_c<void, kPrintMessage>(c, kFileSystemReadyText);
}

void AddGameDirectory(CpuContext& c, uint32_t base_path, uint32_t game_folder) {
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, kCurrentGameFolder, game_folder, int32_t{128});
  const uint32_t entry = general_block(c, E::kSize);
  const uint32_t folder = general_block(c, F::kSize);
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, folder + F::kBasePath, base_path,
                                                 static_cast<int32_t>(F::kTextSize));
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, folder + F::kGameFolder, game_folder,
                                                 static_cast<int32_t>(F::kTextSize));
  w32(c, entry + E::kFolder, folder);
  w32(c, entry + E::kNext, r32(c, kSearchPathHead));
  w32(c, kSearchPathHead, entry);

  // The folder's own path: the separator the formats put before the empty name goes.
  const uint32_t pattern = call_c<uint32_t>(c, service::kBuildOsPath, base_path, game_folder, kEmptyText);
  const uint32_t length = PathCrt::strlen(c, pattern);
  if (length != 0) w8(c, pattern + length - 1, 0);

  Local count(c, 4);
  const uint32_t names = call_c<uint32_t>(c, service::kListOsFolder, pattern, kArchiveExtension, count.address());
  int32_t n = static_cast<int32_t>(r32(c, count.address()));
  if (n > kMaxArchivesPerFolder) n = kMaxArchivesPerFolder;
  Local sorted(c, 4 * kMaxArchivesPerFolder);
  for (int32_t i = 0; i < n; ++i)
    w32(c, sorted.address() + 4 * static_cast<uint32_t>(i), r32(c, names + 4 * static_cast<uint32_t>(i)));
  if (n > 0)
    PathCrt::qsort(c, sorted.address(), static_cast<uint32_t>(n), 4,
                   static_cast<uint32_t>(kCompareArchiveNames.address));

  for (int32_t i = 0; i < n; ++i) {
    const uint32_t name = r32(c, sorted.address() + 4 * static_cast<uint32_t>(i));
    const uint32_t path = call_c<uint32_t>(c, service::kBuildOsPath, base_path, game_folder, name);
    const uint32_t archive = call_c<uint32_t, kRegisterZipArchive>(c, path);
    if (archive != 0) push_entry(c, E::kArchive, archive);
  }
  call_c(c, service::kFreeOsFolderList, names);
}

uint32_t RegisterZipArchive(CpuContext& c, uint32_t os_path) {
  const uint32_t reader = call_c<uint32_t, kOpenZipArchive>(c, os_path);
  Local global(c, ZipGlobalInfo::kSize);
  if (call_c<int32_t, kGetZipGlobalInfo>(c, reader, global.address()) != zip::kOk) return 0;

  // The directory's count is a 16-bit field, so the sizes stay far below 2^31.
  const uint32_t count = r32(c, global.address() + ZipGlobalInfo::kEntryCount);
  const uint32_t files = general_block(c, count * R::kSize);
  const uint32_t crcs = general_block(c, count * 4);
  const uint32_t archive = general_block(c, A::kSize);
  for (uint32_t b = 0; b < A::kBucketCount; ++b) w32(c, archive + A::kBuckets + 4 * b, 0);
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, archive + A::kOsPath, os_path, static_cast<int32_t>(A::kPathSize));
  w32(c, archive + A::kReader, reader);
  w32(c, archive + A::kEntryCount, count);

  call_c<int32_t, kGoToFirstZipEntry>(c, reader);
  uint32_t listed = 0;
  Local info(c, ZipEntryInfo::kSize);
  Local name(c, R::kNameSize);
  for (uint32_t i = 0; i < count; ++i) {
    if (call_c<int32_t, kGetCurrentZipEntryInfo>(c, reader, info.address(), name.address(), R::kNameSize, 0u, 0u, 0u,
                                                 0u) != zip::kOk)
      break;
    // A name of 80 characters or more fills the buffer without a terminator; it is used cut to
    // 79, so the lowering and the hash below stop at the buffer's end instead of reading on.
    if (r32(c, info.address() + ZipEntryInfo::kNameLength) >= R::kNameSize) {
      w8(c, name.address() + R::kNameSize - 1, 0);
      note_mended("RegisterZipArchive", "an entry name of 80 characters or more cut to 79");
    }
    if (r32(c, info.address() + ZipEntryInfo::kUncompressedSize) != 0) {
      const uint32_t crc = r32(c, info.address() + ZipEntryInfo::kCrc);
      w32(c, crcs + 4 * listed, call_c<uint32_t, fw::kToLittleEndian32<EngineFw>>(c, crc));
      ++listed;
    }
    call_c<uint32_t, kLowercaseString>(c, name.address());
    const auto bucket = static_cast<uint32_t>(archive_bucket(c, name.address()));

    const uint32_t record = files + i * R::kSize;
    call_c<void, fw::kCopyStringBounded<EngineFw>>(c, record + R::kName, name.address(),
                                                   static_cast<int32_t>(R::kNameSize));
    w32(c, record + R::kUncompressedSize, r32(c, info.address() + ZipEntryInfo::kUncompressedSize));
    PathCrt::memmove(c, record + R::kReaderState, reader, R::kReaderStateSize);
    const uint32_t head = archive + A::kBuckets + 4 * bucket;
    w32(c, record + R::kNextInBucket, r32(c, head));
    w32(c, head, record);

    call_c<int32_t, kGoToNextZipEntry>(c, reader);
  }

  const uint32_t checksum = call_c<uint32_t, kComputeBlockChecksum>(c, crcs, static_cast<int32_t>(listed * 4));
  w32(c, archive + A::kChecksum, call_c<uint32_t, fw::kToLittleEndian32<EngineFw>>(c, checksum));
  call_c<void, kFreeMemory>(c, crcs);
  w32(c, archive + A::kFiles, files);
  return archive;
}

// strcmp's order: unsigned bytes, -1, 0 or 1.
int32_t CompareArchiveNames(CpuContext& c, uint32_t a, uint32_t b) {
  uint32_t p = r32(c, a), q = r32(c, b);
  for (;; ++p, ++q) {
    const uint8_t x = r8(c, p), y = r8(c, q);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

void EmptyStartupStep(CpuContext&) {}

void PrintSearchPath(CpuContext& c) {
  call_c<void, kPrintMessage>(c, kSearchPathHeading);
  for (uint32_t e = r32(c, kSearchPathHead); e != 0; e = r32(c, e + E::kNext)) {
    const uint32_t archive = r32(c, e + E::kArchive);
    if (archive != 0) {
      call_c<void, kPrintMessage>(c, kSearchArchiveFormat, archive + A::kOsPath, r32(c, archive + A::kEntryCount));
      if (r32(c, kPureChecksumCount) != 0)
        call_c<void, kPrintMessage>(
            c, on_pure_list(c, r32(c, archive + A::kChecksum)) ? kArchiveOnPureListText : kArchiveOffPureListText);
    } else {
      const uint32_t folder = r32(c, e + E::kFolder);
      call_c<void, kPrintMessage>(c, kSearchFolderFormat, folder + F::kBasePath, folder + F::kGameFolder);
    }
  }
  call_c<void, kPrintMessage>(c, kLineEndText);
  for (int32_t h = 1; h < kFileHandleCount; ++h) {
    const uint32_t entry = kFileHandleTable + FileHandleEntry::kSize * static_cast<uint32_t>(h);
    if (r32(c, entry + FileHandleEntry::kObject) != 0)
      call_c<void, kPrintMessage>(c, kOpenHandleFormat, h, entry + FileHandleEntry::kName);
  }
}

uint32_t GetLoadedArchiveChecksums(CpuContext& c) {
  w8(c, kArchiveChecksumText, 0);
  for (uint32_t e = r32(c, kSearchPathHead); e != 0; e = r32(c, e + E::kNext)) {
    const uint32_t archive = r32(c, e + E::kArchive);
    if (archive == 0) continue;
    const uint32_t text = call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kArchiveChecksumFormat,
                                                                                r32(c, archive + A::kChecksum));
    call_c<void, kAppendStringBounded>(c, kArchiveChecksumText, static_cast<int32_t>(kArchiveChecksumTextSize), text);
  }
  return kArchiveChecksumText;
}

void SetPureArchiveList(CpuContext& c, uint32_t text) {
  call_c<void, kTokenizeCommandLine>(c, text);
  int32_t n = call_c<int32_t, kGetCommandArgCount>(c);
  if (n > kPureListCapacity) n = kPureListCapacity;
  w32(c, kPureChecksumCount, static_cast<uint32_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t argument = call_c<uint32_t, kGetCommandArg>(c, i);
    w32(c, kPureChecksums + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(PathCrt::atoi(c, argument)));
  }
}

std::vector<DispatchEntry> searchpath_entries() {
  return {kInitFileSystem,
          kStartFileSystem,
          kAddGameDirectory,
          kRegisterZipArchive,
          kCompareArchiveNames,
          kEmptyStartupStep,
          kPrintSearchPath,
          kGetLoadedArchiveChecksums,
          kSetPureArchiveList,
          kLoadFile,
          kGetGameFolderName,
          kFreeFile,
          kBuildWritablePath,
          kWriteWholeFile,
          kAppendWholeFile,
          kListFiles,
          kSplitFolderPart,
          kAddFileToList,
          kFreeFileList,
          kReferenceFileCommand,
          kTellFile,
          kFlushFile,
          kGetFileDateAndSize,
          kCompareFileTimes,
          kDeleteGameFile};
}

}  // namespace recomp::engine

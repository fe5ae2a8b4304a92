// Bytes through a handle: reads (plain files and archive entries), writes, formatted lines,
// seeks, and the whole-file read that records files into the data journal or plays them back.
#include <cstdint>
#include <string>

#include "engine/core/files/files.h"
#include "engine/core/files/search_records.h"
#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/zip/zip.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
using H = FileHandleEntry;

// The largest whole file a block of n + 1 bytes can hold.
constexpr int32_t kLargestWholeFile = INT32_MAX - 1;
constexpr uint32_t kJournalSkipChunk = 4096;

uint32_t handle_entry(int32_t handle) { return kFileHandleTable + H::kSize * static_cast<uint32_t>(handle); }

void require_file_system(CpuContext& c, const char* routine) {
  if (r32(c, kSearchPathHead) == 0) report_error(c, routine, 0, kFileSystemNotStartedText);
}

// The original reads the entry of any handle it is given: one outside the table reads memory
// beyond it, a free entry hands a null stream to the C runtime.
bool open_handle(CpuContext& c, const char* routine, int32_t handle) {
  if (handle >= 0 && handle < kFileHandleCount && r32(c, handle_entry(handle) + H::kObject) != 0) return true;
  note_mended(routine, "handle " + std::to_string(handle) + " holds no open file");
  return false;
}

// An archive entry's reader must have the entry open.
uint32_t open_archive_reader(CpuContext& c, const char* routine, uint32_t entry) {
  const uint32_t reader = r32(c, entry + H::kObject);
  if (call_c<int32_t, kHasOpenZipEntry>(c, reader) == 0)
    report_error(c, routine, 0, kNoOpenArchiveEntryFormat, entry + H::kName);
  return reader;
}

int32_t journal_mode(const CpuContext& c) {
  const uint32_t variable = r32(c, kEventJournalVariable);
  return variable == 0 ? 0 : static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
}

// The next record of the data journal instead of the file.
int32_t play_back(CpuContext& c, uint32_t name, uint32_t buffer_pointer) {
  print_developer(c, kJournalPlaybackFormat, name);
  const auto journal = static_cast<int32_t>(r32(c, kDataJournalFile));
  Local length(c, 4);
  w32(c, length.address(), 0);
  if (call_c<int32_t, kReadFromFile>(c, length.address(), 4, journal) != 4) {
    if (buffer_pointer != 0) w32(c, buffer_pointer, 0);
    return -1;
  }
  const auto n = static_cast<int32_t>(r32(c, length.address()));
  // A recorded length the block of n + 1 bytes cannot take is a damaged journal.
  if (n < 0 || n > kLargestWholeFile) {
    note_mended("ReadWholeFile", "recorded length " + std::to_string(n) + " refused");
    report_error(c, "ReadWholeFile", 0, kJournalReadFailedText);
  }
  // Recording writes nothing for a length-only request; the original would store the block
  // through the null pointer. The record is read past and its length answered.
  if (buffer_pointer == 0) {
    note_mended("ReadWholeFile", "length-only request during playback: the record is skipped");
    Local chunk(c, kJournalSkipChunk);
    for (int32_t left = n; left > 0;) {
      const int32_t step =
          left < static_cast<int32_t>(kJournalSkipChunk) ? left : static_cast<int32_t>(kJournalSkipChunk);
      if (call_c<int32_t, kReadFromFile>(c, chunk.address(), step, journal) != step)
        report_error(c, "ReadWholeFile", 0, kJournalReadFailedText);
      left -= step;
    }
    return n;
  }
  const uint32_t block = call_c<uint32_t, kAllocateFileMemory>(c, n + 1);
  w32(c, buffer_pointer, block);
  if (call_c<int32_t, kReadFromFile>(c, block, n, journal) != n)
    report_error(c, "ReadWholeFile", 0, kJournalReadFailedText);
  w8(c, block + static_cast<uint32_t>(n), 0);
  return n;
}

}  // namespace

int32_t ReadFromFile(CpuContext& c, uint32_t buffer, int32_t length, int32_t handle) {
  require_file_system(c, "ReadFromFile");
  if (handle == 0) return 0;
  if (!open_handle(c, "ReadFromFile", handle)) return 0;
  const uint32_t entry = handle_entry(handle);
  if (r32(c, entry + H::kInArchive) == 1) {
    const uint32_t reader = open_archive_reader(c, "ReadFromFile", entry);
    return call_c<int32_t, kReadCurrentZipEntry>(c, reader, buffer, static_cast<uint32_t>(length));
  }
  const uint32_t stream = r32(c, entry + H::kObject);
  uint32_t at = buffer;
  int32_t remaining = length;
  bool retried = false;
  while (remaining != 0) {
    const uint32_t got = Crt::fread(c, at, 1, static_cast<uint32_t>(remaining), stream);
    if (got == 0) {
      if (retried) return length - remaining;
      retried = true;
      continue;
    }
    if (got == UINT32_MAX) report_error(c, "ReadFromFile", 0, kFileReadFailedText);
    at += got;
    remaining -= static_cast<int32_t>(got);
  }
  return length;
}

int32_t WriteToFile(CpuContext& c, uint32_t buffer, int32_t length, int32_t handle) {
  require_file_system(c, "WriteToFile");
  if (handle == 0) return 0;
  const uint32_t stream = call_c<uint32_t, kGetFileStream>(c, handle);
  uint32_t at = buffer;
  int32_t remaining = length;
  bool retried = false;
  while (remaining != 0) {
    const uint32_t wrote = Crt::fwrite(c, at, 1, static_cast<uint32_t>(remaining), stream);
    if (wrote == 0) {
      if (!retried) {
        retried = true;
        continue;
      }
      print_message(c, kFileWriteStalledText);
      return 0;
    }
    if (wrote == UINT32_MAX) {
      print_message(c, kFileWriteFailedText);
      return 0;
    }
    at += wrote;
    remaining -= static_cast<int32_t>(wrote);
  }
  if (r32(c, handle_entry(handle) + H::kFlush) != 0) Crt::fflush(c, stream);
  return length;
}

int32_t PrintToFile(CpuContext& c, int32_t handle, uint32_t format, VaArgs args) {
  // The original formats unbounded into its 4,096-byte stack buffer.
  Local line(c, kPrintToFileBufferSize);
  const int32_t n = Crt::format_cut(c, line.address(), kPrintToFileBufferSize, format, args);
  if (n >= static_cast<int32_t>(kPrintToFileBufferSize))
    note_mended("PrintToFile", "a line of " + std::to_string(n) + " characters cut to 4095");
  return call_c<int32_t, kWriteToFile>(c, line.address(), static_cast<int32_t>(Crt::strlen(c, line.address())), handle);
}

int32_t SeekFile(CpuContext& c, int32_t handle, int32_t offset, int32_t origin) {
  require_file_system(c, "SeekFile");
  // The engine's origins (current, end, start) in the C runtime's numbering.
  constexpr int32_t kRuntimeOrigin[] = {1, 2, 0};
  if (origin < 0 || origin > 2) report_error(c, "SeekFile", 0, kBadSeekOriginText);
  const int32_t from = kRuntimeOrigin[origin];
  if (!open_handle(c, "SeekFile", handle)) return -1;
  const uint32_t entry = handle_entry(handle);
  if (r32(c, entry + H::kInArchive) == 1) {
    const uint32_t reader = open_archive_reader(c, "SeekFile", entry);
    return call_c<int32_t, kSeekCurrentZipEntry>(c, reader, offset, from);
  }
  return Crt::fseek(c, call_c<uint32_t, kGetFileStream>(c, handle), offset, from);
}

int32_t ReadWholeFile(CpuContext& c, uint32_t name, uint32_t buffer_pointer, int32_t quiet) {
  require_file_system(c, "ReadWholeFile");
  if (name == 0 || r8(c, name) == 0) report_error(c, "ReadWholeFile", 0, kEmptyFileNameText);
  const bool journaled = Crt::strstr(c, name, kScriptExtension) != 0;
  if (journaled && journal_mode(c) == 2) return play_back(c, name, buffer_pointer);

  Local handle_word(c, 4);
  const int32_t n = call_c<int32_t, kOpenFileForRead>(c, name, handle_word.address(), 0, quiet);
  const auto handle = static_cast<int32_t>(r32(c, handle_word.address()));
  if (handle == 0) {
    if (buffer_pointer != 0) w32(c, buffer_pointer, 0);
    return -1;
  }
  // The original allocates n + 1 in 32 bits: an archive entry of 2 GiB or more gave a null or
  // tiny block that was then read into.
  if (n < 0 || n > kLargestWholeFile) {
    note_mended("ReadWholeFile", "a file of " + std::to_string(static_cast<uint32_t>(n)) + " bytes is not loaded");
    print_developer(c, supplied(c, Supplied::FileTooLargeToLoad), name, static_cast<uint32_t>(n));
    call_c<void, kCloseFile>(c, handle);
    if (buffer_pointer != 0) w32(c, buffer_pointer, 0);
    return -1;
  }
  if (buffer_pointer == 0) {
    call_c<void, kCloseFile>(c, handle);
    return n;
  }
  const uint32_t block = call_c<uint32_t, kAllocateFileMemory>(c, n + 1);
  w32(c, buffer_pointer, block);
  call_c<int32_t, kReadFromFile>(c, block, n, handle);
  w8(c, block + static_cast<uint32_t>(n), 0);
  call_c<void, kCloseFile>(c, handle);

  if (journaled && journal_mode(c) == 1) {
    print_developer(c, kJournalRecordingFormat, name);
    const auto journal = static_cast<int32_t>(r32(c, kDataJournalFile));
    Local length(c, 4);
    w32(c, length.address(), static_cast<uint32_t>(n));
    call_c<int32_t, kWriteToFile>(c, length.address(), 4, journal);
    call_c<int32_t, kWriteToFile>(c, block, n, journal);
    call_c<int32_t>(c, service::kFlushFile, journal);
  }
  return n;
}

}  // namespace recomp::engine

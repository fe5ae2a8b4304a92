#pragma once
// The engine's zip archive reader: one archive file at a time through the engine C runtime's
// streams, its central directory walked entry by entry, one entry at a time delivered stored or
// inflated with a running CRC-32. The file system is its only user, and only natives call it, so
// no routine has an address of its own and none makes an entry. Parsing is zip_format.h.
#include <cstdint>

#include "engine/utilities/zip/zip_format.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// 128 bytes of tracked memory (general tag); the file system copies it whole per entry and keeps
// the first word of a live state when it lays such a copy over it.
struct ZipArchiveState {
  static constexpr uint32_t kStream = 0;  // the C runtime's stream, owned by this state
  static constexpr uint32_t kEntryCount = 4;
  static constexpr uint32_t kCommentLength = 8;
  static constexpr uint32_t kBytesBefore = 12;  // data in front of the archive proper
  static constexpr uint32_t kIndex = 16;
  static constexpr uint32_t kDirectoryPosition = 20;  // of the current entry, within the archive proper
  static constexpr uint32_t kValid = 24;              // the current entry's record was read without error
  static constexpr uint32_t kEndPosition = 28;
  static constexpr uint32_t kDirectorySize = 32;
  static constexpr uint32_t kDirectoryOffset = 36;
  static constexpr uint32_t kInfo = 40;  // ZipEntryInfo of the current entry
  static constexpr uint32_t kLocalOffset = 120;
  static constexpr uint32_t kOpenEntry = 124;  // ZipEntryReader*, or 0
  static constexpr uint32_t kSize = 128;
};

// 80 bytes, 20 words.
struct ZipEntryInfo {
  static constexpr uint32_t kVersionMadeBy = 0;
  static constexpr uint32_t kVersionNeeded = 4;
  static constexpr uint32_t kFlags = 8;
  static constexpr uint32_t kMethod = 12;
  static constexpr uint32_t kDosDate = 16;
  static constexpr uint32_t kCrc = 20;
  static constexpr uint32_t kCompressedSize = 24;
  static constexpr uint32_t kUncompressedSize = 28;
  static constexpr uint32_t kNameLength = 32;
  static constexpr uint32_t kExtraLength = 36;
  static constexpr uint32_t kCommentLength = 40;
  static constexpr uint32_t kDiskStart = 44;
  static constexpr uint32_t kInternalAttributes = 48;
  static constexpr uint32_t kExternalAttributes = 52;
  static constexpr uint32_t kTime = 56;  // ZipEntryTime
  static constexpr uint32_t kSize = 80;
};

// Six words: seconds, minutes, hours, day of month, month from 0, year.
struct ZipEntryTime {
  static constexpr uint32_t kSeconds = 0;
  static constexpr uint32_t kMinutes = 4;
  static constexpr uint32_t kHours = 8;
  static constexpr uint32_t kDay = 12;
  static constexpr uint32_t kMonth = 16;
  static constexpr uint32_t kYear = 20;
  static constexpr uint32_t kSize = 24;
};

struct ZipGlobalInfo {
  static constexpr uint32_t kEntryCount = 0;
  static constexpr uint32_t kCommentLength = 4;
  static constexpr uint32_t kSize = 8;
};

// 108 bytes of tracked memory, one per state at most. The decompressor's record keeps zlib's
// 32-bit layout; the reader keeps its input, output and total-output words there, while zlib's
// own stream lives on the host (zip.cpp), keyed by the owning state's address.
struct ZipEntryReader {
  static constexpr uint32_t kReadBuffer = 0;  // kZipReadBufferSize bytes of tracked memory
  static constexpr uint32_t kNextIn = 4;
  static constexpr uint32_t kAvailIn = 8;
  static constexpr uint32_t kTotalIn = 12;
  static constexpr uint32_t kNextOut = 16;
  static constexpr uint32_t kAvailOut = 20;
  static constexpr uint32_t kTotalOut = 24;  // also the entry's read position, stored entries too
  static constexpr uint32_t kNextCompressed = 60;  // within the archive proper
  static constexpr uint32_t kInflating = 64;       // the decompressor was initialised
  static constexpr uint32_t kExtraOffset = 68;     // the local extra field: recorded, never read
  static constexpr uint32_t kExtraSize = 72;
  static constexpr uint32_t kExtraRead = 76;
  static constexpr uint32_t kCrc = 80;  // running CRC-32 of the bytes delivered
  static constexpr uint32_t kExpectedCrc = 84;
  static constexpr uint32_t kCompressedLeft = 88;
  static constexpr uint32_t kUncompressedLeft = 92;
  static constexpr uint32_t kStream = 96;
  static constexpr uint32_t kMethod = 100;
  static constexpr uint32_t kBytesBefore = 104;
  static constexpr uint32_t kSize = 108;
};

inline constexpr uint32_t kZipReadBufferSize = 65536;
inline constexpr uint32_t kZipSeekStep = 32000;

uint32_t OpenZipArchive(CpuContext& c, uint32_t path);
uint32_t ReopenZipArchive(CpuContext& c, uint32_t path, uint32_t state);
int32_t CloseZipArchive(CpuContext& c, uint32_t state);
int32_t GetZipGlobalInfo(CpuContext& c, uint32_t state, uint32_t info);
int32_t GoToFirstZipEntry(CpuContext& c, uint32_t state);
int32_t GoToNextZipEntry(CpuContext& c, uint32_t state);
int32_t GetCurrentZipEntryInfo(CpuContext& c, uint32_t state, uint32_t info, uint32_t name, uint32_t name_size,
                                   uint32_t extra, uint32_t extra_size, uint32_t comment, uint32_t comment_size);
int32_t OpenCurrentZipEntry(CpuContext& c, uint32_t state);
int32_t ReadCurrentZipEntry(CpuContext& c, uint32_t state, uint32_t buffer, uint32_t length);
int32_t HasOpenZipEntry(CpuContext& c, uint32_t state);
int32_t TellCurrentZipEntry(CpuContext& c, uint32_t state);
int32_t SeekCurrentZipEntry(CpuContext& c, uint32_t state, int32_t offset, int32_t origin);
int32_t CloseCurrentZipEntry(CpuContext& c, uint32_t state);
uint32_t FindZipEndRecord(CpuContext& c, uint32_t stream);
int32_t ReadZipShort(CpuContext& c, uint32_t stream, uint32_t value);
int32_t ReadZipLong(CpuContext& c, uint32_t stream, uint32_t value);
int32_t ReadZipDirectoryEntry(CpuContext& c, uint32_t state, uint32_t info, uint32_t local_offset, uint32_t name,
                                 uint32_t name_size, uint32_t extra, uint32_t extra_size, uint32_t comment,
                                 uint32_t comment_size);
int32_t CheckZipLocalHeader(CpuContext& c, uint32_t state, uint32_t variable_size, uint32_t extra_offset,
                               uint32_t extra_size);
void ConvertDosDateTime(CpuContext& c, uint32_t value, uint32_t time);

// Natives without an address of their own. The file system's names are in the comments.
inline constexpr DispatchEntry kOpenZipArchive = c_entry<0, &OpenZipArchive>;                // ZipOpen
inline constexpr DispatchEntry kReopenZipArchive = c_entry<0, &ReopenZipArchive>;            // ZipReopen
inline constexpr DispatchEntry kCloseZipArchive = c_entry<0, &CloseZipArchive>;              // ZipClose
inline constexpr DispatchEntry kGetZipGlobalInfo = c_entry<0, &GetZipGlobalInfo>;           // ZipGetGlobalInfo
inline constexpr DispatchEntry kGoToFirstZipEntry = c_entry<0, &GoToFirstZipEntry>;        // ZipGoToFirstFile
inline constexpr DispatchEntry kGoToNextZipEntry = c_entry<0, &GoToNextZipEntry>;          // ZipGoToNextFile
inline constexpr DispatchEntry kGetCurrentZipEntryInfo = c_entry<0, &GetCurrentZipEntryInfo>;  // ZipGetCurrentFileInfo
inline constexpr DispatchEntry kOpenCurrentZipEntry = c_entry<0, &OpenCurrentZipEntry>;    // ZipOpenCurrentFile
inline constexpr DispatchEntry kReadCurrentZipEntry = c_entry<0, &ReadCurrentZipEntry>;    // ZipReadCurrentFile
inline constexpr DispatchEntry kHasOpenZipEntry = c_entry<0, &HasOpenZipEntry>;            // ZipEntryIsOpen
inline constexpr DispatchEntry kTellCurrentZipEntry = c_entry<0, &TellCurrentZipEntry>;    // ZipTell
inline constexpr DispatchEntry kSeekCurrentZipEntry = c_entry<0, &SeekCurrentZipEntry>;    // ZipSeek
inline constexpr DispatchEntry kCloseCurrentZipEntry = c_entry<0, &CloseCurrentZipEntry>;  // ZipCloseCurrentFile
inline constexpr DispatchEntry kFindZipEndRecord = c_entry<0, &FindZipEndRecord>;
inline constexpr DispatchEntry kReadZipShort = c_entry<0, &ReadZipShort>;
inline constexpr DispatchEntry kReadZipLong = c_entry<0, &ReadZipLong>;
inline constexpr DispatchEntry kReadZipDirectoryEntry = c_entry<0, &ReadZipDirectoryEntry>;
inline constexpr DispatchEntry kCheckZipLocalHeader = c_entry<0, &CheckZipLocalHeader>;
inline constexpr DispatchEntry kConvertDosDateTime = c_entry<0, &ConvertDosDateTime>;

// Host zlib streams still open (tests: none is left behind).
size_t open_zip_inflaters();

}  // namespace recomp::engine

#pragma once
// The parsing half of the zip reader, on any byte stream: the end-record search, the end record,
// central-directory entries, local headers and DOS times. It knows no guest memory; the natives
// (zip.h) run it over the engine C runtime's streams, the tests also over host files.
#include <cstdint>
#include <functional>

namespace recomp::engine::zip {

// Results of the operations that answer a status.
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kIoError = -1;  // a seek or read of the archive stream failed
inline constexpr int32_t kEndOfList = -100;
inline constexpr int32_t kBadArgument = -102;
inline constexpr int32_t kBadArchive = -103;
inline constexpr int32_t kCrcError = -105;

inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint32_t kDirectorySignature = 0x02014b50;
inline constexpr uint32_t kLocalSignature = 0x04034b50;
inline constexpr uint32_t kDirectoryFixedSize = 46;
inline constexpr uint32_t kLocalFixedSize = 30;
inline constexpr uint32_t kEndSearchReach = 0xFFFF;
inline constexpr uint32_t kEndSearchStep = 1024;
inline constexpr uint32_t kEndSearchWindow = kEndSearchStep + 4;
inline constexpr uint32_t kFlagDataDescriptor = 8;
inline constexpr uint32_t kMethodStored = 0;
inline constexpr uint32_t kMethodDeflated = 8;

// The guest records' layouts, word for word (ZipEntryTime, ZipEntryInfo, ZipArchiveState).
struct EntryTime {
  uint32_t seconds, minutes, hours, day, month, year;  // month from 0, year in full
};
struct EntryInfo {
  uint32_t version_made_by, version_needed, flags, method, dos_date, crc, compressed_size, uncompressed_size,
      name_length, extra_length, comment_length, disk_start, internal_attributes, external_attributes;
  EntryTime time;
};
struct ArchiveState {
  uint32_t stream, entry_count, comment_length, bytes_before, index, directory_position, valid, end_position,
      directory_size, directory_offset;
  EntryInfo info;
  uint32_t local_offset, open_entry;
};
static_assert(sizeof(EntryTime) == 24 && sizeof(EntryInfo) == 80 && sizeof(ArchiveState) == 128);

// The stream under the reader.
class Source {
 public:
  virtual ~Source() = default;
  // origin 0 from the start, 1 from here, 2 from the end; false when the stream refuses.
  virtual bool seek(int32_t offset, int32_t origin) = 0;
  virtual int64_t tell() = 0;  // -1 when the stream cannot tell
  // One read; true only when all n bytes arrived.
  virtual bool read(uint8_t* to, uint32_t n) = 0;
};

// A caller's buffer for a name, extra field or comment: its size, and its first n bytes (n at most
// size) on demand. No bytes function: no buffer.
struct Buffer {
  uint32_t size = 0;
  std::function<uint8_t*(uint32_t n)> bytes;
};

// Positions the stream at an absolute place. Places are summed in 64 bits; one that the stream's
// signed 32-bit offset cannot hold is a failed seek, where the 32-bit sums of the original could
// wrap and land on unrelated bytes.
bool seek_to(Source& s, uint64_t place, const char* routine);

// ReadZipShort, ReadZipLong: one read, little-endian; a failed read stores 0.
int32_t read_short(Source& s, uint32_t& value);
int32_t read_long(Source& s, uint32_t& value);

// FindZipEndRecord over a caller's 1,028-byte window: the end record's offset, 0 when none lies in
// the last 65,535 bytes (or it lies at 0).
uint32_t find_end_record(Source& s, uint8_t* window);

// OpenZipArchive's reading of the end record found at `at`: fills the state's archive fields
// (everything else 0), or answers kIoError / kBadArchive.
int32_t read_end_record(Source& s, uint32_t at, ArchiveState& state);

// ReadZipDirectoryEntry: the outputs (either may be 0) are written only when the result is kOk.
int32_t read_directory_entry(Source& s, const ArchiveState& state, EntryInfo* info, uint32_t* local_offset,
                             const Buffer& name, const Buffer& extra, const Buffer& comment);
int32_t go_to_first_entry(Source& s, ArchiveState& state);
int32_t go_to_next_entry(Source& s, ArchiveState& state);

// CheckZipLocalHeader.
struct LocalHeader {
  uint32_t variable_size = 0, extra_offset = 0, extra_size = 0;
};
int32_t check_local_header(Source& s, const ArchiveState& state, LocalHeader& out);

EntryTime ConvertDosDateTime(uint32_t value);

}  // namespace recomp::engine::zip

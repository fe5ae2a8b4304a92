#include "engine/utilities/zip/zip_format.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/services.h"

namespace recomp::engine::zip {
namespace {

constexpr uint64_t kLargestOffset = std::numeric_limits<int32_t>::max();

// The fixed fields of a record go on after a failed read (its field becomes 0), so that a later
// failed read's kIoError replaces an earlier kBadArchive and never the reverse.
struct FieldReader {
  Source& s;
  int32_t result = kOk;
  uint32_t word(bool two_bytes) {
    uint32_t v = 0;
    if ((two_bytes ? read_short(s, v) : read_long(s, v)) != kOk) result = kIoError;
    return v;
  }
  uint32_t u16() { return word(true); }
  uint32_t u32() { return word(false); }
  // A field compared with what the directory says, only while nothing has failed yet.
  void expect(bool same) {
    if (result == kOk && !same) result = kBadArchive;
  }
};

// The pending forward skip of ReadZipDirectoryEntry, taken before the next buffer is read.
bool take_skip(Source& s, uint32_t& skip) {
  if (skip == 0) return true;
  if (!s.seek(static_cast<int32_t>(skip), 1)) return false;
  skip = 0;
  return true;
}

// Reads the name or the comment: terminated when it is shorter than the buffer, else cut to the
// buffer without a terminator.
bool read_text_field(Source& s, const Buffer& to, uint32_t length, uint32_t& taken) {
  taken = std::min(length, to.size);
  if (length < to.size) to.bytes(length + 1)[length] = 0;
  if (length == 0 || to.size == 0) return true;
  return s.read(to.bytes(taken), taken);
}

}  // namespace

bool seek_to(Source& s, uint64_t place, const char* routine) {
  if (place > kLargestOffset) {
    note_mended(routine, "place " + std::to_string(place) + " lies beyond the stream's offsets: a failed seek");
    return false;
  }
  return s.seek(static_cast<int32_t>(place), 0);
}

int32_t read_short(Source& s, uint32_t& value) {
  uint8_t b[2];
  if (!s.read(b, 2)) {
    value = 0;
    return kIoError;
  }
  value = uint32_t{b[0]} | uint32_t{b[1]} << 8;
  return kOk;
}

int32_t read_long(Source& s, uint32_t& value) {
  uint8_t b[4];
  if (!s.read(b, 4)) {
    value = 0;
    return kIoError;
  }
  value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return kOk;
}

uint32_t find_end_record(Source& s, uint8_t* window) {
  if (!s.seek(0, 2)) return 0;
  const int64_t size = s.tell();
  if (size < 0) return 0;
  const int64_t reach_max = std::min<int64_t>(kEndSearchReach, size);
  int64_t reach = 4;
  uint32_t found = 0;
  while (reach < reach_max) {
    reach = std::min<int64_t>(reach + kEndSearchStep, reach_max);
    const int64_t start = size - reach;
    const auto length = static_cast<uint32_t>(std::min<int64_t>(kEndSearchWindow, size - start));
    if (!seek_to(s, static_cast<uint64_t>(start), "FindZipEndRecord") || !s.read(window, length)) break;
    for (int64_t i = int64_t{length} - 4; i >= 0; --i) {
      if (window[i] == 0x50 && window[i + 1] == 0x4b && window[i + 2] == 0x05 && window[i + 3] == 0x06) {
        found = static_cast<uint32_t>(start + i);
        break;
      }
    }
    if (found != 0) break;
  }
  return found;
}

int32_t read_end_record(Source& s, uint32_t at, ArchiveState& state) {
  if (at == 0 || !seek_to(s, at, "OpenZipArchive")) return kIoError;
  FieldReader f{s};
  f.u32();  // the signature, found by the search
  const uint32_t disk = f.u16();
  const uint32_t directory_disk = f.u16();
  const uint32_t entries_here = f.u16();
  const uint32_t entries_total = f.u16();
  if (f.result == kOk && (entries_total != entries_here || disk != 0 || directory_disk != 0)) f.result = kBadArchive;
  const uint32_t directory_size = f.u32();
  const uint32_t directory_offset = f.u32();
  const uint32_t comment_length = f.u16();
  // In 64 bits: a directory whose offset and size sum past 4 GiB is refused, not wrapped into range.
  const uint64_t directory_end = uint64_t{directory_offset} + directory_size;
  if (f.result == kOk && at < directory_end) {
    f.result = kBadArchive;
    if (at >= static_cast<uint32_t>(directory_end))
      note_mended("OpenZipArchive", "the directory's offset and size sum past 4 GiB: refused, not wrapped");
  }
  if (f.result != kOk) return f.result;
  state = ArchiveState{};
  state.entry_count = entries_here;
  state.comment_length = comment_length;
  state.bytes_before = static_cast<uint32_t>(at - directory_end);
  state.end_position = at;
  state.directory_size = directory_size;
  state.directory_offset = directory_offset;
  return kOk;
}

int32_t read_directory_entry(Source& s, const ArchiveState& state, EntryInfo* info_out, uint32_t* local_out,
                             const Buffer& name, const Buffer& extra, const Buffer& comment) {
  if (!seek_to(s, uint64_t{state.directory_position} + state.bytes_before, "ReadZipDirectoryEntry")) return kIoError;
  FieldReader f{s};
  const uint32_t signature = f.u32();
  f.expect(signature == kDirectorySignature);
  EntryInfo info{};
  info.version_made_by = f.u16();
  info.version_needed = f.u16();
  info.flags = f.u16();
  info.method = f.u16();
  info.dos_date = f.u32();
  info.crc = f.u32();
  info.compressed_size = f.u32();
  info.uncompressed_size = f.u32();
  info.name_length = f.u16();
  info.extra_length = f.u16();
  info.comment_length = f.u16();
  info.disk_start = f.u16();
  info.internal_attributes = f.u16();
  info.external_attributes = f.u32();
  const uint32_t local_offset = f.u32();
  info.time = ConvertDosDateTime(info.dos_date);
  if (f.result != kOk) return f.result;

  int32_t result = kOk;
  uint32_t skip = info.name_length;
  if (name.bytes) {
    uint32_t taken = 0;
    if (!read_text_field(s, name, info.name_length, taken)) result = kIoError;
    skip -= taken;
  }
  if (result == kOk && extra.bytes) {
    const uint32_t taken = std::min(info.extra_length, extra.size);
    if (!take_skip(s, skip)) result = kIoError;
    if (info.extra_length > 0 && extra.size > 0 && !s.read(extra.bytes(taken), taken)) result = kIoError;
    skip += info.extra_length - taken;
  } else {
    skip += info.extra_length;
  }
  if (result == kOk && comment.bytes) {
    if (!take_skip(s, skip)) result = kIoError;
    uint32_t taken = 0;
    if (!read_text_field(s, comment, info.comment_length, taken)) result = kIoError;
  }
  if (result != kOk) return result;
  if (info_out) *info_out = info;
  if (local_out) *local_out = local_offset;
  return kOk;
}

int32_t go_to_first_entry(Source& s, ArchiveState& state) {
  state.directory_position = state.directory_offset;
  state.index = 0;
  const int32_t r = read_directory_entry(s, state, &state.info, &state.local_offset, {}, {}, {});
  state.valid = r == kOk ? 1 : 0;
  return r;
}

int32_t go_to_next_entry(Source& s, ArchiveState& state) {
  if (state.valid == 0 || state.index + 1 == state.entry_count) return kEndOfList;
  // The current record was read at this position, so the step cannot carry past 32 bits.
  state.directory_position += kDirectoryFixedSize + state.info.name_length + state.info.extra_length +
                              state.info.comment_length;
  ++state.index;
  const int32_t r = read_directory_entry(s, state, &state.info, &state.local_offset, {}, {}, {});
  state.valid = r == kOk ? 1 : 0;
  return r;
}

int32_t check_local_header(Source& s, const ArchiveState& state, LocalHeader& out) {
  out = LocalHeader{};
  if (!seek_to(s, uint64_t{state.local_offset} + state.bytes_before, "CheckZipLocalHeader")) return kIoError;
  const EntryInfo& d = state.info;
  FieldReader f{s};
  const uint32_t signature = f.u32();
  f.expect(signature == kLocalSignature);
  f.u16();  // version needed
  const uint32_t flags = f.u16();
  const uint32_t method = f.u16();
  f.expect(method == d.method && (d.method == kMethodStored || d.method == kMethodDeflated));
  f.u32();  // DOS time and date
  const bool described_later = (flags & kFlagDataDescriptor) != 0;
  const uint32_t crc = f.u32();
  f.expect(crc == d.crc || described_later);
  const uint32_t compressed = f.u32();
  f.expect(compressed == d.compressed_size || described_later);
  const uint32_t uncompressed = f.u32();
  f.expect(uncompressed == d.uncompressed_size || described_later);
  const uint32_t name_length = f.u16();
  f.expect(name_length == d.name_length);
  const uint32_t extra_length = f.u16();
  // The header was found at local_offset + bytes_before, which fits 31 bits: these sums fit 32.
  out.variable_size = name_length + extra_length;
  out.extra_offset = state.local_offset + kLocalFixedSize + name_length;
  out.extra_size = extra_length;
  return f.result;
}

EntryTime ConvertDosDateTime(uint32_t v) {
  const uint32_t date = v >> 16;
  EntryTime t{};
  t.day = date & 31;
  t.month = ((date >> 5) & 15) - 1;
  t.year = ((date >> 9) & 127) + 1980;
  t.hours = (v >> 11) & 31;
  t.minutes = (v >> 5) & 63;
  t.seconds = (v & 31) * 2;
  return t;
}

}  // namespace recomp::engine::zip

#include "engine/utilities/zip/zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "engine/data/supplied.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
using S = ZipArchiveState;
using R = ZipEntryReader;

// The parsing core's stream: a guest FILE of the engine's C runtime.
class GuestStream final : public zip::Source {
 public:
  GuestStream(CpuContext& c, uint32_t stream) : c_(c), stream_(stream) {}
  bool seek(int32_t offset, int32_t origin) override { return Crt::fseek(c_, stream_, offset, origin) == 0; }
  int64_t tell() override { return Crt::ftell(c_, stream_); }
  bool read(uint8_t* to, uint32_t n) override {
    if (n == 0) return true;
    // Bytes bound for guest memory (names, the search window) are read there directly.
    const auto at = reinterpret_cast<uintptr_t>(to), base = reinterpret_cast<uintptr_t>(c_.memory);
    if (at >= base && at - base + n <= (uint64_t{1} << 32))
      return Crt::fread(c_, static_cast<uint32_t>(at - base), 1, n, stream_) == n;
    Local scratch(c_, n);
    const bool whole = Crt::fread(c_, scratch.address(), 1, n, stream_) == n;
    std::memcpy(to, guest_span(c_, scratch.address(), n), n);
    return whole;
  }

 private:
  CpuContext& c_;
  uint32_t stream_;
};

zip::Buffer guest_buffer(CpuContext& c, uint32_t address, uint32_t size) {
  if (address == 0) return {};
  return {size, [&c, address](uint32_t n) { return guest_span(c, address, n); }};
}

zip::ArchiveState load_state(CpuContext& c, uint32_t state) {
  zip::ArchiveState s;
  std::memcpy(&s, guest_span(c, state, S::kSize), S::kSize);
  return s;
}

void store_state(CpuContext& c, uint32_t state, const zip::ArchiveState& s) {
  std::memcpy(guest_span(c, state, S::kSize), &s, S::kSize);
}

// zlib's streams cannot live in the guest's 56 bytes, so they live here, one per state that has
// an inflating entry open, keyed by the guest memory and the state's address.
struct EndInflate {
  void operator()(z_stream* z) const {
    inflateEnd(z);
    delete z;
  }
};
using InflaterKey = std::pair<uintptr_t, uint32_t>;
std::map<InflaterKey, std::unique_ptr<z_stream, EndInflate>>& inflaters() {
  static std::map<InflaterKey, std::unique_ptr<z_stream, EndInflate>> table;
  return table;
}
InflaterKey inflater_key(const CpuContext& c, uint32_t state) {
  return {reinterpret_cast<uintptr_t>(c.memory), state};
}
z_stream* find_inflater(const CpuContext& c, uint32_t state) {
  const auto it = inflaters().find(inflater_key(c, state));
  return it == inflaters().end() ? nullptr : it->second.get();
}
void end_inflater(const CpuContext& c, uint32_t state) { inflaters().erase(inflater_key(c, state)); }

}  // namespace

size_t open_zip_inflaters() { return inflaters().size(); }

uint32_t OpenZipArchive(CpuContext& c, uint32_t path) {
  const uint32_t stream = Crt::fopen(c, path, supplied(c, Supplied::ZipOpenMode));
  if (stream == 0) return 0;
  const uint32_t at = call_c<uint32_t, kFindZipEndRecord>(c, stream);
  GuestStream source(c, stream);
  zip::ArchiveState s{};
  if (zip::read_end_record(source, at, s) != zip::kOk) {
    Crt::fclose(c, stream);
    return 0;
  }
  s.stream = stream;
  const uint32_t state = call_c<uint32_t, kAllocateGeneralMemory>(c, static_cast<int32_t>(S::kSize));
  store_state(c, state, s);
  return state;
}

uint32_t ReopenZipArchive(CpuContext& c, uint32_t path, uint32_t state) {
  const uint32_t stream = Crt::fopen(c, path, supplied(c, Supplied::ZipOpenMode));
  if (stream == 0) return 0;
  const uint32_t copy = call_c<uint32_t, kAllocateGeneralMemory>(c, static_cast<int32_t>(S::kSize));
  std::memmove(guest_span(c, copy, S::kSize), guest_span(c, state, S::kSize), S::kSize);
  w32(c, copy + S::kStream, stream);
  w32(c, copy + S::kOpenEntry, 0);
  return copy;
}

int32_t CloseZipArchive(CpuContext& c, uint32_t state) {
  if (state == 0) return zip::kBadArgument;
  if (r32(c, state + S::kOpenEntry) != 0) call_c<int32_t, kCloseCurrentZipEntry>(c, state);
  end_inflater(c, state);  // one whose open-entry word a snapshot overwrote
  Crt::fclose(c, r32(c, state + S::kStream));
  call_c<void, kFreeMemory>(c, state);
  return zip::kOk;
}

int32_t GetZipGlobalInfo(CpuContext& c, uint32_t state, uint32_t info) {
  if (state == 0) return zip::kBadArgument;
  w32(c, info + ZipGlobalInfo::kEntryCount, r32(c, state + S::kEntryCount));
  w32(c, info + ZipGlobalInfo::kCommentLength, r32(c, state + S::kCommentLength));
  return zip::kOk;
}

int32_t GoToFirstZipEntry(CpuContext& c, uint32_t state) {
  if (state == 0) return zip::kBadArgument;
  zip::ArchiveState s = load_state(c, state);
  GuestStream source(c, s.stream);
  const int32_t r = zip::go_to_first_entry(source, s);
  store_state(c, state, s);
  return r;
}

int32_t GoToNextZipEntry(CpuContext& c, uint32_t state) {
  if (state == 0) return zip::kBadArgument;
  zip::ArchiveState s = load_state(c, state);
  GuestStream source(c, s.stream);
  const int32_t r = zip::go_to_next_entry(source, s);
  store_state(c, state, s);
  return r;
}

int32_t GetCurrentZipEntryInfo(CpuContext& c, uint32_t state, uint32_t info, uint32_t name, uint32_t name_size,
                                   uint32_t extra, uint32_t extra_size, uint32_t comment, uint32_t comment_size) {
  return call_c<int32_t, kReadZipDirectoryEntry>(c, state, info, 0u, name, name_size, extra, extra_size, comment,
                                                  comment_size);
}

int32_t ReadZipDirectoryEntry(CpuContext& c, uint32_t state, uint32_t info, uint32_t local_offset, uint32_t name,
                                 uint32_t name_size, uint32_t extra, uint32_t extra_size, uint32_t comment,
                                 uint32_t comment_size) {
  if (state == 0) return zip::kBadArgument;
  const zip::ArchiveState s = load_state(c, state);
  GuestStream source(c, s.stream);
  zip::EntryInfo entry{};
  uint32_t local = 0;
  const int32_t r = zip::read_directory_entry(source, s, &entry, &local, guest_buffer(c, name, name_size),
                                              guest_buffer(c, extra, extra_size),
                                              guest_buffer(c, comment, comment_size));
  if (r != zip::kOk) return r;
  if (info != 0) std::memcpy(guest_span(c, info, ZipEntryInfo::kSize), &entry, ZipEntryInfo::kSize);
  if (local_offset != 0) w32(c, local_offset, local);
  return r;
}

int32_t CheckZipLocalHeader(CpuContext& c, uint32_t state, uint32_t variable_size, uint32_t extra_offset,
                               uint32_t extra_size) {
  const zip::ArchiveState s = load_state(c, state);
  GuestStream source(c, s.stream);
  zip::LocalHeader header;
  const int32_t r = zip::check_local_header(source, s, header);
  w32(c, variable_size, header.variable_size);
  w32(c, extra_offset, header.extra_offset);
  w32(c, extra_size, header.extra_size);
  return r;
}

int32_t OpenCurrentZipEntry(CpuContext& c, uint32_t state) {
  if (state == 0 || r32(c, state + S::kValid) == 0) return zip::kBadArgument;
  if (r32(c, state + S::kOpenEntry) != 0) call_c<int32_t, kCloseCurrentZipEntry>(c, state);
  // A snapshot laid over a state with an inflating entry open leaves its zlib stream behind.
  end_inflater(c, state);
  Local header(c, 12);
  const uint32_t h = header.address();
  if (call_c<int32_t, kCheckZipLocalHeader>(c, state, h, h + 4, h + 8) != zip::kOk) return zip::kBadArchive;

  const zip::ArchiveState s = load_state(c, state);
  const uint32_t reader = call_c<uint32_t, kAllocateGeneralMemory>(c, static_cast<int32_t>(R::kSize));
  const uint32_t buffer = call_c<uint32_t, kAllocateGeneralMemory>(c, static_cast<int32_t>(kZipReadBufferSize));
  w32(c, reader + R::kReadBuffer, buffer);
  w32(c, reader + R::kExtraOffset, r32(c, h + 4));
  w32(c, reader + R::kExtraSize, r32(c, h + 8));
  w32(c, reader + R::kExtraRead, 0);
  w32(c, reader + R::kInflating, 0);
  w32(c, reader + R::kExpectedCrc, s.info.crc);
  w32(c, reader + R::kCrc, 0);
  w32(c, reader + R::kMethod, s.info.method);
  w32(c, reader + R::kStream, s.stream);
  w32(c, reader + R::kBytesBefore, s.bytes_before);
  w32(c, reader + R::kTotalOut, 0);
  if (s.info.method != zip::kMethodStored) {
    std::unique_ptr<z_stream, EndInflate> z(new z_stream{});
    if (inflateInit2(z.get(), -MAX_WBITS) == Z_OK) {
      w32(c, reader + R::kInflating, 1);
      inflaters()[inflater_key(c, state)] = std::move(z);
    } else {
      delete z.release();
    }
  }
  w32(c, reader + R::kCompressedLeft, s.info.compressed_size);
  w32(c, reader + R::kUncompressedLeft, s.info.uncompressed_size);
  // The local header was found at local_offset + bytes_before, within 31 bits: no wrap here.
  w32(c, reader + R::kNextCompressed, s.local_offset + zip::kLocalFixedSize + r32(c, h));
  w32(c, reader + R::kAvailIn, 0);
  w32(c, state + S::kOpenEntry, reader);
  return zip::kOk;
}

int32_t ReadCurrentZipEntry(CpuContext& c, uint32_t state, uint32_t buffer, uint32_t length) {
  if (state == 0) return zip::kBadArgument;
  const uint32_t reader = r32(c, state + S::kOpenEntry);
  if (reader == 0) return zip::kBadArgument;
  const uint32_t read_buffer = r32(c, reader + R::kReadBuffer);
  if (read_buffer == 0) return zip::kEndOfList;
  if (length == 0) return 0;

  auto word = [&](uint32_t field) { return r32(c, reader + field); };
  uint32_t next_in = word(R::kNextIn), avail_in = word(R::kAvailIn), total_in = word(R::kTotalIn);
  uint32_t total_out = word(R::kTotalOut), crc = word(R::kCrc), compressed_left = word(R::kCompressedLeft);
  uint32_t uncompressed_left = word(R::kUncompressedLeft), next_compressed = word(R::kNextCompressed);
  const uint32_t method = word(R::kMethod), stream = word(R::kStream), before = word(R::kBytesBefore);
  uint32_t next_out = buffer, avail_out = std::min(length, uncompressed_left), delivered = 0;
  // The counters reflect what was consumed whichever way the read ends.
  auto finish = [&](int32_t result) {
    w32(c, reader + R::kNextIn, next_in);
    w32(c, reader + R::kAvailIn, avail_in);
    w32(c, reader + R::kTotalIn, total_in);
    w32(c, reader + R::kNextOut, next_out);
    w32(c, reader + R::kAvailOut, avail_out);
    w32(c, reader + R::kTotalOut, total_out);
    w32(c, reader + R::kCrc, crc);
    w32(c, reader + R::kCompressedLeft, compressed_left);
    w32(c, reader + R::kUncompressedLeft, uncompressed_left);
    w32(c, reader + R::kNextCompressed, next_compressed);
    return result;
  };

  while (avail_out > 0) {
    if (avail_in == 0 && compressed_left > 0) {
      const uint32_t chunk = std::min(kZipReadBufferSize, compressed_left);
      // Positioned once, before the entry's first chunk; later chunks follow on.
      if (compressed_left == r32(c, state + S::kInfo + ZipEntryInfo::kCompressedSize)) {
        GuestStream source(c, stream);
        if (!zip::seek_to(source, uint64_t{next_compressed} + before, "ReadCurrentZipEntry"))
          return finish(zip::kIoError);
      }
      if (Crt::fread(c, read_buffer, 1, chunk, stream) != chunk) return finish(zip::kIoError);
      next_compressed += chunk;
      compressed_left -= chunk;
      next_in = read_buffer;
      avail_in = chunk;
    }
    if (method == zip::kMethodStored) {
      const uint32_t n = std::min(avail_out, avail_in);
      if (n == 0) break;
      uint8_t* to = guest_span(c, next_out, n);
      std::memmove(to, guest_span(c, next_in, n), n);
      crc = static_cast<uint32_t>(crc32(crc, to, n));
      uncompressed_left -= n;
      avail_in -= n;
      avail_out -= n;
      next_in += n;
      next_out += n;
      total_out += n;
      delivered += n;
    } else {
      z_stream* z = word(R::kInflating) != 0 ? find_inflater(c, state) : nullptr;
      if (z == nullptr) return finish(Z_STREAM_ERROR);  // as zlib answers for a stream never set up
      const uint32_t at = next_out;
      z->next_in = guest_span(c, next_in, avail_in);
      z->avail_in = avail_in;
      z->next_out = guest_span(c, next_out, avail_out);
      z->avail_out = avail_out;
      const int r = inflate(z, Z_SYNC_FLUSH);
      const uint32_t consumed = avail_in - z->avail_in, produced = avail_out - z->avail_out;
      next_in += consumed;
      avail_in -= consumed;
      total_in += consumed;
      next_out += produced;
      avail_out -= produced;
      total_out += produced;
      crc = static_cast<uint32_t>(crc32(crc, guest_span(c, at, produced), produced));
      uncompressed_left -= produced;
      delivered += produced;
      if (r == Z_STREAM_END) break;
      if (r != Z_OK) return finish(r);
    }
  }
  return finish(static_cast<int32_t>(delivered));
}

int32_t HasOpenZipEntry(CpuContext& c, uint32_t state) {
  return state != 0 && r32(c, state + S::kOpenEntry) != 0 ? 1 : 0;
}

int32_t TellCurrentZipEntry(CpuContext& c, uint32_t state) {
  if (state == 0) return zip::kBadArgument;
  const uint32_t reader = r32(c, state + S::kOpenEntry);
  if (reader == 0) return zip::kBadArgument;
  return static_cast<int32_t>(r32(c, reader + R::kTotalOut));
}

int32_t SeekCurrentZipEntry(CpuContext& c, uint32_t state, int32_t offset, int32_t origin) {
  int32_t current = call_c<int32_t, kTellCurrentZipEntry>(c, state);
  int32_t target = 0;
  switch (origin) {
    case 0:
      target = offset;
      break;
    case 1:
      target = current + offset;
      break;
    case 2:  // minus: a positive offset counts back from the end
      target = static_cast<int32_t>(r32(c, state + S::kInfo + ZipEntryInfo::kUncompressedSize)) - offset;
      break;
    default:
      return 0;
  }
  if (target < current) return -1;
  if (target == current) return 0;
  Local scratch(c, kZipSeekStep);
  while (current < target) {
    const auto step = static_cast<int32_t>(std::min<int64_t>(kZipSeekStep, int64_t{target} - current));
    call_c<int32_t, kReadCurrentZipEntry>(c, state, scratch.address(), static_cast<uint32_t>(step));
    current += step;
  }
  return 0;
}

int32_t CloseCurrentZipEntry(CpuContext& c, uint32_t state) {
  if (state == 0) return zip::kBadArgument;
  const uint32_t reader = r32(c, state + S::kOpenEntry);
  if (reader == 0) return zip::kBadArgument;
  int32_t r = zip::kOk;
  if (r32(c, reader + R::kUncompressedLeft) == 0 && r32(c, reader + R::kCrc) != r32(c, reader + R::kExpectedCrc))
    r = zip::kCrcError;
  const uint32_t buffer = r32(c, reader + R::kReadBuffer);
  if (buffer != 0) call_c<void, kFreeMemory>(c, buffer);
  w32(c, reader + R::kReadBuffer, 0);
  end_inflater(c, state);
  w32(c, reader + R::kInflating, 0);
  call_c<void, kFreeMemory>(c, reader);
  w32(c, state + S::kOpenEntry, 0);
  return r;
}

uint32_t FindZipEndRecord(CpuContext& c, uint32_t stream) {
  GuestStream source(c, stream);
  const uint32_t window = call_c<uint32_t, kAllocateGeneralMemory>(c, static_cast<int32_t>(zip::kEndSearchWindow));
  const uint32_t at = zip::find_end_record(source, guest_span(c, window, zip::kEndSearchWindow));
  call_c<void, kFreeMemory>(c, window);
  return at;
}

int32_t ReadZipShort(CpuContext& c, uint32_t stream, uint32_t value) {
  GuestStream source(c, stream);
  uint32_t v = 0;
  const int32_t r = zip::read_short(source, v);
  w32(c, value, v);
  return r;
}

int32_t ReadZipLong(CpuContext& c, uint32_t stream, uint32_t value) {
  GuestStream source(c, stream);
  uint32_t v = 0;
  const int32_t r = zip::read_long(source, v);
  w32(c, value, v);
  return r;
}

void ConvertDosDateTime(CpuContext& c, uint32_t value, uint32_t time) {
  const zip::EntryTime t = zip::ConvertDosDateTime(value);
  std::memcpy(guest_span(c, time, ZipEntryTime::kSize), &t, ZipEntryTime::kSize);
}

}  // namespace recomp::engine

// Differential: wherever zlib's raw inflate succeeds within the same allowance and history, ours must
// produce the same bytes. Ours may accept more (incomplete code sets, HLIT/HDIST as read).
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/src/host/unzip/inflate.h"

namespace {

bool zlib_inflate(const uint8_t* in, size_t size, const std::vector<uint8_t>& history, size_t allowance,
                  std::vector<uint8_t>& out) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  if (!history.empty() && inflateSetDictionary(&z, history.data(), static_cast<uInt>(history.size())) != Z_OK) {
    inflateEnd(&z);
    return false;
  }
  out.assign(allowance + 1, 0);
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  const size_t produced = out.size() - z.avail_out;
  inflateEnd(&z);
  out.resize(produced);
  return r == Z_STREAM_END && produced <= allowance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // First bytes choose the allowance and how much history sits before the stream.
  const size_t allowance = (size_t{data[0]} << 9) | 0x1FF;
  const size_t history_size = size_t{data[1]} * 64;
  data += 2;
  size -= 2;
  std::vector<uint8_t> history(history_size);
  for (size_t i = 0; i < history_size; ++i) history[i] = static_cast<uint8_t>(i * 131 + (i >> 7));

  std::vector<uint8_t> ours = history;
  const auto result = recomp::inflate(std::span<const uint8_t>(data, size), allowance, ours, 32768);
  std::vector<uint8_t> theirs;
  if (zlib_inflate(data, size, history, allowance, theirs)) {
    if (!result) __builtin_trap();
    if (ours.size() - history_size != theirs.size() ||
        (!theirs.empty() && std::memcmp(ours.data() + history_size, theirs.data(), theirs.size()) != 0))
      __builtin_trap();
  }
  return 0;
}

#include "runtime/src/host/miles/decode.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/miles/pcm.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {
namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

bool has_id(std::span<const uint8_t> image, uint64_t offset, std::string_view id) {
  return offset + 4 <= image.size() && std::memcmp(image.data() + offset, id.data(), 4) == 0;
}

// Calls body(id, body offset, declared size) for every whole chunk header from offset 12;
// body returns false to end the walk.
template <class F>
void walk_chunks(std::span<const uint8_t> image, F&& body) {
  uint64_t offset = 12;
  while (offset + 8 <= image.size()) {
    const uint8_t* header = image.data() + offset;
    const std::string_view id(reinterpret_cast<const char*>(header), 4);
    const uint32_t size = le32(header + 4);
    if (!body(id, offset + 8, size)) return;
    offset += 8 + uint64_t{size} + (size & 1);
  }
}

// The chunk body cut at the image's end.
std::span<const uint8_t> chunk_body(std::span<const uint8_t> image, uint64_t body, uint32_t size) {
  const uint64_t end = std::min<uint64_t>(body + size, image.size());
  return image.subspan(static_cast<size_t>(body), static_cast<size_t>(end - body));
}

std::optional<DecodedSound> pcm_walk(std::span<const uint8_t> image) {
  std::optional<std::span<const uint8_t>> data;
  uint32_t channels = 0, rate = 0, bits = 0;
  bool failed = false;
  walk_chunks(image, [&](std::string_view id, uint64_t body, uint32_t size) {
    if (id == "data") {
      data = chunk_body(image, body, size);
    } else if (id == "fmt ") {
      if (body + 16 > image.size() || le16(image.data() + body) != 1) {
        failed = true;
        return false;
      }
      channels = le16(image.data() + body + 2);
      rate = le32(image.data() + body + 4);
      bits = le16(image.data() + body + 14);
    }
    return true;
  });
  if (failed || !data || channels == 0 || rate == 0) return std::nullopt;
  DecodedSound sound;
  sound.channels = channels;
  sound.rate = rate;
  if (bits == 16) {
    sound.samples = pcm16_to_float(data->first(std::min(data->size(), 2 * kMaxDecodedSamples)));
  } else if (bits == 8) {
    sound.samples = pcm8_to_float(data->first(std::min(data->size(), kMaxDecodedSamples)));
  } else {
    return std::nullopt;
  }
  return sound;
}

std::optional<DecodedSound> mp3_in_wave_walk(std::span<const uint8_t> image) {
  uint16_t format = 0;
  std::optional<DecodedSound> result;
  bool found = false;
  walk_chunks(image, [&](std::string_view id, uint64_t body, uint32_t size) {
    if (id == "fmt " && body + 2 <= image.size()) {
      format = le16(image.data() + body);
    } else if (id == "data" && format == 0x55) {
      result = decode_mp3(chunk_body(image, body, size));
      found = true;
      return false;
    }
    return true;
  });
  return found ? result : std::nullopt;
}

struct Mpg123Handle {
  mpg123_handle* handle = nullptr;
  ~Mpg123Handle() {
    if (handle) mpg123_delete(handle);
  }
};

}  // namespace

uint64_t fnv1a64(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

std::optional<DecodedSound> decode_mp3(std::span<const uint8_t> bytes) {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  Mpg123Handle owner;
  owner.handle = mpg123_new(nullptr, nullptr);
  mpg123_handle* h = owner.handle;
  if (!h) return std::nullopt;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(h);
  const long* rates = nullptr;
  size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (size_t i = 0; i < rate_count; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  if (mpg123_open_feed(h) != MPG123_OK) return std::nullopt;
  if (!bytes.empty() && mpg123_feed(h, bytes.data(), bytes.size()) != MPG123_OK) return std::nullopt;

  DecodedSound sound;
  sound.channels = 0;
  std::vector<unsigned char> chunk(size_t{1} << 16);
  while (sound.samples.size() < kMaxDecodedSamples) {
    size_t done = 0;
    const int result = mpg123_read(h, chunk.data(), chunk.size(), &done);
    const size_t count = std::min(done / sizeof(float), kMaxDecodedSamples - sound.samples.size());
    if (count > 0) {
      const size_t old = sound.samples.size();
      sound.samples.resize(old + count);
      std::memcpy(sound.samples.data() + old, chunk.data(), count * sizeof(float));
    }
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(h, &rate, &channels, &encoding);
      sound.rate = static_cast<double>(rate);
      sound.channels = channels > 0 ? static_cast<uint64_t>(channels) : 0;
    } else if (result != MPG123_OK) {
      break;  // MPG123_NEED_MORE: the image is used up; MPG123_DONE; an error keeps what was decoded
    }
  }
  if (sound.channels == 0 || sound.rate == 0 || sound.samples.empty()) return std::nullopt;
  return sound;
}

std::shared_ptr<const DecodedSound> decode_guest_sound(CpuContext& c, uint32_t address, bool length_given,
                                                       uint32_t length) {
  if (address == 0) return nullptr;
  uint64_t n = length;
  if (!length_given) {
    if (r32(c, address) != 0x46464952u) return nullptr;  // "RIFF"
    n = std::min<uint64_t>(uint64_t{r32(c, address + 4)} + 8, 0xFFFFFFFFu);
  }
  // A corrupt size must not reach past guest memory or copy gigabytes.
  n = std::min<uint64_t>(n, (uint64_t{1} << 32) - address);
  auto fail = [&] {
    std::printf("mss32: can't decode a %llu-byte sound at 0x%x\n", static_cast<unsigned long long>(n), address);
    std::fflush(stdout);
    return nullptr;
  };
  if (n > kMaxSoundImageBytes) return fail();
  const std::span<const uint8_t> image(guest_span(c, address, n), static_cast<size_t>(n));
  const uint64_t hash = fnv1a64(image.first(std::min<size_t>(image.size(), 64)));
  DecodedSoundCache& cache = c.runtime->miles.decode_cache;
  if (auto hit = cache.find(address, hash, image.data(), image.size())) return hit;

  std::optional<DecodedSound> result;
  if (!has_id(image, 0, "RIFF")) {
    result = decode_mp3(image);
  } else if (image.size() > 19 && has_id(image, 8, "WAVE")) {
    result = pcm_walk(image);
    if (!result) result = mp3_in_wave_walk(image);
  }
  if (!result) return fail();
  auto sound = std::make_shared<const DecodedSound>(std::move(*result));
  cache.insert(address, hash, image.data(), image.size(), sound);
  return sound;
}

// ---- DecodedSoundCache ----

uint64_t DecodedSoundCache::bucket_key(uint32_t address, size_t length, uint64_t hash) {
  return hash ^ (uint64_t{address} * 0x9E3779B97F4A7C15ull) ^ (uint64_t{length} * 0xC2B2AE3D27D4EB4Full);
}

std::shared_ptr<const DecodedSound> DecodedSoundCache::find(uint32_t address, uint64_t hash, const uint8_t* image,
                                                            size_t length) {
  auto [first, last] = buckets_.equal_range(bucket_key(address, length, hash));
  for (auto it = first; it != last; ++it) {
    const Entry& entry = *it->second;
    if (entry.address != address || entry.hash != hash || entry.image.size() != length) continue;
    if (length != 0 && std::memcmp(entry.image.data(), image, length) != 0) continue;
    entries_.splice(entries_.begin(), entries_, it->second);
    return entry.sound;
  }
  return nullptr;
}

void DecodedSoundCache::insert(uint32_t address, uint64_t hash, const uint8_t* image, size_t length,
                               std::shared_ptr<const DecodedSound> sound) {
  const size_t bytes = length + sound->samples.size() * sizeof(float);
  if (bytes > limit_) return;
  entries_.push_front(Entry{address, hash, std::vector<uint8_t>(image, image + length), std::move(sound), bytes});
  buckets_.emplace(bucket_key(address, length, hash), entries_.begin());
  bytes_ += bytes;
  evict_to(limit_);
}

void DecodedSoundCache::set_limit(size_t bytes) {
  limit_ = bytes;
  evict_to(limit_);
}

void DecodedSoundCache::evict_to(size_t limit) {
  while (bytes_ > limit && !entries_.empty()) {
    const auto victim = std::prev(entries_.end());
    auto [first, last] = buckets_.equal_range(bucket_key(victim->address, victim->image.size(), victim->hash));
    for (auto it = first; it != last; ++it) {
      if (it->second == victim) {
        buckets_.erase(it);
        break;
      }
    }
    bytes_ -= victim->bytes;
    entries_.erase(victim);
  }
}

}  // namespace recomp

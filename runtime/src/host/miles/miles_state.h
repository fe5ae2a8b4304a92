#pragma once
// The sound library's state in RuntimeState: sample records, the decoded-sound cache, the 3D
// listener and the master volume.
#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace recomp {

// A sound file decoded to interleaved floats, shared by the cache and every sample playing it.
struct DecodedSound {
  std::vector<float> samples;  // frame-major
  uint64_t channels = 1;
  double rate = 0;  // frames per second
};

// Decoded sounds by image. A hit needs the guest bytes to equal the kept copy of the image, so
// two images that share address, length and first bytes never get each other's sound. Bounded:
// the least recently used entries go first.
class DecodedSoundCache {
 public:
  static constexpr size_t kDefaultLimit = size_t{256} << 20;

  // The sound kept for exactly these image bytes at this address, or null.
  std::shared_ptr<const DecodedSound> find(uint32_t address, uint64_t hash, const uint8_t* image, size_t length);
  // Keeps a copy of the image with its sound; an entry bigger than the limit is not kept.
  void insert(uint32_t address, uint64_t hash, const uint8_t* image, size_t length,
              std::shared_ptr<const DecodedSound> sound);

  void set_limit(size_t bytes);
  size_t size_in_bytes() const { return bytes_; }
  size_t entry_count() const { return entries_.size(); }

 private:
  struct Entry {
    uint32_t address;
    uint64_t hash;
    std::vector<uint8_t> image;
    std::shared_ptr<const DecodedSound> sound;
    size_t bytes;
  };
  using EntryList = std::list<Entry>;  // most recently used first
  static uint64_t bucket_key(uint32_t address, size_t length, uint64_t hash);
  void evict_to(size_t limit);

  EntryList entries_;
  std::unordered_multimap<uint64_t, EntryList::iterator> buckets_;
  size_t bytes_ = 0;
  size_t limit_ = kDefaultLimit;
};

inline constexpr uint32_t kMilesStatusDone = 2;
inline constexpr uint32_t kMilesStatusPlaying = 4;
inline constexpr uint32_t kMilesStatusStopped = 8;

struct MilesVector {
  float x = 0, y = 0, z = 0;
};

struct MilesSample {
  bool loop_end_set = false;
  double loop_end = 0;  // frames
  std::shared_ptr<const DecodedSound> sound;
  uint64_t channels = 0;  // of the sound
  double rate = 0;        // of the sound
  double position = 0;    // frames
  double loop_start = 0;  // frames
  uint32_t status = kMilesStatusDone;
  uint32_t loop_count = 1;  // 1 once, 0 for ever, n plays n times
  float volume = 1.0f;
  float pan = 0.5f;  // 0 left, 1 right
  MilesVector position_3d;
  float min_distance = 1.0f;
  float max_distance = 1.0e9f;
  bool is_3d = false;
};

inline constexpr uint32_t kMilesDriver = 0x7F000010u;
inline constexpr uint32_t kMilesListener = 0x7F000001u;
inline constexpr uint32_t kMilesProvider = 0x7F000002u;

struct MilesState {
  std::unordered_map<uint32_t, MilesSample> samples;
  DecodedSoundCache decode_cache;
  uint32_t next_handle = 0x7F010000u;
  MilesVector listener_position;
  MilesVector listener_front{0, 0, 1};
  MilesVector listener_up{0, 1, 0};
  float master_volume = 1.0f;
  uint32_t last_error_text = 0;
  uint32_t provider_name = 0;
};

}  // namespace recomp

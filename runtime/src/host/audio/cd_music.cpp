#include "runtime/src/host/audio/cd_music.h"

#include "runtime/src/host/user32/window.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <fcntl.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <system_error>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/audio/audio_output.h"
#include "runtime/src/host/miles/miles_mix.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/sys/ascii.h"

namespace recomp {

struct CdMusicStream {
  OggVorbis_File file{};
  bool open = false;
  std::deque<float> queue;
  uint64_t channels = 0;
  double rate = 0;
  double accumulator = 0;
  uint32_t track = 0;
  uint32_t end_track = 0;

  CdMusicStream() = default;
  CdMusicStream(const CdMusicStream&) = delete;
  CdMusicStream& operator=(const CdMusicStream&) = delete;
  ~CdMusicStream() {
    if (open) ov_clear(&file);  // closes the descriptor through the callbacks
  }
};

namespace {

bool trace_on() { return std::getenv("RECOMP_TRACE") != nullptr; }

void post_completion(RuntimeState& runtime) {
  // MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, device 1.
  queue_message(runtime, kMciNotify, 1, 1);
}

// ---- libvorbisfile over a descriptor ----

size_t fd_read(void* buffer, size_t size, size_t count, void* source) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(source));
  if (size == 0) return 0;
  const ssize_t n = ::read(fd, buffer, size * count);
  return n > 0 ? static_cast<size_t>(n) / size : 0;
}
int fd_seek(void* source, ogg_int64_t offset, int whence) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(source));
  return ::lseek(fd, static_cast<off_t>(offset), whence) < 0 ? -1 : 0;
}
int fd_close(void* source) { return ::close(static_cast<int>(reinterpret_cast<intptr_t>(source))); }
long fd_tell(void* source) {
  return static_cast<long>(::lseek(static_cast<int>(reinterpret_cast<intptr_t>(source)), 0, SEEK_CUR));
}
constexpr ov_callbacks kFdCallbacks{&fd_read, &fd_seek, &fd_close, &fd_tell};

std::shared_ptr<CdMusicStream> open_track(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto stream = std::make_shared<CdMusicStream>();
  if (ov_open_callbacks(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), &stream->file, nullptr, 0, kFdCallbacks) !=
      0) {
    ::close(fd);  // a failed open leaves the source to the caller
    return nullptr;
  }
  stream->open = true;
  const vorbis_info* info = ov_info(&stream->file, -1);
  if (!info || info->channels <= 0 || info->rate <= 0) return nullptr;
  stream->channels = static_cast<uint64_t>(info->channels);
  stream->rate = static_cast<double>(info->rate);
  return stream;
}

// Decodes more of the track into the queue; false at the end of the track or on an error.
bool decode_more(CdMusicStream& s) {
  char pcm[4096];
  for (;;) {
    int link = 0;
    const long n = ov_read(&s.file, pcm, sizeof pcm, 0, 2, 1, &link);
    if (n == OV_HOLE) continue;  // a gap the decoder has already stepped over
    if (n <= 0) return false;
    for (long k = 0; k + 1 < n; k += 2) {
      const auto v = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(pcm[k]) |
                                                                static_cast<uint8_t>(pcm[k + 1]) << 8));
      s.queue.push_back(static_cast<float>(v) / 32768.0f);
    }
    return true;
  }
}

std::optional<uint32_t> parse_track_number(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(ch - '0');
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

const CdMusicSource* choose_source(const CpuContext& c) {
  const auto& sources = c.runtime->music_track_sets;
  for (const CdMusicSource& source : sources)
    if (source.address != 0 && r32(c, source.address) == source.value) return &source;
  for (const CdMusicSource& source : sources)
    if (source.address == 0) return &source;
  return nullptr;
}

}  // namespace

MusicPrefix split_music_prefix(const std::filesystem::path& game_folder, std::string_view prefix) {
  const size_t slash = prefix.rfind('/');
  if (slash == std::string_view::npos) return {game_folder, ascii_lower(prefix)};
  return {game_folder / std::string(prefix.substr(0, slash)), ascii_lower(prefix.substr(slash + 1))};
}

uint32_t cd_track_count(const RuntimeState& runtime) {
  uint32_t highest = 0;
  for (const CdMusicSource& source : runtime.music_track_sets) {
    const MusicPrefix where = split_music_prefix(runtime.folder, source.prefix);
    std::error_code error;
    std::filesystem::directory_iterator it(where.folder, error);
    if (error) continue;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
      const std::string name = ascii_lower(it->path().filename().string());
      if (name.size() < where.file_prefix.size() + 4 || !name.starts_with(where.file_prefix) ||
          !name.ends_with(".ogg"))
        continue;
      const std::string_view middle =
          std::string_view(name).substr(where.file_prefix.size(), name.size() - where.file_prefix.size() - 4);
      highest = std::max(highest, parse_track_number(middle).value_or(0));
    }
  }
  return highest;
}

void play_cd_track(CpuContext& c, uint32_t track, uint32_t end_track) {
  RuntimeState& runtime = *c.runtime;
  auto fail = [&] {
    runtime.audio.music_stream.reset();
    post_completion(runtime);
  };
  const CdMusicSource* source = choose_source(c);
  if (!source) return fail();
  const MusicPrefix where = split_music_prefix(runtime.folder, source->prefix);
  char number[16];
  std::snprintf(number, sizeof number, "%02u", track);
  const std::string wanted = where.file_prefix + number + ".ogg";
  if (trace_on()) {
    std::printf("  CD track %u from %.*s\n", track, static_cast<int>(source->prefix.size()), source->prefix.data());
    std::fflush(stdout);
  }
  std::error_code error;
  std::filesystem::directory_iterator it(where.folder, error);
  if (error) return fail();
  std::optional<std::filesystem::path> found;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (ascii_lower(it->path().filename().string()) == wanted) {
      found = it->path();
      break;
    }
  }
  if (!found) return fail();
  auto stream = open_track(*found);
  if (!stream) return fail();
  stream->track = track;
  stream->end_track = end_track;
  runtime.audio.music_stream = std::move(stream);
}

float mix_cd_music(CpuContext& c, std::span<float> frames) {
  AudioState& audio = c.runtime->audio;
  float peak = 0.0f;
  if (!audio.music_stream) return peak;
  CdMusicStream& s = *audio.music_stream;
  const double volume = std::min<uint32_t>(audio.music_volume, 65535) / 65535.0;
  const auto gain = static_cast<float>(volume * 0.7);
  const auto peak_gain = static_cast<float>(volume);
  const double step = s.rate / kOutputRate;
  const size_t channels = static_cast<size_t>(s.channels);
  const size_t count = frames.size() / 2;
  for (size_t f = 0; f < count; ++f) {
    while (s.queue.size() < 2 * channels) {
      if (!decode_more(s)) {
        const uint32_t track = s.track, end_track = s.end_track;
        audio.music_stream.reset();
        if (uint64_t{track} + 1 < end_track) {
          play_cd_track(c, track + 1, end_track);
        } else {
          post_completion(*c.runtime);
        }
        return peak;
      }
    }
    const float left = s.queue[0];
    const float right = s.queue[channels - 1];
    frames[2 * f] += left * gain;
    frames[2 * f + 1] += right * gain;
    raise_peak(peak, std::fabs(left * peak_gain));
    s.accumulator += step;
    while (s.accumulator >= 1.0) {
      const size_t n = std::min(channels, s.queue.size());
      s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(n));
      s.accumulator -= 1.0;
    }
  }
  return peak;
}

// ---- audio.dll ----

namespace {

constexpr uint32_t kMixerHandle = 0x4D58;
constexpr uint32_t kCdLine = 0x10000;
constexpr uint32_t kVolumeFader = 0x50030001;
constexpr uint32_t kInvalParam = 11;
constexpr uint32_t kInvalLine = 1024;
constexpr uint32_t kInvalControl = 1025;
constexpr uint32_t kCdChannels = 2;

void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint32_t mixer_get_num_devs(CpuContext&) { return 1; }

uint32_t mixer_open(CpuContext& c) {
  if (arg(c, 2) != 0) return kInvalParam;
  w32(c, arg(c, 1), kMixerHandle);
  return 0;
}

uint32_t mixer_close(CpuContext&) { return 0; }

uint32_t mixer_get_line_info(CpuContext& c) {
  if ((arg(c, 3) & 0xF) != 3) return kInvalLine;
  uint8_t* line = guest_span(c, arg(c, 2), 40);
  if (get32(line + 24) != 0x1005) return kInvalLine;  // compact-disc source
  put32(line + 12, kCdLine);
  put32(line + 28, kCdChannels);
  put32(line + 32, 0);
  put32(line + 36, 1);
  return 0;
}

uint32_t mixer_get_line_controls(CpuContext& c) {
  if ((arg(c, 3) & 0xF) != 2) return kInvalControl;
  const uint8_t* controls = guest_span(c, arg(c, 2), 24);
  if (get32(controls + 4) != kCdLine || get32(controls + 8) != kVolumeFader) return kInvalControl;
  if (get32(controls + 16) < 148) return kInvalParam;
  uint8_t* control = guest_span(c, get32(controls + 20), 148);
  std::memset(control, 0, 148);
  put32(control + 0, 148);
  put32(control + 4, 1);
  put32(control + 8, kVolumeFader);
  std::memcpy(control + 20, "CD Volume", 9);
  std::memcpy(control + 36, "CD Audio Volume", 15);
  put32(control + 104, 0xFFFF);
  put32(control + 124, 0xFFFF);
  return 0;
}

uint32_t mixer_get_control_details(CpuContext& c) {
  const uint8_t* details = guest_span(c, arg(c, 2), 24);
  if (get32(details + 4) != 1) return kInvalControl;
  // The record's own sizes bound the write, and the line's channels its count: a garbage channel
  // count writes no more than the fader has.
  const uint32_t record_bytes = get32(details), value_bytes = get32(details + 16);
  if (record_bytes < 24 || value_bytes < 4) return kInvalParam;
  const uint32_t channels = std::clamp<uint32_t>(get32(details + 8), 1, kCdChannels);
  uint8_t* out = guest_span(c, get32(details + 20), uint64_t{value_bytes} * channels);
  for (uint32_t k = 0; k < channels; ++k) put32(out + uint64_t{value_bytes} * k, c.runtime->audio.music_volume);
  return 0;
}

uint32_t mixer_set_control_details(CpuContext& c) {
  const uint8_t* details = guest_span(c, arg(c, 2), 24);
  if (get32(details + 4) != 1) return kInvalControl;
  const uint32_t volume = std::min<uint32_t>(r32(c, get32(details + 20)), 65535);
  c.runtime->audio.music_volume = volume;
  std::printf("  music volume %u\n", volume);
  std::fflush(stdout);
  return 0;
}

uint32_t mci_send_command(CpuContext& c) {
  const uint32_t message = arg(c, 2);
  const uint32_t flags = arg(c, 3);
  const uint32_t param = arg(c, 4);
  switch (message) {
    case 0x803:  // open
      put32(guest_span(c, param, 8) + 4, 1);
      break;
    case 0x806: {  // play: plain track numbers whatever the time format
      const uint8_t* block = guest_span(c, param, 12);
      const uint32_t from = get32(block + 4), to = get32(block + 8);
      if (trace_on()) {
        std::printf("  CD play %u to %u\n", from, to);
        std::fflush(stdout);
      }
      const uint64_t end = std::min<uint64_t>(std::max<uint64_t>(to, uint64_t{from} + 1), 0xFFFFFFFFu);
      play_cd_track(c, from, static_cast<uint32_t>(end));
      break;
    }
    case 0x808:  // stop
      c.runtime->audio.music_stream.reset();
      break;
    case 0x814:  // status
      if (flags & 0x100) {
        uint8_t* block = guest_span(c, param, 12);
        const uint32_t item = get32(block + 8);
        put32(block + 4, item == 4 ? kMciModePlaying : item == 3 ? cd_track_count(*c.runtime) : 0);
      }
      break;
    default:
      break;
  }
  return 0;
}

uint32_t mci_get_error_string(CpuContext& c) {
  w8(c, arg(c, 2), 0);
  return 1;
}

using Named = NamedHandler;
constexpr Named kCdAudio[] = {
    {"mixerGetNumDevs", &stdcall_body<0, &mixer_get_num_devs>},
    {"mixerOpen", &stdcall_body<20, &mixer_open>},
    {"mixerClose", &stdcall_body<4, &mixer_close>},
    {"mixerGetLineInfoA", &stdcall_body<12, &mixer_get_line_info>},
    {"mixerGetLineControlsA", &stdcall_body<12, &mixer_get_line_controls>},
    {"mixerGetControlDetailsA", &stdcall_body<12, &mixer_get_control_details>},
    {"mixerSetControlDetails", &stdcall_body<12, &mixer_set_control_details>},
    {"mciSendCommandA", &stdcall_body<16, &mci_send_command>},
    {"mciGetErrorStringA", &stdcall_body<12, &mci_get_error_string>},
};

}  // namespace

GuestApiHandler resolve_cd_audio(std::string_view name) {
  return find_handler(kCdAudio, name);
}

}  // namespace recomp

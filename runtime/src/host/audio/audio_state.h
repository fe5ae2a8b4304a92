#pragma once
// The audio members of RuntimeState: the DirectSound buffers, the output stream and the
// mixer's bookkeeping. Everything here lives on the game thread.
#include <SDL3/SDL_audio.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace recomp {

struct CdMusicStream;  // cd_music.h

// One DirectSound buffer over guest memory.
struct SoundBuffer {
  double frequency = 0;  // frames per second of the data
  double volume = 0;     // hundredths of a decibel, 0 = full
  double pan = 0;        // hundredths of a decibel; negative attenuates the right side
  double position = 0;   // bytes from the start, fraction kept
  uint32_t data = 0;     // 0: no data (the primary buffer)
  uint32_t length = 0;
  uint32_t channels = 0;
  uint32_t bits_per_sample = 0;
  bool playing = false;
  bool looping = false;
};

using AudioClock = std::chrono::steady_clock::time_point (*)();
// An SDL3 function by name, or null. Empty: the SDL3 beside the program or the system's.
using AudioSdlLookup = std::function<void*(std::string_view name)>;

// A queued message as (message, wParam, lParam).
using PostedMessage = std::array<uint32_t, 3>;

inline std::chrono::steady_clock::time_point audio_clock_now() { return std::chrono::steady_clock::now(); }

struct AudioState {
  // The CD track that plays; null while none does.
  std::shared_ptr<CdMusicStream> music_stream;
  // The last run that produced frames; starts at the state's creation.
  std::chrono::steady_clock::time_point last_mix = audio_clock_now();
  std::unordered_map<uint32_t, SoundBuffer> buffers;  // by IDirectSoundBuffer object address
  SDL_AudioStream* stream = nullptr;
  decltype(&SDL_PutAudioStreamData) put = nullptr;       // output goes out only while set
  decltype(&SDL_GetAudioStreamQueued) queued = nullptr;  // null: frames follow the wall clock
  uint32_t direct_sound_vtable = 0;
  uint32_t direct_sound_buffer_vtable = 0;
  // Read and reset by the automation script only.
  float effects_peak = 0.0f;
  float music_peak = 0.0f;
  uint32_t music_volume = 0xFFFF;

  // Seconds between the last eight mixer runs, for the queue target.
  std::array<double, 8> run_intervals{};
  uint32_t run_interval_count = 0;
  std::optional<std::chrono::steady_clock::time_point> last_run;

  AudioClock now = &audio_clock_now;
  AudioSdlLookup sdl_lookup;
};

}  // namespace recomp

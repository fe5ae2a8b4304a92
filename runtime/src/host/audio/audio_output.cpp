#include "runtime/src/host/audio/audio_output.h"

#include <cstdlib>

#include <SDL3/SDL_init.h>

#include "runtime/src/sys/host_library.h"

namespace recomp {
namespace {

constexpr SDL_InitFlags kInitAudio = 0x10;
constexpr SDL_AudioDeviceID kDefaultPlayback = 0xFFFFFFFFu;
constexpr SDL_AudioFormat kFloat32 = static_cast<SDL_AudioFormat>(0x8120);

template <class F>
F lookup(const AudioSdlLookup& find, std::string_view name) {
  return reinterpret_cast<F>(find(name));
}

}  // namespace

void open_audio_device(RuntimeState& runtime) {
  AudioState& audio = runtime.audio;
  if (audio.stream) return;
  if (std::getenv("RECOMP_HEADLESS")) return;
  AudioSdlLookup find = audio.sdl_lookup;
  if (!find) {
    void* library = sys_dlopen_sdl3();
    if (!library) return;
    find = [library](std::string_view name) { return sys_dlsym(library, name); };
  }
  // Audio is optional: a function this SDL3 lacks gives up the open instead of stopping.
  auto init = lookup<decltype(&SDL_InitSubSystem)>(find, "SDL_InitSubSystem");
  if (!init || !init(kInitAudio)) return;
  auto open = lookup<decltype(&SDL_OpenAudioDeviceStream)>(find, "SDL_OpenAudioDeviceStream");
  auto resume = lookup<decltype(&SDL_ResumeAudioStreamDevice)>(find, "SDL_ResumeAudioStreamDevice");
  if (!open || !resume) return;
  const SDL_AudioSpec format{kFloat32, 2, 44100};
  SDL_AudioStream* stream = open(kDefaultPlayback, &format, nullptr, nullptr);
  if (!stream) return;
  resume(stream);
  audio.stream = stream;
  audio.put = lookup<decltype(&SDL_PutAudioStreamData)>(find, "SDL_PutAudioStreamData");
  audio.queued = lookup<decltype(&SDL_GetAudioStreamQueued)>(find, "SDL_GetAudioStreamQueued");
}

}  // namespace recomp

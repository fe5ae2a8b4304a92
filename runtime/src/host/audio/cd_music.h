#pragma once
// CD music without a CD: a track is an Ogg Vorbis file found through the game description's
// music sources, played by the mixer; the MCI and audio-mixer names of audio.dll drive it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/host/mod/import_binding.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {

using CdMusicSource = MusicTrackSet;

inline constexpr uint32_t kMciNotify = 0x3B9;
inline constexpr uint32_t kMciModePlaying = 526;

// The nine names of audio.dll; none for every other name.
GuestApiHandler resolve_cd_audio(std::string_view name);

struct MusicPrefix {
  std::filesystem::path folder;
  std::string file_prefix;  // lower case
};
MusicPrefix split_music_prefix(const std::filesystem::path& game_folder, std::string_view prefix);

// The highest track number among the sources' files; 0 when none.
uint32_t cd_track_count(const RuntimeState& runtime);

// Starts track (ending before end_track); on any failure posts the completion message at once.
void play_cd_track(CpuContext& c, uint32_t track, uint32_t end_track);

// Adds the playing track to the stereo frames; returns the run's music peak.
float mix_cd_music(CpuContext& c, std::span<float> frames);

}  // namespace recomp

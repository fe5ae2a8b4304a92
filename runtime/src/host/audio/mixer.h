#pragma once
// The software mixer: one run per message fetch, adding the DirectSound buffers, the sound
// library's samples and the CD music into one block of stereo frames for the output stream.
#include <cstdint>
#include <span>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/host/audio/audio_state.h"

namespace recomp {

// Frames a run mixes at most (a quarter of a second).
inline constexpr uint64_t kMaxMixFrames = 11025;

void mix_audio(CpuContext& c);

// How many frames this run mixes: with a stream whose queue can be read, enough to bring the
// queue up to the target; otherwise the wall-clock time since the last mix. Records the run.
uint64_t frames_to_mix(AudioState& audio, std::chrono::steady_clock::time_point now);

// The queue target in frames: twice the longest of the last eight run intervals, held
// between 50 ms and 250 ms.
uint64_t queue_target_frames(const AudioState& audio);

// Adds one DirectSound buffer to the frames and advances it.
void mix_sound_buffer(const CpuContext& c, SoundBuffer& buffer, std::span<float> frames, float& peak);

}  // namespace recomp

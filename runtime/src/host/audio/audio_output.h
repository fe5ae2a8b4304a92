#pragma once
// The host side of the sound: one SDL3 stream of 44,100 stereo float frames per second.
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {

inline constexpr double kOutputRate = 44100.0;

// Opens the output stream unless RECOMP_HEADLESS is set or SDL3 can't give one. Never fails
// in the guest's eyes: without a stream the mixer runs on and drops its frames.
void open_audio_device(RuntimeState& runtime);

}  // namespace recomp

#pragma once
// The host window joined to the parts of the runtime that draw into it: the window model opens
// it, and the OpenGL side sees it through its GlVideo seam and frame hooks.
#include <memory>

#include "runtime/src/host/opengl/gl_video.h"
#include "runtime/src/host/video/video_state.h"

namespace recomp {

struct CpuContext;
struct RuntimeState;

// The OpenGL side's view of the window.
std::shared_ptr<GlVideo> gl_video_of(std::shared_ptr<VideoState> video);

// Opens the window for the game's main window (title and icon from the runtime) and hands it to
// presentation and to the OpenGL side; a headless run or a missing SDL3 leaves both without one.
void open_host_window(CpuContext& c);

// Fills the window model's hooks and the OpenGL frame hooks with the real window functions.
void connect_host_window(RuntimeState& runtime);

}  // namespace recomp

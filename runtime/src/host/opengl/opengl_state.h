#pragma once
// The OpenGL side's per-run values of the game thread, kept in RuntimeState.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/src/host/opengl/gl_video.h"
#include "runtime/src/host/video/conversions.h"

namespace recomp {

struct OpenGlState {
  std::shared_ptr<GlVideo> video;  // none without a host window
  // A centred 640 x 480 viewport marks a menu page: raised for the current frame, moved to
  // the previous one at each swap.
  bool page_current = false;
  bool page_previous = false;
  uint32_t hud_presses_seen = 0;
  std::optional<GlPicture> captured_frame;
  std::vector<uint16_t> last_gamma_ramp = identity_gamma_ramp();
};

}  // namespace recomp

#include "runtime/src/host/ddraw/ddraw_state.h"

#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {

std::optional<FramePixels> ddraw_frame_pixels(const RuntimeState& runtime) {
  if (!runtime.ddraw.drawdib) return std::nullopt;
  return FramePixels{runtime.ddraw.drawdib->data(), kDrawDibWidth * 2};
}

}  // namespace recomp

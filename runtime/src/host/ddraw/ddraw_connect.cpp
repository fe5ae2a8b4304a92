#include "runtime/src/host/ddraw/ddraw_connect.h"

#include "runtime/src/host/ddraw/ddraw_objects.h"
#include "runtime/src/host/ddraw/ddraw_pixels.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/video/pacing.h"
#include "runtime/src/host/video/presentation.h"

namespace recomp {

void connect_directdraw(RuntimeState& runtime) {
  ddraw_frame_hooks() = DdrawFrameHooks{[](RuntimeState& r) { pace_frame(r); }, &pump_video};
  runtime.host.convert_dib = &convert_dib;
}

}  // namespace recomp

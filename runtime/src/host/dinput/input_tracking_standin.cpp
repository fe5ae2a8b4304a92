// Stand-in until DirectInput's key state exists: nothing to update yet.
#include "runtime/src/host/dinput/input_tracking.h"

namespace recomp {

void track_input_message(RuntimeState&, uint32_t, uint32_t) {}

}  // namespace recomp

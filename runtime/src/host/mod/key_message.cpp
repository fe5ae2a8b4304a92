#include "runtime/src/host/mod/key_message.h"

#include "runtime/src/host/dinput/input_tracking.h"
#include "runtime/src/host/user32/window.h"

namespace recomp {

void post_key_message(RuntimeState& runtime, const QueuedMessage& message) {
  track_input_message(runtime, message.message, message.wparam);
  queue_message(runtime, message.message, message.wparam, message.lparam);
}

}  // namespace recomp

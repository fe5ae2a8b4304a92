#include "runtime/src/host/mod/key_message.h"

#include "runtime/src/host/dinput/input_tracking.h"

namespace recomp {

void post_key_message(RuntimeState& runtime, const QueuedMessage& message) {
  track_input_message(runtime, message.message, message.wparam);
  runtime.messages.push_back(message);
}

}  // namespace recomp

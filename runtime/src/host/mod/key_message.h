#pragma once
// Key presses injected by the automation script.
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/user32/message_queue.h"

namespace recomp {

// DirectInput sees the key first, then the message is queued for the game's window.
void post_key_message(RuntimeState& runtime, const QueuedMessage& message);

}  // namespace recomp

#pragma once
// The main window's queue: every source of input appends to it, the message pump takes from it.
#include <cstdint>
#include <deque>

namespace recomp {

struct QueuedMessage {
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
};

// First in, first out, without a size limit.
using MessageQueue = std::deque<QueuedMessage>;

}  // namespace recomp

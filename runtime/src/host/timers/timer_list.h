#pragma once
// Multimedia timers: remembered, never fired. Member of RuntimeState.
#include <chrono>
#include <cstdint>
#include <vector>

namespace recomp {

struct TimerRecord {
  uint64_t period_seconds = 0;
  uint32_t period_nanoseconds = 0;
  std::chrono::steady_clock::time_point due;
  uint32_t id = 0;
  uint32_t callback = 0;  // guest address of the timer procedure
  uint32_t user_word = 0;
  bool periodic = false;
};

struct TimerList {
  std::vector<TimerRecord> records;  // in the order they were made
  uint32_t last_id = 0;
};

}  // namespace recomp

#pragma once
// The engine fixture with what the input tests add: a recording event queue, settings made by
// hand, and import slots that the tests fill with recording stand-ins.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

inline constexpr uint32_t kQueueSystemEvent = 0x4589a0;
inline constexpr uint32_t kProcessInputFrame = 0x4576d0;

struct Event {
  int32_t time, type, value, second;
  bool operator==(const Event&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{" << e.time << ", " << e.type << ", " << e.value << ", " << e.second << "}";
}

class InputGuest : public EngineGuest {
 public:
  InputGuest() {
    stub_at(kQueueSystemEvent, [this](CpuContext& g) {
      EXPECT_EQ(arg(g, 5), 0u);
      EXPECT_EQ(arg(g, 6), 0u);
      events.push_back({static_cast<int32_t>(arg(g, 1)), static_cast<int32_t>(arg(g, 2)),
                        static_cast<int32_t>(arg(g, 3)), static_cast<int32_t>(arg(g, 4))});
      ret(g);
    });
  }

  // A setting's record, made by hand, its pointer stored at global.
  uint32_t setting(uint32_t global, float value, int32_t integer) {
    const uint32_t record = alloc(ConsoleVariable::kSize);
    std::memset(guest_span(c, record, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
    f32(record + ConsoleVariable::kFloat, value);
    w32(c, record + ConsoleVariable::kInteger, static_cast<uint32_t>(integer));
    w32(c, global, record);
    return record;
  }
  uint32_t setting(uint32_t global, int32_t value) { return setting(global, static_cast<float>(value), value); }

  // A recording stand-in written into the engine's import slot.
  uint32_t slot(uint32_t address, std::string name, recomp::testing::HostFn fn) {
    const uint32_t thunk_address = thunk(std::move(name), std::move(fn));
    w32(c, address, thunk_address);
    return thunk_address;
  }

  std::vector<Event> events;
};

}  // namespace recomp::engine::testing

#pragma once
// The system event ring: every input source (window procedures, mouse, joystick, console lines,
// network packets) queues fixed-size events here, and the frame's event loop takes them one at a
// time. When the ring is empty, taking an event pumps the window messages, the system console's
// input line and the network before it answers "nothing" with the current time.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

struct SystemEvent {
  static constexpr uint32_t kTime = 0;         // int32, milliseconds
  static constexpr uint32_t kType = 4;         // int32, event_type
  static constexpr uint32_t kValue = 8;        // int32
  static constexpr uint32_t kValue2 = 12;      // int32
  static constexpr uint32_t kDataLength = 16;  // int32
  static constexpr uint32_t kData = 20;        // tracked-heap block owned by the event, or 0
  static constexpr uint32_t kSize = 24;
};

namespace event_type {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kKey = 1;        // engine key, 1 pressed / 0 released
inline constexpr int32_t kCharacter = 2;  // character code
inline constexpr int32_t kMouse = 3;      // horizontal, vertical movement
inline constexpr int32_t kJoystickAxis = 4;
inline constexpr int32_t kConsoleText = 5;  // data: the line with its terminator
inline constexpr int32_t kPacket = 6;       // data: the sender's address, then the unread bytes
}  // namespace event_type

inline constexpr int32_t kSystemEventRingSize = 256;
inline constexpr uint32_t kPacketBufferSize = 49152;

void QueueSystemEvent(CpuContext& c, int32_t time, int32_t type, int32_t value, int32_t value2, int32_t length,
                        uint32_t data);
// out: the caller's 24-byte result record, returned.
uint32_t GetNextSystemEvent(CpuContext& c, uint32_t out);

inline constexpr DispatchEntry kQueueSystemEvent = c_entry<0x4589a0, &QueueSystemEvent>;
inline constexpr DispatchEntry kGetNextSystemEvent = c_entry<0x458a30, &GetNextSystemEvent>;

std::vector<DispatchEntry> events_entries();

}  // namespace recomp::engine

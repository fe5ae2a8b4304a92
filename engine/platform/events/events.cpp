#include "engine/platform/events/events.h"

#include <cstring>

#include "engine/globals.h"
#include "engine/platform/console/console.h"
#include "engine/platform/imports.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/message/message.h"
#include "modules/crt/api.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;
using E = SystemEvent;

constexpr uint32_t kSenderSize = 20;  // the network address in front of a packet's bytes

int32_t counter(const CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }

bool events_pending(const CpuContext& c) { return counter(c, kEventWriteCount) > counter(c, kEventReadCount); }

uint32_t slot_of(int32_t count) { return kEventRing + E::kSize * (static_cast<uint32_t>(count) & 0xff); }

// Dispatches every waiting window message; the window procedures queue their events meanwhile.
void pump_window_messages(CpuContext& c) {
  Local message(c, win::kMessageSize);
  const uint32_t msg = message.address();
  while (call_import<uint32_t>(c, import_slot::kPeekMessage, msg, 0u, 0u, 0u, 0u) != 0) {
    if (call_import<uint32_t>(c, import_slot::kGetMessage, msg, 0u, 0u, 0u) == 0) {
      call_c(c, service::kQuit);
      fw::returned(crt::EngineCrt::kProfile.name, "Quit");
    }
    w32(c, kLastMessageTime, r32(c, msg + win::kMessageTime));
    call_import(c, import_slot::kTranslateMessage, msg);
    call_import(c, import_slot::kDispatchMessage, msg);
  }
}

void take_console_line(CpuContext& c) {
  const uint32_t text = call_c<uint32_t, kReadConsoleInput>(c);
  if (text == 0) return;
  const uint32_t n = Crt::strlen(c, text) + 1;
  const uint32_t copy = call_c<uint32_t, kAllocateGeneralMemory>(c, static_cast<int32_t>(n));
  std::memcpy(guest_span(c, copy, n), guest_span(c, text, n), n);
  call_c<void, kQueueSystemEvent>(c, 0, event_type::kConsoleText, 0, 0, static_cast<int32_t>(n), copy);
}

// At most one packet a call.
void take_packet(CpuContext& c) {
  Local message(c, MessageBuffer::kSize);
  Local sender(c, kSenderSize);
  call_c<void, kInitMessageBuffer>(c, message.address(), kPacketReceiveBuffer, static_cast<int32_t>(kPacketBufferSize));
  if (call_c<uint32_t>(c, service::kReceivePacket, sender.address(), message.address()) == 0) return;
  const int32_t read = static_cast<int32_t>(r32(c, message.address() + MessageBuffer::kReadCount));
  const int32_t unread = static_cast<int32_t>(r32(c, message.address() + MessageBuffer::kCurSize)) - read;
  const int32_t n = static_cast<int32_t>(kSenderSize) + unread;
  const uint32_t block = call_c<uint32_t, kAllocateGeneralMemory>(c, n);
  std::memcpy(guest_span(c, block, kSenderSize), guest_span(c, sender.address(), kSenderSize), kSenderSize);
  const uint32_t data = r32(c, message.address() + MessageBuffer::kData) + static_cast<uint32_t>(read);
  const auto bytes = static_cast<uint32_t>(unread);
  std::memcpy(guest_span(c, block + kSenderSize, bytes), guest_span(c, data, bytes), bytes);
  call_c<void, kQueueSystemEvent>(c, 0, event_type::kPacket, 0, 0, n, block);
}

}  // namespace

void QueueSystemEvent(CpuContext& c, int32_t time, int32_t type, int32_t value, int32_t value2, int32_t length,
                        uint32_t data) {
  const int32_t write = counter(c, kEventWriteCount);
  const uint32_t slot = slot_of(write);
  if (write - counter(c, kEventReadCount) >= kSystemEventRingSize) {
    // Full: the oldest event shares the target slot and is dropped with its data.
    print_message(c, kEventOverflowText);
    const uint32_t old = r32(c, slot + E::kData);
    if (old != 0) call_c<void, kFreeMemory>(c, old);
    w32(c, kEventReadCount, static_cast<uint32_t>(counter(c, kEventReadCount) + 1));
  }
  w32(c, kEventWriteCount, static_cast<uint32_t>(write + 1));
  if (time == 0) time = call_c<int32_t>(c, service::kGetMilliseconds);
  w32(c, slot + E::kTime, static_cast<uint32_t>(time));
  w32(c, slot + E::kType, static_cast<uint32_t>(type));
  w32(c, slot + E::kValue, static_cast<uint32_t>(value));
  w32(c, slot + E::kValue2, static_cast<uint32_t>(value2));
  w32(c, slot + E::kDataLength, static_cast<uint32_t>(length));
  w32(c, slot + E::kData, data);
}

uint32_t GetNextSystemEvent(CpuContext& c, uint32_t out) {
  if (!events_pending(c)) {
    pump_window_messages(c);
    take_console_line(c);
    take_packet(c);
    if (!events_pending(c)) {
      // The raw timer, not GetMilliseconds: the empty event's time has no start offset.
      const uint32_t now = call_import<uint32_t>(c, import_slot::kTimeGetTime);
      std::memset(guest_span(c, out, E::kSize), 0, E::kSize);
      w32(c, out + E::kTime, now);
      return out;
    }
  }
  const int32_t read = counter(c, kEventReadCount) + 1;
  w32(c, kEventReadCount, static_cast<uint32_t>(read));
  // The slot keeps its copy of the data address; the block is the caller's now.
  std::memcpy(guest_span(c, out, E::kSize), guest_span(c, slot_of(read - 1), E::kSize), E::kSize);
  return out;
}

std::vector<DispatchEntry> events_entries() { return {kQueueSystemEvent, kGetNextSystemEvent}; }

}  // namespace recomp::engine

// The system event ring and the reader that pumps window messages, typed console lines and the
// network when the ring is empty.
#include "engine/platform/events/events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/platform/testing/windows.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/message/message.h"

namespace recomp::engine::testing {
namespace {

struct Event {
  int32_t time = 0, type = 0, value = 0, value2 = 0, length = 0;
  uint32_t data = 0;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{time " << e.time << ", type " << e.type << ", value " << e.value << ", " << e.value2 << ", length "
            << e.length << ", data 0x" << std::hex << e.data << std::dec << "}";
}

class EventRing : public ::testing::Test {
 protected:
  EventRing() : imports(g), pump(imports) {
    imports.put(import_slot::kTimeGetTime, "timeGetTime", 0, [this](CpuContext&) { return raw_time; });
    stub_quit(g);
    g.stub_at(service::kReceivePacket, [this](CpuContext& c) {
      c.eax = 0;
      if (!packet.empty()) {
        const uint32_t sender = arg(c, 1), message = arg(c, 2);
        for (uint32_t k = 0; k < 20; ++k) w8(c, sender + k, static_cast<uint8_t>(0xA0 + k));
        const uint32_t data = r32(c, message + MessageBuffer::kData);
        g.text(data, packet);
        w32(c, message + MessageBuffer::kCurSize, static_cast<uint32_t>(packet.size()));
        w32(c, message + MessageBuffer::kReadCount, packet_read);
        packet.clear();
        c.eax = 1;
      }
      ret(c);
    });
  }

  Event next() {
    const uint32_t out = g.alloc(SystemEvent::kSize);
    EXPECT_EQ(g.call_c<uint32_t>(kGetNextSystemEvent.address, out), out);
    return read(out);
  }
  Event read(uint32_t at) {
    return {g.word(at), g.word(at + 4), g.word(at + 8), g.word(at + 12), g.word(at + 16), r32(g.c, at + 20)};
  }
  void queue(int32_t time, int32_t type, int32_t value, int32_t value2 = 0, int32_t length = 0, uint32_t data = 0) {
    g.call_c(kQueueSystemEvent.address, time, type, value, value2, length, data);
  }
  int32_t pending() { return g.word(kEventWriteCount) - g.word(kEventReadCount); }
  uint32_t general_blocks() {
    const uint32_t head = kMemoryTagLists + MemoryBlockHeader::kSize * memory_tag::kGeneral;
    uint32_t n = 0;
    for (uint32_t b = r32(g.c, head + MemoryBlockHeader::kNext); b != head; b = r32(g.c, b + MemoryBlockHeader::kNext))
      ++n;
    return n;
  }
  std::string data_of(const Event& e) {
    return std::string(reinterpret_cast<const char*>(guest_span(g.c, e.data, static_cast<uint32_t>(e.length))),
                       static_cast<size_t>(e.length));
  }

  EngineGuest g;
  Imports imports;
  MessagePump pump;
  uint32_t raw_time = 0;
  std::string packet;
  uint32_t packet_read = 0;
};

TEST_F(EventRing, AFullRingDropsTheOldestEventWithItsData) {
  g.clock = 1000;
  for (int32_t k = 0; k < kSystemEventRingSize; ++k) {
    const uint32_t block = g.call_c<uint32_t>(kAllocateGeneralMemory.address, 8);
    queue(k + 1, event_type::kKey, k, 1, 8, block);
  }
  ASSERT_EQ(general_blocks(), 256u);
  EXPECT_TRUE(g.printed.empty());

  queue(0, event_type::kCharacter, 'x');
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"event queue overflowed\n"});
  EXPECT_EQ(general_blocks(), 255u);  // the oldest event's block went with it
  EXPECT_EQ(pending(), 256);
  const Event second = next();
  EXPECT_EQ(second.time, 2);
  EXPECT_EQ(second.value, 1);
  Event last;
  for (int32_t k = 0; k < 255; ++k) last = next();
  EXPECT_EQ(last, (Event{1000, event_type::kCharacter, 'x', 0, 0, 0}));  // time 0 asked the clock
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(imports.of("PeekMessageA").size(), 0u);  // nothing was pumped while events waited
}

TEST_F(EventRing, AnEmptyRingPumpsMessagesThenTheConsoleThenTheNetwork) {
  pump.queue.push_back({0x100, 0x100, 0, 0, 500});
  pump.queue.push_back({0x100, 0x101, 0, 0, 510});
  pump.on_dispatch = [](CpuContext& c, const WindowMessage& m) {
    // What a window procedure does with a key message.
    recomp::call_c(c, kQueueSystemEvent.address, static_cast<int32_t>(r32(c, kLastMessageTime)), event_type::kKey, 65,
                   m.message == 0x100 ? 1 : 0, 0, 0u);
  };
  g.text(kConsoleTypedText, "map one\n");
  packet = "headbody";
  packet_read = 4;
  raw_time = 987654;

  EXPECT_EQ(next(), (Event{500, event_type::kKey, 65, 1, 0, 0}));
  EXPECT_EQ(g.word(kLastMessageTime), 510);
  EXPECT_EQ(next(), (Event{510, event_type::kKey, 65, 0, 0, 0}));
  const Event line = next();
  EXPECT_EQ(line.type, event_type::kConsoleText);
  EXPECT_EQ(line.time, 0);  // GetMilliseconds at the queueing
  EXPECT_EQ(data_of(line), std::string("map one\n\0", 9));
  const Event packet_event = next();
  EXPECT_EQ(packet_event.type, event_type::kPacket);
  EXPECT_EQ(packet_event.length, 24);
  EXPECT_EQ(data_of(packet_event).substr(0, 2), "\xA0\xA1");
  EXPECT_EQ(data_of(packet_event).substr(20), "body");
  EXPECT_EQ(imports.of("DispatchMessageA").size(), 2u);
  EXPECT_EQ(imports.of("TranslateMessage").size(), 2u);
  // The ring is empty again: every source is asked once more, and nothing answers.
  EXPECT_EQ(next(), (Event{987654, event_type::kNone, 0, 0, 0, 0}));
  EXPECT_EQ(imports.of("PeekMessageA").size(), 4u);
}

// One source at a time, with the ring empty.
TEST_F(EventRing, EachSourceGivesItsEvent) {
  struct Case {
    const char* name;
    std::string typed;
    std::string packet;
    uint32_t read;
    Event expected;  // data compared apart
    std::string data;
  };
  const std::string sender = "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xB0\xB1\xB2\xB3";
  const Case cases[] = {
      // An empty typed line is handed over as its line end.
      {"empty typed line", "\n", "", 0, {7, event_type::kConsoleText, 0, 0, 2, 0}, std::string("\n\0", 2)},
      {"packet read to its end", "", "0123456789", 10, {7, event_type::kPacket, 0, 0, 20, 0}, sender},
      {"packet with unread bytes", "", "0123456789", 6, {7, event_type::kPacket, 0, 0, 24, 0}, sender + "6789"},
      {"nothing", "", "", 0, {4000000, event_type::kNone, 0, 0, 0, 0}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g.clock = 7;
    g.text(kConsoleTypedText, k.typed);
    packet = k.packet;
    packet_read = k.read;
    raw_time = 4000000;
    Event e = next();
    const std::string data = e.data != 0 ? data_of(e) : "";
    EXPECT_EQ(e.data != 0, !k.data.empty());
    e.data = 0;
    EXPECT_EQ(e, k.expected);
    EXPECT_EQ(data, k.data);
  }
}

TEST_F(EventRing, TheQuitMessageEndsTheProgramWithoutAnEvent) {
  pump.queue.push_back({0, MessagePump::kQuit, 0, 0, 9});
  EXPECT_THROW(next(), QuitCalled);
  EXPECT_EQ(imports.of("DispatchMessageA").size(), 0u);
  EXPECT_EQ(pending(), 0);
}

}  // namespace
}  // namespace recomp::engine::testing

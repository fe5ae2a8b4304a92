#include "runtime/src/host/dinput/direct_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "runtime/src/host/dinput/input_tracking.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::TestGuest;

constexpr uint32_t kKeyDown = 256, kKeyUp = 257;

// A guest with DirectInput bound and a clock that moves only when told.
struct InputGuest {
  TestGuest g;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  uint32_t create = 0;

  InputGuest() {
    g.runtime.clock = clock;
    create = g.thunk("dinput.dll!DirectInputCreateA", resolve_dinput("DirectInputCreateA"));
  }
  uint32_t method(uint32_t object, uint32_t offset) { return r32(g.c, r32(g.c, object) + offset); }
  uint32_t direct_input() {
    const uint32_t out = g.alloc(4);
    EXPECT_EQ(g.call_std<uint32_t>(create, 0u, 0x700u, out, 0u), 0u);
    return r32(g.c, out);
  }
  // CreateDevice with a GUID whose first word is `first`; answers (result, object written).
  std::pair<uint32_t, uint32_t> device(uint32_t di, uint32_t first, uint32_t rest = 0x11223344u) {
    const uint32_t guid = g.alloc(16);
    g.words(guid, {first, rest, ~rest, rest ^ 0x5A5A5A5Au});
    const uint32_t out = g.alloc(4);
    w32(g.c, out, 0xDEADBEEFu);
    const uint32_t result = g.call_std<uint32_t>(method(di, 12), di, guid, out, 0u);
    return {result, r32(g.c, out)};
  }
  uint32_t keyboard() { return device(direct_input(), 0x6F1D2B61u).second; }
  uint32_t mouse() { return device(direct_input(), 0x6F1D2B60u).second; }
  uint32_t poll(uint32_t dev, uint32_t size, uint32_t data) {
    return g.call_std<uint32_t>(method(dev, 36), dev, size, data);
  }
  uint8_t key(uint32_t dev, uint8_t dik) {
    const uint32_t data = g.alloc(256);
    EXPECT_EQ(poll(dev, 256, data), 0u);
    return r8(g.c, data + dik);
  }
};

TEST(DirectInput, CreateGivesObjectsSharingOneTable) {
  InputGuest d;
  const size_t thunks = d.g.c.thunks.size();
  const uint32_t a = d.direct_input();
  const uint32_t b = d.direct_input();
  EXPECT_NE(a, b);
  EXPECT_EQ(r32(d.g.c, a), r32(d.g.c, b));
  EXPECT_EQ(r32(d.g.c, a + 4), 0u);
  EXPECT_EQ(d.g.c.thunks.size(), thunks + 8 + 18);
  // QueryInterface answers the object itself, whatever the interface.
  const uint32_t out = d.g.alloc(4);
  EXPECT_EQ(d.g.call_std<uint32_t>(d.method(a, 0), a, 0x1234u, out), 0u);
  EXPECT_EQ(r32(d.g.c, out), a);
  EXPECT_EQ(d.g.call_std<uint32_t>(d.method(a, 4), a), 1u);
  EXPECT_EQ(d.g.call_std<uint32_t>(d.method(a, 8), a), 0u);
}

TEST(DirectInput, CreateDeviceByFirstGuidWord) {
  struct Case {
    uint32_t first, rest;
    uint32_t result;
    bool written;
    uint32_t device_type;  // from GetCapabilities
  };
  const Case cases[] = {
      {0x6F1D2B60u, 0x11223344u, 0, true, 2},
      {0x6F1D2B61u, 0x11223344u, 0, true, 3},
      {0x6F1D2B61u, 0xFFFFFFFFu, 0, true, 3},
      {0x6F1D2B62u, 0x11223344u, 0x80040154u, false, 0},
      {0, 0, 0x80040154u, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first);
    InputGuest d;
    const auto [result, object] = d.device(d.direct_input(), k.first, k.rest);
    EXPECT_EQ(result, k.result);
    if (!k.written) {
      EXPECT_EQ(object, 0xDEADBEEFu);
      continue;
    }
    const uint32_t caps = d.g.alloc(44);
    w32(d.g.c, caps, 44);
    EXPECT_EQ(d.g.call_std<uint32_t>(d.method(object, 12), object, caps), 0u);
    EXPECT_EQ(r32(d.g.c, caps + 8), k.device_type);
  }
}

TEST(DirectInput, GetCapabilitiesZeroesAtMostTheRecord) {
  struct Case {
    uint32_t size;
    uint32_t last_zeroed;  // bytes from offset 20 up to this are cleared
  };
  for (const Case k : {Case{24, 24}, Case{44, 44}, Case{0x10000, 44}}) {
    SCOPED_TRACE(k.size);
    InputGuest d;
    const uint32_t mouse = d.mouse();
    const uint32_t caps = d.g.alloc(64);
    std::memset(guest_span(d.g.c, caps, 64), 0xCC, 64);
    w32(d.g.c, caps, k.size);
    EXPECT_EQ(d.g.call_std<uint32_t>(d.method(mouse, 12), mouse, caps), 0u);
    EXPECT_EQ(r32(d.g.c, caps), k.size);
    EXPECT_EQ(r32(d.g.c, caps + 4), 1u);
    EXPECT_EQ(r32(d.g.c, caps + 8), 2u);
    EXPECT_EQ(r32(d.g.c, caps + 12), 2u);
    EXPECT_EQ(r32(d.g.c, caps + 16), 2u);
    for (uint32_t i = 20; i < 64; ++i) EXPECT_EQ(r8(d.g.c, caps + i), i < k.last_zeroed ? 0 : 0xCC) << i;
  }
  InputGuest d;
  const uint32_t keyboard = d.keyboard();
  const uint32_t caps = d.g.alloc(44);
  w32(d.g.c, caps, 44);
  d.g.call_std<uint32_t>(d.method(keyboard, 12), keyboard, caps);
  EXPECT_EQ(r32(d.g.c, caps + 12), 0u);
  EXPECT_EQ(r32(d.g.c, caps + 16), 256u);
}

// A record at the top of guest memory: caps + 4 would wrap to address 0.
TEST(DirectInput, GetCapabilitiesAtTheTopStopsWithoutWrapping) {
  InputGuest d;
  const uint32_t mouse = d.mouse();
  w32(d.g.c, 0xFFFFFFFCu, 44);
  std::memset(d.g.c.memory, 0xCC, 64);
  EXPECT_STOP(d.g.call_std<uint32_t>(d.method(mouse, 12), mouse, 0xFFFFFFFCu),
              "guest range 0xfffffffc + 44 runs past the end of the game's memory");
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(d.g.c.memory[i], 0xCC) << i;
}

TEST(DirectInput, ShortTapsAreHeldForSixtyMilliseconds) {
  InputGuest d;
  const uint32_t kb = d.keyboard();
  RuntimeState& rt = d.g.runtime;

  // Tap of 10 ms: held at the next poll, free at a poll 60 ms after the press.
  track_input_message(rt, kKeyDown, 'A');
  d.clock->monotonic += 10ms;
  track_input_message(rt, kKeyUp, 'A');
  EXPECT_EQ(d.key(kb, 30), 0x80);
  d.clock->monotonic += 49ms;
  EXPECT_EQ(d.key(kb, 30), 0x80);
  d.clock->monotonic += 1ms;
  EXPECT_EQ(d.key(kb, 30), 0);

  // Down, up after 10 ms, down after 20 ms: the held-back release is dropped.
  track_input_message(rt, kKeyDown, 'W');
  d.clock->monotonic += 10ms;
  track_input_message(rt, kKeyUp, 'W');
  d.clock->monotonic += 10ms;
  track_input_message(rt, kKeyDown, 'W');
  d.clock->monotonic += 500ms;
  EXPECT_EQ(d.key(kb, 17), 0x80);

  // Held 100 ms: free at the first poll after release.
  track_input_message(rt, kKeyDown, 27);
  d.clock->monotonic += 100ms;
  EXPECT_EQ(d.key(kb, 1), 0x80);
  track_input_message(rt, kKeyUp, 27);
  EXPECT_EQ(d.key(kb, 1), 0);
}

TEST(DirectInput, TrackedMessages) {
  struct Case {
    uint32_t message, wparam;
    int entry;  // -1: nothing changes
  };
  const Case cases[] = {
      {kKeyDown, '0', 11},  {kKeyDown, '1', 2},    {kKeyDown, '9', 10},  {kKeyDown, 'Z', 44},
      {kKeyDown, 112, 59},  {kKeyDown, 121, 68},   {kKeyDown, 122, 87},  {kKeyDown, 123, 88},
      {kKeyDown, 45, 210},  {kKeyDown, 16, 42},    {513, 0, 256},        {516, 0, 257},
      {kKeyDown, 124, -1},  {kKeyDown, 0x65, -1},  {kKeyDown, 0, -1},    {519, 0, -1},
      {0x102, 'a', -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.wparam);
    InputGuest d;
    track_input_message(d.g.runtime, k.message, k.wparam);
    const auto& state = d.g.runtime.dinput.keys.state;
    for (uint32_t i = 0; i < state.size(); ++i) EXPECT_EQ(state[i], static_cast<int>(i) == k.entry ? 0x80 : 0) << i;
  }
}

TEST(DirectInput, KeyboardPollCopiesAtMost256Bytes) {
  InputGuest d;
  const uint32_t kb = d.keyboard();
  set_key_state(d.g.runtime, 0xFF, true);
  set_key_state(d.g.runtime, kLeftButtonEntry, true);
  const uint32_t data = d.g.alloc(260);
  std::memset(guest_span(d.g.c, data, 260), 0xCC, 260);
  EXPECT_EQ(d.poll(kb, 260, data), 0u);
  EXPECT_EQ(r8(d.g.c, data + 0xFF), 0x80);
  EXPECT_EQ(r8(d.g.c, data + 0), 0);
  for (uint32_t i = 256; i < 260; ++i) EXPECT_EQ(r8(d.g.c, data + i), 0xCC) << i;
}

TEST(DirectInput, MousePollsReportCursorDisplacementAndButtons) {
  InputGuest d;
  const uint32_t mouse = d.mouse();
  const uint32_t data = d.g.alloc(64);
  std::memset(guest_span(d.g.c, data, 64), 0xCC, 64);
  d.g.runtime.cursor = {100, 200};
  set_key_state(d.g.runtime, kRightButtonEntry, true);
  EXPECT_EQ(d.poll(mouse, 16, data), 0u);
  EXPECT_EQ(r32(d.g.c, data), 0u);
  EXPECT_EQ(r32(d.g.c, data + 4), 0u);
  EXPECT_EQ(r32(d.g.c, data + 8), 0u);
  EXPECT_EQ(r32(d.g.c, data + 12), 0x00008000u);  // right button at byte 13
  EXPECT_EQ(r8(d.g.c, data + 16), 0xCC);

  d.g.runtime.cursor = {90, 230};
  std::memset(guest_span(d.g.c, data, 64), 0xCC, 64);
  EXPECT_EQ(d.poll(mouse, 12, data), 0u);
  EXPECT_EQ(static_cast<int32_t>(r32(d.g.c, data)), -10);
  EXPECT_EQ(static_cast<int32_t>(r32(d.g.c, data + 4)), 30);
  EXPECT_EQ(r32(d.g.c, data + 8), 0u);
  EXPECT_EQ(r8(d.g.c, data + 12), 0xCC);  // no button bytes below 16

  // A garbage size clears no more than the largest mouse record.
  std::memset(guest_span(d.g.c, data, 64), 0xCC, 64);
  EXPECT_EQ(d.poll(mouse, 0x7FFFFFFFu, data), 0u);
  EXPECT_EQ(r32(d.g.c, data), 0u);
  EXPECT_EQ(r32(d.g.c, data + 16), 0u);
  EXPECT_EQ(r8(d.g.c, data + 20), 0xCC);
}

TEST(DirectInput, UnservedDeviceSlotStops) {
  InputGuest d;
  const uint32_t kb = d.keyboard();
  EXPECT_STOP(d.g.call_std<uint32_t>(d.method(kb, 0x10), kb),
              "the runtime doesn't have IDirectInputDevice method 0x10 yet");
}

}  // namespace
}  // namespace recomp

#include "runtime/src/host/user32/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "runtime/src/host/mod/import_table.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::FakeClock;
using testing::TestGuest;

struct Delivered {
  uint32_t hwnd, message, wparam, lparam;
  int depth;  // nesting of the handler call that sent it
  bool operator==(const Delivered&) const = default;
};

// A guest with the user32 handlers bound as thunks, a fake clock, and a recording window procedure.
class Window : public ::testing::Test {
 protected:
  Window() {
    g.runtime.clock = clock_ptr;
    g.runtime.run_start = clock.monotonic;
    procedure = g.stub([this](CpuContext& c) {
      EXPECT_EQ(r32(c, c.esp), 0u);  // the return address the window model pushes
      delivered.push_back({arg(c, 1), arg(c, 2), arg(c, 3), arg(c, 4), depth});
      c.eax = 0x77;
      ret(c, 16);
    });
    record = g.alloc(32);
  }

  uint32_t fn(const std::string& name) {
    GuestApiHandler h = resolve_import("user32.dll", name);
    EXPECT_NE(h, nullptr) << name;
    return g.thunk("user32.dll!" + name, h);
  }

  // Calls a handler the way the guest would; the helper checks its pops.
  template <class... A>
  uint32_t call(const std::string& name, A... args) {
    const uint32_t target = fn(name);
    ++depth;
    const uint32_t r = g.call_std<uint32_t>(target, static_cast<uint32_t>(args)...);
    --depth;
    return r;
  }

  void register_procedure() {
    const uint32_t wc = g.alloc(40);
    g.words(wc, {0, procedure});
    EXPECT_EQ(call("RegisterClassA", wc), 1u);
  }

  uint32_t create_main(uint32_t width = 800, uint32_t height = 600) {
    const uint32_t name = g.alloc(16);
    g.text(name, "GameWindow");
    return call("CreateWindowExA", 0, name, 0, 0, 0, 0, width, height, 0, 0, 0, 0);
  }

  TestGuest g;
  std::shared_ptr<FakeClock> clock_ptr = std::make_shared<FakeClock>();
  FakeClock& clock = *clock_ptr;
  std::vector<Delivered> delivered;
  int depth = 0;
  uint32_t procedure = 0;
  uint32_t record = 0;
};

// ---- pump ----

std::vector<std::string> steps;
void script_step(CpuContext&) { steps.push_back("script"); }
void video_pump(CpuContext& c) {
  steps.push_back("video");
  if (steps.size() == 2) queue_message(*c.runtime, 0x100, 65, 0);  // a key from the host on the first call
}
void pad_motion(CpuContext&) { steps.push_back("pad"); }
void audio_mix(CpuContext&) { steps.push_back("audio"); }

TEST_F(Window, EveryPeekRunsTheFourStepsInOrderAndReturnsWhatTheyQueued) {
  steps.clear();
  g.runtime.pump = {&script_step, &video_pump, &pad_motion, &audio_mix};
  EXPECT_EQ(call("PeekMessageA", record, 0, 0, 0, 1), 1u);  // the video step's key comes back at once
  EXPECT_EQ(r32(g.c, record + 4), 0x100u);
  EXPECT_EQ(call("PeekMessageA", record, 0, 0, 0, 1), 0u);  // empty queue: the steps still run
  EXPECT_EQ(steps, (std::vector<std::string>{"script", "video", "pad", "audio", "script", "video", "pad", "audio"}));
}

TEST_F(Window, FilterTable) {
  struct Case {
    uint32_t lo, hi;
    bool found;
    uint32_t message;
  };
  const Case cases[] = {
      {0, 0, true, WM_PAINT},          // anything
      {0x100, 0x108, true, 0x100},     // skips the paint in front
      {0x108, 0x100, false, 0},        // lo > hi: nothing
      {0, 0x10, true, WM_PAINT},       // lo = 0 with hi > 0: up to hi
      {0x201, 0x209, false, 0},
  };
  for (const Case& k : cases) {
    g.runtime.messages.entries.clear();
    queue_message(g.runtime, WM_PAINT, 0, 0);
    queue_message(g.runtime, 0x100, 65, 0x1E0001);
    for (int round = 0; round < 2; ++round) {  // without PM_REMOVE the same message comes again
      EXPECT_EQ(call("PeekMessageA", record, 0, k.lo, k.hi, 0), k.found ? 1u : 0u) << k.lo << " " << k.hi;
      if (k.found) {
        EXPECT_EQ(r32(g.c, record + 4), k.message);
      }
    }
    EXPECT_EQ(g.runtime.messages.entries.size(), 2u);
  }
  // PM_REMOVE takes out only the entry returned; the others keep their order.
  EXPECT_EQ(call("PeekMessageA", record, 0, 0x100, 0x108, 1), 1u);
  ASSERT_EQ(g.runtime.messages.entries.size(), 1u);
  EXPECT_EQ(g.runtime.messages.entries.front().message, WM_PAINT);
}

TEST_F(Window, TheRecordIsRewrittenWholly) {
  register_procedure();
  const uint32_t hwnd = create_main();
  g.runtime.cursor = {17, 401};
  clock.monotonic += (std::chrono::milliseconds(4321) + std::chrono::microseconds(999));
  queue_message(g.runtime, 0x201, 1, 0x00100020);
  for (uint32_t k = 0; k < 32; ++k) w8(g.c, record + k, 0xAA);
  ASSERT_EQ(call("PeekMessageA", record, 0, 0, 0, 1), 1u);
  const uint32_t expected[] = {hwnd, 0x201, 1, 0x00100020, 4321, 17, 401};
  for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(r32(g.c, record + 4 * k), expected[k]) << k;
  EXPECT_EQ(r32(g.c, record + 28), 0xAAAAAAAAu);  // nothing past the 28 bytes
}

int passes = 0;
void quit_on_third_pass(CpuContext& c) {
  if (++passes == 3) queue_message(*c.runtime, WM_QUIT, 7, 0);
}

TEST_F(Window, GetMessageWaitsInMillisecondSleepsUntilTheQuit) {
  passes = 0;
  clock.extra_per_sleep = std::chrono::microseconds(100);
  g.runtime.pump.script_step = &quit_on_third_pass;
  EXPECT_EQ(call("GetMessageA", record, 0, 0, 0), 0u);
  EXPECT_EQ(clock.sleeps, (std::vector<std::chrono::nanoseconds>(2, std::chrono::milliseconds(1))));
  EXPECT_DOUBLE_EQ(g.runtime.waiting_time, 0.0022);  // the time really slept
  EXPECT_EQ(r32(g.c, record + 4), WM_QUIT);
  EXPECT_EQ(r32(g.c, record + 8), 7u);
  EXPECT_TRUE(g.runtime.messages.entries.empty());

  queue_message(g.runtime, WM_PAINT, 0, 0);
  EXPECT_EQ(call("GetMessageA", record, 0, 0, 0), 1u);
  EXPECT_EQ(clock.sleeps.size(), 2u);

  // WaitMessage sleeps too, but that isn't the game waiting for a frame.
  EXPECT_EQ(call("WaitMessage"), 1u);
  EXPECT_EQ(clock.sleeps.size(), 3u);
  EXPECT_DOUBLE_EQ(g.runtime.waiting_time, 0.0022);
}

TEST_F(Window, PostQuitMessageQueuesTheExitCode) {
  EXPECT_EQ(call("PostQuitMessage", 3), 0u);
  EXPECT_EQ(call("UpdateWindow", 0x999), 1u);
  ASSERT_EQ(g.runtime.messages.entries.size(), 2u);
  EXPECT_EQ(g.runtime.messages.entries[0].message, WM_QUIT);
  EXPECT_EQ(g.runtime.messages.entries[0].wparam, 3u);
  EXPECT_EQ(g.runtime.messages.entries[1].message, WM_PAINT);
}

TEST_F(Window, MouseMovesCoalesceOnlyBehindAMoveWithTheSameButtons) {
  queue_message(g.runtime, WM_MOUSEMOVE, 0, 1);
  queue_message(g.runtime, WM_MOUSEMOVE, 0, 2);  // replaces
  queue_message(g.runtime, WM_MOUSEMOVE, 1, 3);  // other buttons: appended
  queue_message(g.runtime, 0x201, 1, 3);
  queue_message(g.runtime, WM_MOUSEMOVE, 1, 4);  // a click in between keeps its order
  std::vector<std::pair<uint32_t, uint32_t>> got;
  for (const QueuedMessage& m : g.runtime.messages.entries) got.emplace_back(m.message, m.lparam);
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{
                     {WM_MOUSEMOVE, 2}, {WM_MOUSEMOVE, 3}, {0x201, 3}, {WM_MOUSEMOVE, 4}}));

  // A queue nobody drains says so once.
  ::testing::internal::CaptureStderr();
  for (uint32_t k = 0; k < kQueueFloodMark + 10; ++k) queue_message(g.runtime, WM_PAINT, 0, 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// ---- window model ----

struct Video {
  bool present = false;
  int opens = 0;
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
};
Video* video = nullptr;
bool fake_present(const RuntimeState&) { return video->present; }
void fake_open(CpuContext&) {
  ++video->opens;
  video->present = true;
}
void fake_resolution(CpuContext&, uint32_t w, uint32_t h) { video->sizes.emplace_back(w, h); }

TEST_F(Window, CreateWindowTable) {
  struct Case {
    const char* class_name;  // nullptr: the atom 0xC012
    uint32_t parent;
    bool main;
  };
  const Case cases[] = {
      {"GameWindow", 0x500, false},     // a child is a handle only
      {"MyConsoleWnd", 0, false},       // the hidden console, any case
      {"xxCONSOLExx", 0, false},
      {nullptr, 0, true},               // an atom counts as an empty name
      {"GameWindow", 0, true},
  };
  Video v;
  video = &v;
  g.runtime.host.video_present = &fake_present;
  g.runtime.host.open_video = &fake_open;
  g.runtime.host.set_game_resolution = &fake_resolution;
  register_procedure();
  const uint32_t name = g.alloc(32);
  uint32_t expected_main = 0;
  uint32_t previous = g.runtime.next_handle;
  int mains = 0;
  for (const Case& k : cases) {
    delivered.clear();
    uint32_t cls = 0xC012;
    if (k.class_name) {
      g.text(name, k.class_name);
      cls = name;
    }
    for (uint32_t i = 0; i < 64; i += 4) w32(g.c, kCreateRecord + i, 0xFFFFFFFF);
    const uint32_t h = call("CreateWindowExA", 0, cls, 0, 0, 0, 0, 640 + mains, 480, k.parent, 0, 0, 0);
    EXPECT_EQ(h, previous + 4);
    previous = h;
    if (!k.main) {
      EXPECT_EQ(g.runtime.main_window, expected_main);
      EXPECT_TRUE(delivered.empty());
      continue;
    }
    ++mains;
    expected_main = h;
    EXPECT_EQ(g.runtime.main_window, h);
    EXPECT_EQ(delivered, (std::vector<Delivered>{{h, WM_CREATE, 0, kCreateRecord, 1}}));
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(r32(g.c, kCreateRecord + i), 0u);
  }
  // The host window opens once; each main window sets its size.
  EXPECT_EQ(v.opens, 1);
  EXPECT_EQ(v.sizes, (std::vector<std::pair<uint32_t, uint32_t>>{{640, 480}, {641, 480}}));
}

TEST_F(Window, WithoutAHostWindowTheMainWindowStillGetsItsCreate) {
  register_procedure();
  const uint32_t h = create_main();
  EXPECT_EQ(g.runtime.main_window, h);
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(Window, ShowWindowSendsItsFourMessagesOnce) {
  register_procedure();
  const uint32_t h = create_main();
  delivered.clear();
  EXPECT_EQ(call("ShowWindow", h, 5), 0u);
  EXPECT_EQ(delivered, (std::vector<Delivered>{{h, WM_SHOWWINDOW, 1, 0, 1},
                                               {h, WM_ACTIVATEAPP, 1, 0, 1},
                                               {h, WM_ACTIVATE, 1, 0, 1},
                                               {h, WM_SETFOCUS, 0, 0, 1}}));
  delivered.clear();
  call("ShowWindow", h, 5);
  call("ShowWindow", h, 0);
  EXPECT_TRUE(delivered.empty());
}

TEST_F(Window, DestroySequenceNestsInsideTheCall) {
  register_procedure();
  const uint32_t h = create_main();
  for (const char* how : {"DestroyWindow", "DefWindowProcA"}) {
    delivered.clear();
    if (std::string(how) == "DestroyWindow")
      EXPECT_EQ(call(how, h), 1u);
    else
      EXPECT_EQ(call(how, h, WM_CLOSE, 0, 0), 0u);
    EXPECT_EQ(delivered, (std::vector<Delivered>{{h, WM_DESTROY, 0, 0, 1}, {h, WM_NCDESTROY, 0, 0, 1}})) << how;
    EXPECT_EQ(g.runtime.main_window, h);
  }
  delivered.clear();
  EXPECT_EQ(call("DestroyWindow", h + 4), 0u);
  EXPECT_EQ(call("DefWindowProcA", h + 4, WM_CLOSE, 0, 0), 0u);
  EXPECT_EQ(call("DefWindowProcA", h, WM_PAINT, 0, 0), 0u);
  EXPECT_TRUE(delivered.empty());
}

TEST_F(Window, DispatchAndSendReachTheProcedureOfTheMainWindow) {
  register_procedure();
  const uint32_t h = create_main();
  delivered.clear();
  g.words(record, {0, 0x100, 65, 9});
  EXPECT_EQ(call("DispatchMessageA", record), 0x77u);
  EXPECT_EQ(call("SendMessageA", h, 0x400, 1, 2), 0x77u);
  EXPECT_EQ(call("SendMessageA", h + 4, 0x400, 1, 2), 0u);  // another window: dropped
  EXPECT_EQ(call("CallWindowProcA", procedure, h, 0x400, 1, 2), 0u);
  EXPECT_EQ(delivered, (std::vector<Delivered>{{h, 0x100, 65, 9, 1}, {h, 0x400, 1, 2, 1}}));
  EXPECT_TRUE(g.runtime.messages.entries.empty());
  for (const char* name : {"GetActiveWindow", "GetForegroundWindow"}) EXPECT_EQ(call(name), h);
  for (const char* name : {"SetFocus", "SetCapture"}) EXPECT_EQ(call(name, 0), h);
}

TEST_F(Window, NothingIsDeliveredBeforeAClassIsRegistered) {
  const uint32_t h = create_main();
  EXPECT_EQ(call("SendMessageA", h, 0x400, 1, 2), 0u);
  g.words(record, {h, 0x100, 65, 9});
  EXPECT_EQ(call("DispatchMessageA", record), 0u);
  call("ShowWindow", h, 5);
  EXPECT_TRUE(g.runtime.window_shown);  // a procedure registered later gets no show messages
  register_procedure();
  call("ShowWindow", h, 5);
  EXPECT_TRUE(delivered.empty());
}

TEST_F(Window, TheProcedureMayClobberTheCalleeSavedRegisters) {
  const uint32_t rude = g.stub([](CpuContext& c) {
    c.ebx = c.esi = c.edi = c.ebp = 0xDEAD;
    c.eax = 5;
    ret(c, 16);
  });
  const uint32_t wc = g.alloc(40);
  g.words(wc, {0, rude});
  call("RegisterClassA", wc);
  const uint32_t h = create_main();
  g.c.ebx = 1;
  g.c.esi = 2;
  g.c.edi = 3;
  g.c.ebp = 4;
  EXPECT_EQ(call("SendMessageA", h, 0x400, 0, 0), 5u);
  EXPECT_EQ(g.c.ebx, 1u);
  EXPECT_EQ(g.c.esi, 2u);
  EXPECT_EQ(g.c.edi, 3u);
  EXPECT_EQ(g.c.ebp, 4u);
}

TEST_F(Window, AProcedurePoppingTheWrongBytesStops) {
  const uint32_t h = create_main();
  const uint32_t sloppy = g.stub([](CpuContext& c) { ret(c, 12); });
  const uint32_t wc = g.alloc(40);
  g.words(wc, {0, sloppy});
  call("RegisterClassA", wc);
  try {
    call("SendMessageA", h, 0x400, 0, 0);
    ADD_FAILURE() << "expected a stop";
  } catch (const testing::Stopped& s) {
    EXPECT_NE(s.message.find("unbalanced call"), std::string::npos) << s.message;
  }
}

}  // namespace
}  // namespace recomp

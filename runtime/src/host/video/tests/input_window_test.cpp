// Real keyboard and mouse input, typed into the real window on the X server by xdotool: the
// proof that SDL's text input reaches WM_CHAR on X11.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/video/event_pump.h"
#include "runtime/src/host/video/presentation.h"
#include "runtime/src/host/video/tests/video_fixture.h"
#include "runtime/src/host/video/video_state.h"

namespace recomp::testing {
namespace {

struct Msg {
  uint32_t message, wparam, lparam;
};
constexpr uint32_t kAtCursor = 0xFFFFFFFFu;

// Whether `want` occurs in `got` in order (other messages may come between). kAtCursor stands
// for the cursor at that moment: every cursor change queues a WM_MOUSEMOVE carrying it.
bool in_order(const std::vector<QueuedMessage>& got, const std::vector<Msg>& want, uint32_t start_cursor) {
  size_t next = 0;
  uint32_t cursor = start_cursor;
  for (const QueuedMessage& q : got) {
    if (next == want.size()) break;
    if (q.message == 0x200) cursor = q.lparam;
    const Msg& w = want[next];
    if (q.message == w.message && q.wparam == w.wparam && q.lparam == (w.lparam == kAtCursor ? cursor : w.lparam))
      ++next;
  }
  return next == want.size();
}

std::string listed(const std::vector<QueuedMessage>& got) {
  std::string text;
  for (const QueuedMessage& q : got)
    text += std::to_string(q.message) + "," + std::to_string(q.wparam) + "," + std::to_string(q.lparam) + " ";
  return text;
}

TEST(InputWindow, TypedKeysTextAndClickArrive) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  setenv("RECOMP_GLIDE", "cpu", 1);
  FakeClock clock;
  const std::string title = "input test " + std::to_string(getpid());
  auto runtime = runtime_state_new("");
  attach_video(*runtime, open_video_with(clock, title, {}, real_sdl()));
  ASSERT_TRUE(runtime->video);
  ASSERT_EQ(runtime->video->mode, kModeProcessor);
  runtime->video_events = &pump_host_events;
  pump_video(*runtime);
  const uint32_t start_cursor = runtime->cursor.x | runtime->cursor.y << 16;

  // The window is raised, focused and given the pointer first; an attempt spoilt by the X server
  // (a focus that doesn't take) is repeated.
  const std::string command = "xdotool search --sync --name '" + title +
                              "' windowraise windowfocus --sync mousemove --window %1 320 240 sleep 0.1"
                              " key shift+a type ':' && xdotool click 1";  // type takes every word after it
  const std::vector<Msg> want = {{0x100, 16, 0x2A0001}, {0x100, 65, 0x1E0001}, {0x102, 65, 0},
                                 {0x102, 58, 0},        {0x201, 1, kAtCursor}, {0x202, 0, kAtCursor}};
  std::vector<QueuedMessage> got;
  bool finished = false;
  for (int attempt = 0; attempt < 3 && !finished; ++attempt) {
    got.clear();
    int status = -1;
    std::atomic<bool> done = false;
    std::thread driver([&] {
      status = std::system(command.c_str());
      done = true;
    });
    // Wall time bounds the wait only as a guard against a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto settled = deadline;
    while (std::chrono::steady_clock::now() < std::min(deadline, settled)) {
      pump_video(*runtime);
      got.insert(got.end(), runtime->messages.entries.begin(), runtime->messages.entries.end());
      runtime->messages.entries.clear();
      finished = in_order(got, want, start_cursor);
      if (finished) break;
      // Once xdotool is done, late events get a moment to arrive.
      if (done && settled == deadline) settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    driver.join();
    EXPECT_EQ(status, 0);
  }
  EXPECT_TRUE(finished) << listed(got);
}

}  // namespace
}  // namespace recomp::testing

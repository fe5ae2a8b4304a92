// Real keyboard and mouse input, typed into the real window on the X server by xdotool: the
// proof that SDL's text input reaches WM_CHAR on X11.
#include <gtest/gtest.h>
#include <unistd.h>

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

// Whether `want` occurs in `got` in order (other messages may come between); kAtCursor stands
// for the cursor's position.
bool in_order(const std::vector<QueuedMessage>& got, const std::vector<Msg>& want, uint32_t cursor) {
  size_t next = 0;
  for (const QueuedMessage& q : got) {
    if (next == want.size()) break;
    const Msg& w = want[next];
    if (q.message == w.message && q.wparam == w.wparam && q.lparam == (w.lparam == kAtCursor ? cursor : w.lparam))
      ++next;
  }
  return next == want.size();
}

TEST(InputWindow, TypedKeysTextAndClickArrive) {
  if (const char* driver = std::getenv("SDL_VIDEO_DRIVER"); driver && std::string(driver) == "offscreen")
    GTEST_SKIP() << "xdotool drives the X server; the offscreen driver has none";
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

  const std::string command = "xdotool search --sync --name '" + title +
                              "' windowfocus --sync key shift+a type ':' && xdotool click 1";
  int status = -1;
  std::thread driver([&] { status = std::system(command.c_str()); });
  const std::vector<Msg> want = {{0x100, 16, 0x2A0001}, {0x100, 65, 0x1E0001}, {0x102, 65, 0},
                                 {0x102, 58, 0},        {0x201, 1, kAtCursor}, {0x202, 0, kAtCursor}};
  std::vector<QueuedMessage> got;
  // A bound on wall time only as a guard against a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool finished = false;
  while (std::chrono::steady_clock::now() < deadline) {
    pump_video(*runtime);
    got.insert(got.end(), runtime->messages.entries.begin(), runtime->messages.entries.end());
    runtime->messages.entries.clear();
    if (in_order(got, want, runtime->cursor.x | runtime->cursor.y << 16)) {
      finished = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  driver.join();
  EXPECT_EQ(status, 0);
  std::string seen;
  for (const QueuedMessage& q : got)
    seen += std::to_string(q.message) + "," + std::to_string(q.wparam) + "," + std::to_string(q.lparam) + " ";
  EXPECT_TRUE(finished) << seen;
}

}  // namespace
}  // namespace recomp::testing

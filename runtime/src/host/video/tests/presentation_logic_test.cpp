// The box arithmetic and the present half of pump_video, on the processor road with recording
// SDL stand-ins and a fake clock.
#include <gtest/gtest.h>

#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/video/pacing.h"
#include "runtime/src/host/video/presentation.h"
#include "runtime/testing/fake_clock.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;

TEST(Boxes, LetterboxAndFourThree) {
  struct Row {
    int32_t w, h, tw, th;
    Box expect;
  };
  for (const Row& row : {Row{1920, 1080, 800, 600, {240, 0, 1440, 1080}},
                         Row{600, 1200, 800, 600, {0, 375, 600, 450}},
                         Row{2000, 600, 800, 600, {600, 0, 800, 600}},
                         Row{0, 600, 800, 600, {0, 300, 1, 0}},
                         Row{1280, 960, 640, 480, {0, 0, 1280, 960}}}) {
    EXPECT_EQ(letterbox_box(row.w, row.h, row.tw, row.th), row.expect) << row.w << "x" << row.h;
  }
  EXPECT_EQ(four_three_centred(1920, 1080), (Box{240, 0, 1440, 1080}));
  EXPECT_EQ(four_three_top_left(1920, 1080), (Box{0, 0, 1440, 1080}));
  EXPECT_EQ(four_three_top_left(800, 1200), (Box{0, 600, 800, 600}));  // GL rows count from the bottom
}

// Recording stand-ins for the processor road's SDL calls.
struct Recorder {
  FakeClock* clock = nullptr;
  int presents = 0;
  const void* pixels = nullptr;
  int pitch = 0;
} g_sdl;

bool fake_update(SDL_Texture*, const SDL_Rect*, const void* pixels, int pitch) {
  g_sdl.pixels = pixels;
  g_sdl.pitch = pitch;
  g_sdl.clock->monotonic += 2ms;  // the upload takes 2 ms
  return true;
}
bool fake_present(SDL_Renderer*) { return ++g_sdl.presents, true; }
bool fake_colour(SDL_Renderer*, Uint8, Uint8, Uint8, Uint8) { return true; }
bool fake_clear(SDL_Renderer*) { return true; }
bool fake_texture(SDL_Renderer*, SDL_Texture*, const SDL_FRect*, const SDL_FRect*) { return true; }

Uint64 g_glide_frame = 0;
bool fake_glide(RuntimeState&, GlideFrame& frame) {
  static uint32_t front[4 * 4];
  frame.frame = g_glide_frame;
  frame.picture = PictureSource::of_pixels(4, 4, GL_BGRA, GL_UNSIGNED_BYTE, front);
  return true;
}

struct PresentHalf : ::testing::Test {
  FakeClock clock;
  RuntimeState runtime;
  VideoState* video = nullptr;
  PresentHalf() {
    g_sdl = Recorder{&clock};
    runtime.clock = std::shared_ptr<HostClock>(std::shared_ptr<HostClock>(), &clock);  // not owned
    runtime.last_frame = clock.monotonic;
    auto state = std::make_shared<VideoState>();
    state->clock = &clock;
    state->mode = kModeProcessor;
    state->last_present = clock.monotonic;
    state->sdl.SDL_UpdateTexture = &fake_update;
    state->sdl.SDL_RenderPresent = &fake_present;
    state->sdl.SDL_SetRenderDrawColor = &fake_colour;
    state->sdl.SDL_RenderClear = &fake_clear;
    state->sdl.SDL_RenderTexture = &fake_texture;
    video = state.get();
    runtime.video = state;
  }
};

TEST_F(PresentHalf, PresentsWhenThePictureChanges) {
  pump_video(runtime);  // no picture: nothing drawn, but the source is now known
  EXPECT_EQ(g_sdl.presents, 0);
  EXPECT_EQ(video->last_source, kSourceDirectDraw);

  runtime.ddraw.drawdib = std::make_unique<DrawDibPicture>();
  pump_video(runtime);  // same frame number: not due
  EXPECT_EQ(g_sdl.presents, 0);

  runtime.ddraw.frame_counter++;
  pump_video(runtime);
  EXPECT_EQ(g_sdl.presents, 1);
  EXPECT_EQ(g_sdl.pixels, runtime.ddraw.drawdib->data());
  EXPECT_EQ(g_sdl.pitch, 1280);
  EXPECT_FLOAT_EQ(video->present_time, 0.1f);  // 0 + (2 - 0) x 0.05
  EXPECT_DOUBLE_EQ(runtime.present_time_total, 0.002);
  EXPECT_EQ(video->last_present, clock.monotonic);
  pump_video(runtime);
  EXPECT_EQ(g_sdl.presents, 1);

  // A SwapBuffers-style counter step presents the DrawDib picture again right after a GL frame.
  runtime.ddraw.frame_counter++;
  pump_video(runtime);
  EXPECT_EQ(g_sdl.presents, 2);

  // Glide takes over as the source once its state exists.
  video->glide_source = &fake_glide;
  g_glide_frame = runtime.ddraw.frame_counter;  // same number, other source: still due
  pump_video(runtime);
  EXPECT_EQ(g_sdl.presents, 3);
  EXPECT_EQ(g_sdl.pitch, 16);
  EXPECT_EQ(video->last_source, kSourceGlide);
  pump_video(runtime);
  EXPECT_EQ(g_sdl.presents, 3);
}

TEST_F(PresentHalf, DirectDrawRepaintAfter50Milliseconds) {
  runtime.ddraw.drawdib = std::make_unique<DrawDibPicture>();
  pump_video(runtime);
  ASSERT_EQ(g_sdl.presents, 1);
  const size_t ring = video->frame_times.size();

  clock.monotonic = runtime.last_frame + 49ms;
  pump_video(runtime);
  EXPECT_EQ(g_sdl.presents, 1);
  clock.monotonic = runtime.last_frame + 50ms;
  const Instant last_present = video->last_present;
  pump_video(runtime);
  EXPECT_EQ(g_sdl.presents, 2);
  ASSERT_EQ(video->frame_times.size(), ring + 1);  // a repaint counts as a frame
  EXPECT_FLOAT_EQ(video->frame_times[ring], static_cast<float>((clock.monotonic - 2ms - last_present).count()) / 1e6f);

  // Within 16.667 ms of the last present: no repaint yet.
  clock.monotonic += 16ms;
  pump_video(runtime);
  EXPECT_EQ(g_sdl.presents, 2);

  // Already due by a new frame: presented, but no extra ring entry.
  runtime.ddraw.frame_counter++;
  clock.monotonic += 1ms;
  pump_video(runtime);
  EXPECT_EQ(g_sdl.presents, 3);
  EXPECT_EQ(video->frame_times.size(), ring + 1);
}

TEST_F(PresentHalf, NothingWithoutAWindow) {
  runtime.video.reset();
  runtime.ddraw.drawdib = std::make_unique<DrawDibPicture>();
  pump_video(runtime);
  EXPECT_EQ(g_sdl.presents, 0);
}

}  // namespace
}  // namespace recomp

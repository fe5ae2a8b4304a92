#pragma once
// Opening the real window on Mesa's software GL, with the SDL lookup wrapped so that a test can
// replace single functions, and a reader that keeps the back buffer of every present.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "runtime/src/host/video/presentation.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/src/host/video/video_state.h"

namespace recomp::testing {

// The SDL3 beside the test binary.
SdlLookup real_sdl();
// The real lookup with some names answered by the test.
SdlLookup wrapped_sdl(std::map<std::string, void*> replaced);
template <class F>
void* fn(F* f) {
  return reinterpret_cast<void*>(f);
}

// Calls `name` in the real SDL3.
template <class F>
F* sdl(const char* name) {
  return reinterpret_cast<F*>(real_sdl()(name));
}

// The window's pixels at its last present, rows top-down.
struct Presented {
  Picture picture;
  int presents = 0;
  // RGB at (x, y) from the top-left.
  std::array<int, 3> at(int x, int y) const;
};
extern Presented g_presented;
// Replaces the swap (GL road) or the render present (processor road) with a reader.
void read_every_present(VideoState& video);

// The programs, shaders, vertex arrays and buffers made through a GL table and not yet deleted
// through it: count_gl_objects wraps the table's make and delete entries (and starts at zero).
struct LiveGlObjects {
  size_t programs = 0, shaders = 0, vertex_arrays = 0, buffers = 0;
  bool operator==(const LiveGlObjects&) const = default;
};
void count_gl_objects(GlFunctions& gl);
LiveGlObjects live_gl_objects();

class WindowTest : public ::testing::Test {
 protected:
  std::unique_ptr<VideoState> open(std::optional<SdlLookup> lookup = real_sdl());
  FakeClock clock;
};

#define EXPECT_RGB_NEAR(actual, r, g, b, tolerance)      \
  do {                                                   \
    const auto rgb_ = (actual);                          \
    EXPECT_NEAR(rgb_[0], r, tolerance) << "red";         \
    EXPECT_NEAR(rgb_[1], g, tolerance) << "green";       \
    EXPECT_NEAR(rgb_[2], b, tolerance) << "blue";        \
  } while (0)

}  // namespace recomp::testing

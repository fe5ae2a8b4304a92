#pragma once
// A window test for the renderer on a real GL context: the runtime's own opengl32 served behind the
// guest's LoadLibrary, the test window opened, and a FrameGuest's runtime put on that window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/renderer/display/tests/frame_guest.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/host/video/tests/video_fixture.h"
#include "runtime/src/host/video/window_connect.h"

namespace recomp::engine::testing {

class GlWindowTest : public recomp::testing::WindowTest {
 protected:
  // Serves the runtime's opengl32 and opens the window; false when no window opens.
  bool open_gl_window() {
    before_ = serve_opengl_library(
        {&is_opengl32_name, [](CpuContext& c, const std::string& name) { return resolve_opengl32(c, name); }});
    std::unique_ptr<VideoState> opened = open();
    if (!opened) return false;
    recomp::testing::read_every_present(*opened);
    video_ = std::move(opened);
    return true;
  }

  // Puts the guest's runtime on the window and serves its folder, which it answers.
  std::filesystem::path connect(FrameGuest& g) {
    g.runtime.clock = std::shared_ptr<HostClock>(std::shared_ptr<HostClock>(), &clock);  // not owned
    g.runtime.video = video_;
    g.runtime.opengl.video = gl_video_of(video_);
    connect_host_window(g.runtime);
    return g.served_folder();
  }

  void TearDown() override { serve_opengl_library(before_); }

  std::shared_ptr<VideoState> video_;
  ServedLibrary before_;
};

}  // namespace recomp::engine::testing

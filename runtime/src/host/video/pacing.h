#pragma once
// Frame pacing (every present sleeps to its deadline), the frame-rate limiter SwapBuffers asks
// for, and the overlay: the statistics panel and a short message.
#include <optional>
#include <string>
#include <string_view>

#include "runtime/src/host/mod/host_clock.h"
#include "runtime/src/host/video/video_state.h"

namespace recomp {

struct RuntimeState;

inline constexpr Nanos kDefaultFramePeriod{16'667'000};

// 1 / rate in 32-bit float for a rate of at least 24 Hz; else the default period.
Nanos frame_period_for(std::optional<float> refresh_rate);
// The refresh period of the window's display.
Nanos display_frame_period(const VideoState& video);

// The pacing rule: with vertical sync the later of (last present + max(P - D/2, 0)) and
// (previous deadline + 0.9 P in 32-bit float); without it, last frame + P.
struct PaceInputs {
  Nanos display_period{};
  Nanos period{};
  bool vsync = false;
  Instant last_present;
  Instant previous_deadline;
  Instant last_frame;
};
Instant pace_deadline(const PaceInputs& in);

// The limiter's period when one is set and its instant is less than 250 ms old (a future instant
// counts as 0 elapsed); else the display period.
Nanos pacing_period(const RuntimeState& runtime, Instant now, Nanos display_period);

// Sleeps to the frame's deadline and records the frame time.
Nanos pace_frame(RuntimeState& runtime);
// Installs a frame period of 1 / rate; sleeps only when no paced frame came since the last call.
void limit_frame_rate(RuntimeState& runtime, double frames_per_second);

void show_overlay_message(VideoState& video, std::string_view text);
// A message whose age in whole seconds is below 3.
bool message_live(const VideoState& video, Instant now);
// The statistics panel is shown or a message is live.
bool overlay_due(const VideoState& video);

void draw_overlay_message(VideoState& video);
void draw_frame_stats(VideoState& video);

// The numbers of the statistics panel.
struct FrameStats {
  float average = 0;
  float maximum = 0;
  float rate = 0;
};
FrameStats frame_stats(const FrameTimeRing& ring);
std::string frame_stats_line(const FrameStats& stats);  // "60 FPS 16.7 ms max 17"
std::string present_time_line(float present_time);       // "display 1.2 ms"

struct BarColour {
  uint8_t r, g, b;
  bool operator==(const BarColour&) const = default;
};
BarColour frame_bar_colour(float milliseconds);

}  // namespace recomp

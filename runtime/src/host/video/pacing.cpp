#include "runtime/src/host/video/pacing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {
namespace {

Nanos from_seconds(double seconds) {
  const double ns = std::round(seconds * 1e9);
  // Saturate rather than overflow: a rate near zero asks for a period beyond any frame.
  if (!(ns < static_cast<double>(std::numeric_limits<Nanos::rep>::max()))) return Nanos::max();
  return Nanos(static_cast<Nanos::rep>(std::max(ns, 0.0)));
}

float seconds_f32(Nanos length) {
  const auto seconds = length.count() / 1'000'000'000;
  const auto rest = length.count() % 1'000'000'000;
  return static_cast<float>(seconds) + static_cast<float>(rest) / 1e9f;
}

float milliseconds(Nanos length) { return static_cast<float>(static_cast<double>(length.count()) / 1e6); }

double to_seconds(Nanos length) { return static_cast<double>(length.count()) / 1e9; }

bool trace_frames() {
  const char* trace = std::getenv("RECOMP_TRACE");
  return trace && std::string_view(trace) == "frames";
}

// SDL_RenderDebugText takes a C text; one with a NUL inside is drawn empty.
std::string debug_text(std::string_view text) {
  return text.find('\0') == std::string_view::npos ? std::string(text) : std::string();
}

}  // namespace

Nanos frame_period_for(std::optional<float> refresh_rate) {
  if (!refresh_rate || !(*refresh_rate >= 24.0f)) return kDefaultFramePeriod;
  return from_seconds(static_cast<double>(1.0f / *refresh_rate));
}

Nanos display_frame_period(const VideoState& video) {
  const SDL_DisplayID display = video.sdl.SDL_GetDisplayForWindow(video.window);
  const SDL_DisplayMode* mode = video.sdl.SDL_GetCurrentDisplayMode(display);
  return frame_period_for(mode ? std::optional<float>(mode->refresh_rate) : std::nullopt);
}

Instant pace_deadline(const PaceInputs& in) {
  if (!in.vsync) return in.last_frame + in.period;
  const Nanos slack = std::max(in.period - in.display_period / 2, Nanos::zero());
  const Instant a = in.last_present + slack;
  const Instant b = in.previous_deadline + from_seconds(static_cast<double>(seconds_f32(in.period) * 0.9f));
  return std::max(a, b);
}

Nanos pacing_period(const RuntimeState& runtime, Instant now, Nanos display_period) {
  if (!runtime.limiter_period) return display_period;
  const Nanos elapsed = std::max(now - runtime.limiter_instant, Nanos::zero());
  return elapsed < std::chrono::milliseconds(250) ? *runtime.limiter_period : display_period;
}

Nanos pace_frame(RuntimeState& runtime) {
  HostClock& clock = *runtime.clock;
  VideoState* video = runtime.video.get();
  PaceInputs in;
  in.display_period = video ? display_frame_period(*video) : kDefaultFramePeriod;
  in.vsync = video && video->vsync;
  Instant now = clock.now();
  in.period = pacing_period(runtime, now, in.display_period);
  runtime.paced = true;
  in.last_present = video ? video->last_present : Instant{};
  in.previous_deadline = runtime.previous_deadline;
  in.last_frame = runtime.last_frame;
  const Instant deadline = pace_deadline(in);
  if (now < deadline) runtime.waiting_time += to_seconds(clock.sleep(deadline - now));

  runtime.previous_deadline = deadline;
  now = clock.now();
  const Nanos frame = now - runtime.last_frame;
  runtime.last_frame = now;
  if (trace_frames()) {
    std::printf("frame took %.1f ms\n", static_cast<double>(frame.count()) / 1e6);
    std::fflush(stdout);
  }
  if (runtime.script.active && runtime.frame_times.size() <= 65'535) runtime.frame_times.push_back(milliseconds(frame));
  if (video) video->frame_times.push(milliseconds(frame));
  return frame;
}

void limit_frame_rate(RuntimeState& runtime, double frames_per_second) {
  if (!(frames_per_second > 0)) return;
  HostClock& clock = *runtime.clock;
  const Nanos period = from_seconds(1.0 / frames_per_second);
  const std::optional<Nanos> old = runtime.limiter_period;
  const bool unpaced = old && !runtime.paced;
  if (unpaced) {
    const Instant deadline = runtime.limiter_instant + std::min(*old, period);
    const Instant now = clock.now();
    if (now < deadline) runtime.waiting_time += to_seconds(clock.sleep(deadline - now));
  }
  const Instant now = clock.now();
  Instant instant = now;
  if (unpaced && now < runtime.limiter_instant + 2 * *old)
    instant = std::max(runtime.limiter_instant + *old, now - period / 2);
  runtime.limiter_period = period;
  runtime.limiter_instant = instant;
  runtime.paced = false;
}

void show_overlay_message(VideoState& video, std::string_view text) {
  video.message = std::string(text);
  video.message_time = video.clock->now();
}

bool message_live(const VideoState& video, Instant now) {
  return video.message && std::chrono::duration_cast<std::chrono::seconds>(now - video.message_time).count() < 3;
}

bool overlay_due(const VideoState& video) { return video.stats_shown || message_live(video, video.clock->now()); }

void draw_overlay_message(VideoState& video) {
  if (!message_live(video, video.clock->now())) return;
  const float y = video.stats_shown ? 86.0f : 4.0f;
  const SdlFunctions& sdl = video.sdl;
  sdl.SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 225);
  const SDL_FRect box{2.0f, y - 2.0f, 8.0f * static_cast<float>(video.message->size()) + 4.0f, 12.0f};
  sdl.SDL_RenderFillRect(video.renderer, &box);
  sdl.SDL_SetRenderDrawColor(video.renderer, 255, 255, 255, 255);
  sdl.SDL_RenderDebugText(video.renderer, 4.0f, y, debug_text(*video.message).c_str());
}

FrameStats frame_stats(const FrameTimeRing& ring) {
  float sum = 0, maximum = 0;
  for (size_t n = 0; n < ring.size(); ++n) {
    sum += ring[n];
    maximum = std::max(maximum, ring[n]);
  }
  FrameStats stats;
  stats.average = sum / static_cast<float>(std::max<size_t>(ring.size(), 1));
  stats.maximum = maximum;
  stats.rate = 1000.0f / std::max(stats.average, 0.1f);
  return stats;
}

std::string frame_stats_line(const FrameStats& stats) {
  char text[96];
  std::snprintf(text, sizeof text, "%.0f FPS %.1f ms max %.0f", static_cast<double>(stats.rate),
                static_cast<double>(stats.average), static_cast<double>(stats.maximum));
  return text;
}

std::string present_time_line(float present_time) {
  char text[48];
  std::snprintf(text, sizeof text, "display %.1f ms", static_cast<double>(present_time));
  return text;
}

BarColour frame_bar_colour(float milliseconds) {
  if (milliseconds <= 36.333332f) return {60, 220, 60};
  if (milliseconds <= 50.0f) return {240, 200, 60};
  return {240, 50, 60};
}

void draw_frame_stats(VideoState& video) {
  const SdlFunctions& sdl = video.sdl;
  SDL_Renderer* renderer = video.renderer;
  const FrameStats stats = frame_stats(video.frame_times);
  sdl.SDL_SetRenderDrawColor(renderer, 0, 0, 0, 225);
  const SDL_FRect panel{2, 2, 176, 78};
  sdl.SDL_RenderFillRect(renderer, &panel);
  for (size_t n = 0; n < video.frame_times.size(); ++n) {
    const float t = video.frame_times[n];
    const BarColour colour = frame_bar_colour(t);
    sdl.SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, 255);
    const float x = static_cast<float>(n) + 4.0f;
    sdl.SDL_RenderLine(renderer, x, 78.0f, x, 78.0f - std::min(t, 50.0f));
  }
  sdl.SDL_SetRenderDrawColor(renderer, 255, 255, 255, 110);
  sdl.SDL_RenderLine(renderer, 4.0f, 61.333336f, 124.0f, 61.333336f);
  sdl.SDL_RenderLine(renderer, 4.0f, 44.666668f, 124.0f, 44.666668f);
  sdl.SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  sdl.SDL_RenderDebugText(renderer, 4.0f, 4.0f, frame_stats_line(stats).c_str());
  sdl.SDL_RenderDebugText(renderer, 4.0f, 15.0f, present_time_line(video.present_time).c_str());
}

}  // namespace recomp

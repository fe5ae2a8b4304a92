#include "runtime/src/host/script/script_runner.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/ddraw/ddraw_pixels.h"
#include "runtime/src/host/dinput/gamepad.h"
#include "runtime/src/host/glide/glide.h"
#include "runtime/src/host/miles/miles_mix.h"
#include "runtime/src/host/mod/key_message.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/user32/window.h"
#include "runtime/src/host/video/key_tables.h"
#include "runtime/src/host/video/presentation.h"
#include "runtime/src/host/video/video_state.h"
#include "runtime/src/sys/png.h"
#include "runtime/src/sys/process_exit.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

using TimePoint = std::chrono::steady_clock::time_point;

thread_local std::map<std::string, ScriptPicture> saved_frames;
thread_local std::optional<std::pair<TimePoint, uint64_t>> profile_start;

ScriptExit script_exit = nullptr;

[[noreturn]] void end_run(int code) {
  std::fflush(stdout);
  if (script_exit) script_exit(code);
  end_process(code);
}

// Presented frames: DirectDraw flips, DrawDib pictures and SwapBuffers all advance one counter.
uint64_t presented_frames(const RuntimeState& runtime) { return runtime.ddraw.frame_counter; }

TimePoint now_of(const RuntimeState& runtime) {
  return TimePoint(std::chrono::nanoseconds(static_cast<int64_t>(runtime.monotonic_ns())));
}

// An optional "+", then decimal digits only, within unsigned 32 bits.
std::optional<uint32_t> read_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<uint32_t> read_hex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> read_real(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split_values(std::string_view text) {
  std::vector<std::string_view> values;
  for (;;) {
    const size_t comma = text.find(',');
    values.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return values;
    text.remove_prefix(comma + 1);
  }
}

// An argument that doesn't read ends the run as a failed check does: a typo must not pass.
[[noreturn]] void refuse_step(std::string_view step, const std::string& why) {
  std::printf("script step not understood: %.*s (%s)\n", static_cast<int>(step.size()), step.data(), why.c_str());
  end_run(3);
}

// The argument's values, between least and most of them.
std::vector<std::string_view> values_of(std::string_view step, std::string_view argument, size_t least, size_t most,
                                        std::string_view form) {
  std::vector<std::string_view> values = split_values(argument);
  if (values.size() < least || values.size() > most) refuse_step(step, "the form is " + std::string(form));
  return values;
}

std::string not_a(std::string_view text, std::string_view kind) {
  if (text.empty()) return "a value is missing";
  return std::string(text) + " is not " + std::string(kind);
}

uint32_t hex_value(std::string_view step, std::string_view text) {
  if (const std::optional<uint32_t> value = read_hex(text)) return *value;
  refuse_step(step, not_a(text, "a hexadecimal number"));
}

uint32_t decimal_value(std::string_view step, std::string_view text) {
  if (const std::optional<uint32_t> value = read_decimal(text)) return *value;
  refuse_step(step, not_a(text, "a decimal number"));
}

double real_value(std::string_view step, std::string_view text) {
  if (const std::optional<double> value = read_real(text)) return *value;
  refuse_step(step, not_a(text, "a number"));
}

// A word that straddles the top of the space lands in the guard tail of guest memory.
uint32_t read_word(const CpuContext& c, uint32_t address) { return r32(c, address); }
void write_word(CpuContext& c, uint32_t address, uint32_t value) { w32(c, address, value); }

// A picture name may not leave the output folder: [A-Za-z0-9_.-]+, not starting with ".".
bool picture_name_allowed(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
           ch == '-' || ch == '.';
  });
}

bool check_picture_name(std::string_view name) {
  if (picture_name_allowed(name)) return true;
  std::printf("script picture name not allowed: %.*s\n", static_cast<int>(name.size()), name.data());
  return false;
}

std::optional<ScriptPicture> current_frame(RuntimeState& runtime) {
  if (!runtime.script_captures.current_frame) return std::nullopt;
  std::optional<ScriptPicture> picture = runtime.script_captures.current_frame(runtime);
  if (picture && (picture->width == 0 || picture->height == 0)) return std::nullopt;
  return picture;
}

size_t pixel_count(const ScriptPicture& picture) {
  return std::min<size_t>(static_cast<size_t>(picture.width) * picture.height, picture.rgb.size() / 3);
}

uint32_t count_colours(const ScriptPicture& picture) {
  std::unordered_set<uint32_t> colours;
  const size_t pixels = pixel_count(picture);
  for (size_t i = 0; i < pixels && colours.size() < 256; ++i) {
    const uint8_t* p = &picture.rgb[3 * i];
    colours.insert(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
  }
  return static_cast<uint32_t>(colours.size());
}

void post(RuntimeState& runtime, uint32_t message, uint32_t wparam, uint32_t lparam) {
  post_key_message(runtime, QueuedMessage{message, wparam, lparam});
}

void step_wait(RuntimeState& runtime, std::string_view step, std::string_view argument) {
  const double seconds = real_value(step, argument);
  if (seconds < 0) stop("cannot convert float seconds to Duration: value is negative");
  if (!(seconds < 18446744073709551616.0)) stop("cannot convert float seconds to Duration: value is either too big or NaN");
  const TimePoint now = now_of(runtime);
  // A wait beyond what the clock can hold waits for ever.
  const double room = std::chrono::duration<double>(TimePoint::max() - now).count();
  if (seconds >= room) {
    runtime.script.wait_until = TimePoint::max();
  } else {
    runtime.script.wait_until =
        now + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
  }
}

void step_key(RuntimeState& runtime, std::string_view argument) {
  const uint32_t code = read_decimal(argument).value_or(0);
  post(runtime, WM_KEYDOWN, code, 0);
  if (code == 8 || code == 9 || code == 13 || code == 27) post(runtime, WM_CHAR, code, 0);
  post(runtime, WM_KEYUP, code, 0);
}

// Punctuation's own codes are other keys (46 is VK_DELETE...), so it is sent as a character only.
void step_type(RuntimeState& runtime, std::string_view argument) {
  for (const char ch : argument) {
    const auto byte = static_cast<uint8_t>(ch == '~' ? ' ' : ch);
    if (byte > 127) continue;
    const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    const bool keyed = letter || (byte >= '0' && byte <= '9') || byte == ' ' || byte < 32;
    if (!keyed) {
      post(runtime, WM_CHAR, byte, 0);
      continue;
    }
    const uint32_t key = (byte >= 'a' && byte <= 'z') ? byte - 32u : byte;
    post(runtime, WM_KEYDOWN, key, 0);
    post(runtime, WM_CHAR, byte, 0);
    post(runtime, WM_KEYUP, key, 0);
  }
}

// The key of an SDL scancode, by its scan code alone: the virtual key stays 0.
void step_scan(RuntimeState& runtime, std::string_view argument) {
  const uint32_t code = read_decimal(argument).value_or(0);
  uint32_t bits = 0;
  if (code < SDL_SCANCODE_COUNT) bits = sdl_key_to_scan_code(static_cast<SDL_Scancode>(code)).value_or(0);
  post(runtime, WM_KEYDOWN, 0, bits + 1);
  post(runtime, WM_KEYUP, 0, (bits + 1) | 0xC0000000u);
}

uint32_t step_move(RuntimeState& runtime, std::string_view step, std::string_view argument) {
  const auto values = values_of(step, argument, 2, 2, "X,Y");
  const uint32_t x = decimal_value(step, values[0]);
  const uint32_t y = decimal_value(step, values[1]);
  runtime.cursor = CursorPosition{x, y};
  const uint32_t lparam = x + y * 65536u;
  post(runtime, WM_MOUSEMOVE, 0, lparam);
  return lparam;
}

// A button by name, else by number.
uint32_t pad_button(std::string_view argument) {
  static constexpr std::pair<std::string_view, uint32_t> kNames[] = {
      {"south", 0}, {"east", 1}, {"west", 2}, {"north", 3}, {"back", 4}, {"start", 6}};
  for (const auto& [name, button] : kNames)
    if (argument == name) return button;
  return read_decimal(argument).value_or(0);
}

void print_at_cursor(const RuntimeState& runtime, std::string_view name, std::string_view argument) {
  std::printf("%.*s %.*s at (%u, %u)\n", static_cast<int>(name.size()), name.data(), static_cast<int>(argument.size()),
              argument.data(), runtime.cursor.x, runtime.cursor.y);
}

// "pad" presses and releases, "padhold" only presses, "padrelease" only releases.
void step_pad(RuntimeState& runtime, std::string_view name, std::string_view argument) {
  print_at_cursor(runtime, name, argument);
  const uint32_t button = pad_button(argument);
  if (name != "padrelease") pad_buttons_to_messages(runtime, button, true);
  if (name != "padhold") pad_buttons_to_messages(runtime, button, false);
}

void step_trigger(RuntimeState& runtime, std::string_view argument) {
  print_at_cursor(runtime, "trigger", argument);
  const uint32_t axis = argument == "lt" ? 4 : 5;
  store_pad_axes(runtime, axis, 1.0f);
  store_pad_axes(runtime, axis, 0.0f);
}

// A real stick reads -1..1, and the pad treats anything beyond as full; the clamp also keeps
// a huge value from overflowing the float.
float stick_value(double value) {
  if (std::isnan(value)) return 0.0f;
  return static_cast<float>(std::clamp(value, -1.0, 1.0));
}

// The left stick is axes 0 and 1, the right stick 2 and 3.
void step_stick(RuntimeState& runtime, uint32_t first_axis, std::string_view step, std::string_view argument) {
  const auto values = values_of(step, argument, 2, 2, "X,Y");
  const double x = real_value(step, values[0]);
  const double y = real_value(step, values[1]);
  store_pad_axes(runtime, first_axis, stick_value(x));
  store_pad_axes(runtime, first_axis + 1, stick_value(y));
}

void step_peek(CpuContext& c, std::string_view step, std::string_view argument) {
  const uint32_t address = hex_value(step, argument);
  std::printf("peek %x = 0x%x\n", address, read_word(c, address));
}

void step_poke(CpuContext& c, std::string_view step, std::string_view argument) {
  const auto values = values_of(step, argument, 2, 2, "ADDR,VALUE");
  const uint32_t address = hex_value(step, values[0]);
  const uint32_t value = hex_value(step, values[1]);
  write_word(c, address, value);
  std::printf("poke %x = 0x%x\n", address, value);
}

void step_expect(CpuContext& c, std::string_view step, std::string_view argument) {
  const auto values = values_of(step, argument, 2, 3, "ADDR,VALUE[,MASK]");
  const uint32_t address = hex_value(step, values[0]);
  const uint32_t value = hex_value(step, values[1]);
  const uint32_t mask = values.size() > 2 ? hex_value(step, values[2]) : 0xFFFFFFFFu;
  const uint32_t memory = read_word(c, address) & mask;
  if (memory == (value & mask)) {
    std::printf("expect %x = 0x%x: ok\n", address, memory);
    return;
  }
  std::printf("expect failed: %x holds 0x%x, not 0x%x\n", address, memory, value);
  end_run(3);
}

void step_shot(RuntimeState& runtime, const std::string& name) {
  if (!check_picture_name(name)) return;
  std::optional<ScriptPicture> picture = current_frame(runtime);
  if (!picture) {
    std::printf("no frame yet for %s\n", name.c_str());
    return;
  }
  write_png(runtime.script.out_dir + "/" + name + ".png", picture->width, picture->height, picture->rgb);
  std::printf("frame %llu saved as %s.png, %u colours\n", static_cast<unsigned long long>(presented_frames(runtime)),
              name.c_str(), count_colours(*picture));
  saved_frames[name] = std::move(*picture);
}

void step_window(RuntimeState& runtime, const std::string& name) {
  if (!check_picture_name(name)) return;
  std::optional<ScriptPicture> picture;
  if (runtime.script_captures.window_picture) picture = runtime.script_captures.window_picture(runtime);
  if (!picture || picture->width == 0 || picture->height == 0) {
    std::printf("no window drawn with OpenGL for %s\n", name.c_str());
    return;
  }
  write_png(runtime.script.out_dir + "/" + name + ".png", picture->width, picture->height, picture->rgb);
  std::printf("window saved as %s.png\n", name.c_str());
}

void step_changed(RuntimeState& runtime, std::string_view step, std::string_view argument) {
  const auto values = values_of(step, argument, 1, 2, "NAME[,PERCENT]");
  const std::string name(values[0]);
  const uint32_t percent = values.size() > 1 ? decimal_value(step, values[1]) : 20;
  if (!check_picture_name(name)) return;
  const std::optional<ScriptPicture> now = current_frame(runtime);
  const auto saved = saved_frames.find(name);
  double changed = 0;
  if (now && saved != saved_frames.end()) {
    const ScriptPicture& before = saved->second;
    if (now->width != before.width || now->height != before.height || now->rgb.size() != before.rgb.size()) {
      changed = 100;
    } else if (const size_t pixels = pixel_count(*now); pixels > 0) {
      size_t differing = 0;
      for (size_t i = 0; i < pixels; ++i)
        if (!std::equal(&now->rgb[3 * i], &now->rgb[3 * i] + 3, &before.rgb[3 * i])) ++differing;
      changed = 100.0 * static_cast<double>(differing) / static_cast<double>(pixels);
    }
  }
  if (changed < percent) {
    std::printf("expect failed: only %.1f%% of the screen changed from %s, not %u%%\n", changed, name.c_str(), percent);
    end_run(3);
  }
  std::printf("changed %.1f%% from %s: ok\n", changed, name.c_str());
}

// The entry at m * fraction, the product taken in 32-bit float and rounded down.
float pick(const std::vector<float>& sorted, float fraction) {
  const float m = static_cast<float>(sorted.size() - 1);
  return sorted[std::min(sorted.size() - 1, static_cast<size_t>(m * fraction))];
}

void step_fps(RuntimeState& runtime) {
  ScriptState& script = runtime.script;
  const TimePoint now = now_of(runtime);
  const double elapsed = std::chrono::duration<double>(now - script.fps_time).count();
  // No time passed: the shares are 0 rather than a division by zero.
  auto share = [&](double amount) { return elapsed > 0 ? amount / elapsed : 0.0; };
  GlideState* glide = runtime.glide.get();
  const uint64_t frames = presented_frames(runtime) + (glide ? glide->frames_drawn : 0);
  // A Glide reopen starts its count again: no new frames rather than a wrapped count.
  const uint64_t new_frames = frames >= script.fps_frames ? frames - script.fps_frames : 0;
  std::printf("%.1f frames a second\n", share(static_cast<double>(new_frames)));
  script.fps_frames = frames;
  script.fps_time = now;
  const double k = new_frames != 0 ? static_cast<double>(new_frames) : 1.0;
  if (glide) {
    GlideStatistics& stats = glide->statistics;
    std::printf("%.0f%% of the time drawing, %.0f%% on 2D, %.1f 2D locks a frame\n", share(stats.flush_seconds) * 100,
                share(stats.lfb_seconds) * 100, stats.lfb_locks / k);
    std::printf("longest frame %.0f ms\n", stats.longest_frame * 1000);
    stats.flush_seconds = 0;
    stats.lfb_seconds = 0;
    stats.lfb_locks = 0;
    stats.longest_frame = 0;
    if (glide->gl) {
      const GlideGlCounters& card = stats.card;
      std::printf(
          "a frame on the card: %.0f draws (%.0f with the same settings as the one before), %.0f triangles, %.1f textures "
          "sent, %.0f KB sent, %.2f reads\n",
          card.draw_calls / k, card.unchanged_draw_calls / k, card.triangles / k, card.textures_created / k,
          static_cast<double>(card.bytes_uploaded) / 1024 / k, card.lfb_read_backs / k);
      stats.card = {};
    }
  }
  std::printf("%.0f%% asleep, %.0f%% putting frames on screen\n", share(runtime.waiting_time) * 100,
              share(runtime.present_time_total) * 100);
  runtime.waiting_time = 0;
  runtime.present_time_total = 0;
  std::vector<float> intervals = std::exchange(runtime.frame_times, {});
  if (intervals.empty()) return;
  std::sort(intervals.begin(), intervals.end());
  std::printf("frames shown %.1f ms apart in the middle, 10%% to 90%% %.1f to %.1f, 1%% %.1f, longest %.1f\n",
              static_cast<double>(pick(intervals, 0.5f)), static_cast<double>(pick(intervals, 0.1f)),
              static_cast<double>(pick(intervals, 0.9f)), static_cast<double>(pick(intervals, 0.99f)),
              static_cast<double>(intervals.back()));
}

void step_audio(RuntimeState& runtime) {
  std::printf("sound peak %.3f, music peak %.3f, long Miles samples playing %llu\n",
              static_cast<double>(runtime.audio.effects_peak), static_cast<double>(runtime.audio.music_peak),
              static_cast<unsigned long long>(count_long_samples(runtime.miles)));
  runtime.audio.effects_peak = 0.0f;
  runtime.audio.music_peak = 0.0f;
}

void step_profile(CpuContext& c, RuntimeState& runtime) {
  c.entry_counts.clear();
  import_times.clear();
  profile_start = std::pair(now_of(runtime), presented_frames(runtime));
  c.profile = 1;
}

void profile_report(const CpuContext& c, const RuntimeState& runtime, std::pair<TimePoint, uint64_t> start) {
  const uint64_t now_frames = presented_frames(runtime);
  const uint64_t frames = now_frames > start.second ? now_frames - start.second : 1;
  const auto since = now_of(runtime) - start.first;
  const double total_ns = static_cast<double>(std::max<int64_t>(0, std::chrono::nanoseconds(since).count()));
  uint64_t runtime_ns = 0;
  std::vector<std::pair<uint64_t, ImportTime>> entries(import_times.begin(), import_times.end());
  for (const auto& entry : entries) runtime_ns += entry.second.nanoseconds;
  const double per = static_cast<double>(frames) * 1e6;
  const double game_ns = std::max(0.0, total_ns - static_cast<double>(runtime_ns));
  std::printf("profile: %llu frames, %.2f ms a frame, %.2f ms of it in runtime calls, %.2f ms in game code\n",
              static_cast<unsigned long long>(frames), total_ns / per, static_cast<double>(runtime_ns) / per,
              game_ns / per);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.second.nanoseconds > b.second.nanoseconds; });
  for (size_t i = 0; i < entries.size() && i < 14; ++i) {
    const auto& [index, spent] = entries[i];
    const std::string name = index < c.thunks.size() ? c.thunks[index].name : std::string();
    std::printf("profile: %9.3f ms/frame %8llu calls/frame %s\n", static_cast<double>(spent.nanoseconds) / per,
                static_cast<unsigned long long>(spent.calls / frames), name.c_str());
  }
}

void step_hits(CpuContext& c, RuntimeState& runtime, std::string_view argument) {
  c.profile = 0;
  const uint32_t base = read_hex(argument).value_or(0);
  if (profile_start) {
    const auto start = *profile_start;
    profile_start.reset();
    profile_report(c, runtime, start);
  }
  std::vector<std::pair<uint32_t, uint64_t>> hits(c.entry_counts.begin(), c.entry_counts.end());
  std::sort(hits.begin(), hits.end());
  for (const auto& [address, count] : hits)
    std::printf("hit %06x %llu\n", address - base + 0x400000u, static_cast<unsigned long long>(count));
}

void run_step(CpuContext& c, RuntimeState& runtime, const std::string& step) {
  const size_t colon = step.find(':');
  const std::string_view name = std::string_view(step).substr(0, colon);
  const std::string_view argument = colon == std::string::npos ? std::string_view() : std::string_view(step).substr(colon + 1);
  if (name == "wait") {
    step_wait(runtime, step, argument);
  } else if (name == "key") {
    step_key(runtime, argument);
  } else if (name == "type") {
    step_type(runtime, argument);
  } else if (name == "scan") {
    step_scan(runtime, argument);
  } else if (name == "move") {
    step_move(runtime, step, argument);
  } else if (name == "click") {
    const uint32_t lparam = step_move(runtime, step, argument);
    post(runtime, WM_LBUTTONDOWN, 1, lparam);
    post(runtime, WM_LBUTTONUP, 0, lparam);
  } else if (name == "pad" || name == "padhold" || name == "padrelease") {
    step_pad(runtime, name, argument);
  } else if (name == "trigger") {
    step_trigger(runtime, argument);
  } else if (name == "stick") {
    step_stick(runtime, 0, step, argument);
  } else if (name == "look") {
    step_stick(runtime, 2, step, argument);
  } else if (name == "peek") {
    step_peek(c, step, argument);
  } else if (name == "poke") {
    step_poke(c, step, argument);
  } else if (name == "expect") {
    step_expect(c, step, argument);
  } else if (name == "shot") {
    step_shot(runtime, std::string(argument));
  } else if (name == "window") {
    step_window(runtime, std::string(argument));
  } else if (name == "changed") {
    step_changed(runtime, step, argument);
  } else if (name == "stats") {
    // As the hotkey does: only with a window.
    if (runtime.video) runtime.video->stats_shown = !runtime.video->stats_shown;
  } else if (name == "f8") {
    ++runtime.hud_size_presses;
  } else if (name == "f9" || name == "answer" || name == "launcher") {
    // The launcher and the message boxes read these themselves.
  } else if (name == "fps") {
    step_fps(runtime);
  } else if (name == "audio") {
    step_audio(runtime);
  } else if (name == "profile") {
    step_profile(c, runtime);
  } else if (name == "hits") {
    step_hits(c, runtime, argument);
  } else if (name == "quit") {
    std::printf("the script ended the run\n");
    end_run(0);
  } else {
    std::printf("unknown script step: %s\n", step.c_str());
  }
}

}  // namespace

void run_script_step(CpuContext& c) {
  RuntimeState& runtime = *c.runtime;
  ScriptState& script = runtime.script;
  while (!script.steps.empty() && now_of(runtime) >= script.wait_until) {
    const std::string step = std::move(script.steps.front());
    script.steps.pop_front();
    run_step(c, runtime, step);
  }
  std::fflush(stdout);
}

namespace {

std::optional<ScriptPicture> source_frame(RuntimeState& runtime) {
  std::optional<GlPicture> shown = capture_source_picture(runtime);
  if (!shown || shown->width <= 0 || shown->height <= 0) return std::nullopt;
  return ScriptPicture{static_cast<uint32_t>(shown->width), static_cast<uint32_t>(shown->height),
                       std::move(shown->rgb)};
}

std::optional<ScriptPicture> window_frame(RuntimeState& runtime) {
  if (!runtime.video) return std::nullopt;
  std::optional<Picture> shown = capture_window_picture(*runtime.video);
  if (!shown || shown->width <= 0 || shown->height <= 0) return std::nullopt;
  return ScriptPicture{static_cast<uint32_t>(shown->width), static_cast<uint32_t>(shown->height),
                       std::move(shown->rgb)};
}

}  // namespace

void install_script_step(RuntimeState& runtime) {
  runtime.pump.script_step = &run_script_step;
  runtime.script_captures = ScriptCaptures{&source_frame, &window_frame};
}

ScriptExit set_script_exit(ScriptExit exit) { return std::exchange(script_exit, exit); }

void reset_script_thread_state() {
  saved_frames.clear();
  profile_start.reset();
}

}  // namespace recomp

#pragma once
// The per-run host state of the served interfaces, reached through CpuContext::runtime. Built
// once by runtime_state_new on the game thread; each served interface adds its own members.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/src/host/ddraw/ddraw_state.h"
#include "runtime/src/host/audio/audio_state.h"
#include "runtime/src/host/dinput/dinput_state.h"
#include "runtime/src/host/miles/miles_state.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/host_clock.h"
#include "runtime/src/host/mod/script_state.h"
#include "runtime/src/host/registry/registry_store.h"
#include "runtime/src/host/timers/timer_list.h"
#include "runtime/src/host/user32/window_state.h"
#include "runtime/src/host/opengl/opengl_state.h"
#include "runtime/src/host/user32/message_queue.h"
#include "runtime/src/loader/game_description.h"
#include "runtime/src/pe/pe_image.h"
#include "runtime/src/sys/host_file.h"

namespace recomp {

namespace crt {
struct CrtRuntime;
}

struct CpuContext;
struct VideoState;
struct RuntimeState;
struct GlideState;
class WorkerPool;

// The host window's pump (events, then any picture due); installed when the window opens.
using VideoPump = void (*)(RuntimeState&);

// One loaded guest module, for the kernel32 module services.
struct GuestModuleRecord {
  std::string name;  // lower-case file name
  std::vector<ImageExport> exports;
  // A DLL's image as it stood after binding and switches; none for the EXE.
  std::optional<std::vector<uint8_t>> saved_image;
  uint32_t base = 0;
  uint32_t entry = 0;  // 0: none
  uint32_t image_size = 0;
  bool attached = false;  // DllMain ran with DLL_PROCESS_ATTACH (the EXE starts attached)
  bool freed = false;
};

// A guest file handle's host side (kernel32 file handles).
struct GuestFile {
  std::string host_path;
  HostFile file;
};

// One entry of a directory search's snapshot.
struct FoundEntry {
  std::string name;
  bool folder = false;
  uint64_t size = 0;
};

// A directory search: the whole sorted snapshot taken by FindFirstFileA.
struct GuestSearch {
  std::vector<FoundEntry> entries;
  size_t next = 1;  // FindFirstFileA hands out entry 0
};

// The monotonic clock in nanoseconds.
inline uint64_t steady_clock_ns() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

struct CursorPosition {
  uint32_t x = 320;
  uint32_t y = 240;
};

struct RuntimeState {
  std::string folder;  // the game folder's bytes as start-up passed them
  std::vector<GuestModuleRecord> modules;
  GuestHeap heap;  // with the heap top, free lists and freed-block queue
  std::vector<uint32_t> tls_slots;
  DirectDrawState ddraw;
  ScriptState script;
  ScriptCaptures script_captures;
  std::vector<float> frame_times;  // the frame-time log (milliseconds), filled while a script runs
  std::vector<std::pair<std::string, uint64_t>> option_values;  // (option key, chosen index)
  // The host window; absent until the game's main window opens, and for the whole of a run
  // without one.
  std::shared_ptr<VideoState> video;
  std::chrono::steady_clock::time_point run_start;
  // Every guest reading of time and every sleep made for the guest; tests put a fake here.
  std::shared_ptr<HostClock> clock = system_host_clock();
  std::unordered_map<uint32_t, GuestFile> files;       // guest file handle -> open file
  std::unordered_map<uint32_t, GuestSearch> searches;  // search handle -> snapshot

  // Frame pacing: the limiter (period absent until the first limit) and the paced frames.
  std::optional<Nanos> limiter_period;
  Instant limiter_instant;
  Instant last_frame;
  Instant previous_deadline;

  // From the game description, set by the game thread.
  std::string title;
  std::string command_line;
  std::vector<uint8_t> icon;
  std::vector<MusicTrackSet> music_track_sets;
  std::string short_name;

  CursorPosition cursor;
  uint32_t clock_last_answer = 0;
  uint32_t clock_repeat_count = 0;
  uint32_t screen_width = 640;
  uint32_t screen_height = 480;
  double waiting_time = 0;        // seconds of host sleeps made for the guest
  double present_time_total = 0;  // seconds
  uint32_t last_error = 0;
  uint32_t virtual_top = 0x60000000;
  uint32_t next_handle = 0x100;  // see HandleCounter
  // Guest addresses of the 8-bit and UTF-16 command lines and environment blocks; 0 until asked.
  uint32_t command_line_address = 0;
  uint32_t command_line_wide_address = 0;
  uint32_t environment_address = 0;
  uint32_t environment_wide_address = 0;
  uint32_t main_window = 0;
  uint32_t window_procedure = 0;
  uint32_t script_active = 0;
  uint32_t hud_size_presses = 0;
  // The engine's supplied data block (engine/data/supplied.h): a guest heap block written once
  // by its first user; 0 until then.
  uint32_t engine_data = 0;
  bool window_shown = false;
  bool paced = false;
  // The window model, the registry and the multimedia timers.
  MessageQueue messages;
  PumpSlots pump;
  HostHooks host;
  RegistryStore registry;
  TimerList timers;
  // The event half of the video pump, filled by the host input.
  VideoPump video_events = nullptr;
  DirectInputState dinput;
  GamepadState gamepad;
  AudioState audio;
  MilesState miles;
  OpenGlState opengl;
  // The guest C runtime of the three modules (modules/crt), created on first use.
  std::shared_ptr<crt::CrtRuntime> crt;
  // Glide: absent until the first open; every open replaces it. The pool outlives the opens.
  std::shared_ptr<GlideState> glide;
  std::shared_ptr<WorkerPool> glide_pool;
  // Glide's front buffer for screenshots; set by the first open.
  std::optional<GlPicture> (*glide_picture)(RuntimeState& runtime) = nullptr;
  // The clock of the click timing; tests set exact times.
  uint64_t (*monotonic_ns)() = &steady_clock_ns;
};

std::unique_ptr<RuntimeState> runtime_state_new(std::string_view folder);

// The next counted guest handle (files, searches, windows, keys, mutexes, events...): the
// previous one + 4, so the first of a run is 0x104. Handles are never reused.
uint32_t HandleCounter(RuntimeState& runtime);

// The chosen index of a launcher option; the key is compared byte for byte.
std::optional<uint64_t> option_value(const CpuContext& c, std::string_view key);

}  // namespace recomp

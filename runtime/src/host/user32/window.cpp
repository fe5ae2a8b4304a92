#include "runtime/src/host/user32/window.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/ascii.h"

namespace recomp {
namespace {

// Stand-in for the run log until it lands: one line on standard error.
void note_in_run_log(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

RuntimeState& state(CpuContext& c) { return *c.runtime; }

// Sends one message to the window procedure when there is one.
void send_if_registered(CpuContext& c, uint32_t message, uint32_t wparam, uint32_t lparam) {
  if (state(c).window_procedure != 0) invoke_window_procedure(c, state(c).main_window, message, wparam, lparam);
}

void destroy_sequence(CpuContext& c) {
  send_if_registered(c, WM_DESTROY, 0, 0);
  send_if_registered(c, WM_NCDESTROY, 0, 0);
}

uint32_t register_class(CpuContext& c, uint32_t wndclass) {
  state(c).window_procedure = r32(c, wndclass + 4);
  return 1;
}

uint32_t create_window(CpuContext& c, uint32_t /*ex_style*/, uint32_t class_name, uint32_t /*window_name*/,
                       uint32_t /*style*/, uint32_t /*x*/, uint32_t /*y*/, uint32_t width, uint32_t height,
                       uint32_t parent, uint32_t /*menu*/, uint32_t /*instance*/, uint32_t /*param*/) {
  RuntimeState& rt = state(c);
  const uint32_t handle = HandleCounter(rt);
  const std::string name = class_name < 0x10000 ? std::string() : ascii_lower(read_guest_bytes(c, class_name));
  if (parent != 0) return handle;
  if (name.find("console") != std::string::npos) return handle;

  rt.main_window = handle;
  const bool present = rt.host.video_present && rt.host.video_present(rt);
  if (!present && rt.host.open_video) rt.host.open_video(c);
  if (rt.host.video_present && rt.host.video_present(rt) && rt.host.set_game_resolution)
    rt.host.set_game_resolution(c, width, height);

  std::memset(guest_span(c, kCreateRecord, 64), 0, 64);
  if (rt.window_procedure != 0) invoke_window_procedure(c, handle, WM_CREATE, 0, kCreateRecord);
  return handle;
}

uint32_t show_window(CpuContext& c, uint32_t hwnd, uint32_t /*command*/) {
  RuntimeState& rt = state(c);
  if (hwnd != rt.main_window || rt.window_shown) return 0;
  rt.window_shown = true;
  constexpr uint32_t kSequence[][2] = {
      {WM_SHOWWINDOW, 1}, {WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, 1}, {WM_SETFOCUS, 0}};
  for (const auto& [message, wparam] : kSequence) {
    if (rt.window_procedure == 0) break;
    invoke_window_procedure(c, rt.main_window, message, wparam, 0);
  }
  return 0;
}

uint32_t destroy_window(CpuContext& c, uint32_t hwnd) {
  if (hwnd != state(c).main_window) return 0;
  destroy_sequence(c);
  return 1;
}

uint32_t def_window_proc(CpuContext& c, uint32_t hwnd, uint32_t message, uint32_t, uint32_t) {
  if (message == WM_CLOSE && hwnd == state(c).main_window) destroy_sequence(c);
  return 0;
}

uint32_t send_message(CpuContext& c, uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam) {
  if (hwnd != state(c).main_window || state(c).window_procedure == 0) return 0;
  return invoke_window_procedure(c, hwnd, message, wparam, lparam);
}

uint32_t dispatch_message(CpuContext& c, uint32_t record) {
  if (state(c).window_procedure == 0) return 0;
  return invoke_window_procedure(c, state(c).main_window, r32(c, record + 4), r32(c, record + 8),
                                 r32(c, record + 12));
}

uint32_t call_window_proc(CpuContext&, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

uint32_t peek_message(CpuContext& c, uint32_t record, uint32_t /*hwnd*/, uint32_t lo, uint32_t hi, uint32_t remove) {
  return pump_messages(c, record, lo, hi, remove) ? 1 : 0;
}

uint32_t get_message(CpuContext& c, uint32_t record, uint32_t /*hwnd*/, uint32_t lo, uint32_t hi) {
  RuntimeState& rt = state(c);
  while (!pump_messages(c, record, lo, hi, 1)) sleep_for_guest(rt, std::chrono::milliseconds(1));
  return r32(c, record + 4) == WM_QUIT ? 0 : 1;
}

uint32_t wait_message(CpuContext& c) {
  state(c).clock->sleep(std::chrono::milliseconds(1));  // not waiting for a frame: not counted
  return 1;
}

uint32_t post_quit_message(CpuContext& c, uint32_t code) {
  queue_message(state(c), WM_QUIT, code, 0);
  return 0;
}

uint32_t update_window(CpuContext& c, uint32_t) {
  queue_message(state(c), WM_PAINT, 0, 0);
  return 1;
}

uint32_t main_window(CpuContext& c) { return state(c).main_window; }
uint32_t main_window_1(CpuContext& c, uint32_t) { return state(c).main_window; }

using Named = NamedHandler;

constexpr Named kWindowModel[] = {
    {"RegisterClassA", std_handler<&register_class, 4>},
    {"CreateWindowExA", std_handler<&create_window, 48>},
    {"ShowWindow", std_handler<&show_window, 8>},
    {"DestroyWindow", std_handler<&destroy_window, 4>},
    {"DefWindowProcA", std_handler<&def_window_proc, 16>},
    {"SendMessageA", std_handler<&send_message, 16>},
    {"DispatchMessageA", std_handler<&dispatch_message, 4>},
    {"CallWindowProcA", std_handler<&call_window_proc, 20>},
    {"PeekMessageA", std_handler<&peek_message, 20>},
    {"GetMessageA", std_handler<&get_message, 16>},
    {"WaitMessage", std_handler<&wait_message, 0>},
    {"PostQuitMessage", std_handler<&post_quit_message, 4>},
    {"UpdateWindow", std_handler<&update_window, 4>},
    {"GetActiveWindow", std_handler<&main_window, 0>},
    {"GetForegroundWindow", std_handler<&main_window, 0>},
    {"SetFocus", std_handler<&main_window_1, 4>},
    {"SetCapture", std_handler<&main_window_1, 4>},
};

}  // namespace

void queue_message(RuntimeState& runtime, uint32_t message, uint32_t wparam, uint32_t lparam) {
  MessageQueue& queue = runtime.messages;
  if (message == WM_MOUSEMOVE && !queue.entries.empty()) {
    QueuedMessage& last = queue.entries.back();
    if (last.message == WM_MOUSEMOVE && last.wparam == wparam) {
      last.lparam = lparam;
      return;
    }
  }
  queue.entries.push_back({message, wparam, lparam});
  if (queue.entries.size() > kQueueFloodMark && !queue.flood_noted) {
    queue.flood_noted = true;
    note_in_run_log("message queue: more than 65536 messages waiting; the game isn't taking them");
  }
}

std::optional<QueuedMessage> take_message(MessageQueue& queue, uint32_t lo, uint32_t hi, bool remove) {
  const bool any = lo == 0 && hi == 0;
  for (auto it = queue.entries.begin(); it != queue.entries.end(); ++it) {
    if (!any && (it->message < lo || it->message > hi)) continue;
    const QueuedMessage taken = *it;
    if (remove) queue.entries.erase(it);
    return taken;
  }
  return std::nullopt;
}

bool pump_messages(CpuContext& c, uint32_t record, uint32_t lo, uint32_t hi, uint32_t remove) {
  RuntimeState& rt = state(c);
  // Each slot is read when its turn comes: a step may install another.
  if (rt.pump.script_step) rt.pump.script_step(c);
  if (rt.pump.video_pump) rt.pump.video_pump(c);
  if (rt.pump.pad_motion) rt.pump.pad_motion(c);
  if (rt.pump.audio_mix) rt.pump.audio_mix(c);

  const std::optional<QueuedMessage> m = take_message(rt.messages, lo, hi, (remove & 1) != 0);
  if (!m) return false;
  for (uint32_t k = 0; k < 28; k += 4) w32(c, record + k, 0);
  w32(c, record + 0, rt.main_window);
  w32(c, record + 4, m->message);
  w32(c, record + 8, m->wparam);
  w32(c, record + 12, m->lparam);
  w32(c, record + 16, milliseconds_since_start(rt));
  w32(c, record + 20, rt.cursor.x);
  w32(c, record + 24, rt.cursor.y);
  return true;
}

uint32_t invoke_window_procedure(CpuContext& c, uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam) {
  const uint32_t ebx = c.ebx, ebp = c.ebp, esi = c.esi, edi = c.edi;
  const uint32_t result =
      call_std<uint32_t>(c, ReturnTo{0}, state(c).window_procedure, hwnd, message, wparam, lparam);
  c.ebx = ebx;
  c.ebp = ebp;
  c.esi = esi;
  c.edi = edi;
  return result;
}

GuestApiHandler resolve_window_model(std::string_view name) {
  return find_handler(kWindowModel, name);
}

}  // namespace recomp

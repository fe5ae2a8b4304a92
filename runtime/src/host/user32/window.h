#pragma once
// The single main window: its window procedure, its message queue and the message pump that
// every message fetch of the game runs.
#include <cstdint>
#include <optional>

#include "runtime/src/host/mod/import_binding.h"
#include "runtime/src/host/user32/window_state.h"

namespace recomp {

inline constexpr uint32_t WM_CREATE = 1;
inline constexpr uint32_t WM_DESTROY = 2;
inline constexpr uint32_t WM_ACTIVATE = 6;
inline constexpr uint32_t WM_SETFOCUS = 7;
inline constexpr uint32_t WM_PAINT = 15;
inline constexpr uint32_t WM_CLOSE = 16;
inline constexpr uint32_t WM_QUIT = 18;
inline constexpr uint32_t WM_SHOWWINDOW = 24;
inline constexpr uint32_t WM_ACTIVATEAPP = 28;
inline constexpr uint32_t WM_NCDESTROY = 130;
inline constexpr uint32_t WM_KEYDOWN = 0x100;
inline constexpr uint32_t WM_KEYUP = 0x101;
inline constexpr uint32_t WM_CHAR = 0x102;
inline constexpr uint32_t WM_MOUSEMOVE = 0x200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x201;
inline constexpr uint32_t WM_LBUTTONUP = 0x202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x204;
inline constexpr uint32_t WM_RBUTTONUP = 0x205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x207;
inline constexpr uint32_t WM_MBUTTONUP = 0x208;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x20A;

// The creation record handed to WM_CREATE.
inline constexpr uint32_t kCreateRecord = 0x7FFC0000u;
// Past this many waiting messages the queue writes one log line: nobody is draining it.
inline constexpr size_t kQueueFloodMark = 65536;

// Appends a message for the main window. A mouse move right behind another one with the same
// buttons replaces its position instead, as Windows keeps one pending move.
void queue_message(RuntimeState& runtime, uint32_t message, uint32_t wparam, uint32_t lparam);

// The first entry with lo <= message <= hi (lo = hi = 0: any), removed when asked.
std::optional<QueuedMessage> take_message(MessageQueue& queue, uint32_t lo, uint32_t hi, bool remove);

// Runs the four pump steps, then fills the 28-byte MSG at `record` from the first matching
// message. True when a message was written. Only bit 0 (PM_REMOVE) of `remove` counts.
bool pump_messages(CpuContext& c, uint32_t record, uint32_t lo, uint32_t hi, uint32_t remove);

// Calls the registered window procedure on the guest stack and answers its EAX; EBX, EBP, ESI
// and EDI are put back afterwards. Callers check window_procedure first.
uint32_t invoke_window_procedure(CpuContext& c, uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam);

// The window-model names of user32.dll; none for other names.
GuestApiHandler resolve_window_model(std::string_view name);

}  // namespace recomp

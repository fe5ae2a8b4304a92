// The controller-binding file the game's command line executes, and the gamepad's wiring.
#include <mutex>
#include <system_error>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/host/dinput/gamepad.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/ascii.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileName = "vorn2-kesh-pad.cfg";
constexpr std::string_view kGuestPath = "vorn/vorn2-kesh-pad.cfg";

struct Bind {
  int button;
  std::string_view command;
};
constexpr Bind kBinds[] = {
    {1, "+moveup"},          {2, "+movedown"},        {3, "+use"},           {4, "+cameralook"},
    {5, "inventory"},        {8, "+speed"},           {9, "centerview"},     {10, "previnv"},
    {11, "nextinv"},         {12, "+attackleft"},     {13, "+attackright"},  {14, "+speed"},
    {24, "warpinv swords"},  {25, "warpinv health"},  {26, "warpinv guns"},  {27, "warpinv defense"},
};

std::mutex outcome_lock;
std::optional<std::optional<fs::path>> outcome;  // outer: asked yet

}  // namespace

std::string pad_cfg_text() {
  std::string text = "// Written by the port for the controller. Changed binds are kept in the game's own settings.\n";
  for (const Bind& b : kBinds) {
    text += "bind JOY" + std::to_string(b.button) + " \"";
    text += b.command;
    text += "\"\n";
  }
  return text;
}

std::optional<fs::path> write_pad_cfg() {
  fs::path folder = ".";
  if (std::optional<FilesLocation> xdg = xdg_folders_in_use()) {
    folder = xdg->data;
  } else if (std::optional<fs::path> beside = folder_beside_program()) {
    folder = *beside;
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::nullopt;
  const fs::path path = folder / kFileName;
  if (!write_text_file_atomically(path, pad_cfg_text())) return std::nullopt;
  return path;
}

std::optional<fs::path> write_pad_cfg_once() {
  std::lock_guard lock(outcome_lock);
  if (!outcome) outcome = write_pad_cfg();
  return *outcome;
}

void forget_pad_cfg_outcome() {
  std::lock_guard lock(outcome_lock);
  outcome.reset();
}

std::optional<std::string> pad_cfg_for_guest_path(std::string_view remainder) {
  std::string path(remainder);
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  std::string_view rest = path;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  if (!equals_ignoring_ascii_case(rest, kGuestPath)) return std::nullopt;
  if (std::optional<fs::path> written = write_pad_cfg_once()) return written->string();
  return std::nullopt;
}

void connect_gamepad(RuntimeState& runtime) {
  runtime.pump.pad_motion = [](CpuContext& c) { pad_mouse_motion(*c.runtime); };
  set_joystick_handlers(joystick_handlers());
  serve_pad_cfg(&pad_cfg_for_guest_path);
}

}  // namespace recomp

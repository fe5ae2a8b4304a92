#include "runtime/src/host/video/message_box.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <string>

#include "runtime/src/host/video/message_box_with.h"
#include "runtime/src/sys/run_log.h"

namespace recomp {

void show_message_box_with(std::string_view title, std::string_view message,
                           const std::function<std::optional<SdlLookup>()>& load) {
  std::fflush(stdout);
  const std::string line = std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // A box under a virtual display never returns, and scripted runs have nobody to close it.
  if (is_headless_run()) return;
  const std::optional<SdlLookup> lookup = load();
  if (!lookup) return;
  auto show = reinterpret_cast<decltype(&::SDL_ShowSimpleMessageBox)>(need_sdl(*lookup, "SDL_ShowSimpleMessageBox"));
  // NUL-terminated copies; a NUL inside ends the text there.
  const std::string title_text(title.substr(0, title.find('\0')));
  const std::string message_text(message.substr(0, message.find('\0')));
  show(SDL_MESSAGEBOX_ERROR, title_text.c_str(), message_text.c_str(), nullptr);
}

void show_message_box(std::string_view title, std::string_view message) {
  show_message_box_with(title, message, &load_sdl3);
}

}  // namespace recomp

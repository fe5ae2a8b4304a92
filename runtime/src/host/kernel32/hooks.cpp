#include "runtime/src/host/kernel32/hooks.h"

#include <mutex>
#include <utility>
#include "runtime/src/sys/ascii.h"

namespace recomp {
namespace {

std::mutex language_pack_lock;
std::optional<std::string> language_pack;

std::mutex pad_cfg_lock;
PadCfgRedirect pad_cfg = nullptr;

std::mutex served_lock;
ServedLibrary opengl_library;
ServedLibrary sound_library;

}  // namespace

void set_language_pack_path(std::optional<std::string> host_path) {
  std::lock_guard lock(language_pack_lock);
  language_pack = std::move(host_path);
}

std::optional<std::string> language_pack_path_for(std::string_view remainder) {
  std::string path(remainder);
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  std::string_view rest = path;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  if (!equals_ignoring_ascii_case(rest, "vorn/pak1.pk3")) return std::nullopt;
  std::lock_guard lock(language_pack_lock);
  return language_pack;
}

PadCfgRedirect serve_pad_cfg(PadCfgRedirect redirect) {
  std::lock_guard lock(pad_cfg_lock);
  return std::exchange(pad_cfg, redirect);
}

std::optional<std::string> redirect_pad_cfg(std::string_view remainder) {
  PadCfgRedirect redirect;
  {
    std::lock_guard lock(pad_cfg_lock);
    redirect = pad_cfg;
  }
  if (!redirect) return std::nullopt;
  return redirect(remainder);
}

ServedLibrary serve_opengl_library(ServedLibrary library) {
  std::lock_guard lock(served_lock);
  return std::exchange(opengl_library, library);
}

ServedLibrary serve_sound_library(ServedLibrary library) {
  std::lock_guard lock(served_lock);
  return std::exchange(sound_library, library);
}

ServedLibrarySlot served_library(size_t index) {
  std::lock_guard lock(served_lock);
  return index == 0 ? ServedLibrarySlot{kOpenGlHandle, opengl_library}
                    : ServedLibrarySlot{kSoundLibraryHandle, sound_library};
}

}  // namespace recomp

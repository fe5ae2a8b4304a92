#pragma once
// What other interfaces plug into kernel32: the path redirects and the libraries the runtime
// serves itself under pseudo module handles. Each answers "none" until its interface fills it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace recomp {

struct CpuContext;

// The language pack chosen at start-up (process-wide); none: no pack.
void set_language_pack_path(std::optional<std::string> host_path);
// The chosen pack's host path for the guest's "vorn/pak1.pk3" (letter case aside); else none.
std::optional<std::string> language_pack_path_for(std::string_view remainder);

// The controller-binding file's host path when the remainder names it; none until the
// gamepad interface registers its redirect (which answers the previous registration).
using PadCfgRedirect = std::optional<std::string> (*)(std::string_view remainder);
PadCfgRedirect serve_pad_cfg(PadCfgRedirect redirect);
std::optional<std::string> redirect_pad_cfg(std::string_view remainder);

// A library that LoadLibraryA answers with a fixed pseudo handle and whose GetProcAddress goes
// to its resolver (which answers a thunk address, or 0).
struct ServedLibrary {
  bool (*accepts)(std::string_view name) = nullptr;
  uint32_t (*resolve)(CpuContext& c, const std::string& name) = nullptr;
};

inline constexpr uint32_t kOpenGlHandle = 0x7E000000u;
inline constexpr uint32_t kSoundLibraryHandle = 0x7E100000u;

// Registered by the OpenGL and sound-library interfaces at start-up; tests register their own.
// Returns the previous registration.
ServedLibrary serve_opengl_library(ServedLibrary library);
ServedLibrary serve_sound_library(ServedLibrary library);

// In the order LoadLibraryA asks them: OpenGL first, then the sound library.
struct ServedLibrarySlot {
  uint32_t handle;
  ServedLibrary library;
};
ServedLibrarySlot served_library(size_t index);  // index 0 or 1
inline constexpr size_t kServedLibraryCount = 2;

}  // namespace recomp

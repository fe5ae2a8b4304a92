#pragma once
// SDL3 is never linked: whatever needs it opens it at run time, so the program starts, logs
// and reports on a machine without it.
#include <string_view>

namespace recomp {

// The libSDL3.so.0 beside the program, else the system's ("libSDL3.so.0", "libSDL3.so"); the
// working folder is never searched. Opens again on every call; null when none opens.
void* sys_dlopen_sdl3();

// The function's address, or null.
void* sys_dlsym(void* handle, std::string_view name);

}  // namespace recomp

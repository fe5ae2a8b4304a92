#include "runtime/src/sys/host_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace recomp {

void* sys_dlopen_sdl3() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && program.has_parent_path()) {
    // An absolute path: a library in the working folder must never be picked up instead.
    if (void* handle = dlopen((program.parent_path() / "libSDL3.so.0").c_str(), RTLD_NOW)) return handle;
  }
  for (const char* name : {"libSDL3.so.0", "libSDL3.so"}) {
    if (void* handle = dlopen(name, RTLD_NOW)) return handle;
  }
  return nullptr;
}

void* sys_dlsym(void* handle, std::string_view name) { return dlsym(handle, std::string(name).c_str()); }

}  // namespace recomp

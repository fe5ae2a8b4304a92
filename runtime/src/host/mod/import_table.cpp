#include "runtime/src/host/mod/import_table.h"

#include "runtime/src/host/ddraw/ddraw_objects.h"
#include "runtime/src/host/dinput/direct_input.h"
#include "runtime/src/host/kernel32/kernel32.h"
#include "runtime/src/host/registry/registry.h"
#include "runtime/src/host/timers/winmm.h"
#include "runtime/src/host/user32/minor_dlls.h"
#include "runtime/src/host/user32/user32.h"
#include "runtime/src/host/audio/cd_music.h"
#include "runtime/src/host/audio/direct_sound.h"
#include "runtime/src/host/glide/glide.h"
#include "runtime/src/host/opengl/opengl32.h"

namespace recomp {
namespace {

// OpenGL and the sound library are absent on purpose: the engine loads them by name
// (LoadLibraryA and GetProcAddress), never through an import table.
constexpr DllResolvers kTable[] = {
    {"gdi32.dll", &resolve_gdi32_gl, &resolve_gdi32},
    {"ddraw.dll", &resolve_ddraw, nullptr},
    {"audio.dll", &resolve_cd_audio, nullptr},
    {"winmm.dll", &resolve_winmm, nullptr},
    {"user32.dll", &resolve_user32, nullptr},
    {"dinput.dll", &resolve_dinput, nullptr},
    {"dsound.dll", &resolve_dsound, nullptr},
    {"dplayx.dll", &resolve_dplayx, nullptr},
    {"glide2x.dll", &resolve_glide2x, nullptr},
    {"wsock32.dll", &resolve_wsock32, nullptr},
    {"msvfw32.dll", &resolve_msvfw32, nullptr},
    {"kernel32.dll", &resolve_kernel32, nullptr},
    {"advapi32.dll", &resolve_advapi32, nullptr},
    {"comctl32.dll", &resolve_comctl32, nullptr},
};

}  // namespace

std::span<const DllResolvers> import_resolver_table() { return kTable; }

GuestApiHandler resolve_import_in(std::span<const DllResolvers> table, std::string_view dll, std::string_view name) {
  for (const DllResolvers& entry : table) {
    if (entry.dll != dll) continue;
    GuestApiHandler handler = entry.first ? entry.first(name) : nullptr;
    if (!handler && entry.second) handler = entry.second(name);
    return handler;
  }
  return nullptr;
}

GuestApiHandler resolve_import(std::string_view dll, std::string_view name) {
  return resolve_import_in(kTable, dll, name);
}

}  // namespace recomp

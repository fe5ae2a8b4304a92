#pragma once
// The host OpenGL entry points behind every OpenGL handler: one process-wide loader (the window's
// get-proc-address) and one slot per served name, filled on first use and never emptied. Game
// thread only, so neither needs a lock.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/src/host/opengl/gl_names.h"

namespace recomp {

using GlHostFn = void (*)();
// Name -> host entry point or null; SDL_GL_GetProcAddress has this shape.
using GlProcLoader = GlHostFn (*)(const char* name);

struct GlProcCache {
  GlHostFn slots[kGlProcSlots];
};

// Empty until wglCreateContext installs the window's loader.
GlProcLoader gl_proc_loader();
void set_gl_proc_loader(GlProcLoader loader);

extern GlProcCache gl_proc_cache;

// Fills the slot from the loader; stops when there is no loader yet or it has no such function.
GlHostFn fill_gl_proc(uint32_t slot, std::string_view name);

// The host function of a slot, asking the loader once per process.
inline GlHostFn gl_proc(uint32_t slot, std::string_view name) {
  GlHostFn fn = gl_proc_cache.slots[slot];
  return fn ? fn : fill_gl_proc(slot, name);
}

// The same, cast to the function type of that slot.
template <uint32_t Slot, class Fn>
inline Fn gl_slot_fn() {
  static_assert(Slot < kGlProcSlots);
  return reinterpret_cast<Fn>(gl_proc(Slot, gl_slot_name(Slot)));
}

// Text as a C string literal: in double quotes, quote and backslash escaped, bytes outside
// printable ASCII as \xNN.
std::string quoted_c_string(std::string_view text);

}  // namespace recomp

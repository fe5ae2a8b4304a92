#pragma once
// A stand-in host OpenGL stamped from the same declarations as the pass-through family: each
// member records what it receives and answers a pattern; the loader counts its requests.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/src/host/opengl/gl_proc.h"
#include "runtime/src/host/opengl/gl_video.h"

namespace recomp::testing {

struct GlCall {
  std::string name;
  std::vector<uint64_t> values;  // each parameter's bytes; pointers as their host address
};

struct RecordingGl {
  std::vector<GlCall> calls;
  std::map<std::string, int> asked;  // loader requests per name
  std::map<std::string, GlHostFn> replaced;
  std::string missing;               // the loader answers null for this name
  const char* string_answer = "stand-in renderer";
  void* pointer_answer = nullptr;    // what glGetPointerv stores
};

inline RecordingGl& recording_gl() {
  static RecordingGl gl;
  return gl;
}

// The integer every member with an integer result answers.
inline constexpr uint32_t answer_for(uint32_t slot) { return 0x5A000000u + slot; }

template <uint32_t Slot, class Fn>
struct Recorder;

template <uint32_t Slot, class R, class... P>
struct Recorder<Slot, R (*)(P...)> {
  static R fn([[maybe_unused]] P... p) {
    GlCall call{std::string(gl_slot_name(Slot)), {}};
    [[maybe_unused]] auto put = [&](auto v) {
      uint64_t bits = 0;
      if constexpr (std::is_pointer_v<decltype(v)>) {
        bits = reinterpret_cast<uintptr_t>(v);
      } else {
        std::memcpy(&bits, &v, sizeof v);
      }
      call.values.push_back(bits);
    };
    (put(p), ...);
    recording_gl().calls.push_back(call);
    if constexpr (gl_slot_name(Slot) == "glGetPointerv") {
      [](GLenum, void** out) { *out = recording_gl().pointer_answer; }(p...);
    }
    if constexpr (std::is_void_v<R>) {
      return;
    } else if constexpr (std::is_pointer_v<R>) {
      return reinterpret_cast<R>(recording_gl().string_answer);
    } else {
      return static_cast<R>(answer_for(Slot));
    }
  }
};

inline GlHostFn recording_member(const char* name) {
#define RECOMP_RECORDER(gl_name) \
  if (std::strcmp(name, #gl_name) == 0) \
    return reinterpret_cast<GlHostFn>(&Recorder<gl_slot(#gl_name), decltype(&::gl_name)>::fn);
  RECOMP_GL11_NAMES(RECOMP_RECORDER)
  RECOMP_GL_EXTENSION_NAMES(RECOMP_RECORDER)
#undef RECOMP_RECORDER
  return nullptr;
}

// The stand-in, the slot cache and the loader as a fresh process has them: a slot filled by an
// earlier test would otherwise bypass this test's replacements.
inline void reset_recording_gl() {
  recording_gl() = RecordingGl{};
  gl_proc_cache = GlProcCache{};
  set_gl_proc_loader(nullptr);
  gl_frame_hooks() = {};
}

inline GlHostFn recording_loader(const char* name) {
  RecordingGl& gl = recording_gl();
  gl.asked[name] += 1;
  if (gl.missing == name) return nullptr;
  if (auto it = gl.replaced.find(name); it != gl.replaced.end()) return it->second;
  return recording_member(name);
}

}  // namespace recomp::testing

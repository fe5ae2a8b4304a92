// The pass-through road beside a direct call of the same no-op host functions: the difference is
// the per-call cost of the word reads, the slot load and the EAX/ESP stores.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/sys/guest_memory.h"

namespace recomp {
namespace {

__attribute__((noinline)) void vertex3f(GLfloat x, GLfloat, GLfloat) { benchmark::DoNotOptimize(x); }
__attribute__((noinline)) void color4ub(GLubyte r, GLubyte, GLubyte, GLubyte) { benchmark::DoNotOptimize(r); }
__attribute__((noinline)) void texcoord2f(GLfloat s, GLfloat) { benchmark::DoNotOptimize(s); }

GlHostFn loader(const char* name) {
  if (std::strcmp(name, "glVertex3f") == 0) return reinterpret_cast<GlHostFn>(&vertex3f);
  if (std::strcmp(name, "glColor4ub") == 0) return reinterpret_cast<GlHostFn>(&color4ub);
  if (std::strcmp(name, "glTexCoord2f") == 0) return reinterpret_cast<GlHostFn>(&texcoord2f);
  return nullptr;
}

struct Guest {
  GuestMemory memory = reserve_guest_memory();
  CpuContext c;
  Guest() {
    c.memory = memory.base();
    set_gl_proc_loader(&loader);
  }
};

void BM_ThroughThunks(benchmark::State& state) {
  Guest g;
  const uint32_t vertex = resolve_opengl32(g.c, "glVertex3f");
  const uint32_t colour = resolve_opengl32(g.c, "glColor4ub");
  const uint32_t texcoord = resolve_opengl32(g.c, "glTexCoord2f");
  const uint32_t one = std::bit_cast<uint32_t>(1.0f);
  for (auto _ : state) {
    // The guest's own pushes, then the call through the thunk address.
    g.c.esp = kInitialEsp - 16;
    w32(g.c, g.c.esp + 4, 255), w32(g.c, g.c.esp + 8, 128), w32(g.c, g.c.esp + 12, 64), w32(g.c, g.c.esp + 16, 255);
    dispatch_indirect(g.c, colour);
    g.c.esp = kInitialEsp - 12;
    w32(g.c, g.c.esp + 4, one), w32(g.c, g.c.esp + 8, one);
    dispatch_indirect(g.c, texcoord);
    g.c.esp = kInitialEsp - 16;
    w32(g.c, g.c.esp + 4, one), w32(g.c, g.c.esp + 8, one), w32(g.c, g.c.esp + 12, one);
    dispatch_indirect(g.c, vertex);
  }
  state.SetItemsProcessed(3 * state.iterations());
}
BENCHMARK(BM_ThroughThunks);

void BM_DirectCalls(benchmark::State& state) {
  auto* volatile vertex = &vertex3f;
  auto* volatile colour = &color4ub;
  auto* volatile texcoord = &texcoord2f;
  for (auto _ : state) {
    colour(255, 128, 64, 255);
    texcoord(1.0f, 1.0f);
    vertex(1.0f, 1.0f, 1.0f);
  }
  state.SetItemsProcessed(3 * state.iterations());
}
BENCHMARK(BM_DirectCalls);

}  // namespace
}  // namespace recomp

BENCHMARK_MAIN();

// Glide drawing speed: the processor rasteriser by thread count beside the GL road on Mesa's
// llvmpipe given the same thread count (LP_NUM_THREADS). Presentation is not included.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/src/host/glide/glide.h"
#include "runtime/src/host/glide_gl/glide_gl.h"
#include "runtime/src/host/pool/worker_pool.h"
#include "runtime/src/host/video/video_state.h"
#include "runtime/testing/lcg.h"

namespace recomp {
namespace {

using testing::Lcg;

std::shared_ptr<const GlideTexture> noise_texture(Lcg& rng, uint32_t size) {
  auto t = std::make_shared<GlideTexture>();
  TextureLevel level{size, size, {}};
  for (uint32_t i = 0; i < size * size; ++i) level.pixels.push_back(0xFF000000u | (rng.next() & 0xFFFFFF));
  t->levels.push_back(std::move(level));
  return t;
}

GlideVertex vertex(float x, float y, Lcg& rng, float oow, float s, float t) {
  return GlideVertex{x, y, rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(64, 255),
                     oow, s * oow, t * oow};
}

// About 1,500 textured, Gouraud, depth-tested triangles of mixed sizes; a fifth blended; table fog.
DrawBatch game_like_frame() {
  Lcg rng(2024);
  std::vector<std::shared_ptr<const GlideTexture>> textures;
  for (int i = 0; i < 16; ++i) textures.push_back(noise_texture(rng, 64));
  TextureBook book;
  DrawBatch batch;
  for (int n = 0; n < 1500; ++n) {
    GlideSettings s;
    s.colour_combine = {3, 1, 0, 1, false};  // texture times the vertex colour
    s.depth_mode = 1;
    s.depth_write = true;
    s.fog_mode = 2;
    s.fog_colour = 0x406080;
    s.fog_table = linear_fog_table(1.0f, 400.0f);
    if (n % 5 == 0) {
      s.blend_source = 1;
      s.blend_destination = 5;
      s.depth_write = false;
    }
    book.cache[0] = textures[static_cast<size_t>(n / 100) % textures.size()];
    book.source = 0;
    const float size = n % 10 == 0 ? rng.uniform(100, 300) : rng.uniform(4, 40);
    const float cx = rng.uniform(0, 640), cy = rng.uniform(0, 480);
    const float oow = rng.uniform(0.005f, 1.0f);
    GlideVertex v[3];
    for (auto& k : v) k = vertex(cx + rng.uniform(-size, size), cy + rng.uniform(-size, size), rng, oow,
                                 rng.uniform(0, 256), rng.uniform(0, 256));
    queue_triangle(batch, book, s, v[0], v[1], v[2]);
  }
  return batch;
}

// Eight full-screen blended textured layers.
DrawBatch fill_bound_frame() {
  Lcg rng(7);
  TextureBook book;
  DrawBatch batch;
  for (int layer = 0; layer < 8; ++layer) {
    GlideSettings s;
    s.colour_combine = {3, 8, 0, 1, false};
    s.blend_source = 1;
    s.blend_destination = 5;
    book.cache[0] = noise_texture(rng, 256);
    book.source = 0;
    GlideVertex a = vertex(0, 0, rng, 1, 0, 0), b = vertex(640, 0, rng, 1, 256, 0), c = vertex(640, 480, rng, 1, 256, 256),
                d = vertex(0, 480, rng, 1, 0, 256);
    queue_triangle(batch, book, s, a, b, c);
    queue_triangle(batch, book, s, a, c, d);
  }
  return batch;
}

void set_rates(benchmark::State& state, size_t triangles) {
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * triangles), benchmark::Counter::kIsRate);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// args: scene (0 game-like, 1 fill-bound), scale, threads.
void BM_Processor(benchmark::State& state) {
  const DrawBatch frame = state.range(0) == 0 ? game_like_frame() : fill_bound_frame();
  const auto scale = static_cast<uint32_t>(state.range(1));
  const uint32_t width = 640 * scale, height = 480 * scale;
  WorkerPool pool(static_cast<size_t>(state.range(2)));
  std::vector<uint32_t> colour(size_t{width} * height);
  std::vector<float> depth(colour.size());
  for (auto _ : state) {
    std::fill(depth.begin(), depth.end(), std::numeric_limits<float>::infinity());
    DrawBatch batch = frame;
    glide_raster_flush(batch, RasterTarget{colour, depth, &pool, width, height, scale});
    benchmark::DoNotOptimize(colour.data());
  }
  set_rates(state, frame.triangles.size());
}

// A window and a GL 3.3 context on llvmpipe with the thread count; closed again at the end.
struct GlWindow {
  SdlLookup sdl;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::optional<GlFunctions> gl;
  template <class F>
  F* fn(const char* name) {
    return reinterpret_cast<F*>(sdl(name));
  }
  explicit GlWindow(int64_t threads) {
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    auto loaded = load_sdl3();
    if (!loaded) return;
    sdl = *loaded;
    if (!fn<decltype(SDL_Init)>("SDL_Init")(SDL_INIT_VIDEO)) return;
    auto attribute = fn<decltype(SDL_GL_SetAttribute)>("SDL_GL_SetAttribute");
    attribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    attribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    attribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    window = fn<decltype(SDL_CreateWindow)>("SDL_CreateWindow")("glide bench", 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return;
    context = fn<decltype(SDL_GL_CreateContext)>("SDL_GL_CreateContext")(window);
    if (!context) return;
    auto proc = fn<decltype(SDL_GL_GetProcAddress)>("SDL_GL_GetProcAddress");
    gl = load_gl_functions([proc](const char* name) { return reinterpret_cast<void*>(proc(name)); });
  }
  ~GlWindow() {
    if (context) fn<decltype(SDL_GL_DestroyContext)>("SDL_GL_DestroyContext")(context);
    if (window) fn<decltype(SDL_DestroyWindow)>("SDL_DestroyWindow")(window);
    if (sdl) fn<decltype(SDL_Quit)>("SDL_Quit")();
  }
};

void BM_OpenGl(benchmark::State& state) {
  GlWindow window(state.range(2));
  if (!window.gl) {
    state.SkipWithError("no GL 3.3 context");
    return;
  }
  const GlFunctions& gl = *window.gl;
  auto finish = reinterpret_cast<decltype(&glFinish)>(
      window.fn<decltype(SDL_GL_GetProcAddress)>("SDL_GL_GetProcAddress")("glFinish"));
  if (!finish) {
    state.SkipWithError("no glFinish");
    return;
  }
  auto built = glide_gl_build_program(gl, static_cast<uint32_t>(state.range(1)));
  if (auto* error = std::get_if<std::string>(&built)) {
    state.SkipWithError(error->c_str());
    return;
  }
  GlideGlRenderer& r = *std::get<std::unique_ptr<GlideGlRenderer>>(built);
  const DrawBatch frame = state.range(0) == 0 ? game_like_frame() : fill_bound_frame();
  for (auto _ : state) {
    gl_clear_buffers(r, 0, true, 0, true, 0.0f);
    glide_gl_flush(r, 0, frame.draw_calls, frame.triangles);
    finish();
  }
  set_rates(state, frame.triangles.size());
  gl_release_renderer(r);
}

void thread_counts(benchmark::internal::Benchmark* b) {
  const int64_t most = std::max<int64_t>(std::thread::hardware_concurrency(), 1);
  for (int64_t scene : {0, 1}) {
    for (int64_t scale : {1, 3}) {
      for (int64_t n = 1; n < most; n *= 2) b->Args({scene, scale, n});
      b->Args({scene, scale, most});
    }
  }
  b->ArgNames({"scene", "scale", "threads"});
}

BENCHMARK(BM_Processor)->Apply(thread_counts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGl)->Apply(thread_counts)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace recomp

int main(int argc, char** argv) {
  // Without a display the offscreen driver still gives llvmpipe a context.
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEO_DRIVER")) setenv("SDL_VIDEO_DRIVER", "offscreen", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#include "runtime/src/host/glide/glide.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/pool/worker_pool.h"
#include "runtime/src/host/video/pacing.h"
#include "runtime/src/host/video/presentation.h"
#include "runtime/src/host/video/video_state.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

constexpr uint32_t kLfbBytes = 640 * 480 * 2;
// Larger counts are garbage: reading them would exhaust host memory.
constexpr uint32_t kPolygonCap = 65536;
// SDL's XRGB8888: the buffers' top byte is 0, which as alpha would hide the picture.
constexpr uint32_t kPixelFormatXrgb8888 = 0x16161804u;

std::optional<uint64_t> read_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string_view> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string_view(v);
}

float as_float(uint32_t bits) { return std::bit_cast<float>(bits); }

GlideState* open_state(CpuContext& c) { return c.runtime->glide.get(); }

size_t thread_count() {
  if (auto text = env("RECOMP_THREADS")) {
    if (auto n = read_unsigned(*text)) return static_cast<size_t>(*n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

bool glide_frame_source(RuntimeState& runtime, GlideFrame& frame) {
  GlideState* g = runtime.glide.get();
  if (!g) return false;
  frame.frame = g->frame_number;
  if (g->gl) {
    frame.picture = PictureSource::of_texture(g->gl->targets.colour[1 - g->back]);
    return true;
  }
  const std::vector<uint32_t>& front = g->colour[1 - g->back];
  frame.picture = PictureSource::of_pixels(static_cast<GLsizei>(g->width), static_cast<GLsizei>(g->height), GL_BGRA,
                                           GL_UNSIGNED_BYTE, front.data());
  return true;
}

// Opening.
uint32_t sst_win_open(CpuContext& c, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  RuntimeState& runtime = *c.runtime;
  auto state = std::make_shared<GlideState>();
  state->scale = glide_scale_from(env("RECOMP_SCALE"));
  state->width = 640 * state->scale;
  state->height = 480 * state->scale;
  state->lfb_picture = guest_heap_alloc(c, kLfbBytes);
  // The old renderer goes first: two sets of large framebuffers need not coexist.
  if (runtime.glide && runtime.glide->gl) {
    gl_release_renderer(*runtime.glide->gl);
    runtime.glide->gl.reset();
  }
  if (runtime.video && runtime.video->mode != kModeProcessor) {
    auto built = glide_gl_build_program(runtime.video->gl, state->scale);
    if (auto* renderer = std::get_if<std::unique_ptr<GlideGlRenderer>>(&built)) {
      state->gl = std::move(*renderer);
    } else {
      std::fflush(stdout);
      std::fprintf(stderr, "Glide is drawn by the processor: %s\n", std::get<std::string>(built).c_str());
      std::fflush(stderr);
    }
  }
  std::printf("Glide at %ux%u, drawn by the %s\n", state->width, state->height,
              state->gl ? "graphics card" : "processor");
  std::fflush(stdout);
  if (!state->gl) {
    const size_t pixels = size_t{state->width} * state->height;
    state->colour[0].assign(pixels, 0);
    state->colour[1].assign(pixels, 0);
    state->depth.assign(pixels, 0.0f);
  }
  if (!runtime.glide_pool) runtime.glide_pool = std::make_shared<WorkerPool>(thread_count());
  state->pool = runtime.glide_pool;
  state->last_swap = std::chrono::steady_clock::now();
  if (runtime.video) {
    VideoState& video = *runtime.video;
    if (!state->gl && video.mode == kModeProcessor && video.renderer) {
      SDL_Texture* texture =
          video.sdl.SDL_CreateTexture(video.renderer, static_cast<SDL_PixelFormat>(kPixelFormatXrgb8888),
                                      SDL_TEXTUREACCESS_STREAMING, static_cast<int>(state->width),
                                      static_cast<int>(state->height));
      if (texture) {
        if (video.processor_texture) video.sdl.SDL_DestroyTexture(video.processor_texture);
        video.processor_texture = texture;
      }
    }
    video.glide_source = &glide_frame_source;
  }
  runtime.glide = std::move(state);
  runtime.glide_picture = &glide_front_picture;
  return 1;
}

uint32_t buffer_swap(CpuContext& c, uint32_t) {
  RuntimeState& runtime = *c.runtime;
  if (GlideState* g = open_state(c)) {
    glide_flush_batch(runtime);
    g->back = 1 - g->back;
    if (g->drew_3d) {
      g->snapshot.reset();
      g->snapshot_made = false;
    }
    if (g->gl) {
      gl_release_textures(*g->gl);
      g->statistics.card += g->gl->counters;
      g->gl->counters = {};
    }
    g->frames_drawn += 1;
    g->frame_number += 1;
    g->drew_3d = false;
    g->snapshot_applied = false;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - g->last_swap).count();
    if (elapsed > g->statistics.longest_frame || std::isnan(g->statistics.longest_frame)) {
      g->statistics.longest_frame = elapsed;
    }
    g->last_swap = now;
  }
  pace_frame(runtime);
  pump_video(runtime);
  return 0;
}

uint32_t buffer_clear(CpuContext& c, uint32_t colour, uint32_t, uint32_t depth) {
  GlideState* g = open_state(c);
  if (!g) return 0;
  glide_flush_batch(*c.runtime);
  if (g->settings.colour_write) g->drew_3d = true;
  if (g->gl) {
    const uint32_t d = depth & 0xFFFF;
    if (g->settings.colour_write || g->settings.depth_write) {
      gl_clear_buffers(*g->gl, g->back, g->settings.colour_write, colour, g->settings.depth_write,
                       d == 0xFFFF ? 0.0f : 1.0f / static_cast<float>(d));
    }
    return 0;
  }
  if (g->settings.depth_write) {
    const uint32_t d = depth & 0xFFFF;
    std::fill(g->depth.begin(), g->depth.end(),
              d == 0xFFFF ? std::numeric_limits<float>::infinity() : static_cast<float>(d));
  }
  if (g->settings.colour_write) {
    std::vector<uint32_t>& back = g->colour[g->back];
    std::fill(back.begin(), back.end(), colour & 0xFFFFFF);
  }
  return 0;
}

// Setters: each changes nothing before the first open.
template <auto Field>
uint32_t store_word(CpuContext& c, uint32_t v) {
  if (GlideState* g = open_state(c)) g->settings.*Field = v;
  return 0;
}

uint32_t clip_window(CpuContext& c, uint32_t a, uint32_t b, uint32_t x_max, uint32_t y_max) {
  if (GlideState* g = open_state(c)) {
    g->settings.clip_min_x = std::max(static_cast<int32_t>(a), 0);
    g->settings.clip_min_y = std::max(static_cast<int32_t>(b), 0);
    g->settings.clip_max_x = std::clamp(static_cast<int32_t>(x_max), 0, 640);
    g->settings.clip_max_y = std::clamp(static_cast<int32_t>(y_max), 0, 480);
  }
  return 0;
}

uint32_t colour_mask(CpuContext& c, uint32_t rgb, uint32_t) {
  if (GlideState* g = open_state(c)) g->settings.colour_write = rgb != 0;
  return 0;
}

uint32_t depth_mask(CpuContext& c, uint32_t v) {
  if (GlideState* g = open_state(c)) g->settings.depth_write = v != 0;
  return 0;
}

uint32_t alpha_blend_function(CpuContext& c, uint32_t source, uint32_t destination, uint32_t, uint32_t) {
  if (GlideState* g = open_state(c)) {
    g->settings.blend_source = source;
    g->settings.blend_destination = destination;
  }
  return 0;
}

uint32_t alpha_reference(CpuContext& c, uint32_t v) {
  if (GlideState* g = open_state(c)) g->settings.alpha_reference = static_cast<float>(v & 0xFF);
  return 0;
}

template <CombineUnit GlideSettings::*Unit>
uint32_t combine(CpuContext& c, uint32_t function, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert) {
  if (GlideState* g = open_state(c)) g->settings.*Unit = CombineUnit{function, factor, local, other, invert != 0};
  return 0;
}

uint32_t colour_combine_preset(CpuContext& c, uint32_t preset) {
  static constexpr CombineUnit kPresets[] = {
      {0, 0, 0, 0, false}, {1, 0, 1, 0, false}, {1, 0, 0, 0, false}, {3, 8, 0, 1, false},
      {3, 8, 0, 1, false}, {3, 1, 1, 1, false}, {3, 1, 0, 1, false}, {3, 8, 0, 1, false},
  };
  if (GlideState* g = open_state(c)) g->settings.colour_combine = kPresets[std::min(preset, 7u)];
  return 0;
}

uint32_t chromakey_mode(CpuContext& c, uint32_t v) {
  if (GlideState* g = open_state(c)) g->settings.chroma_keying = v != 0;
  return 0;
}

uint32_t fog_table(CpuContext& c, uint32_t address) {
  if (GlideState* g = open_state(c)) std::memcpy(g->settings.fog_table.data(), guest_span(c, address, 64), 64);
  return 0;
}

uint32_t fog_generate_linear(CpuContext& c, uint32_t address, uint32_t near_bits, uint32_t far_bits) {
  const auto table = linear_fog_table(as_float(near_bits), as_float(far_bits));
  std::memcpy(guest_span(c, address, 64), table.data(), 64);
  return 0;
}

uint32_t tex_clamp_mode(CpuContext& c, uint32_t, uint32_t s, uint32_t t) {
  if (GlideState* g = open_state(c)) {
    g->settings.clamp_s = s != 0;
    g->settings.clamp_t = t != 0;
  }
  return 0;
}

uint32_t tex_filter_mode(CpuContext& c, uint32_t, uint32_t minification, uint32_t magnification) {
  if (GlideState* g = open_state(c)) g->settings.bilinear = minification != 0 || magnification != 0;
  return 0;
}

// Textures.
uint32_t gu_tex_allocate(CpuContext& c, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t format, uint32_t,
                         uint32_t smallest, uint32_t largest, uint32_t aspect, uint32_t clamp_s, uint32_t clamp_t,
                         uint32_t minification, uint32_t magnification, uint32_t, uint32_t) {
  GlideState* g = open_state(c);
  if (!g) return 0;
  TextureAllocation a;
  a.smallest_lod = static_cast<int32_t>(smallest);
  a.largest_lod = static_cast<int32_t>(largest);
  a.aspect = static_cast<int32_t>(aspect);
  a.format = static_cast<int32_t>(format);
  a.clamp_s = clamp_s != 0;
  a.clamp_t = clamp_t != 0;
  a.bilinear = minification != 0 || magnification != 0;
  g->textures.allocations.push_back(a);
  return static_cast<uint32_t>(g->textures.allocations.size() - 1);
}

uint32_t gu_tex_mem_reset(CpuContext& c) {
  if (GlideState* g = open_state(c)) g->textures.allocations.clear();
  return 0;
}

uint32_t gu_tex_source(CpuContext& c, uint32_t id) {
  GlideState* g = open_state(c);
  if (!g || id >= g->textures.allocations.size()) return 0;
  const TextureAllocation& a = g->textures.allocations[id];
  g->textures.source = id | kAllocationKeyBit;
  g->settings.clamp_s = a.clamp_s;
  g->settings.clamp_t = a.clamp_t;
  g->settings.bilinear = a.bilinear;
  return 0;
}

uint32_t gr_tex_source(CpuContext& c, uint32_t, uint32_t start, uint32_t, uint32_t) {
  if (GlideState* g = open_state(c)) g->textures.source = start;
  return 0;
}

TextureShape read_info(const CpuContext& c, uint32_t info) {
  return TextureShape{static_cast<int32_t>(r32(c, info)), static_cast<int32_t>(r32(c, info + 4)),
                      static_cast<int32_t>(r32(c, info + 8)), static_cast<int32_t>(r32(c, info + 12))};
}

uint32_t gr_tex_download(CpuContext& c, uint32_t, uint32_t start, uint32_t, uint32_t info) {
  GlideState* g = open_state(c);
  if (!g) return 0;
  glide_raster_download_texture(c, g->textures, start, read_info(c, info), r32(c, info + 16));
  return 0;
}

uint32_t gu_tex_download(CpuContext& c, uint32_t id, uint32_t data, uint32_t) {
  GlideState* g = open_state(c);
  if (!g || id >= g->textures.allocations.size()) return 0;
  const TextureAllocation& a = g->textures.allocations[id];
  glide_raster_download_texture(c, g->textures, id | kAllocationKeyBit,
                                TextureShape{a.smallest_lod, a.largest_lod, a.aspect, a.format}, data);
  return 0;
}

uint32_t tex_download_table(CpuContext& c, uint32_t, uint32_t type, uint32_t data) {
  GlideState* g = open_state(c);
  if (!g || type != 2) return 0;
  const uint8_t* words = guest_span(c, data, 1024);
  for (size_t i = 0; i < 256; ++i) {
    uint32_t w;
    std::memcpy(&w, words + 4 * i, 4);
    g->textures.palette[i] = w & 0x00FFFFFF;
  }
  return 0;
}

uint32_t tex_memory_required(CpuContext& c, uint32_t, uint32_t info) {
  return texture_memory_required(read_info(c, info));
}

uint32_t tex_calc_memory_required(CpuContext&, uint32_t smallest, uint32_t largest, uint32_t aspect, uint32_t format) {
  return texture_memory_required(TextureShape{static_cast<int32_t>(smallest), static_cast<int32_t>(largest),
                                              static_cast<int32_t>(aspect), static_cast<int32_t>(format)});
}

// Queries.
uint32_t query_hardware(CpuContext& c, uint32_t address) {
  static constexpr uint32_t kWords[] = {1, 0, 4, 2, 1, 0, 1, 4};
  for (uint32_t i = 0; i < 8; ++i) w32(c, address + 4 * i, kWords[i]);
  return 1;
}

uint32_t query_boards(CpuContext& c, uint32_t address) {
  w32(c, address, 1);
  return 1;
}

uint32_t screen_width(CpuContext&) { return 640; }
uint32_t screen_height(CpuContext&) { return 480; }
uint32_t texture_memory_top(CpuContext&, uint32_t) { return 0x400000; }

// Drawing.
GlideVertex from_host(const GlideHostVertex& h) { return GlideVertex{h.x, h.y, h.r, h.g, h.b, h.a, h.oow, h.sow, h.tow}; }

void queue_fan(CpuContext& c, const std::vector<GlideVertex>& v) {
  GlideState* g = open_state(c);
  if (!g || v.size() < 3) return;
  for (size_t i = 1; i + 1 < v.size(); ++i) queue_triangle(g->batch, g->textures, g->settings, v[0], v[i], v[i + 1]);
}

bool over_cap(uint32_t count) {
  if (count <= kPolygonCap) return false;
  static bool noted = false;
  if (!noted) {
    noted = true;
    std::printf("glide: a polygon of %u vertices is not drawn\n", count);
    std::fflush(stdout);
  }
  return true;
}

uint32_t draw_triangle(CpuContext& c, uint32_t a, uint32_t b, uint32_t d) {
  queue_fan(c, {read_glide_vertex(c, a), read_glide_vertex(c, b), read_glide_vertex(c, d)});
  return 0;
}

uint32_t aa_draw_triangle(CpuContext& c, uint32_t a, uint32_t b, uint32_t d, uint32_t, uint32_t, uint32_t) {
  return draw_triangle(c, a, b, d);
}

uint32_t draw_polygon(CpuContext& c, uint32_t count, uint32_t indices, uint32_t vertices) {
  if (over_cap(count)) return 0;
  std::vector<GlideVertex> v;
  for (const GlideHostVertex& h : convert_glide_vertices(c, indices, vertices, 0, count)) v.push_back(from_host(h));
  queue_fan(c, v);
  return 0;
}

uint32_t draw_polygon_list(CpuContext& c, uint32_t count, uint32_t vertices) {
  if (over_cap(count)) return 0;
  std::vector<GlideVertex> v;
  v.reserve(count);
  for (uint32_t k = 0; k < count; ++k) v.push_back(read_glide_vertex(c, vertices + 60 * k));
  queue_fan(c, v);
  return 0;
}

// The linear frame buffer: a 640 x 480 RGB565 picture in guest memory over the real buffers.
constexpr uint16_t kLfbKey = 0xF81F;
constexpr uint32_t kLfbPixels = 640 * 480;

bool lfb_trace() {
  const char* v = std::getenv("RECOMP_TRACE");
  return v && std::string_view(v) == "lfb";
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

uint32_t rgb565_to_xrgb(uint16_t p) {
  const uint32_t r = (p >> 11) * 255u / 31u;
  const uint32_t g = ((p >> 5) & 0x3F) * 255u / 63u;
  const uint32_t b = (p & 0x1F) * 255u / 31u;
  return r << 16 | g << 8 | b;
}

struct LfbWriteBack {
  std::mutex lock;
  std::vector<uint32_t> jobs;  // first LFB row of each job
  const uint16_t* picture = nullptr;
  uint32_t* colour = nullptr;
  uint32_t width = 0;
  uint32_t scale = 1;
};

constexpr uint32_t kLfbRowsPerJob = 8;

// Each job writes only the surface rows of its own LFB rows.
void lfb_write_back_rows(LfbWriteBack& work, uint32_t first_row) {
  const uint32_t s = work.scale;
  std::vector<uint32_t> run;
  for (uint32_t r = first_row; r < first_row + kLfbRowsPerJob && r < 480; ++r) {
    const uint16_t* row = work.picture + size_t{r} * 640;
    for (uint32_t x = 0; x < 640;) {
      if (row[x] == kLfbKey) {
        ++x;
        continue;
      }
      const uint32_t start = x;
      run.clear();
      for (; x < 640 && row[x] != kLfbKey; ++x) run.insert(run.end(), s, rgb565_to_xrgb(row[x]));
      for (uint32_t k = 0; k < s; ++k) {
        uint32_t* out = work.colour + (size_t{r} * s + k) * work.width + size_t{start} * s;
        std::copy(run.begin(), run.end(), out);
      }
    }
  }
}

void lfb_job_entry(void* data) {
  LfbWriteBack& work = *static_cast<LfbWriteBack*>(data);
  for (;;) {
    uint32_t row;
    {
      std::lock_guard guard(work.lock);
      if (work.jobs.empty()) return;
      row = work.jobs.back();
      work.jobs.pop_back();
    }
    lfb_write_back_rows(work, row);
  }
}

GlideState& lfb_state(CpuContext& c) {
  GlideState* g = open_state(c);
  if (!g) stop("Glide isn't open");
  return *g;
}

uint32_t lfb_lock(CpuContext& c, uint32_t type, uint32_t buffer, uint32_t mode, uint32_t origin, uint32_t,
                  uint32_t info) {
  GlideState* open = open_state(c);
  if (lfb_trace()) {
    std::printf("lfb lock kind %d buffer %d mode %d origin %d frame %llu 3d %s queued %s\n", static_cast<int32_t>(type),
                static_cast<int32_t>(buffer), static_cast<int32_t>(mode), static_cast<int32_t>(origin),
                static_cast<unsigned long long>(open ? open->frames_drawn : 0),
                open && open->drew_3d ? "true" : "false", open && !open->batch.triangles.empty() ? "true" : "false");
    std::fflush(stdout);
  }
  GlideState& g = lfb_state(c);
  const auto start = std::chrono::steady_clock::now();
  glide_flush_batch(*c.runtime);
  const bool write = (type & 1) != 0;
  const uint32_t front = 1 - g.back;
  if (write && buffer != 0 && !g.drew_3d && !g.snapshot_applied) {
    g.snapshot_applied = true;
    if (g.gl) {
      if (!g.snapshot_made) {
        gl_make_snapshot(*g.gl, front, g.gl_cursor_region);
        g.snapshot_made = true;
      }
      gl_apply_snapshot(*g.gl, g.back);
    } else {
      if (!g.snapshot) {
        std::vector<uint32_t> copy = g.colour[front];
        const CursorRegion& region = g.cursor_region;
        if (region.width > 0) {
          const size_t rows = region.pixels.size() / region.width;
          for (size_t y = 0; y < rows; ++y) {
            std::copy_n(region.pixels.begin() + static_cast<ptrdiff_t>(y * region.width), region.width,
                        copy.begin() + static_cast<ptrdiff_t>((region.y + y) * g.width + region.x));
          }
        }
        g.snapshot = std::move(copy);
      }
      g.colour[g.back] = *g.snapshot;
    }
  }
  uint8_t* picture = guest_span(c, g.lfb_picture, kLfbBytes);
  if (write) {
    for (uint32_t i = 0; i < kLfbPixels; ++i) std::memcpy(picture + 2 * i, &kLfbKey, 2);
  } else {
    const uint32_t source = buffer != 0 ? g.back : front;
    if (g.gl) {
      gl_read_lfb(*g.gl, source, picture);
    } else {
      const std::vector<uint32_t>& colour = g.colour[source];
      for (uint32_t r = 0; r < 480; ++r) {
        for (uint32_t x = 0; x < 640; ++x) {
          const uint32_t p = colour[size_t{r} * g.scale * g.width + size_t{x} * g.scale];
          const auto v = static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
          std::memcpy(picture + 2 * (size_t{r} * 640 + x), &v, 2);
        }
      }
    }
  }
  w32(c, info + 4, g.lfb_picture);
  w32(c, info + 8, 1280);
  w32(c, info + 12, 0);
  w32(c, info + 16, 0);
  g.statistics.lfb_seconds += seconds_since(start);
  g.statistics.lfb_locks += 1;
  return 1;
}

uint32_t lfb_unlock(CpuContext& c, uint32_t type, uint32_t buffer) {
  if ((type & 1) == 0) return 1;
  GlideState& g = lfb_state(c);
  const auto start = std::chrono::steady_clock::now();
  glide_flush_batch(*c.runtime);
  const uint32_t target = buffer != 0 ? g.back : 1 - g.back;
  if (buffer == 0) g.frame_number += 1;
  if (buffer != 0 && g.drew_3d) {
    const CursorBox box = cursor_box(c.runtime->cursor.x, c.runtime->cursor.y, g.scale, g.width, g.height);
    if (g.gl) {
      g.gl_cursor_region = GlCursorRegion{box.width > 0 && box.height > 0, box.x, box.y, box.width, box.height};
      if (g.gl_cursor_region.present) gl_save_cursor_region(*g.gl, target, g.gl_cursor_region);
    } else {
      CursorRegion region{box.x, box.y, box.width, {}};
      region.pixels.reserve(size_t{box.width} * box.height);
      const std::vector<uint32_t>& colour = g.colour[target];
      for (uint32_t y = box.y; y < box.y + box.height; ++y) {
        const auto from = colour.begin() + static_cast<ptrdiff_t>(size_t{y} * g.width + box.x);
        region.pixels.insert(region.pixels.end(), from, from + box.width);
      }
      g.cursor_region = std::move(region);
    }
  }
  const uint8_t* picture = guest_span(c, g.lfb_picture, kLfbBytes);
  std::vector<uint16_t> pixels(kLfbPixels);
  std::memcpy(pixels.data(), picture, kLfbBytes);
  if (lfb_trace()) {
    const std::vector<uint64_t> written = written_lfb_pixels(pixels, 0, kLfbPixels);
    uint64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!written.empty()) {
      x0 = y0 = UINT64_MAX;
      for (uint64_t i : written) {
        x0 = std::min(x0, i % 640);
        x1 = std::max(x1, i % 640);
        y0 = std::min(y0, i / 640);
        y1 = std::max(y1, i / 640);
      }
    }
    std::printf("lfb unlock buffer %d: %zu pixels written, x %llu-%llu, y %llu-%llu\n", static_cast<int32_t>(buffer),
                written.size(), static_cast<unsigned long long>(x0), static_cast<unsigned long long>(x1),
                static_cast<unsigned long long>(y0), static_cast<unsigned long long>(y1));
    std::fflush(stdout);
  }
  if (g.gl) {
    gl_write_lfb(*g.gl, target, pixels.data());
  } else {
    LfbWriteBack work;
    work.picture = pixels.data();
    work.colour = g.colour[target].data();
    work.width = g.width;
    work.scale = g.scale;
    for (uint32_t row = 0; row < 480; row += kLfbRowsPerJob) work.jobs.push_back(row);
    if (g.pool && g.pool->workers() > 0) {
      pool_run(*g.pool, &lfb_job_entry, &work);
    } else {
      lfb_job_entry(&work);
    }
  }
  g.statistics.lfb_seconds += seconds_since(start);
  return 1;
}

template <uint32_t N>
void generic_stub(CpuContext& c) {
  c.eax = 0;
  ret(c, N);
}

template <size_t... K>
constexpr std::array<GuestApiHandler, 17> make_stubs(std::index_sequence<K...>) {
  return {&generic_stub<static_cast<uint32_t>(K * 4)>...};
}

constexpr std::array<GuestApiHandler, 17> kStubs = make_stubs(std::make_index_sequence<17>{});

struct Named {
  std::string_view name;
  GuestApiHandler handler;
};

const Named kGlide[] = {
    {"_grSstQueryHardware@4", std_handler<&query_hardware, 4>},
    {"_grSstQueryBoards@4", std_handler<&query_boards, 4>},
    {"_grSstScreenWidth@0", std_handler<&screen_width, 0>},
    {"_grSstScreenHeight@0", std_handler<&screen_height, 0>},
    {"_grSstWinOpen@28", std_handler<&sst_win_open, 28>},
    {"_grBufferSwap@4", std_handler<&buffer_swap, 4>},
    {"_grBufferClear@12", std_handler<&buffer_clear, 12>},
    {"_grClipWindow@16", std_handler<&clip_window, 16>},
    {"_grCullMode@4", std_handler<&store_word<&GlideSettings::cull_mode>, 4>},
    {"_grColorMask@8", std_handler<&colour_mask, 8>},
    {"_grDepthMask@4", std_handler<&depth_mask, 4>},
    {"_grDepthBufferMode@4", std_handler<&store_word<&GlideSettings::depth_mode>, 4>},
    {"_grDepthBufferFunction@4", std_handler<&store_word<&GlideSettings::depth_function>, 4>},
    {"_grAlphaBlendFunction@16", std_handler<&alpha_blend_function, 16>},
    {"_grAlphaTestFunction@4", std_handler<&store_word<&GlideSettings::alpha_test_function>, 4>},
    {"_grAlphaTestReferenceValue@4", std_handler<&alpha_reference, 4>},
    {"_grColorCombine@20", std_handler<&combine<&GlideSettings::colour_combine>, 20>},
    {"_grAlphaCombine@20", std_handler<&combine<&GlideSettings::alpha_combine>, 20>},
    {"_guColorCombineFunction@4", std_handler<&colour_combine_preset, 4>},
    {"_grConstantColorValue@4", std_handler<&store_word<&GlideSettings::constant_colour>, 4>},
    {"_grChromakeyMode@4", std_handler<&chromakey_mode, 4>},
    {"_grChromakeyValue@4", std_handler<&store_word<&GlideSettings::chroma_value>, 4>},
    {"_grFogMode@4", std_handler<&store_word<&GlideSettings::fog_mode>, 4>},
    {"_grFogColorValue@4", std_handler<&store_word<&GlideSettings::fog_colour>, 4>},
    {"_grFogTable@4", std_handler<&fog_table, 4>},
    {"_guFogGenerateLinear@12", std_handler<&fog_generate_linear, 12>},
    {"_grTexClampMode@12", std_handler<&tex_clamp_mode, 12>},
    {"_grTexFilterMode@12", std_handler<&tex_filter_mode, 12>},
    {"_grTexSource@16", std_handler<&gr_tex_source, 16>},
    {"_guTexSource@4", std_handler<&gu_tex_source, 4>},
    {"_grTexDownloadMipMap@16", std_handler<&gr_tex_download, 16>},
    {"_guTexDownloadMipMap@12", std_handler<&gu_tex_download, 12>},
    {"_guTexAllocateMemory@60", std_handler<&gu_tex_allocate, 60>},
    {"_guTexMemReset@0", std_handler<&gu_tex_mem_reset, 0>},
    {"_grTexDownloadTable@12", std_handler<&tex_download_table, 12>},
    {"_grTexMinAddress@4", kStubs[1]},
    {"_grTexMaxAddress@4", std_handler<&texture_memory_top, 4>},
    {"_guTexMemQueryAvail@4", std_handler<&texture_memory_top, 4>},
    {"_grTexTextureMemRequired@8", std_handler<&tex_memory_required, 8>},
    {"_grTexCalcMemRequired@16", std_handler<&tex_calc_memory_required, 16>},
    {"_grDrawTriangle@12", std_handler<&draw_triangle, 12>},
    {"_grAADrawTriangle@24", std_handler<&aa_draw_triangle, 24>},
    {"_grDrawPolygon@12", std_handler<&draw_polygon, 12>},
    {"_grDrawPlanarPolygon@12", std_handler<&draw_polygon, 12>},
    {"_grAADrawPolygon@12", std_handler<&draw_polygon, 12>},
    {"_grDrawPolygonVertexList@8", std_handler<&draw_polygon_list, 8>},
    {"_grDrawPlanarPolygonVertexList@8", std_handler<&draw_polygon_list, 8>},
    {"_grAADrawPolygonVertexList@8", std_handler<&draw_polygon_list, 8>},
    {"_grLfbLock@24", std_handler<&lfb_lock, 24>},
    {"_grLfbUnlock@8", std_handler<&lfb_unlock, 8>},
};

}  // namespace

CursorBox cursor_box(uint32_t cx, uint32_t cy, uint32_t scale, uint32_t width, uint32_t height) {
  const int64_t s = scale;
  const int64_t x0 = std::max<int64_t>(int64_t{cx} - 16, 0) * s;
  const int64_t y0 = std::max<int64_t>(int64_t{cy} - 16, 0) * s;
  const int64_t x1 = std::min<int64_t>((int64_t{cx} + 32) * s, width);
  const int64_t y1 = std::min<int64_t>((int64_t{cy} + 48) * s, height);
  CursorBox box;
  box.x = static_cast<uint32_t>(std::min<int64_t>(x0, width));
  box.y = static_cast<uint32_t>(std::min<int64_t>(y0, height));
  box.width = static_cast<uint32_t>(std::max<int64_t>(x1 - x0, 0));
  box.height = static_cast<uint32_t>(std::max<int64_t>(y1 - y0, 0));
  return box;
}

std::optional<GlPicture> glide_front_picture(RuntimeState& runtime) {
  GlideState* g = runtime.glide.get();
  if (!g) return std::nullopt;
  GlPicture picture{static_cast<int32_t>(g->width), static_cast<int32_t>(g->height), {}};
  if (g->gl) {
    const GlColourBuffer read = read_back_colour_buffer(*g->gl, 1 - g->back);
    if (read.pixels.empty()) return std::nullopt;
    picture.rgb = xrgb8888_to_rgb888(read.pixels);
  } else {
    picture.rgb = xrgb8888_to_rgb888(g->colour[1 - g->back]);
  }
  // A buffer not drawn yet (or not the surface's size) is no picture: the next source shows.
  if (picture.rgb.size() != uint64_t{g->width} * g->height * 3 || picture.rgb.empty()) return std::nullopt;
  return picture;
}

uint32_t glide_scale_from(std::optional<std::string_view> text) {
  if (!text) return 3;
  const auto n = read_unsigned(*text);
  if (!n) return 3;
  return static_cast<uint32_t>(std::clamp<uint64_t>(*n, 1, 6));
}

std::array<uint8_t, 64> linear_fog_table(float near_w, float far_w) {
  std::array<uint8_t, 64> table{};
  for (int j = 0; j < 64; ++j) {
    const float w = static_cast<float>(std::ldexp(1.0, 3 + j / 4)) / static_cast<float>(8 - j % 4);
    float f = (w - near_w) / (far_w - near_w);
    f = f > 0.0f ? std::min(f, 1.0f) : 0.0f;
    const float v = f * 255.0f;
    table[static_cast<size_t>(j)] = static_cast<uint8_t>(v > 0.0f ? std::min(v, 255.0f) : 0.0f);
  }
  return table;
}

void glide_flush_batch(RuntimeState& runtime) {
  GlideState* g = runtime.glide.get();
  if (!g || g->batch.triangles.empty()) return;
  const auto start = std::chrono::steady_clock::now();
  g->drew_3d = true;
  if (g->gl) {
    glide_gl_flush(*g->gl, g->back, g->batch.draw_calls, g->batch.triangles);
    g->batch.draw_calls.clear();
    g->batch.triangles.clear();
  } else {
    glide_raster_flush(g->batch,
                       RasterTarget{g->colour[g->back], g->depth, g->pool.get(), g->width, g->height, g->scale});
  }
  g->statistics.flush_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

GuestApiHandler glide_generic_stub(std::string_view name) {
  const size_t at = name.rfind('@');
  if (at == std::string_view::npos) return nullptr;
  const auto n = read_unsigned(name.substr(at + 1));
  if (!n || *n % 4 != 0 || *n > 64) return nullptr;
  return kStubs[static_cast<size_t>(*n / 4)];
}

GuestApiHandler resolve_glide2x(std::string_view name) {
  for (const Named& n : kGlide) {
    if (n.name == name) return n.handler;
  }
  return glide_generic_stub(name);
}

}  // namespace recomp

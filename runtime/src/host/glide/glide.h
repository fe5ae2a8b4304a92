#pragma once
// The glide2x.dll that the engine imports: state, setters, textures, drawing and swaps.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/src/host/glide_gl/glide_gl.h"
#include "runtime/src/host/glide_raster/glide_batch.h"
#include "runtime/src/host/mod/import_binding.h"
#include "runtime/src/host/opengl/gl_video.h"

namespace recomp {

struct RuntimeState;
class WorkerPool;

struct GlideStatistics {
  double flush_seconds = 0;
  double lfb_seconds = 0;
  double lfb_locks = 0;
  double longest_frame = 0;
  GlideGlCounters card;  // the card renderer's frames since the last report
};

// The 3D picture saved around the guest cursor (processor road), in surface pixels.
struct CursorRegion {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  std::vector<uint32_t> pixels;  // rows of `width` pixels
};

struct GlideState {
  // Processor road only; with the graphics card the pictures live in its framebuffers.
  std::vector<uint32_t> colour[2];  // 0x00RRGGBB, row-major from the top left
  std::vector<float> depth;         // w of the pixel last written
  std::unique_ptr<GlideGlRenderer> gl;  // present exactly when the graphics card draws
  uint32_t back = 0;
  TextureBook textures;
  GlideSettings settings;
  DrawBatch batch;
  uint32_t lfb_picture = 0;  // guest address of the 640 x 480 RGB565 picture
  std::optional<std::vector<uint32_t>> snapshot;  // processor road: the last 3D picture, cursor area restored
  CursorRegion cursor_region;
  GlCursorRegion gl_cursor_region;
  bool drew_3d = false;
  bool snapshot_made = false;
  bool snapshot_applied = false;
  uint32_t scale = 3;
  uint32_t width = 1920;
  uint32_t height = 1440;
  std::shared_ptr<WorkerPool> pool;  // one per process, shared by every open
  uint64_t frames_drawn = 0;
  uint64_t frame_number = 0;
  std::chrono::steady_clock::time_point last_swap;
  GlideStatistics statistics;
};

GuestApiHandler resolve_glide2x(std::string_view name);
// The stub for a decorated name's "@N" (N a multiple of 4 up to 64), else none.
GuestApiHandler glide_generic_stub(std::string_view name);

// The surface scale from RECOMP_SCALE's text (absent: unset).
uint32_t glide_scale_from(std::optional<std::string_view> text);
// Draws the queued triangles into the back buffer.
void glide_flush_batch(RuntimeState& runtime);
// The front buffer as RGB bytes, rows top-down (Glide's row 0 first); none before the first open.
std::optional<GlPicture> glide_front_picture(RuntimeState& runtime);
// The rectangle saved around a cursor at (cx, cy) in 640 x 480 units, cut at the surface.
struct CursorBox {
  uint32_t x = 0, y = 0, width = 0, height = 0;
};
CursorBox cursor_box(uint32_t cx, uint32_t cy, uint32_t scale, uint32_t width, uint32_t height);
// A linear fog table for (near, far).
std::array<uint8_t, 64> linear_fog_table(float near_w, float far_w);

}  // namespace recomp

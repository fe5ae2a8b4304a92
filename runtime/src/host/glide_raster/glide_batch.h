#pragma once
// Queued Glide triangles with their state snapshots, and the banded processor flush.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "runtime/src/host/glide_raster/glide_settings.h"
#include "runtime/src/host/glide_raster/glide_texture.h"
#include "runtime/src/host/video/conversions.h"

namespace recomp {

class WorkerPool;
namespace glide_span {
struct Prepared;
}

// x, y in 640 x 480 units; r, g, b, a 0..255; oow, sow, tow.
struct GlideVertex {
  float x = 0, y = 0, r = 0, g = 0, b = 0, a = 0, oow = 0, sow = 0, tow = 0;
};

struct DrawCall {
  std::shared_ptr<const GlideTexture> texture;
  GlideSettings settings;
};

struct QueuedTriangle {
  uint32_t draw_call = 0;
  GlideVertex v[3];
};

struct DrawBatch {
  std::vector<DrawCall> draw_calls;
  std::vector<QueuedTriangle> triangles;
};

// Removes Glide's snap bias: values of 393216.0 or more lose 786432.0.
float remove_snap_bias(float v);
// The 60-byte guest vertex record at address (wrapping modulo 2^32).
GlideVertex read_glide_vertex(const CpuContext& c, uint32_t address);

// Queues one triangle; merges only with the last draw call.
void queue_triangle(DrawBatch& batch, const TextureBook& book, const GlideSettings& settings, const GlideVertex& v0,
                    const GlideVertex& v1, const GlideVertex& v2);

struct RasterTarget {
  std::span<uint32_t> colour;
  std::span<float> depth;
  WorkerPool* pool = nullptr;  // none: the caller draws alone
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t scale = 1;
};

// How a flush cuts the surface. The pool joins when the triangles' bounding boxes, clipped to the
// surface and summed, cover kThreadedArea pixels or more: below that the hand-over to the workers
// costs more than it saves, and a few large triangles still deserve every thread.
inline constexpr uint64_t kThreadedArea = 32768;
struct BandPlan {
  uint64_t threads = 1;
  uint64_t rows_per_band = 1;
  uint64_t bands = 0;
};
// Surface pixels under the queued triangles' bounding boxes (positions times the scale).
uint64_t covered_area(const DrawBatch& batch, uint64_t width, uint64_t height, double scale);
BandPlan plan_bands(uint64_t covered, uint64_t workers, uint64_t width, uint64_t height);

// Draws every queued triangle into the target and empties the batch.
void glide_raster_flush(DrawBatch& batch, const RasterTarget& target);

// One triangle into one band (the pixel pipeline).
void draw_triangle_in_band(const RasterBand& band, const QueuedTriangle& triangle, const DrawCall& call);

// The same with the draw call's settings already resolved (once per flush).
glide_span::Prepared prepare_draw_call(const DrawCall& call);
void draw_prepared_triangle(const RasterBand& band, const QueuedTriangle& triangle, const DrawCall& call,
                            const glide_span::Prepared& prepared);

// Tests only: forces the general per-pixel path where the fast case would apply.
void glide_raster_force_general_path(bool on);

// Tests only: the lane width of the span routines; automatic takes AVX2 when the processor has it.
enum class GlideSimd { automatic, scalar, sse2, avx2 };
void glide_raster_use_simd(GlideSimd simd);
bool glide_raster_has_avx2();

}  // namespace recomp

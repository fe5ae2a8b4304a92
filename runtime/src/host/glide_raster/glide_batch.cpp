#include "runtime/src/host/glide_raster/glide_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/glide_raster/glide_span.h"
#include "runtime/src/host/pool/worker_pool.h"
#include "runtime/src/sys/stop.h"

namespace recomp {

bool same_settings(const GlideSettings& a, const GlideSettings& b) {
  auto same_unit = [](const CombineUnit& x, const CombineUnit& y) {
    return x.function == y.function && x.factor == y.factor && x.local == y.local && x.other == y.other &&
           x.invert == y.invert;
  };
  return a.fog_table == b.fog_table && a.clip_min_x == b.clip_min_x && a.clip_min_y == b.clip_min_y &&
         a.clip_max_x == b.clip_max_x && a.clip_max_y == b.clip_max_y && a.blend_source == b.blend_source &&
         a.blend_destination == b.blend_destination && a.constant_colour == b.constant_colour &&
         a.cull_mode == b.cull_mode && a.depth_mode == b.depth_mode && a.depth_function == b.depth_function &&
         a.alpha_test_function == b.alpha_test_function && a.alpha_reference == b.alpha_reference &&
         a.chroma_value == b.chroma_value && a.fog_mode == b.fog_mode && a.fog_colour == b.fog_colour &&
         same_unit(a.colour_combine, b.colour_combine) && same_unit(a.alpha_combine, b.alpha_combine) &&
         a.clamp_s == b.clamp_s && a.clamp_t == b.clamp_t && a.depth_write == b.depth_write &&
         a.colour_write == b.colour_write && a.chroma_keying == b.chroma_keying && a.bilinear == b.bilinear;
}

float remove_snap_bias(float v) { return v >= 393216.0f ? v - 786432.0f : v; }

GlideVertex read_glide_vertex(const CpuContext& c, uint32_t address) {
  auto f = [&](uint32_t offset) {
    const uint32_t bits = r32(c, address + offset);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  };
  GlideVertex v;
  v.x = remove_snap_bias(f(0));
  v.y = remove_snap_bias(f(4));
  v.r = f(12);
  v.g = f(16);
  v.b = f(20);
  v.a = f(28);
  v.oow = f(32);
  v.sow = f(36);
  v.tow = f(40);
  return v;
}

void queue_triangle(DrawBatch& batch, const TextureBook& book, const GlideSettings& settings, const GlideVertex& v0,
                    const GlideVertex& v1, const GlideVertex& v2) {
  std::shared_ptr<const GlideTexture> texture;
  if (book.source) {
    auto it = book.cache.find(*book.source);
    if (it != book.cache.end()) texture = it->second;
  }
  const bool reuse = !batch.draw_calls.empty() && batch.draw_calls.back().texture == texture &&
                     same_settings(batch.draw_calls.back().settings, settings);
  if (!reuse) batch.draw_calls.push_back(DrawCall{std::move(texture), settings});
  QueuedTriangle t;
  t.draw_call = static_cast<uint32_t>(batch.draw_calls.size() - 1);
  t.v[0] = v0;
  t.v[1] = v1;
  t.v[2] = v2;
  batch.triangles.push_back(t);
}

uint64_t covered_area(const DrawBatch& batch, uint64_t width, uint64_t height, double scale) {
  double total = 0;
  const double w = static_cast<double>(width), h = static_cast<double>(height);
  for (const QueuedTriangle& t : batch.triangles) {
    const double x0 = std::max(std::floor(std::min({double{t.v[0].x}, double{t.v[1].x}, double{t.v[2].x}}) * scale), 0.0);
    const double x1 = std::min(std::ceil(std::max({double{t.v[0].x}, double{t.v[1].x}, double{t.v[2].x}}) * scale), w);
    const double y0 = std::max(std::floor(std::min({double{t.v[0].y}, double{t.v[1].y}, double{t.v[2].y}}) * scale), 0.0);
    const double y1 = std::min(std::ceil(std::max({double{t.v[0].y}, double{t.v[1].y}, double{t.v[2].y}}) * scale), h);
    if (x0 < x1 && y0 < y1) total += (x1 - x0) * (y1 - y0);  // NaN boxes count nothing
  }
  return total >= 1.8e19 ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(total);
}

BandPlan plan_bands(uint64_t covered, uint64_t workers, uint64_t width, uint64_t height) {
  BandPlan plan;
  plan.threads = covered >= kThreadedArea ? workers + 1 : 1;
  plan.rows_per_band = std::max<uint64_t>(height / (4 * plan.threads), 1);
  (void)width;
  plan.bands = (height + plan.rows_per_band - 1) / plan.rows_per_band;
  return plan;
}

namespace {

struct BandWork {
  std::mutex lock;
  std::vector<RasterBand> jobs;
  const DrawBatch* batch = nullptr;
  std::vector<glide_span::Prepared> prepared;  // one per draw call
};

void draw_band(const RasterBand& band, const BandWork& work) {
  const DrawBatch& batch = *work.batch;
  const double first = static_cast<double>(band.first_row);
  const double end = static_cast<double>(band.first_row + band.rows);
  const double s = band.scale;
  for (const QueuedTriangle& t : batch.triangles) {
    if (t.draw_call >= batch.draw_calls.size()) stop("a queued triangle names a missing draw call");
    const double low = std::min({double{t.v[0].y}, double{t.v[1].y}, double{t.v[2].y}}) * s;
    const double high = std::max({double{t.v[0].y}, double{t.v[1].y}, double{t.v[2].y}}) * s;
    if (end <= low || first > high) continue;
    draw_prepared_triangle(band, t, batch.draw_calls[t.draw_call], work.prepared[t.draw_call]);
  }
}

void glide_raster_band(void* data) {
  BandWork& work = *static_cast<BandWork*>(data);
  for (;;) {
    RasterBand band;
    {
      std::lock_guard guard(work.lock);
      if (work.jobs.empty()) return;
      band = work.jobs.back();
      work.jobs.pop_back();
    }
    draw_band(band, work);
  }
}

}  // namespace

void glide_raster_flush(DrawBatch& batch, const RasterTarget& target) {
  const uint64_t workers = target.pool ? target.pool->workers() : 0;
  const BandPlan plan =
      plan_bands(covered_area(batch, target.width, target.height, target.scale), workers, target.width, target.height);
  BandWork work;
  work.batch = &batch;
  work.prepared.reserve(batch.draw_calls.size());
  for (const DrawCall& call : batch.draw_calls) work.prepared.push_back(prepare_draw_call(call));
  work.jobs = cut_frame_bands(target.colour, target.depth, target.width, plan.rows_per_band, target.height,
                              target.scale, plan.bands);
  if (plan.threads == 1 || !target.pool) {
    glide_raster_band(&work);
  } else {
    pool_run(*target.pool, &glide_raster_band, &work);
  }
  batch.draw_calls.clear();
  batch.triangles.clear();
}

}  // namespace recomp

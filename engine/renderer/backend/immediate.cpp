// Immediate-mode batch building: a current colour and texture coordinates that the vertexes
// take over, and strips closed into triangles. No limit checks: callers add a handful of vertexes.
#include "engine/globals.h"
#include "engine/renderer/backend/batches.h"
#include "engine/renderer/backend/batches_internal.h"
#include "engine/services.h"

namespace recomp::engine {

namespace immediate {

using batches::set_tess;
using batches::tess;
using batches::tess_int;
using batches::TB;

void add_vertex(CpuContext& c, double x, double y, double z) {
  const int32_t n = tess_int(c, TB::kNumVertexes);
  const auto i = static_cast<uint32_t>(n);
  const uint32_t at = batches::position(n);
  stf(c, at, x);
  stf(c, at + 4, y);
  stf(c, at + 8, z);
  const uint32_t coords = tess(TB::kTexCoords) + 16 * i;
  w32(c, coords, r32(c, kImmediateS));
  w32(c, coords + 4, r32(c, kImmediateT));
  w32(c, tess(TB::kVertexColors) + 4 * i, r32(c, kImmediateColor));
  set_tess(c, TB::kNumVertexes, n + 1);
  set_tess(c, TB::kVertexColorsSet, 1);
}

// The strip triangle i over the vertexes from `first`, in GL's strip winding.
void put_strip_triangle(CpuContext& c, int32_t first, int32_t i) {
  const int32_t slot = tess_int(c, TB::kNumIndexes);
  const int32_t odd = i & 1;
  w32(c, batches::index_slot(slot), static_cast<uint32_t>(first + i + odd));
  w32(c, batches::index_slot(slot + 1), static_cast<uint32_t>(first + i - odd + 1));
  w32(c, batches::index_slot(slot + 2), static_cast<uint32_t>(first + i + 2));
  set_tess(c, TB::kNumIndexes, slot + 3);
}

// A component times a scale, truncated as the C runtime does; only the low byte is kept.
uint8_t colour_byte(const CpuContext& c, double value, double scale) {
  return static_cast<uint8_t>(batches::truncate(c, value * scale));
}

}  // namespace immediate

void StartImmediateBatch(CpuContext& c, uint32_t shader, int32_t fog) { call_c<void, kStartBatch>(c, shader, fog); }

void FlushBatchAsStrip(CpuContext& c) {
  const int32_t n = immediate::tess_int(c, immediate::TB::kNumVertexes);
  for (int32_t i = 0; i + 2 < n; ++i) immediate::put_strip_triangle(c, 0, i);
  call_c<void, kFlushBatch>(c);
}

void BeginBatchStrip(CpuContext& c) { w32(c, kStripFirstVertex, r32(c, immediate::tess(immediate::TB::kNumVertexes))); }

void EndBatchStrip(CpuContext& c) {
  const auto first = static_cast<int32_t>(r32(c, kStripFirstVertex));
  const int32_t k = immediate::tess_int(c, immediate::TB::kNumVertexes) - first;
  if (k < 3) {
    immediate::set_tess(c, immediate::TB::kNumVertexes, first);
    return;
  }
  for (int32_t i = 0; i <= k - 3; ++i) immediate::put_strip_triangle(c, first, i);
}

void AddBatchVertexV(CpuContext& c, uint32_t point) {
  immediate::add_vertex(c, ldf(c, point), ldf(c, point + 4), ldf(c, point + 8));
}

void AddBatchVertex3(CpuContext& c, float x, float y, float z) { immediate::add_vertex(c, x, y, z); }

void AddBatchVertex2(CpuContext& c, float x, float y) { immediate::add_vertex(c, x, y, 0.0); }

void SetBatchColor(CpuContext& c, float r, float g, float b, float a) {
  const double level = static_cast<int32_t>(r32(c, kOverbrightScaleByte));
  const double full = ldf(c, kColorByteScale);
  w8(c, kImmediateColor, immediate::colour_byte(c, r, level));
  w8(c, kImmediateColor + 1, immediate::colour_byte(c, g, level));
  w8(c, kImmediateColor + 2, immediate::colour_byte(c, b, level));
  w8(c, kImmediateColor + 3, immediate::colour_byte(c, a, full));
}

void SetBatchTexCoords(CpuContext& c, float s, float t) {
  store(c, kImmediateS, s);
  store(c, kImmediateT, t);
}

}  // namespace recomp::engine

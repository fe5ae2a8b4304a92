// Fading vertex strips: ribbons of point pairs stamped with times, queued once per view as draw
// surfaces of the world and drawn as one triangle strip whose pairs fade as the strip's clock
// passes their stamps.
#include <cmath>

#include "engine/globals.h"
#include "engine/renderer/backend/batches.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/view.h"
#include "engine/services.h"

namespace recomp::engine {

namespace strips {

constexpr uint32_t kNoShaderFadeText = 0x4fa774;

constexpr uint32_t record(int32_t i) { return kVertexStripTable + VertexStrip::kSize * static_cast<uint32_t>(i); }
constexpr uint32_t pair(uint32_t strip, int32_t i) {
  return strip + VertexStrip::kVertexes + StripVertex::kSize * static_cast<uint32_t>(i);
}

int32_t int_at(CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }

}  // namespace strips

void BeginVertexStrip(CpuContext& c, float time, float fade_time, int32_t shader_handle) {
  const uint32_t frame = r32(c, kRenderFrameCount);
  int32_t number = 0;
  if (frame == r32(c, kStripFrame)) {
    number = strips::int_at(c, kStripCount);
    if (number >= kMaxVertexStrips) return;
  }
  w32(c, kStripCount, static_cast<uint32_t>(number + 1));
  const uint32_t strip = strips::record(number);
  w32(c, strip + VertexStrip::kSurfaceType, static_cast<uint32_t>(kStripSurfaceType));
  store(c, strip + VertexStrip::kFadeTime, fade_time);
  store(c, strip + VertexStrip::kTime, time);
  w32(c, strip + VertexStrip::kLastSceneTime, 0);
  w32(c, strip + VertexStrip::kShaderHandle, static_cast<uint32_t>(shader_handle));
  w32(c, strip + VertexStrip::kVertexCount, 0);
  const float zero = load<float>(c, kFloatZero);
  if (shader_handle < 0 && !(std::isnan(fade_time) || std::isnan(zero) || fade_time == zero))
    renderer_print(c, 1, strips::kNoShaderFadeText);
  w32(c, kStripFrame, frame);
}

void AddStripVertex(CpuContext& c, uint32_t point_a, uint32_t point_b, float stamp) {
  const int32_t count = strips::int_at(c, kStripCount);
  if (count <= 0) {
    // The guest code would write into the bytes before the table.
    note_mended("AddStripVertex", "a pair before the first strip is ignored");
    return;
  }
  const uint32_t strip = strips::record(count - 1);
  const int32_t n = strips::int_at(c, strip + VertexStrip::kVertexCount);
  if (n >= VertexStrip::kMaxVertexes) return;
  const uint32_t to = strips::pair(strip, n);
  for (uint32_t k = 0; k < 12; k += 4) {
    w32(c, to + StripVertex::kPointA + k, r32(c, point_a + k));
    w32(c, to + StripVertex::kPointB + k, r32(c, point_b + k));
  }
  store(c, to + StripVertex::kStamp, stamp);
  w32(c, strip + VertexStrip::kVertexCount, static_cast<uint32_t>(n + 1));
}

void QueueVertexStrips(CpuContext& c) {
  if (strips::int_at(c, kStripCount) == 0) return;
  w32(c, kCurrentEntityNumber, kWorldEntityNumber);
  w32(c, kCurrentEntitySortBits, kWorldEntityNumber << 12);
  for (int32_t i = 0; i < strips::int_at(c, kStripCount); ++i) {
    const uint32_t strip = strips::record(i);
    if (r32(c, strip + VertexStrip::kVertexCount) == 0) continue;
    const int32_t scene_time = strips::int_at(c, kSceneTime);
    const int32_t last = strips::int_at(c, strip + VertexStrip::kLastSceneTime);
    const int32_t elapsed = last != 0 ? scene_time - last : 0;
    w32(c, strip + VertexStrip::kLastSceneTime, static_cast<uint32_t>(scene_time));
    if (elapsed != 0)
      stf(c, strip + VertexStrip::kTime, ldf(c, strip + VertexStrip::kTime) + static_cast<float>(elapsed));
    const uint32_t shader =
        call_c<uint32_t, kShaderFromHandle>(c, strips::int_at(c, strip + VertexStrip::kShaderHandle));
    call_c<void, kQueueDrawSurface>(c, strip, shader, 0u, 0u);
  }
}

void DrawVertexStrip(CpuContext& c, uint32_t strip) {
  if (strip == 0) return;
  const double unit = ldf(c, kFloatOne);
  const double zero = ldf(c, kFloatZero);
  const double k = unit / ldf(c, strip + VertexStrip::kFadeTime);
  const int32_t n = strips::int_at(c, strip + VertexStrip::kVertexCount);
  call_c(c, service::kEnsureBatchRoom, 2 * n, 6 * n);
  call_c<void, kBeginBatchStrip>(c);
  for (int32_t i = 0; i < strips::int_at(c, strip + VertexStrip::kVertexCount); ++i) {
    const uint32_t p = strips::pair(strip, i);
    const double time = ldf(c, strip + VertexStrip::kTime);
    const double stamp = ldf(c, p + StripVertex::kStamp);
    double f = unit - (time - stamp) * k;
    if (!(f > zero) || !(time >= stamp)) {
      if (i == strips::int_at(c, strip + VertexStrip::kVertexCount) - 1) w32(c, strip + VertexStrip::kVertexCount, 0);
      continue;
    }
    // f - max(f - U, 0), the maximum taken from the sign of f - U.
    if (!std::signbit(f - unit)) f -= f - unit;
    const auto fade = static_cast<float>(f);
    const auto s = static_cast<float>(static_cast<double>(i) / static_cast<double>(n));
    call_c<void, kSetBatchColor>(c, fade, fade, fade, fade);
    call_c<void, kSetBatchTexCoords>(c, s, 1.0f);
    call_c<void, kAddBatchVertexV>(c, p + StripVertex::kPointA);
    call_c<void, kSetBatchTexCoords>(c, s, 0.0f);
    call_c<void, kAddBatchVertexV>(c, p + StripVertex::kPointB);
  }
  call_c<void, kEndBatchStrip>(c);
}

}  // namespace recomp::engine

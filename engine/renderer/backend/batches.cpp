// Starting and flushing batches of the tessellation buffer, and the index drawing and layer
// images that the stage functions draw with.
#include <cmath>

#include "engine/globals.h"
#include "engine/renderer/backend/batches.h"
#include "engine/renderer/backend/batches_internal.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/services.h"
#include "modules/framework/module.h"

namespace recomp::engine {

namespace batches {

// Engine texts and constants.
constexpr uint32_t kIndexOverflowText = 0x4fa4c0;
constexpr uint32_t kVertexOverflowText = 0x4fa494;
constexpr uint32_t kOutlineLockedLogText = 0x4fa308;
constexpr uint32_t kOutlineUnlockedLogText = 0x4fa2d8;
constexpr uint32_t kFlushedLogText = 0x4fa488;
constexpr uint32_t kAxisHalfLength = 0x4d5f8c;     // float
constexpr uint32_t kAnimationFrameScale = 0x4d5f80;  // float: frames in 1/1024ths

constexpr uint32_t kGlobalFogNumber = 9999;
constexpr uint32_t kStateLines = 0x200;            // polygon mode GL_LINE
constexpr uint32_t kStateLinesDepthWrite = 0x300;  // the same with depth writes

void log_gl(CpuContext& c, uint32_t text) { call_c(c, service::kWriteGLLog, text); }

void depth_range(CpuContext& c, double near, double far) { call_gl(c, kGlDepthRangeCell, near, far); }

void strips_through(CpuContext& c, int32_t count, uint32_t indexes, uint32_t element) {
  call_c<void, kDrawElementsAsStrips>(c, count, indexes, element);
}

void draw_indexes(CpuContext& c, int32_t count, uint32_t indexes) {
  const uint32_t array_element = r32(c, kGlArrayElementCell);
  switch (variable_integer(c, kPrimitiveModeVariable)) {
    case 0:
      if (r32(c, kGlLockArraysEXTCell) != 0)
        call_gl(c, kGlDrawElementsCell, gl::kTriangles, count, gl::kUnsignedInt, indexes);
      else
        strips_through(c, count, indexes, array_element);
      break;
    case 1: strips_through(c, count, indexes, array_element); break;
    case 2: call_gl(c, kGlDrawElementsCell, gl::kTriangles, count, gl::kUnsignedInt, indexes); break;
    case 3: strips_through(c, count, indexes, kEmitBatchVertex.address); break;
    default: break;
  }
}

// The batch's triangles as lines over everything.
void draw_outline(CpuContext& c) {
  const int32_t vertexes = tess_int(c, TB::kNumVertexes);
  call_gl(c, kGlDisableClientStateCell, gl::kColorArray);
  call_gl(c, kGlDisableClientStateCell, gl::kTextureCoordArray);
  call_gl(c, kGlVertexPointerCell, 3u, gl::kFloat, 16u, tess(TB::kPositions));
  if (const uint32_t lock = r32(c, kGlLockArraysEXTCell)) {
    call_std(c, lock, 0u, vertexes);
    log_gl(c, kOutlineLockedLogText);
  }
  draw_indexes(c, tess_int(c, TB::kNumIndexes), tess(TB::kIndexes));
  if (const uint32_t unlock = r32(c, kGlUnlockArraysEXTCell)) {
    call_std(c, unlock);
    log_gl(c, kOutlineUnlockedLogText);
  }
}

void axis_line(CpuContext& c, uint32_t point, float red, float green, float blue, int axis, float length) {
  call_gl(c, kGlColor4fCell, red, green, blue, 1.0f);
  for (float end : {-length, length}) {
    for (uint32_t k = 0; k < 3; ++k) stf(c, point + 4 * k, static_cast<int>(k) == axis ? end : 0.0f);
    call_gl(c, kGlVertex3fvCell, point);
  }
}

// The axes of the current model space: red z, green y, blue x.
void draw_axes(CpuContext& c) {
  call_c(c, service::kSetRenderState, kStateLinesDepthWrite);
  depth_range(c, 0.0, 0.0);
  call_gl(c, kGlDisableCell, gl::kTexture2D);
  call_gl(c, kGlBeginCell, gl::kLines);
  const float length = load<float>(c, kAxisHalfLength);
  Local point(c, 12);
  axis_line(c, point.address(), 1.0f, 0.0f, 0.0f, 2, length);
  axis_line(c, point.address(), 0.0f, 1.0f, 0.0f, 1, length);
  axis_line(c, point.address(), 0.0f, 0.0f, 1.0f, 0, length);
  call_gl(c, kGlEndCell);
  call_gl(c, kGlEnableCell, gl::kTexture2D);
  depth_range(c, 0.0, 1.0);
}

void draw_overlays(CpuContext& c) {
  if ((r32(c, kSceneFlags) & kSceneNoWorld) != 0 || r32(c, kView2D) != 0) return;
  if (const int32_t mode = variable_integer(c, kDebugOutlineVariable); mode != 0) {
    call_c(c, service::kBindImage, r32(c, kWhiteImage));
    call_gl(c, kGlColor3fCell, 1.0f, 1.0f, 1.0f);
    if (mode == 1) {
      call_c(c, service::kSetRenderState, kStateLines);
    } else {
      call_c(c, service::kSetRenderState, kStateLinesDepthWrite);
      depth_range(c, 0.0, 0.0);
    }
    if (mode < 3) draw_outline(c);
    if (mode >= 2)
      draw_axes(c);
    else if (mode < 0)
      depth_range(c, 0.0, 1.0);
  }
  if (const int32_t normals = variable_integer(c, kDebugNormalsVariable); normals != 0)
    call_c<void, kDrawBatchNormals>(c, TB::kAddress, normals > 1 ? 1 : 0);
}

void add_counter(CpuContext& c, uint32_t offset, int32_t amount) {
  const uint32_t at = kBackEndCounters + offset;
  w32(c, at, r32(c, at) + static_cast<uint32_t>(amount));
}

}  // namespace batches

using namespace batches;

void StartBatch(CpuContext& c, uint32_t shader, int32_t fog) {
  set_tess(c, TB::kNumIndexes, 0);
  set_tess(c, TB::kNumVertexes, 0);
  w32(c, tess(TB::kShader), shader);
  set_tess(c, TB::kLightMask, 0);
  const bool vertex_light = variable_integer(c, kVertexLightVariable) != 0 || r32(c, kHardwareType) == 4;
  set_tess(c, TB::kVertexColorsSet, vertex_light ? 1 : 0);

  const bool sky = r32(c, shader + ShaderRecord::kDrawsSky) != 0;
  uint32_t f = static_cast<uint32_t>(fog);
  const bool fog_reaches_shader = !sky || r32(c, kViewGlobalFogOnSky) != 0;
  if (r32(c, kViewGlobalFog) != 0 && tess_int(c, TB::kGlobalFogOff) == 0 && fog_reaches_shader && r32(c, kView2D) == 0)
    f = kGlobalFogNumber;
  w32(c, tess(TB::kFogNumber), f);

  const uint32_t own_function = r32(c, shader + ShaderRecord::kStageFunction);
  const uint32_t fogged_function = sky ? own_function : service::kDrawStagesGeneric;
  uint32_t list = ShaderRecord::kStages, count = ShaderRecord::kNumStages, function = own_function;
  if (f == kGlobalFogNumber) {
    const bool entity_lit = r32(c, shader + ShaderRecord::kSingleEntityLitStage) != 0;
    if (entity_lit && variable_integer(c, kGlFogEntityLitVariable) != 0) {
      function = kDrawStagesWithGlFog.address;
    } else {
      list = ShaderRecord::kGlobalFogStages;
      count = ShaderRecord::kNumGlobalFogStages;
      function = fogged_function;
    }
  } else if (f != 0) {
    list = ShaderRecord::kFogStages;
    count = ShaderRecord::kNumFogStages;
    function = fogged_function;
  }
  w32(c, tess(TB::kStages), shader + list);
  w32(c, tess(TB::kNumStages), r32(c, shader + count));
  w32(c, tess(TB::kStageFunction), function);
}

void FlushBatch(CpuContext& c) {
  const int32_t indexes = tess_int(c, TB::kNumIndexes);
  if (indexes == 0) return;
  if (r32(c, index_slot(TB::kMaxIndexes - 1)) != 0) renderer_error(c, "FlushBatch", 1, kIndexOverflowText);
  // A NaN in the sentinel counts as the cleared value, as the guest's unordered compare does.
  const float sentinel = load<float>(c, position(TB::kMaxVertexes - 1));
  const float cleared = load<float>(c, kFloatZero);
  if (!(std::isnan(sentinel) || std::isnan(cleared) || sentinel == cleared))
    renderer_error(c, "FlushBatch", 1, kVertexOverflowText);

  const uint32_t shader = r32(c, tess(TB::kShader));
  if (shader == r32(c, kShadowVolumeShader)) {
    call_c(c, service::kDrawShadowVolumeBatch);
    return;
  }
  if (const int32_t limit = variable_integer(c, kDebugSortLimitVariable); limit != 0) {
    const double sort = ldf(c, shader + ShaderRecord::kSort);
    if (std::isnan(sort) || static_cast<double>(limit) < sort) return;
  }
  add_counter(c, 4, 1);
  add_counter(c, 8, tess_int(c, TB::kNumVertexes));
  add_counter(c, 12, indexes);
  add_counter(c, 16, indexes * tess_int(c, TB::kNumStages));

  call_c(c, r32(c, tess(TB::kStageFunction)));
  draw_overlays(c);
  log_gl(c, kFlushedLogText);
  set_tess(c, TB::kNumIndexes, 0);
}

void DrawStagesWithGlFog(CpuContext& c) {
  w32(c, kForcedStateBits, r32(c, kForcedStateBits) | state_bits::kFog);
  call_c(c, r32(c, r32(c, tess(TB::kShader)) + ShaderRecord::kStageFunction));
  w32(c, kForcedStateBits, r32(c, kForcedStateBits) & ~state_bits::kFog);
}

void DrawBatchNormals(CpuContext& c, uint32_t buffer, int32_t depth_tested) {
  call_c(c, service::kBindImage, r32(c, kWhiteImage));
  call_gl(c, kGlColor3fCell, 1.0f, 1.0f, 1.0f);
  if (depth_tested != 0) {
    call_c(c, service::kSetRenderState, kStateLines);
  } else {
    call_c(c, service::kSetRenderState, kStateLinesDepthWrite);
    depth_range(c, 0.0, 0.0);
  }
  call_gl(c, kGlBeginCell, gl::kLines);
  Local tip(c, 12);
  // The count is read through the buffer at every step, as the guest loop does.
  for (int32_t i = 0; i < static_cast<int32_t>(r32(c, buffer + TB::kNumVertexes)); ++i) {
    const uint32_t at = buffer + TB::kPositions + 16 * static_cast<uint32_t>(i);
    const uint32_t normal = buffer + TB::kNormals + 16 * static_cast<uint32_t>(i);
    call_gl(c, kGlVertex3fvCell, at);
    for (uint32_t k = 0; k < 12; k += 4) stf(c, tip.address() + k, ldf(c, normal + k) * 2.0 + ldf(c, at + k));
    call_gl(c, kGlVertex3fvCell, tip.address());
  }
  call_gl(c, kGlEndCell);
  if (depth_tested == 0) depth_range(c, 0.0, 1.0);
}

void DrawBatchElements(CpuContext& c, int32_t count, uint32_t indexes) { draw_indexes(c, count, indexes); }

void EmitBatchVertex(CpuContext& c, int32_t vertex) {
  const auto i = static_cast<uint32_t>(vertex);
  call_gl(c, kGlColor4ubvCell, tess(TB::kStageColors) + 4 * i);
  const uint32_t unit0 = tess(TB::kStageTexCoords) + 8 * i;
  if (r32(c, kCurrentTextureUnit) != 0) {
    const uint32_t unit1 = unit0 + 8000;
    call_gl(c, kGlMultiTexCoord2fARBCell, gl::kTexture0, load<float>(c, unit0), load<float>(c, unit0 + 4));
    call_gl(c, kGlMultiTexCoord2fARBCell, gl::kTexture1, load<float>(c, unit1), load<float>(c, unit1 + 4));
  } else {
    call_gl(c, kGlTexCoord2fvCell, unit0);
  }
  call_gl(c, kGlVertex3fvCell, position(vertex));
}

void DrawElementsAsStrips(CpuContext& c, int32_t count, uint32_t indexes, uint32_t element) {
  auto index = [&](int32_t k) { return r32(c, indexes + 4 * static_cast<uint32_t>(k)); };
  auto emit = [&](uint32_t v) { call_std(c, element, v); };
  call_gl(c, kGlBeginCell, gl::kTriangleStrip);
  uint32_t a = index(0), b = index(1), cc = index(2);
  emit(a);
  emit(b);
  emit(cc);
  if (count >= 4) {
    bool odd = false;
    for (int32_t k = 1; k <= (count - 1) / 3; ++k) {
      const uint32_t a2 = index(3 * k), b2 = index(3 * k + 1), c2 = index(3 * k + 2);
      if (!odd && a2 == cc && b2 == b) {
        emit(c2);
        odd = true;
      } else if (odd && a2 == a && b2 == cc) {
        emit(c2);
        odd = false;
      } else {
        call_gl(c, kGlEndCell);
        call_gl(c, kGlBeginCell, gl::kTriangleStrip);
        emit(a2);
        emit(b2);
        emit(c2);
        odd = false;
      }
      a = a2;
      b = b2;
      cc = c2;
    }
  }
  call_gl(c, kGlEndCell);
}

void BindLayerImage(CpuContext& c, uint32_t layer) {
  const int32_t n = static_cast<int32_t>(r32(c, layer + TextureLayer::kNumAnimationImages));
  if (n < 2) {
    call_c(c, service::kBindImage, r32(c, layer + TextureLayer::kImages));
    return;
  }
  int32_t k;
  if (r32(c, layer + TextureLayer::kFrameFromEntity) != 0) {
    k = static_cast<int16_t>(r16(c, r32(c, kBackEndEntity) + 90));
  } else {
    const auto product = static_cast<float>(ldf(c, kShaderTime) * ldf(c, layer + TextureLayer::kAnimationRate) *
                                            ldf(c, kAnimationFrameScale));
    k = call_c<int32_t>(c, service::kRoundFloatToInt, product) >> 10;
  }
  if (k < 0) k = 0;
  if ((r8(c, layer + TextureLayer::kAnimationFlags) & 1) != 0) {
    if (k >= n) k = n - 1;
  } else {
    k %= n;
  }
  call_c(c, service::kBindImage, r32(c, layer + TextureLayer::kImages + 4 * static_cast<uint32_t>(k)));
}

std::vector<DispatchEntry> renderer_backend_batch_entries() {
  return {kEvaluateNoise,       kDrawBatchNormals,    kDrawStagesWithGlFog, kStartBatch,        kDrawBatchElements,
          kEmitBatchVertex,     kDrawElementsAsStrips, kBindLayerImage,     kFlushBatch,        kStartImmediateBatch,
          kFlushBatchAsStrip,   kBeginBatchStrip,     kEndBatchStrip,       kAddBatchVertexV,   kAddBatchVertex3,
          kAddBatchVertex2,     kSetBatchColor,       kSetBatchTexCoords,   kDrawWorldNumber,   kBeginVertexStrip,
          kAddStripVertex,      kQueueVertexStrips,   kDrawVertexStrip};
}

}  // namespace recomp::engine

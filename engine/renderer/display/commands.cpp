// The back end's command list: views with their surface lists, draw buffers, and the swap
// command that presents the frame; the view set-up and the two draw-surface list walkers.
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/internal.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/records.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {

namespace {

using namespace display;
using Crt = crt::api<crt::EngineCrt>;

// BackEndData: the command list of each per-frame record.
constexpr uint32_t kCommandListOffset = 0x195bd8;

namespace command {
constexpr uint32_t kEnd = 0, kDrawSurfaces = 1, kDrawSecondSurfaces = 2, kDrawBuffer = 3, kSwapBuffers = 4;
constexpr uint32_t kViewDefinition = 4, kViewParameters = 484, kList = 1124, kCount = 1128, kDrawSize = 1132;
}  // namespace command

constexpr uint32_t kViewDefinitionSize = 480;
constexpr uint32_t kViewParametersSize = 640;
constexpr uint32_t kOrientationSize = 124;
constexpr uint32_t kOrientationMatrix = 60;

constexpr uint32_t state(uint32_t field) { return kBackEndStateRecord + field; }

// View definition fields (BackEndState +4).
constexpr uint32_t kViewTime = state(BackEndState::kViewDefinition + 72);
constexpr uint32_t kViewFlags = state(BackEndState::kViewDefinition + 76);  // byte
constexpr uint32_t kBackEndShaderTime = state(BackEndState::kViewDefinition + 116);  // float seconds
constexpr uint32_t kEntityArray = state(BackEndState::kViewDefinition + 380);
constexpr uint32_t kLightCount = state(BackEndState::kViewDefinition + 392);
constexpr uint32_t kLightArray = state(BackEndState::kViewDefinition + 396);

// View parameters fields (BackEndState +484).
constexpr uint32_t kViewParameters = state(BackEndState::kViewParameters);
constexpr uint32_t kViewOrigin = kViewParameters;
constexpr uint32_t kViewAxes = kViewParameters + 12;
constexpr uint32_t kWorldOrientation = kViewParameters + 124;
constexpr uint32_t kPortalFlag = kViewParameters + 260;
constexpr uint32_t kPortalNormal = kViewParameters + 276;
constexpr uint32_t kPortalDistance = kViewParameters + 288;
constexpr uint32_t kViewport = kViewParameters + 296;
constexpr uint32_t kProjectionMatrix = kViewParameters + 320;
constexpr uint32_t kClearColour = kViewParameters + 556;
constexpr uint32_t kClearColourSwitch = kViewParameters + 620;

constexpr uint32_t kOrientation = state(BackEndState::kOrientation);

// Scene entity and shader record words the back end reads.
constexpr uint32_t kSceneEntitySize = SceneEntity::kSize;
constexpr uint32_t kEntityRenderFlags = SceneEntity::kFlags;
constexpr uint32_t kEntityShaderTime = 196;
constexpr uint32_t kEntityNeedsPreparation = 348;
constexpr uint32_t kEntityLit = 368;
constexpr uint32_t kShaderSharesBatches = ShaderRecord::kScriptWord96;
constexpr uint32_t kShaderNeedsPreparation = ShaderRecord::kHasEntityLitStage;
constexpr uint32_t kShaderFlags = ShaderRecord::kHasAnimatedImages;

// Surfaces.
constexpr uint32_t kSurfaceFunctions = 0x4fb260;
constexpr uint32_t kSelfDescribedSurface = 14;
constexpr uint32_t kSurfaceShaderIndex = 8;
constexpr uint32_t kSurfaceTimeOffset = 76;
constexpr uint32_t kSurfaceFog = 80;
constexpr int32_t kWorldEntity = 1022;

// Engine data.
constexpr uint32_t kShowImagesScale = 0x4d5f48;  // double
constexpr uint32_t kHyperspaceGrey = 0x4d5f68;   // double
constexpr uint32_t kPortalMatrix = 0x4f742c;     // float[16]
constexpr uint32_t kFrontBufferText = 0x4f5c34;
constexpr uint32_t kSwapLogText = 0x4f75e0;

uint32_t milliseconds(CpuContext& c) { return call_renderer_import<uint32_t>(c, renderer_import::kGetMilliseconds); }

void flush_if_batched(CpuContext& c) {
  if (r32(c, kBatchIndexCount) != 0) call_c(c, service::kFlushBatch);
}

void add_surface(CpuContext& c, uint32_t surface) {
  call_c(c, r32(c, kSurfaceFunctions + 4 * r32(c, surface)), surface);
}

uint32_t sorted_shader(CpuContext& c, uint32_t index) { return r32(c, kSortedShaders + 4 * index); }

void set_shader_time(CpuContext& c, double seconds) { stf(c, kBackEndShaderTime, seconds); }

void load_matrix(CpuContext& c, uint32_t matrix) { call_gl(c, kGlLoadMatrixfCell, matrix); }

void depth_range(CpuContext& c, double far) { call_gl(c, kGlDepthRangeCell, 0.0, far); }

// The interpreter both ways in share: from the first command to the end marker.
void run_commands(CpuContext& c, uint32_t first) {
  const uint32_t t0 = milliseconds(c);
  uint32_t smp = 0;
  if (variable_integer(c, kRenderThreadVariable) != 0 && first != r32(c, kBackEndData) + kCommandListOffset) smp = 1;
  w32(c, state(BackEndState::kSmpFrame), smp);
  uint32_t p = first;
  for (;;) {
    const uint32_t code = r32(c, p);
    switch (code) {
      case command::kDrawSurfaces:
      case command::kDrawSecondSurfaces:
        flush_if_batched(c);
        copy(c, state(BackEndState::kViewDefinition), p + command::kViewDefinition, kViewDefinitionSize);
        copy(c, state(BackEndState::kViewParameters), p + command::kViewParameters, kViewParametersSize);
        if (code == command::kDrawSurfaces)
          call_c<void, kDrawSurfaceList>(c, r32(c, p + command::kList), r32(c, p + command::kCount));
        else
          call_c<void, kDrawSecondSurfaceList>(c, r32(c, p + command::kList), r32(c, p + command::kCount));
        p += command::kDrawSize;
        break;
      case command::kDrawBuffer:
        call_gl(c, kGlDrawBufferCell, r32(c, p + 4));
        if (variable_integer(c, kDebugClearVariable) != 0) {
          call_gl(c, kGlClearColorCell, 1.0f, 0.0f, 0.5f, 1.0f);
          call_gl(c, kGlClearCell, gl_enum::kColorBufferBit | gl_enum::kDepthBufferBit);
        }
        p += 8;
        break;
      case command::kSwapBuffers:
        p = call_c<uint32_t, kRunSwapBuffersCommand>(c, p);
        break;
      default:
        // The engine reads the same unknown command again without end; the list ends here instead.
        renderer_print(c, 1, 0x4f7618, code);
        note_mended("RunCommandList", "unknown command code ends the list");
        [[fallthrough]];
      case command::kEnd: {
        const uint32_t t1 = milliseconds(c);
        w32(c, state(BackEndState::kMilliseconds), r32(c, state(BackEndState::kMilliseconds)) + (t1 - t0));
        return;
      }
    }
  }
}

void draw_quad(CpuContext& c, double x, double y, double w, double h) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float fx2 = static_cast<float>(x + w), fy2 = static_cast<float>(y + h);
  call_gl(c, kGlBeginCell, gl_enum::kQuads);
  call_gl(c, kGlTexCoord2fCell, 0.0f, 0.0f);
  call_gl(c, kGlVertex2fCell, fx, fy);
  call_gl(c, kGlTexCoord2fCell, 1.0f, 0.0f);
  call_gl(c, kGlVertex2fCell, fx2, fy);
  call_gl(c, kGlTexCoord2fCell, 1.0f, 1.0f);
  call_gl(c, kGlVertex2fCell, fx2, fy2);
  call_gl(c, kGlTexCoord2fCell, 0.0f, 1.0f);
  call_gl(c, kGlVertex2fCell, fx, fy2);
  call_gl(c, kGlEndCell);
}

double dot3(CpuContext& c, uint32_t a, uint32_t b) {
  return ldf(c, a) * ldf(c, b) + ldf(c, a + 4) * ldf(c, b + 4) + ldf(c, a + 8) * ldf(c, b + 8);
}

}  // namespace

void RunCommandList(CpuContext& c, uint32_t first) { run_commands(c, first); }

void RenderThreadLoop(CpuContext& c) {
  for (;;) {
    const uint32_t data = call_c<uint32_t, kRenderThreadSleep>(c);
    if (data == 0) return;
    w32(c, kRenderThreadActive, 1);
    run_commands(c, data);
    w32(c, kRenderThreadActive, 0);
  }
}

uint32_t RunSwapBuffersCommand(CpuContext& c, uint32_t p) {
  flush_if_batched(c);
  if (variable_integer(c, kShowImagesVariable) != 0) call_c<void, kShowImages>(c, 0);
  if (variable_integer(c, kMeasureOverdrawVariable) != 0) {
    const int32_t width = word(c, kDisplayWidth), height = word(c, kDisplayHeight);
    const int32_t n = width * height;
    const uint32_t buffer = call_renderer_import<uint32_t>(c, renderer_import::kAllocateFileMemory, n);
    call_gl(c, kGlReadPixelsCell, 0, 0, width, height, 0x1901u, 0x1401u, buffer);
    int32_t sum = 0;
    if (n > 0) {
      const uint8_t* bytes = guest_span(c, buffer, static_cast<uint32_t>(n));
      for (int32_t k = 0; k < n; ++k) sum += bytes[k];
    }
    const uint32_t total = state(BackEndState::kOverdrawTotal);
    stf(c, total, ldf(c, total) + static_cast<double>(sum));
    call_renderer_import(c, renderer_import::kFreeFileMemory, buffer);
  }
  if (r32(c, kGlStateCacheRecord + GlStateCache::kFinishDone) == 0) call_gl(c, kGlFinishCell);
  call_c(c, service::kWriteGLLog, kSwapLogText);
  call_c<void, kPresentFrame>(c);
  w32(c, state(BackEndState::kProjection2D), 0);
  return p + 4;
}

void PresentFrame(CpuContext& c) {
  const uint32_t interval = r32(c, kSwapIntervalVariable);
  if (r32(c, interval + 20) != 0) {
    w32(c, interval + 20, 0);
    if (r32(c, kStereoEnabled) == 0 && r32(c, kWglSwapIntervalEXTCell) != 0)
      call_gl<uint32_t>(c, kWglSwapIntervalEXTCell, r32(c, interval + 32));
  }
  if (Crt::stricmp(c, r32(c, r32(c, kDrawBufferVariable) + 4), kFrontBufferText) != 0) {
    const uint32_t dc = r32(c, kGlDeviceContext);
    if (word(c, kGlDriverKind) > 0) {
      if (call_gl<uint32_t>(c, kWglSwapBuffersCell, dc) == 0) renderer_error(c, "PresentFrame", 0, 0x4f764c);
    } else {
      call_import<uint32_t>(c, import_slot::kSwapBuffers, dc);
    }
  }
  call_c(c, service::kSetGLLogging, variable_integer(c, kGlLogFramesVariable));
}

void ShowImages(CpuContext& c, int32_t quiet) {
  const int32_t width = word(c, kDisplayWidth), height = word(c, kDisplayHeight);
  call_c(c, service::kSetUp2DView, 0, 0, width, height, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f,
         0.0f, 1.0f);
  call_gl(c, kGlClearCell, gl_enum::kColorBufferBit);
  call_gl(c, kGlFinishCell);
  const uint32_t start = milliseconds(c);
  const int32_t count = word(c, kImageCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t image = kImageRecords + 124 * static_cast<uint32_t>(i);
    double w = static_cast<double>(static_cast<float>(width / 20));
    double h = static_cast<double>(static_cast<float>(height / 15));
    const double x = (i % 20) * w, y = (i / 20) * h;
    if (variable_integer(c, kShowImagesVariable) == 2) {
      const double k = load<double>(c, kShowImagesScale);
      w = w * word(c, image + ImageRecord::kTextureWidth) * k;
      h = h * word(c, image + 76) * k;  // textureHeight
    }
    call_c<void, kBindImage>(c, image);
    draw_quad(c, x, y, w, h);
  }
  call_gl(c, kGlFinishCell);
  const uint32_t end = milliseconds(c);
  if (quiet == 0) renderer_print(c, 1, 0x4f75c4, end - start);
}

void BeginDrawingView(CpuContext& c) {
  const uint32_t finish_done = kGlStateCacheRecord + GlStateCache::kFinishDone;
  const int32_t finish = variable_integer(c, kFinishVariable);
  if (finish == 1 && r32(c, finish_done) == 0) {
    call_gl(c, kGlFinishCell);
    w32(c, finish_done, 1);
  }
  if (finish == 0) w32(c, finish_done, 1);

  w32(c, state(BackEndState::kProjection2D), 0);
  call_gl(c, kGlMatrixModeCell, gl_enum::kProjection);
  load_matrix(c, kProjectionMatrix);
  call_gl(c, kGlMatrixModeCell, gl_enum::kModelView);
  const uint32_t x = r32(c, kViewport), y = r32(c, kViewport + 4), w = r32(c, kViewport + 8), h = r32(c, kViewport + 12);
  call_gl(c, kGlViewportCell, x, y, w, h);
  call_gl(c, kGlScissorCell, x, y, w, h);
  call_c<void, kSetRenderState>(c, 0x100u);

  uint32_t bits = gl_enum::kDepthBufferBit;
  if (variable_integer(c, kMeasureOverdrawVariable) != 0 || variable_integer(c, kShadowVariable) == 2)
    bits |= gl_enum::kStencilBufferBit;
  const uint8_t flags = r8(c, kViewFlags);
  if ((flags & 1) == 0) {
    const bool colour_wanted = x87::cmp(ldf(c, kClearColourSwitch), ldf(c, kFloatZero)) != x87::Order::Equal;
    if (colour_wanted && r32(c, kScenePortalCamera) == 0 && r32(c, kScenePortalView) == 0) {
      const double scale = ldf(c, kOverbrightScale);
      call_gl(c, kGlClearColorCell, static_cast<float>(ldf(c, kClearColour) * scale),
              static_cast<float>(ldf(c, kClearColour + 4) * scale), static_cast<float>(ldf(c, kClearColour + 8) * scale),
              0.0f);
      bits |= gl_enum::kColorBufferBit;
    } else if (variable_integer(c, kFastSkyVariable) != 0) {
      call_gl(c, kGlClearColorCell, 0.8f, 0.7f, 0.4f, 1.0f);
      bits |= gl_enum::kColorBufferBit;
    }
  }
  call_gl(c, kGlClearCell, bits);

  if (flags & 4) {
    const float grey = static_cast<float>((r32(c, kViewTime) & 0xff) * load<double>(c, kHyperspaceGrey));
    call_gl(c, kGlClearColorCell, grey, grey, grey, 1.0f);
    call_gl(c, kGlClearCell, gl_enum::kColorBufferBit);
    w32(c, state(BackEndState::kHyperspace), 1);
    return;
  }
  w32(c, state(BackEndState::kHyperspace), 0);
  w32(c, kGlStateCacheRecord + GlStateCache::kCullMode, 0xffffffff);
  w32(c, state(BackEndState::kSkyDrawn), 0);

  if (r32(c, kPortalFlag) != 0) {
    Local plane(c, 32);
    const uint32_t p = plane.address();
    for (uint32_t k = 0; k < 3; ++k) store<double>(c, p + 8 * k, dot3(c, kViewAxes + 12 * k, kPortalNormal));
    store<double>(c, p + 24, dot3(c, kPortalNormal, kViewOrigin) - ldf(c, kPortalDistance));
    load_matrix(c, kPortalMatrix);
    call_gl(c, kGlClipPlaneCell, gl_enum::kClipPlane0, p);
    call_gl(c, kGlEnableCell, gl_enum::kClipPlane0);
  } else {
    call_gl(c, kGlDisableCell, gl_enum::kClipPlane0);
  }
}

void DrawSurfaceList(CpuContext& c, uint32_t list, int32_t count) {
  const double view_time = ldf(c, kBackEndShaderTime);
  call_c<void, kBeginDrawingView>(c);
  w32(c, state(BackEndState::kSurfaceCount), r32(c, state(BackEndState::kSurfaceCount)) + static_cast<uint32_t>(count));
  w32(c, state(BackEndState::kCurrentEntity), kWorldEntityRecord);
  uint32_t old_key = 0xffffffff, old_shader = 0, old_fog = 0xffffffff, old_flag = 0;
  int32_t old_entity = -1;
  bool old_depth_hack = false, depth_hack = false;

  Local outs(c, 16);
  const uint32_t o = outs.address();
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t entry = list + 8 * static_cast<uint32_t>(n);
    const uint32_t key = r32(c, entry), surface = r32(c, entry + 4);
    const uint32_t type = r32(c, surface);
    if (key == old_key && type != kSelfDescribedSurface) {
      add_surface(c, surface);
      continue;
    }
    int32_t entity;
    uint32_t shader, fog, flag;
    if (type == kSelfDescribedSurface) {
      entity = kWorldEntity;
      shader = sorted_shader(c, r32(c, surface + kSurfaceShaderIndex));
      fog = r32(c, surface + kSurfaceFog);
      flag = 0;
    } else {
      call_c(c, service::kDecomposeSortKey, key, o, o + 4, o + 8, o + 12);
      entity = word(c, o);
      shader = r32(c, o + 4);
      fog = r32(c, o + 8);
      flag = r32(c, o + 12);
    }
    if (shader != old_shader || fog != old_fog || flag != old_flag || (r32(c, shader + kShaderFlags) & 1) != 0 ||
        (entity != old_entity && r32(c, shader + kShaderSharesBatches) == 0)) {
      if (old_shader != 0) call_c(c, service::kFlushBatch);
      call_c(c, service::kStartBatch, shader, fog);
      old_shader = shader;
      old_fog = fog;
      old_flag = flag;
    }
    if (entity != old_entity) {
      depth_hack = false;
      w32(c, state(BackEndState::kEntityCallback), 0);
      if (entity == kWorldEntity) {
        set_shader_time(c, view_time);
        w32(c, state(BackEndState::kCurrentEntity), kWorldEntityRecord);
        copy(c, kOrientation, kWorldOrientation, kOrientationSize);
        call_c(c, service::kTransformDynamicLights, r32(c, kLightCount), r32(c, kLightArray), kOrientation);
      } else {
        const uint32_t record = r32(c, kEntityArray) + kSceneEntitySize * static_cast<uint32_t>(entity);
        w32(c, state(BackEndState::kCurrentEntity), record);
        set_shader_time(c, view_time - ldf(c, record + kEntityShaderTime));
        call_c(c, service::kRotateForEntity, record, kViewParameters, kOrientation);
        if (r32(c, record + kEntityLit) != 0)
          call_c(c, service::kTransformDynamicLights, r32(c, kLightCount), r32(c, kLightArray), kOrientation);
        depth_hack = (r32(c, record + kEntityRenderFlags) & 4) != 0;
      }
      load_matrix(c, kOrientation + kOrientationMatrix);
      if (depth_hack != old_depth_hack) {
        depth_range(c, depth_hack ? 0.3 : 1.0);
        old_depth_hack = depth_hack;
      }
      old_entity = entity;
    }
    if (r32(c, r32(c, state(BackEndState::kCurrentEntity)) + kEntityNeedsPreparation) != 0 &&
        r32(c, shader + kShaderNeedsPreparation) != 0)
      call_c(c, service::kPrepareEntitySurfaces);
    if (type == kSelfDescribedSurface) set_shader_time(c, view_time - ldf(c, surface + kSurfaceTimeOffset));
    add_surface(c, surface);
    old_key = key;
  }
  if (count > 0 && old_shader != 0) call_c(c, service::kFlushBatch);

  set_shader_time(c, view_time);
  load_matrix(c, kWorldOrientation + kOrientationMatrix);
  if (depth_hack) depth_range(c, 1.0);
  call_c(c, service::kFinishStencilShadows);
  call_c(c, service::kDrawFlares);
  call_c(c, service::kDrawViewOverlay);
}

void DrawSecondSurfaceList(CpuContext& c, uint32_t list, int32_t count) {
  const double view_time = ldf(c, kBackEndShaderTime);
  w32(c, state(BackEndState::kSurfaceCount), r32(c, state(BackEndState::kSurfaceCount)) + static_cast<uint32_t>(count));
  w32(c, state(BackEndState::kCurrentEntity), kWorldEntityRecord);
  copy(c, kOrientation, kWorldOrientation, kOrientationSize);
  uint32_t old_shader = 0;
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t surface = r32(c, list + 8 * static_cast<uint32_t>(n) + 4);
    const uint32_t shader = sorted_shader(c, r32(c, surface + kSurfaceShaderIndex));
    const uint32_t fog = r32(c, surface + kSurfaceFog);
    const bool same = shader == old_shader && (r32(c, shader + kShaderFlags) & 1) == 0;
    if (!same && r32(c, shader + kShaderSharesBatches) == 0) {
      if (old_shader != 0) call_c(c, service::kFlushBatch);
      call_c(c, service::kStartBatch, shader, fog);
      old_shader = shader;
    }
    set_shader_time(c, view_time);
    load_matrix(c, kOrientation + kOrientationMatrix);
    set_shader_time(c, view_time - ldf(c, surface + kSurfaceTimeOffset));
    add_surface(c, surface);
  }
  if (old_shader != 0) call_c(c, service::kFlushBatch);
  set_shader_time(c, view_time);
  load_matrix(c, kWorldOrientation + kOrientationMatrix);
}

}  // namespace recomp::engine

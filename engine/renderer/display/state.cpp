// The GL state cache: texture binds, unit selection, culling, texture environment and the
// blend/depth/alpha state word reach GL only when they differ from what GL was last given.
#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/internal.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/services.h"

namespace recomp::engine {

namespace {

using namespace display;

constexpr uint32_t kImageTextureNumber = ImageRecord::kTextureNumber;
constexpr uint32_t kImageLastBoundFrame = ImageRecord::kLastBoundFrame;

// Engine texts.
constexpr uint32_t kNullImageBoundText = 0x4f746c;
constexpr uint32_t kUnitOneLogText = 0x4f74a0;
constexpr uint32_t kUnitOneActiveLogText = 0x4f74d0;
constexpr uint32_t kUnitZeroLogText = 0x4f74f8;
constexpr uint32_t kUnitZeroActiveLogText = 0x4f7528;
constexpr uint32_t kIllegalUnitText = 0x4f7484;
constexpr uint32_t kIllegalEnvModeText = 0x4f7550;
constexpr uint32_t kInvalidDstBlendText = 0x4f7574;
constexpr uint32_t kInvalidSrcBlendText = 0x4f759c;

// The back end's mirror flag of the view being drawn.
constexpr uint32_t kMirrorFlag = kBackEndStateRecord + BackEndState::kViewParameters + 264;

constexpr uint32_t cache(uint32_t field) { return kGlStateCacheRecord + field; }

int32_t cached(CpuContext& c, uint32_t field) { return static_cast<int32_t>(r32(c, cache(field))); }

float as_float(uint32_t value) { return static_cast<float>(static_cast<int32_t>(value)); }

// The one road of both the unit switch and the wrap-mode step.
void select_unit(CpuContext& c, int32_t unit) {
  if (unit == cached(c, GlStateCache::kCurrentUnit)) return;
  if (unit == 0) {
    call_gl(c, kGlActiveTextureARBCell, gl_enum::kTexture0);
    call_c(c, service::kWriteGLLog, kUnitZeroActiveLogText);
    call_gl(c, kGlClientActiveTextureARBCell, gl_enum::kTexture0);
    call_c(c, service::kWriteGLLog, kUnitZeroLogText);
  } else if (unit == 1) {
    call_gl(c, kGlActiveTextureARBCell, gl_enum::kTexture1);
    call_c(c, service::kWriteGLLog, kUnitOneActiveLogText);
    call_gl(c, kGlClientActiveTextureARBCell, gl_enum::kTexture1);
    call_c(c, service::kWriteGLLog, kUnitOneLogText);
  } else {
    renderer_error(c, "SelectTextureUnit", 1, kIllegalUnitText, unit);
  }
  w32(c, cache(GlStateCache::kCurrentUnit), static_cast<uint32_t>(unit));
}

// Stores the mode for the current unit and hands it to GL; the validity test is the caller's.
bool env_mode_changed(CpuContext& c, uint32_t mode) {
  const uint32_t slot = cache(GlStateCache::kEnvMode + 4 * (r32(c, cache(GlStateCache::kCurrentUnit)) & 1));
  if (r32(c, slot) == mode) return false;
  w32(c, slot, mode);
  return true;
}

void tex_env(CpuContext& c, uint32_t name, uint32_t value) {
  call_gl(c, kGlTexEnvfCell, gl_enum::kTextureEnv, name, as_float(value));
}

uint32_t source_factor(CpuContext& c, uint32_t code) {
  switch (code) {
    case 1: return 0;       // GL_ZERO
    case 2: return 1;       // GL_ONE
    case 3: return 0x306;   // GL_DST_COLOR
    case 4: return 0x307;   // GL_ONE_MINUS_DST_COLOR
    case 5: return 0x302;   // GL_SRC_ALPHA
    case 6: return 0x303;   // GL_ONE_MINUS_SRC_ALPHA
    case 7: return 0x304;   // GL_DST_ALPHA
    case 8: return 0x305;   // GL_ONE_MINUS_DST_ALPHA
    case 9: return 0x308;   // GL_SRC_ALPHA_SATURATE
    default: renderer_error(c, "SetRenderState", 1, kInvalidSrcBlendText);
  }
}

uint32_t destination_factor(CpuContext& c, uint32_t code) {
  switch (code) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 0x300;   // GL_SRC_COLOR
    case 4: return 0x301;   // GL_ONE_MINUS_SRC_COLOR
    case 5: return 0x302;
    case 6: return 0x303;
    case 7: return 0x304;
    case 8: return 0x305;
    default: renderer_error(c, "SetRenderState", 1, kInvalidDstBlendText);
  }
}

void wrap_current_unit(CpuContext& c, float wrap) {
  call_gl(c, kGlTexParameterfCell, gl_enum::kTexture2D, gl_enum::kTextureWrapS, wrap);
  call_gl(c, kGlTexParameterfCell, gl_enum::kTexture2D, gl_enum::kTextureWrapT, wrap);
}

}  // namespace

void BindImage(CpuContext& c, uint32_t image) {
  uint32_t number;
  if (image == 0) {
    renderer_print(c, 3, kNullImageBoundText);
    number = r32(c, r32(c, kDefaultImage) + kImageTextureNumber);
  } else {
    number = r32(c, image + kImageTextureNumber);
  }
  if (variable_integer(c, kNoBindVariable) != 0) {
    if (const uint32_t falloff = r32(c, kLightFalloffImage)) number = r32(c, falloff + kImageTextureNumber);
  }
  const uint32_t slot = cache(GlStateCache::kBoundTexture + 4 * (r32(c, cache(GlStateCache::kCurrentUnit)) & 1));
  if (r32(c, slot) == number) return;
  if (image != 0) w32(c, image + kImageLastBoundFrame, r32(c, kRenderFrameCount));
  w32(c, slot, number);
  call_gl(c, kGlBindTextureCell, gl_enum::kTexture2D, number);
}

void SelectTextureUnit(CpuContext& c, int32_t unit) { select_unit(c, unit); }

void SetCullMode(CpuContext& c, int32_t mode) {
  if (mode == cached(c, GlStateCache::kCullMode)) return;
  w32(c, cache(GlStateCache::kCullMode), static_cast<uint32_t>(mode));
  if (mode == 2) {
    call_gl(c, kGlDisableCell, gl_enum::kCullFace);
    return;
  }
  call_gl(c, kGlEnableCell, gl_enum::kCullFace);
  const bool mirrored = r32(c, kMirrorFlag) != 0;
  const bool back = (mode == 1) != mirrored;
  call_gl(c, kGlCullFaceCell, back ? gl_enum::kBack : gl_enum::kFront);
}

void SetTextureEnvMode(CpuContext& c, int32_t mode) {
  const uint32_t m = static_cast<uint32_t>(mode);
  if (!env_mode_changed(c, m)) return;
  switch (m) {
    case gl_enum::kModulate:
    case gl_enum::kDecal:
    case gl_enum::kAdd:
    case gl_enum::kReplace:
    case gl_enum::kCombine4:
    case gl_enum::kCombine:
      tex_env(c, gl_enum::kTextureEnvMode, m);
      return;
    default:
      renderer_error(c, "SetTextureEnvMode", 1, kIllegalEnvModeText, mode);
  }
}

void SetRenderState(CpuContext& c, uint32_t word) {
  using namespace state_bits;
  const uint32_t forced = r32(c, cache(GlStateCache::kForcedBits));
  const uint32_t diff = (word | forced) ^ r32(c, cache(GlStateCache::kStateWord));
  if (diff == 0) return;

  if (diff & kDepthEqual) call_gl(c, kGlDepthFuncCell, (word & kDepthEqual) ? gl_enum::kEqual : gl_enum::kLequal);

  if (diff & (kSrcBlend | kDstBlend)) {
    if ((word & (kSrcBlend | kDstBlend)) == 0) {
      call_gl(c, kGlDisableCell, gl_enum::kBlend);
    } else {
      const uint32_t source = source_factor(c, word & kSrcBlend);
      const uint32_t destination = destination_factor(c, (word & kDstBlend) >> 4);
      call_gl(c, kGlEnableCell, gl_enum::kBlend);
      call_gl(c, kGlBlendFuncCell, source, destination);
    }
  }

  if (diff & kDepthWrite) call_gl(c, kGlDepthMaskCell, (word & kDepthWrite) ? 1u : 0u);
  if (diff & kPolygonLine)
    call_gl(c, kGlPolygonModeCell, gl_enum::kFrontAndBack, (word & kPolygonLine) ? gl_enum::kLine : gl_enum::kFill);
  if (diff & kDepthTestOff) call_gl(c, (word & kDepthTestOff) ? kGlDisableCell : kGlEnableCell, gl_enum::kDepthTest);

  if (diff & (kCombineInterpolate | kCombineFour)) {
    uint32_t mode = gl_enum::kModulate;
    if (word & kCombineFour) {
      mode = gl_enum::kCombine4;
    } else if (word & kCombineInterpolate) {
      if (r32(c, cache(GlStateCache::kCombinerSetup)) != kCombineInterpolate) {
        tex_env(c, 0x8571, 0x8575);  // combine RGB: interpolate
        tex_env(c, 0x8572, 0x2100);  // combine alpha: modulate
        tex_env(c, 0x8580, 0x8577);  // source 0: primary colour
        tex_env(c, 0x8590, 0x0300);  // operand 0: source colour
        tex_env(c, 0x8581, 0x1702);  // source 1: texture
        tex_env(c, 0x8591, 0x0300);  // operand 1: source colour
        tex_env(c, 0x8582, 0x8577);  // source 2: primary colour
        tex_env(c, 0x8592, 0x0302);  // operand 2: source alpha
        w32(c, cache(GlStateCache::kCombinerSetup), kCombineInterpolate);
      }
      mode = gl_enum::kCombine;
    }
    if (env_mode_changed(c, mode)) tex_env(c, gl_enum::kTextureEnvMode, mode);
  }

  if (diff & kAlphaTest) {
    switch (word & kAlphaTest) {
      case 0:
        call_gl(c, kGlDisableCell, gl_enum::kAlphaTest);
        break;
      case 0x10000000:
        call_gl(c, kGlEnableCell, gl_enum::kAlphaTest);
        call_gl(c, kGlAlphaFuncCell, gl_enum::kGreater, 0.0f);
        break;
      case 0x20000000:
        call_gl(c, kGlEnableCell, gl_enum::kAlphaTest);
        call_gl(c, kGlAlphaFuncCell, gl_enum::kLess, 0.5f);
        break;
      case 0x40000000:
        call_gl(c, kGlEnableCell, gl_enum::kAlphaTest);
        call_gl(c, kGlAlphaFuncCell, gl_enum::kGequal, 0.5f);
        break;
      default:
        break;
    }
  }

  if (diff & kTextureClamp) {
    const float wrap = as_float((word & kTextureClamp) ? gl_enum::kClamp : gl_enum::kRepeat);
    if (r32(c, kGlActiveTextureARBCell) == 0) {
      wrap_current_unit(c, wrap);
    } else {
      const int32_t unit = cached(c, GlStateCache::kCurrentUnit);
      select_unit(c, 0);
      wrap_current_unit(c, wrap);
      select_unit(c, 1);
      wrap_current_unit(c, wrap);
      select_unit(c, unit);
    }
  }

  if (diff & kFog) call_gl(c, (forced & kFog) ? kGlEnableCell : kGlDisableCell, gl_enum::kFog);

  w32(c, cache(GlStateCache::kStateWord), word | forced);
}

}  // namespace recomp::engine

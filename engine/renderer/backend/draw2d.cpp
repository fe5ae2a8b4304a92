// 2D drawing: the current colour, shader rectangles through the immediate batch builders, the 2D
// view and scissor, and the immediate-mode fills, line loops and raw image.
#include "engine/renderer/backend/draw2d.h"

#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/records.h"
#include "engine/services.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace draw2d {

namespace gl {
constexpr uint32_t kLineLoop = 0x0002;
constexpr uint32_t kQuads = 0x0007;
constexpr uint32_t kLineStipple = 0x0b24;
constexpr uint32_t kCullFace = 0x0b44;
constexpr uint32_t kBlend = 0x0be2;
constexpr uint32_t kScissorTest = 0x0c11;
constexpr uint32_t kTexture2D = 0x0de1;
constexpr uint32_t kUnsignedByte = 0x1401;
constexpr uint32_t kModelView = 0x1700;
constexpr uint32_t kProjection = 0x1701;
constexpr uint32_t kRgba = 0x1908;
constexpr uint32_t kLinear = 0x2601;
constexpr uint32_t kTextureMagFilter = 0x2800;
constexpr uint32_t kTextureMinFilter = 0x2801;
constexpr uint32_t kClipPlane0 = 0x3000;
}  // namespace gl

constexpr uint32_t kBlendedState = 0x465;   // source alpha over the rest, no depth test or writes
constexpr uint32_t kAdditiveState = 0x422;  // one plus one, no depth test or writes

constexpr uint32_t kProjection2DActive = kBackEndStateRecord + BackEndState::kProjection2D;  // int32
constexpr uint32_t kBackEndTimeMs = kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kTime;
constexpr uint32_t kSecondsPerMillisecond = kFreezeSecondsPerMillisecond;  // double
constexpr uint32_t kTexCoordInset = kRoundingAddend;                       // double
constexpr uint32_t kSizeThreshold = kFloatZero;                            // float

void submit(CpuContext& c) { call_c(c, service::kSubmitCommandList); }

// Handle 0 is the default shader; ShaderFromHandle answers a bad handle with it too.
uint32_t shader_of(CpuContext& c, int32_t handle) {
  if (handle == 0) return r32(c, kDefaultShader);
  return call_c<uint32_t>(c, service::kShaderFromHandle, handle);
}

// The picture behind a shader: the first image of its first stage's first layer. The guest code
// reads through both pointers unchecked; a shader without either gives no picture, whose sizes
// read as 0.
uint32_t picture_of(CpuContext& c, uint32_t shader, const char* routine) {
  const uint32_t stage = r32(c, shader + ShaderRecord::kStages);
  const uint32_t image = stage == 0 ? 0 : r32(c, stage + ShaderStage::layer(0) + TextureLayer::kImages);
  if (image == 0) note_mended(routine, "shader without a picture: its sizes are 0");
  return image;
}

int32_t picture_size(CpuContext& c, uint32_t image, uint32_t field) {
  return image == 0 ? 0 : static_cast<int32_t>(r32(c, image + field));
}

double int_to_float(int32_t v) { return static_cast<double>(static_cast<float>(v)); }
double as_float(double v) { return static_cast<double>(static_cast<float>(v)); }

// A width not above the threshold (or unordered with it) means the picture's loaded size.
void loaded_size_unless_given(CpuContext& c, uint32_t image, double& width, double& height) {
  if (x87::cmp(width, ldf(c, kSizeThreshold)) == x87::Order::Greater) return;
  width = int_to_float(picture_size(c, image, ImageRecord::kWidth));
  height = int_to_float(picture_size(c, image, ImageRecord::kHeight));
}

// The batch colour from the 2D colour's bytes, unscaled (SetBatchColor scales them).
void batch_color_from_draw_color(CpuContext& c) {
  call_c(c, service::kSetBatchColor, static_cast<float>(r8(c, kDrawColor)), static_cast<float>(r8(c, kDrawColor + 1)),
         static_cast<float>(r8(c, kDrawColor + 2)), static_cast<float>(r8(c, kDrawColor + 3)));
}

// Four corners in strip order: top left, top right, bottom left, bottom right.
struct Corner {
  double x, y, s, t;
};

template <class AddVertex>
void strip_corners(CpuContext& c, const Corner (&corners)[4], AddVertex add) {
  for (const Corner& k : corners) {
    call_c(c, service::kSetBatchTexCoords, static_cast<float>(k.s), static_cast<float>(k.t));
    add(k);
  }
}

uint8_t low_byte_of_truncated(CpuContext& c, double v) {
  return static_cast<uint8_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, v)));
}

int32_t truncated(CpuContext& c, double v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, v))));
}

void fill(CpuContext& c, double x, double y, double width, double height, uint32_t state) {
  submit(c);
  call_gl(c, kGlColor4ubvCell, kDrawColor);
  call_gl(c, kGlDisableCell, gl::kTexture2D);
  call_c(c, service::kSetRenderState, state);
  const float right = static_cast<float>(x + width), bottom = static_cast<float>(y + height);
  call_gl(c, kGlBeginCell, gl::kQuads);
  call_gl(c, kGlVertex2fCell, static_cast<float>(x), static_cast<float>(y));
  call_gl(c, kGlVertex2fCell, right, static_cast<float>(y));
  call_gl(c, kGlVertex2fCell, right, bottom);
  call_gl(c, kGlVertex2fCell, static_cast<float>(x), bottom);
  call_gl(c, kGlEndCell);
  call_gl(c, kGlEnableCell, gl::kTexture2D);
}

// Whether n is a power of two by the guest's search: the exponent rises while 1 << i is below n.
// Above 2^30 the guest's shift wraps and the search never ends; such sizes fail here instead.
bool power_of_two(int32_t n) {
  if (n > (1 << 30)) {
    note_mended("DrawRawImage", "a size above 2^30 reported as not a power of two");
    return false;
  }
  int32_t i = 0;
  if (n > 1)
    while ((int32_t{1} << i) < n) ++i;
  return (int32_t{1} << i) == n;
}

}  // namespace draw2d

void SetDrawColor(CpuContext& c, uint32_t rgba) {
  if (rgba == 0) rgba = kDefaultDrawColor;
  const double light = static_cast<double>(static_cast<int32_t>(r32(c, kOverbrightScaleByte)));
  const uint8_t red = draw2d::low_byte_of_truncated(c, ldf(c, rgba) * light);
  const uint8_t green = draw2d::low_byte_of_truncated(c, ldf(c, rgba + 4) * light);
  const uint8_t blue = draw2d::low_byte_of_truncated(c, ldf(c, rgba + 8) * light);
  const uint8_t alpha = draw2d::low_byte_of_truncated(c, ldf(c, rgba + 12) * ldf(c, kColorByteScale));
  w8(c, kDrawColor, red);
  w8(c, kDrawColor + 1, green);
  w8(c, kDrawColor + 2, blue);
  w8(c, kDrawColor + 3, alpha);
  call_gl(c, kGlColor4ubvCell, kDrawColor);
}

void DrawShaderRect(CpuContext& c, float x, float y, float width, float height, float s1, float t1, float s2, float t2,
                    int32_t handle) {
  draw2d::submit(c);
  const uint32_t shader = draw2d::shader_of(c, handle);
  double w = width, h = height;
  if (x87::cmp(w, ldf(c, draw2d::kSizeThreshold)) != x87::Order::Greater)
    draw2d::loaded_size_unless_given(c, draw2d::picture_of(c, shader, "DrawShaderRect"), w, h);
  draw2d::batch_color_from_draw_color(c);
  call_c(c, service::kStartBatch, shader, 0);
  const double right = draw2d::as_float(x + w), bottom = draw2d::as_float(y + h);
  const draw2d::Corner corners[4] = {{x, y, s1, t1}, {right, y, s2, t1}, {x, bottom, s1, t2}, {right, bottom, s2, t2}};
  draw2d::strip_corners(c, corners, [&](const draw2d::Corner& k) {
    call_c(c, service::kAddBatchVertex3, static_cast<float>(k.x), static_cast<float>(k.y), 0.0f);
  });
  call_c(c, service::kFlushBatchAsStrip);
}

// The texture coordinates follow the screen position, so the picture tiles at its uploaded size.
void DrawShaderRectVariant(CpuContext& c, float x, float y, float width, float height, int32_t handle) {
  draw2d::submit(c);
  const uint32_t shader = draw2d::shader_of(c, handle);
  const uint32_t image = draw2d::picture_of(c, shader, "DrawShaderRectVariant");
  double w = width, h = height;
  draw2d::loaded_size_unless_given(c, image, w, h);
  const double tile_w = draw2d::int_to_float(draw2d::picture_size(c, image, ImageRecord::kTextureWidth));
  const double tile_h = draw2d::int_to_float(draw2d::picture_size(c, image, ImageRecord::kTextureHeight));
  draw2d::batch_color_from_draw_color(c);
  call_c(c, service::kStartImmediateBatch, shader, 0);
  const double right = draw2d::as_float(x + w), bottom = draw2d::as_float(y + h);
  const double s1 = x / tile_w, t1 = y / tile_h, s2 = (x + w) / tile_w, t2 = (y + h) / tile_h;
  const draw2d::Corner corners[4] = {{x, y, s1, t1}, {right, y, s2, t1}, {x, bottom, s1, t2}, {right, bottom, s2, t2}};
  draw2d::strip_corners(c, corners, [&](const draw2d::Corner& k) {
    call_c(c, service::kAddBatchVertex2, static_cast<float>(k.x), static_cast<float>(k.y));
  });
  call_c(c, service::kFlushBatchAsStrip);
}

int32_t GetShaderImageWidth(CpuContext& c, int32_t handle) {
  const uint32_t shader = draw2d::shader_of(c, handle);
  return draw2d::picture_size(c, draw2d::picture_of(c, shader, "GetShaderImageWidth"), ImageRecord::kTextureWidth);
}

int32_t GetShaderImageHeight(CpuContext& c, int32_t handle) {
  const uint32_t shader = draw2d::shader_of(c, handle);
  return draw2d::picture_size(c, draw2d::picture_of(c, shader, "GetShaderImageHeight"), ImageRecord::kTextureHeight);
}

void SetUp2DView(CpuContext& c, int32_t x, int32_t y, int32_t width, int32_t height, float left, float right,
                 float bottom, float top, float near_plane, float far_plane) {
  draw2d::submit(c);
  call_gl(c, kGlViewportCell, x, y, width, height);
  call_gl(c, kGlScissorCell, x, y, width, height);
  call_gl(c, kGlMatrixModeCell, draw2d::gl::kProjection);
  call_gl(c, kGlLoadIdentityCell);
  call_gl(c, kGlOrthoCell, static_cast<double>(left), static_cast<double>(right), static_cast<double>(bottom),
          static_cast<double>(top), static_cast<double>(near_plane), static_cast<double>(far_plane));
  call_gl(c, kGlMatrixModeCell, draw2d::gl::kModelView);
  call_gl(c, kGlLoadIdentityCell);
  call_c(c, service::kSetRenderState, draw2d::kBlendedState);
  call_gl(c, kGlEnableCell, draw2d::gl::kBlend);
  call_gl(c, kGlDisableCell, draw2d::gl::kCullFace);
  call_gl(c, kGlDisableCell, draw2d::gl::kClipPlane0);
  // One time for the whole 2D phase: only its first set-up reads the clock.
  if (r32(c, draw2d::kProjection2DActive) != 0) return;
  const int32_t now = call_renderer_import<int32_t>(c, renderer_import::kGetMilliseconds);
  w32(c, draw2d::kBackEndTimeMs, static_cast<uint32_t>(now));
  w32(c, draw2d::kProjection2DActive, 1);
  stf(c, kShaderTime, static_cast<double>(now) * load<double>(c, draw2d::kSecondsPerMillisecond));
}

void SetScissor(CpuContext& c, int32_t x, int32_t y, int32_t width, int32_t height) {
  call_gl(c, kGlEnableCell, draw2d::gl::kScissorTest);
  call_gl(c, kGlScissorCell, x, y, width, height);
}

void FillRectAdditive(CpuContext& c, float x, float y, float width, float height) {
  draw2d::fill(c, x, y, width, height, draw2d::kAdditiveState);
}

void FillRectBlended(CpuContext& c, float x, float y, float width, float height) {
  draw2d::fill(c, x, y, width, height, draw2d::kBlendedState);
}

void DrawStippledLine(CpuContext& c, uint32_t points, int32_t count, int32_t factor, int32_t pattern) {
  draw2d::submit(c);
  call_gl(c, kGlDisableCell, draw2d::gl::kTexture2D);
  if (factor != 0) {
    call_gl(c, kGlEnableCell, draw2d::gl::kLineStipple);
    call_gl(c, kGlLineStippleCell, factor, static_cast<uint32_t>(static_cast<uint16_t>(pattern)));
  }
  call_gl(c, kGlBeginCell, draw2d::gl::kLineLoop);
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t point = points + 8 * static_cast<uint32_t>(k);
    const int32_t py = draw2d::truncated(c, ldf(c, point + 4));
    const int32_t px = draw2d::truncated(c, ldf(c, point));
    call_gl(c, kGlVertex2iCell, px, py);
  }
  call_gl(c, kGlEndCell);
  call_gl(c, kGlEnableCell, draw2d::gl::kTexture2D);
  if (factor != 0) call_gl(c, kGlDisableCell, draw2d::gl::kLineStipple);
}

void DrawRawImage(CpuContext& c, int32_t x, int32_t y, int32_t width, int32_t height, int32_t cols, int32_t rows,
                  uint32_t pixels, uint32_t, uint32_t) {
  draw2d::submit(c);
  if (!draw2d::power_of_two(cols) || !draw2d::power_of_two(rows))
    renderer_error(c, "DrawRawImage", 1, kRawImageSizeFormat, cols, rows);
  const uint32_t image = r32(c, kScratchImage);
  call_c(c, service::kBindImage, image);
  if (static_cast<int32_t>(r32(c, image + ImageRecord::kWidth)) != cols ||
      static_cast<int32_t>(r32(c, image + ImageRecord::kHeight)) != rows) {
    w32(c, image + ImageRecord::kTextureWidth, static_cast<uint32_t>(cols));
    w32(c, image + ImageRecord::kWidth, static_cast<uint32_t>(cols));
    w32(c, image + ImageRecord::kTextureHeight, static_cast<uint32_t>(rows));
    w32(c, image + ImageRecord::kHeight, static_cast<uint32_t>(rows));
    call_gl(c, kGlTexImage2DCell, draw2d::gl::kTexture2D, 0, 3, cols, rows, 0, draw2d::gl::kRgba,
            draw2d::gl::kUnsignedByte, pixels);
    call_gl(c, kGlTexParameterfCell, draw2d::gl::kTexture2D, draw2d::gl::kTextureMinFilter,
            static_cast<float>(draw2d::gl::kLinear));
    call_gl(c, kGlTexParameterfCell, draw2d::gl::kTexture2D, draw2d::gl::kTextureMagFilter,
            static_cast<float>(draw2d::gl::kLinear));
  } else {
    call_gl(c, kGlTexSubImage2DCell, draw2d::gl::kTexture2D, 0, 0, 0, cols, rows, draw2d::gl::kRgba,
            draw2d::gl::kUnsignedByte, pixels);
  }
  const double inset = load<double>(c, draw2d::kTexCoordInset);
  const auto s_near = static_cast<float>(inset / cols), s_far = static_cast<float>((cols - inset) / cols);
  const auto t_near = static_cast<float>(inset / rows), t_far = static_cast<float>((rows - inset) / rows);
  const auto left = static_cast<float>(x), right = static_cast<float>(x + width);
  const auto top = static_cast<float>(y), bottom = static_cast<float>(y + height);
  call_gl(c, kGlBeginCell, draw2d::gl::kQuads);
  call_gl(c, kGlTexCoord2fCell, s_near, t_near);
  call_gl(c, kGlVertex2fCell, left, top);
  call_gl(c, kGlTexCoord2fCell, s_far, t_near);
  call_gl(c, kGlVertex2fCell, right, top);
  call_gl(c, kGlTexCoord2fCell, s_far, t_far);
  call_gl(c, kGlVertex2fCell, right, bottom);
  call_gl(c, kGlTexCoord2fCell, s_near, t_far);
  call_gl(c, kGlVertex2fCell, left, bottom);
  call_gl(c, kGlEndCell);
}

// The pattern repeats from the screen origin; the offsets move the drawing, not the pattern.
void DrawShaderQuad(CpuContext& c, float x, float y, float width, float height, int32_t handle, int32_t x_offset,
                    int32_t y_offset) {
  draw2d::submit(c);
  const uint32_t shader = draw2d::shader_of(c, handle);
  const uint32_t image = draw2d::picture_of(c, shader, "DrawShaderQuad");
  double w = width, h = height;
  draw2d::loaded_size_unless_given(c, image, w, h);
  const double tile_w = draw2d::int_to_float(draw2d::picture_size(c, image, ImageRecord::kTextureWidth));
  const double tile_h = draw2d::int_to_float(draw2d::picture_size(c, image, ImageRecord::kTextureHeight));
  draw2d::batch_color_from_draw_color(c);
  call_c(c, service::kStartImmediateBatch, shader, 0);
  const double xo = draw2d::int_to_float(x_offset), yo = draw2d::int_to_float(y_offset);
  const double s1 = x / tile_w, s2 = (x + w) / tile_w;
  const double t1 = y / tile_h, t2 = (y + h) / tile_h;
  const double left = draw2d::as_float(x + xo), top = draw2d::as_float(y + yo);
  const double right = draw2d::as_float(left + w), bottom = draw2d::as_float(top + h);
  const draw2d::Corner corners[4] = {
      {left, top, s1, t1}, {right, top, s2, t1}, {left, bottom, s1, t2}, {right, bottom, s2, t2}};
  draw2d::strip_corners(c, corners, [&](const draw2d::Corner& k) {
    call_c(c, service::kAddBatchVertex2, static_cast<float>(k.x), static_cast<float>(k.y));
  });
  call_c(c, service::kFlushBatchAsStrip);
}

std::vector<DispatchEntry> renderer_backend_draw2d_entries() {
  return {kGetShaderImageWidth,
          kGetShaderImageHeight,
          kLoadFont,
          kRegisterFontShader,
          kDrawText,
          kGetFontHeight,
          kMeasureTextWidth,
          kSetDrawColor,
          kDrawShaderRect,
          kDrawShaderRectVariant,
          kDrawShaderQuad,
          kDrawRawImage,
          kFillRectAdditive,
          kFillRectBlended,
          kDrawStippledLine,
          kSetUp2DView,
          kSetScissor};
}

}  // namespace recomp::engine

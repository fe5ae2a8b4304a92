#include <cstdint>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/images/internal.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

using namespace images;
using R = ImageRecord;
using Crt = crt::api<crt::EngineCrt>;

namespace {

constexpr uint32_t kGlRgba = 0x1908;
constexpr uint32_t kGlUnsignedByte = 0x1401;
constexpr uint32_t kGlTextureMagFilter = 0x2800;
constexpr uint32_t kGlTextureMinFilter = 0x2801;
constexpr uint32_t kGlTextureWrapS = 0x2802;
constexpr uint32_t kGlTextureWrapT = 0x2803;
constexpr float kGlLinear = 9729.0f;

int32_t at_least_one(int32_t v) { return v < 1 ? 1 : v; }

// The smallest power of two not below v; the cap only keeps absurd sizes from wrapping.
int32_t power_of_two(int32_t v) {
  int32_t p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

int32_t internal_format(const CpuContext& c, int32_t alpha, int32_t precision, bool no_compression) {
  int32_t bits = variable_integer(c, kTextureBitsVariable);
  if (bits != 16 && bits != 32) bits = variable_integer(c, kColourBitsVariable);
  if (alpha == 0) {
    if (config_word(c, RenderConfig::kCompressedTextures) == 1 && !no_compression) return 0x83a1;
    if (bits == 16) return precision == 0 ? 0x8050 : 3;
    if (bits == 32) return 0x8051;
    return 3;
  }
  if (bits == 16) return precision == 0 ? 0x8056 : 0x8058;
  if (bits == 32) return 0x8058;
  return 4;
}

void tex_image(CpuContext& c, int32_t level, int32_t format, int32_t width, int32_t height, uint32_t pixels) {
  call_gl(c, kGlTexImage2DCell, kGlTexture2D, level, format, width, height, int32_t{0}, kGlRgba, kGlUnsignedByte,
          pixels);
}

void tex_parameter(CpuContext& c, uint32_t name, float value) {
  call_gl(c, kGlTexParameterfCell, kGlTexture2D, name, value);
}

}  // namespace

uint32_t CreateImageTexture(CpuContext& c, uint32_t name, uint32_t pixels, int32_t width, int32_t height,
                            int32_t mipmap, int32_t shrink_allowed, int32_t precision, int32_t alpha, int32_t wrap) {
  if (Crt::strlen(c, name) >= kImageNameSize) renderer_error(c, "CreateImageTexture", 1, kImageNameTooLongMessage, name);
  const bool second_unit = Crt::strncmp(c, name, kSecondUnitPrefix, 9) == 0;
  const bool no_compression = Crt::strncmp(c, name, kNoCompressionPrefix, 10) == 0;

  int32_t count = static_cast<int32_t>(r32(c, kImageCount));
  if (count == kImageRecordCount) renderer_error(c, "CreateImageTexture", 1, kTooManyImagesMessage);
  int32_t slot = 0;
  while (slot < count && r8(c, image_record(slot) + R::kName) != 0) ++slot;
  if (slot == count) {
    if (count == kImageRecordCount) renderer_error(c, "CreateImageTexture", 1, kImageTableFullMessage);
    w32(c, kImageCount, static_cast<uint32_t>(++count));
  }
  const uint32_t record = image_record(slot);
  const bool multitexture = r32(c, kGlActiveTextureARBCell) != 0;
  const int32_t unit = multitexture && second_unit ? 1 : 0;
  w32(c, record + R::kMipmap, static_cast<uint32_t>(mipmap));
  w32(c, record + R::kPrecision, static_cast<uint32_t>(precision));
  w32(c, record + R::kWrapMode, static_cast<uint32_t>(wrap));
  w32(c, record + R::kShrinkAllowed, static_cast<uint32_t>(shrink_allowed));
  w32(c, record + R::kNoCompression, no_compression ? 1 : 0);
  Crt::strcpy(c, record + R::kName, name);
  w32(c, record + R::kWidth, static_cast<uint32_t>(width));
  w32(c, record + R::kHeight, static_cast<uint32_t>(height));
  w32(c, record + R::kTextureNumber, kFirstImageTexture + static_cast<uint32_t>(slot));
  w32(c, record + R::kTextureUnit, static_cast<uint32_t>(unit));
  if (multitexture) call_c(c, service::kSelectTextureUnit, unit);
  call_c(c, service::kBindImage, record);

  int32_t sw = power_of_two(width), sh = power_of_two(height);
  if (variable_integer(c, kRoundDownVariable) != 0) {
    if (sw > width) sw >>= 1;
    if (sh > height) sh >>= 1;
  }
  int32_t current_width = width, current_height = height;
  uint32_t resampled = 0;
  if (sw != width || sh != height) {
    resampled = call_renderer_import<uint32_t>(c, renderer_import::kAllocateFileMemory,
                                               static_cast<uint32_t>(sw * sh * 4));
    call_c<void, kResamplePixels>(c, pixels, width, height, resampled, sw, sh);
    pixels = resampled;
    current_width = sw;
    current_height = sh;
  }
  if (shrink_allowed != 0) {
    const int32_t shift = variable_integer(c, kTextureShrinkVariable) & 31;
    sw >>= shift;
    sh >>= shift;
  }
  sw = at_least_one(sw);
  sh = at_least_one(sh);
  // The engine let one side reach 0 here when the sides differ by more than the largest texture,
  // and its reduction below then never ended: a side stays at least one texel.
  const int32_t most = config_word(c, RenderConfig::kMaxTextureSize);
  while ((sw > most || sh > most) && (sw > 1 || sh > 1)) {
    if ((sw >> 1) == 0 || (sh >> 1) == 0) note_mended("CreateImageTexture", "a side halved to 0 is kept at 1");
    sw = at_least_one(sw >> 1);
    sh = at_least_one(sh >> 1);
  }
  const int32_t format = internal_format(c, alpha, precision, no_compression);

  if (current_width == sw && current_height == sh && mipmap == 0) {
    tex_image(c, 0, format, sw, sh, pixels);
    w32(c, record + R::kTextureWidth, static_cast<uint32_t>(sw));
    w32(c, record + R::kTextureHeight, static_cast<uint32_t>(sh));
    w32(c, record + R::kInternalFormat, static_cast<uint32_t>(format));
  } else {
    while (current_width > sw || current_height > sh) {
      call_c<void, kHalvePixels>(c, pixels, current_width, current_height);
      current_width = at_least_one(current_width >> 1);
      current_height = at_least_one(current_height >> 1);
    }
    call_c<void, kApplyLightTables>(c, pixels, sw, sh, mipmap == 0 ? 1 : 0);
    w32(c, record + R::kTextureWidth, static_cast<uint32_t>(sw));
    w32(c, record + R::kTextureHeight, static_cast<uint32_t>(sh));
    tex_image(c, 0, format, sw, sh, pixels);
    w32(c, record + R::kInternalFormat, static_cast<uint32_t>(format));
    if (mipmap != 0) {
      int32_t level = 0;
      while (sw > 1 || sh > 1) {
        call_c<void, kHalvePixels>(c, pixels, sw, sh);
        sw = at_least_one(sw >> 1);
        sh = at_least_one(sh >> 1);
        ++level;
        if (variable_integer(c, kMipColourVariable) != 0)
          call_c<void, kTintPixels>(c, pixels, sw * sh, kMipTintTable + 4 * static_cast<uint32_t>(level));
        tex_image(c, level, format, sw, sh, pixels);
      }
      tex_parameter(c, kGlTextureMinFilter, static_cast<float>(static_cast<int32_t>(r32(c, kMipmapMinFilter))));
      tex_parameter(c, kGlTextureMagFilter, static_cast<float>(static_cast<int32_t>(r32(c, kMipmapMagFilter))));
    }
  }
  if (mipmap == 0) {
    tex_parameter(c, kGlTextureMinFilter, kGlLinear);
    tex_parameter(c, kGlTextureMagFilter, kGlLinear);
  }
  call_c(c, service::kCheckGlErrors);
  if (resampled != 0) call_renderer_import(c, renderer_import::kFreeFileMemory, resampled);
  tex_parameter(c, kGlTextureWrapS, static_cast<float>(wrap));
  tex_parameter(c, kGlTextureWrapT, static_cast<float>(wrap));

  call_gl(c, kGlBindTextureCell, kGlTexture2D, uint32_t{0});
  w32(c, kBoundTextureUnit0 + 4 * static_cast<uint32_t>(unit), 0xffffffffu);
  if (unit == 1) call_c(c, service::kSelectTextureUnit, int32_t{0});

  const uint32_t head = kImageHashChains + 4 * image_name_hash(c, name);
  w32(c, record + R::kSequence, r32(c, kRegistrationSequence));
  w32(c, record + R::kNextInChain, r32(c, head));
  w32(c, head, record);
  return record;
}

void ResamplePixels(CpuContext& c, uint32_t in, int32_t in_width, int32_t in_height, uint32_t out, int32_t out_width,
                    int32_t out_height) {
  if (out_width <= 0 || out_height <= 0) return;
  const int32_t step = in_width * 65536 / out_width;
  // The engine's column tables held 1,024 entries whatever the target width; these hold them all.
  if (out_width > 1024) note_mended("ResamplePixels", "column tables sized to a target above 1,024");
  std::vector<uint32_t> first(static_cast<size_t>(out_width)), second(static_cast<size_t>(out_width));
  const uint32_t ustep = static_cast<uint32_t>(step);
  for (int32_t j = 0; j < out_width; ++j) {
    const uint32_t base = static_cast<uint32_t>(j) * ustep;
    first[static_cast<size_t>(j)] = 4 * (((ustep >> 2) + base) >> 16);
    second[static_cast<size_t>(j)] = 4 * ((3 * (ustep >> 2) + base) >> 16);
  }
  const double d1 = load<double>(c, kResampleFirstRow);
  const double d2 = load<double>(c, kResampleSecondRow);
  const uint32_t in_row = static_cast<uint32_t>(in_width) * 4;
  uint32_t to = out;
  for (int32_t i = 0; i < out_height; ++i) {
    const auto r1 = static_cast<uint32_t>(x87_truncate_to_int64(c, (i + d1) * in_height / out_height));
    const auto r2 = static_cast<uint32_t>(x87_truncate_to_int64(c, (i + d2) * in_height / out_height));
    const uint32_t row1 = in + r1 * in_row, row2 = in + r2 * in_row;
    for (int32_t j = 0; j < out_width; ++j) {
      const uint32_t a = first[static_cast<size_t>(j)], b = second[static_cast<size_t>(j)];
      for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t sum = r8(c, row1 + a + k) + r8(c, row1 + b + k) + r8(c, row2 + a + k) + r8(c, row2 + b + k);
        w8(c, to++, static_cast<uint8_t>(sum >> 2));
      }
    }
  }
}

void HalvePixels(CpuContext& c, uint32_t pixels, int32_t width, int32_t height) {
  const int32_t ow = width >> 1, oh = height >> 1;
  const bool box = variable_integer(c, kSimpleMipReductionVariable) != 0;
  if (ow == 0 || oh == 0) {
    if (box && width == 1 && height == 1) return;
    // A strip one texel thick: pairs along the buffer.
    for (int32_t p = 0; p < ow + oh; ++p) {
      const uint32_t from = pixels + 8 * static_cast<uint32_t>(p), to = pixels + 4 * static_cast<uint32_t>(p);
      for (uint32_t k = 0; k < 4; ++k)
        w8(c, to + k, static_cast<uint8_t>((r8(c, from + k) + r8(c, from + 4 + k)) >> 1));
    }
    return;
  }
  const uint32_t row = static_cast<uint32_t>(width) * 4;
  if (box) {
    uint32_t to = pixels;
    for (int32_t i = 0; i < oh; ++i) {
      for (int32_t j = 0; j < ow; ++j) {
        const uint32_t from = pixels + 2 * static_cast<uint32_t>(i) * row + 8 * static_cast<uint32_t>(j);
        uint8_t v[4];
        for (uint32_t k = 0; k < 4; ++k)
          v[k] = static_cast<uint8_t>(
              (r8(c, from + k) + r8(c, from + 4 + k) + r8(c, from + row + k) + r8(c, from + row + 4 + k)) >> 2);
        for (uint32_t k = 0; k < 4; ++k) w8(c, to + k, v[k]);
        to += 4;
      }
    }
    return;
  }
  const uint32_t size = static_cast<uint32_t>(ow * oh * 4);
  const uint32_t scratch = call_renderer_import<uint32_t>(c, renderer_import::kAllocateFileMemory, size);
  static constexpr int32_t kWeights[4][4] = {{1, 2, 2, 1}, {2, 4, 4, 2}, {2, 4, 4, 2}, {1, 2, 2, 1}};
  uint32_t to = scratch;
  for (int32_t i = 0; i < oh; ++i) {
    for (int32_t j = 0; j < ow; ++j) {
      for (uint32_t k = 0; k < 4; ++k) {
        int32_t sum = 0;
        for (int32_t y = 0; y < 4; ++y) {
          const int32_t sy = (2 * i - 1 + y) & (height - 1);
          for (int32_t x = 0; x < 4; ++x) {
            const int32_t sx = (2 * j - 1 + x) & (width - 1);
            sum += kWeights[y][x] *
                   r8(c, pixels + static_cast<uint32_t>(sy) * row + 4 * static_cast<uint32_t>(sx) + k);
          }
        }
        w8(c, to++, static_cast<uint8_t>(sum / 36));
      }
    }
  }
  for (uint32_t i = 0; i < size; ++i) w8(c, pixels + i, r8(c, scratch + i));
  call_renderer_import(c, renderer_import::kFreeFileMemory, scratch);
}

void TintPixels(CpuContext& c, uint32_t pixels, int32_t count, uint32_t colour) {
  const uint32_t a = r8(c, colour + 3);
  for (int32_t p = 0; p < count; ++p) {
    const uint32_t at = pixels + 4 * static_cast<uint32_t>(p);
    for (uint32_t k = 0; k < 3; ++k)
      w8(c, at + k, static_cast<uint8_t>((r8(c, at + k) * (255 - a) + r8(c, colour + k) * a) >> 9));
  }
}

}  // namespace recomp::engine

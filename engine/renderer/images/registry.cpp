#include <cstdint>

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/images/internal.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"

namespace recomp::engine {

using namespace images;
using R = ImageRecord;
using Crt = crt::api<crt::EngineCrt>;

namespace {

bool same_text(const CpuContext& c, uint32_t a, uint32_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t x = r8(c, a + i);
    if (x != r8(c, b + i)) return false;
    if (x == 0) return true;
  }
}

uint32_t chain_head(uint32_t hash) { return kImageHashChains + 4 * hash; }

void unlink_record(CpuContext& c, uint32_t record) {
  uint32_t link = chain_head(image_name_hash(c, record + R::kName));
  for (uint32_t at = r32(c, link); at != 0; at = r32(c, at + R::kNextInChain)) {
    if (at == record) {
      w32(c, link, r32(c, at + R::kNextInChain));
      return;
    }
    link = at + R::kNextInChain;
  }
}

// ListImages' label of an internal format; the four small component counts go through the
// engine's own jump table, whose branches each print one label.
uint32_t format_label(const CpuContext& c, int32_t format) {
  if (format >= 1 && format <= 4) {
    switch (r32(c, kFormatLabelJumpTable + 4 * static_cast<uint32_t>(format - 1))) {
      case 0x46e220: return kComponentLabelA;
      case 0x46e227: return kComponentLabelB;
      case 0x46e22e: return kComponentLabelC;
      case 0x46e235: return kComponentLabelD;
      default: return kUnknownFormatLabel;
    }
  }
  switch (format) {
    case 0x8050: return kRgb5Label;
    case 0x8051: return kRgb8Label;
    case 0x8056: return kRgba4Label;
    case 0x8058: return kRgba8Label;
    case 0x83a1: return kCompressedRgbLabel;
    default: return kUnknownFormatLabel;
  }
}

}  // namespace

uint32_t image_name_hash(const CpuContext& c, uint32_t name) {
  int32_t h = 0;
  for (int32_t i = 0;; ++i) {
    int32_t v = static_cast<int8_t>(r8(c, name + static_cast<uint32_t>(i)));
    if (v == 0) break;
    if (v >= 'A' && v <= 'Z') v += 'a' - 'A';
    if (v == '.') break;
    if (v == '\\') v = '/';
    h += v * (119 + i);
  }
  return static_cast<uint32_t>(h) & (kImageHashChainCount - 1);
}

namespace images {

uint32_t find_registered(CpuContext& c, uint32_t name) {
  for (uint32_t at = r32(c, chain_head(image_name_hash(c, name))); at != 0; at = r32(c, at + R::kNextInChain))
    if (same_text(c, at + R::kName, name)) return at;
  return 0;
}

void free_image_record(CpuContext& c, uint32_t record) {
  if (r32(c, record + R::kTextureNumber) != 0)
    call_gl(c, kGlDeleteTexturesCell, int32_t{1}, record + R::kTextureNumber);
  unlink_record(c, record);
  for (uint32_t i = 0; i < R::kSize; i += 4) w32(c, record + i, 0);
}

}  // namespace images

uint32_t FindImage(CpuContext& c, uint32_t name, int32_t mipmap, int32_t shrink_allowed, int32_t precision,
                   int32_t wrap) {
  if (name == 0) return 0;
  if (const uint32_t found = find_registered(c, name); found != 0) {
    if (!same_text(c, name, kWhiteImageName)) {
      if (static_cast<int32_t>(r32(c, found + R::kMipmap)) != mipmap)
        renderer_print(c, 1, kImageMipmapMismatchMessage, name);
      if (static_cast<int32_t>(r32(c, found + R::kShrinkAllowed)) != shrink_allowed)
        renderer_print(c, 1, kImageShrinkMismatchMessage, name);
      if (static_cast<int32_t>(r32(c, found + R::kWrapMode)) != wrap) renderer_print(c, 0, kImageWrapMismatchMessage, name);
    }
    if (r32(c, kRegistrationActive) != 0 && static_cast<int32_t>(r32(c, found + R::kSequence)) != -1)
      w32(c, found + R::kSequence, r32(c, kRegistrationSequence));
    return found;
  }
  Local cells(c, 16);
  const uint32_t pixels = cells.address(), width = pixels + 4, height = pixels + 8, has_alpha = pixels + 12;
  call_c<void, kLoadImageFile>(c, name, pixels, width, height, has_alpha);
  if (r32(c, pixels) == 0) return 0;
  const uint32_t image =
      call_c<uint32_t, kCreateImageTexture>(c, name, r32(c, pixels), r32(c, width), r32(c, height), mipmap,
                                            shrink_allowed, precision, r32(c, has_alpha), wrap);
  const uint32_t length = Crt::strlen(c, name);
  if (length >= 5) {
    bool effect = true;
    for (uint32_t i = 0; i < 4; ++i) effect = effect && r8(c, name + length - 4 + i) == r8(c, kEffectTextureExtension + i);
    if (effect) call_c(c, service::kAttachEffectTextureImage, name, image);
  }
  call_renderer_import(c, renderer_import::kFreeMemory, r32(c, pixels));
  return image;
}

uint32_t ReloadImage(CpuContext& c, uint32_t name, int32_t mipmap, int32_t shrink_allowed, int32_t precision,
                     int32_t wrap) {
  if (name == 0) return 0;
  // The engine's 64-byte copy keeps no terminator for such a name; no record can hold it, so
  // there is nothing to delete and the look-up gets the name itself.
  if (Crt::strlen(c, name) >= kImageNameSize) {
    note_mended("ReloadImage", "a name of 64 characters or more is looked up as given");
    return call_c<uint32_t, kFindImage>(c, name, mipmap, shrink_allowed, precision, wrap);
  }
  // A copy of its own: the name may lie in the record freed below.
  Local buffer(c, kImageNameSize);
  Crt::strncpy(c, buffer.address(), name, kImageNameSize);
  if (const uint32_t found = find_registered(c, name); found != 0) free_image_record(c, found);
  return call_c<uint32_t, kFindImage>(c, buffer.address(), mipmap, shrink_allowed, precision, wrap);
}

void DeleteAllImages(CpuContext& c) {
  for (int32_t i = 0; i < static_cast<int32_t>(r32(c, kImageCount)); ++i) free_image_record(c, image_record(i));
  for (uint32_t i = 0; i < R::kSize * kImageRecordCount; i += 4) w32(c, kImageRecords + i, 0);
  w32(c, kImageCount, 0);
  w32(c, kBoundTextureUnit0, 0);
  w32(c, kBoundTextureUnit0 + 4, 0);
  if (r32(c, kGlBindTextureCell) == 0) return;
  if (r32(c, kGlActiveTextureARBCell) != 0) {
    call_c(c, service::kSelectTextureUnit, int32_t{1});
    call_gl(c, kGlBindTextureCell, kGlTexture2D, uint32_t{0});
    call_c(c, service::kSelectTextureUnit, int32_t{0});
  }
  call_gl(c, kGlBindTextureCell, kGlTexture2D, uint32_t{0});
}

void PurgeImages(CpuContext& c) {
  for (int32_t i = 0; i < static_cast<int32_t>(r32(c, kImageCount)); ++i) {
    const uint32_t record = image_record(i);
    const int32_t sequence = static_cast<int32_t>(r32(c, record + R::kSequence));
    if (r8(c, record + R::kName) == 0 || sequence == static_cast<int32_t>(r32(c, kRegistrationSequence)) ||
        sequence == -1)
      continue;
    free_image_record(c, record);
  }
}

uint32_t ImageTexelsInFrame(CpuContext& c) {
  int32_t total = 0;
  const uint32_t frame = r32(c, kRenderFrameCount);
  for (int32_t i = 0; i < static_cast<int32_t>(r32(c, kImageCount)); ++i) {
    const uint32_t record = image_record(i);
    if (r32(c, record + R::kLastBoundFrame) == frame)
      total += static_cast<int32_t>(r32(c, record + R::kTextureWidth)) *
               static_cast<int32_t>(r32(c, record + R::kTextureHeight));
  }
  return static_cast<uint32_t>(total);
}

void ListImages(CpuContext& c) {
  renderer_print(c, 0, kImageListHeader);
  int32_t total = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(r32(c, kImageCount)); ++i) {
    const uint32_t record = image_record(i);
    const int32_t width = static_cast<int32_t>(r32(c, record + R::kTextureWidth));
    const int32_t height = static_cast<int32_t>(r32(c, record + R::kTextureHeight));
    total += width * height;
    renderer_print(c, 0, kImageListLineFormat, i, width, height,
          r32(c, record + R::kMipmap) != 0 ? kMipmapYesLabel : kMipmapNoLabel, r32(c, record + R::kTextureUnit));
    renderer_print(c, 0, format_label(c, static_cast<int32_t>(r32(c, record + R::kInternalFormat))));
    const uint32_t wrap = r32(c, record + R::kWrapMode);
    if (wrap == 0x2900) {
      renderer_print(c, 0, kClampLabel);
    } else if (wrap == 0x2901) {
      renderer_print(c, 0, kRepeatLabel);
    } else {
      renderer_print(c, 0, kNumberLabelFormat, wrap);
    }
    renderer_print(c, 0, kImageNameFormat, record + R::kName);
  }
  renderer_print(c, 0, kImageListEnd);
  renderer_print(c, 0, kTexelTotalFormat, total);
  renderer_print(c, 0, kImageCountFormat, r32(c, kImageCount));
}

void SetTextureFilterMode(CpuContext& c, uint32_t name) {
  int32_t mode = 0;
  for (; mode < kFilterModeCount; ++mode) {
    const uint32_t row = kFilterModeTable + FilterMode::kSize * static_cast<uint32_t>(mode);
    if (call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, name, r32(c, row + FilterMode::kName)) == 0) break;
  }
  if (mode == 5 && config_word(c, RenderConfig::kHardwareKind) == 1) {
    renderer_print(c, 0, kFilterModeRefusedMessage);
    mode = 3;
  }
  if (mode == kFilterModeCount) {
    renderer_print(c, 0, kUnknownFilterModeMessage);
    return;
  }
  const uint32_t row = kFilterModeTable + FilterMode::kSize * static_cast<uint32_t>(mode);
  w32(c, kMipmapMinFilter, r32(c, row + FilterMode::kMinFilter));
  w32(c, kMipmapMagFilter, r32(c, row + FilterMode::kMagFilter));
  for (int32_t i = 0; i < static_cast<int32_t>(r32(c, kImageCount)); ++i) {
    const uint32_t record = image_record(i);
    if (r32(c, record + R::kMipmap) == 0 || r32(c, record + R::kTextureNumber) == 0) continue;
    call_c(c, service::kBindImage, record);
    call_gl(c, kGlTexParameterfCell, kGlTexture2D, uint32_t{0x2801},
            static_cast<float>(static_cast<int32_t>(r32(c, kMipmapMinFilter))));
    call_gl(c, kGlTexParameterfCell, kGlTexture2D, uint32_t{0x2800},
            static_cast<float>(static_cast<int32_t>(r32(c, kMipmapMagFilter))));
  }
}

std::vector<DispatchEntry> renderer_images_entries() {
  return {kApplyGammaTable,  kSetTextureFilterMode, kImageTexelsInFrame, kListImages,        kApplyLightTables,
          kCreateImageTexture, kResamplePixels,     kHalvePixels,        kTintPixels,        kLoadImageFile,
          kLoadTgaFile,      kFindImage,            kReloadImage,        kBuildRampCurve,    kCreateBuiltinImages,
          kBuildLightTables, kInitImages,           kDeleteAllImages,    kPurgeImages};
}

}  // namespace recomp::engine

#pragma once
// The renderer's images: the image table with its name hash, image files (TGA and the raw
// companion), the light and gamma tables, texture upload with its resampling and mip chain, the
// filter mode of mipmapped textures, the built-in images, and deletion, reload and listing.
#include <cstdint>
#include <vector>

#include "engine/globals.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// One image: 124 bytes in ImageRecords, handed around by guest address. A free record is all zero.
struct ImageRecord {
  static constexpr uint32_t kName = 0;            // char[64]
  static constexpr uint32_t kWidth = 64;          // int32: as handed to CreateImageTexture
  static constexpr uint32_t kHeight = 68;         // int32
  static constexpr uint32_t kTextureWidth = 72;   // int32: level 0 as uploaded
  static constexpr uint32_t kTextureHeight = 76;  // int32
  static constexpr uint32_t kTextureNumber = 80;  // uint32: 1024 + index, 0 when free
  static constexpr uint32_t kLastBoundFrame = 84;  // int32: written by BindImage
  static constexpr uint32_t kInternalFormat = 88;  // int32
  static constexpr uint32_t kTextureUnit = 92;     // int32: 0 or 1
  static constexpr uint32_t kMipmap = 96;          // int32
  static constexpr uint32_t kNoCompression = 100;  // int32
  static constexpr uint32_t kShrinkAllowed = 104;  // int32
  static constexpr uint32_t kPrecision = 108;      // int32
  static constexpr uint32_t kWrapMode = 112;       // int32: GL_CLAMP or GL_REPEAT
  static constexpr uint32_t kSequence = 116;       // int32: registration pass, -1 for permanent images
  static constexpr uint32_t kNextInChain = 120;    // ImageRecord*
  static constexpr uint32_t kSize = 124;
};

inline constexpr int32_t kImageRecordCount = 1536;
inline constexpr uint32_t kImageHashChainCount = 1024;
inline constexpr uint32_t kImageNameSize = 64;
inline constexpr uint32_t kFirstImageTexture = 1024;  // texture number of record 0

// A row of FilterModeTable.
struct FilterMode {
  static constexpr uint32_t kName = 0;       // char*
  static constexpr uint32_t kMinFilter = 4;  // int32
  static constexpr uint32_t kMagFilter = 8;  // int32
  static constexpr uint32_t kSize = 12;
};
inline constexpr int32_t kFilterModeCount = 6;

// The chain of a name: case, a backslash and everything from the first full stop do not count.
uint32_t image_name_hash(const CpuContext& c, uint32_t name);
inline uint32_t image_record(int32_t index) {
  return kImageRecords + ImageRecord::kSize * static_cast<uint32_t>(index);
}

void ApplyGammaTable(CpuContext& c, uint32_t pixels, int32_t count);
void SetTextureFilterMode(CpuContext& c, uint32_t name);
uint32_t ImageTexelsInFrame(CpuContext& c);
void ListImages(CpuContext& c);
void ApplyLightTables(CpuContext& c, uint32_t pixels, int32_t width, int32_t height, int32_t gamma_only);
uint32_t CreateImageTexture(CpuContext& c, uint32_t name, uint32_t pixels, int32_t width, int32_t height,
                            int32_t mipmap, int32_t shrink_allowed, int32_t precision, int32_t alpha, int32_t wrap);
void ResamplePixels(CpuContext& c, uint32_t in, int32_t in_width, int32_t in_height, uint32_t out, int32_t out_width,
                    int32_t out_height);
void HalvePixels(CpuContext& c, uint32_t pixels, int32_t width, int32_t height);
void TintPixels(CpuContext& c, uint32_t pixels, int32_t count, uint32_t colour);
void LoadImageFile(CpuContext& c, uint32_t name, uint32_t pixels, uint32_t width, uint32_t height,
                   uint32_t has_alpha);
void LoadTgaFile(CpuContext& c, uint32_t name, uint32_t pixels, uint32_t width, uint32_t height,
                 uint32_t has_alpha);
uint32_t FindImage(CpuContext& c, uint32_t name, int32_t mipmap, int32_t shrink_allowed, int32_t precision,
                   int32_t wrap);
uint32_t ReloadImage(CpuContext& c, uint32_t name, int32_t mipmap, int32_t shrink_allowed, int32_t precision,
                     int32_t wrap);
void BuildRampCurve(CpuContext& c);
void CreateBuiltinImages(CpuContext& c);
void BuildLightTables(CpuContext& c);
void InitImages(CpuContext& c);
void DeleteAllImages(CpuContext& c);
void PurgeImages(CpuContext& c);

inline constexpr DispatchEntry kApplyGammaTable = c_entry<0x46e040, &ApplyGammaTable>;
inline constexpr DispatchEntry kSetTextureFilterMode = c_entry<0x46e070, &SetTextureFilterMode>;
inline constexpr DispatchEntry kImageTexelsInFrame = c_entry<0x46e170, &ImageTexelsInFrame>;
inline constexpr DispatchEntry kListImages = c_entry<0x46e1a0, &ListImages>;  // command handler
inline constexpr DispatchEntry kApplyLightTables = c_entry<0x46e340, &ApplyLightTables>;
inline constexpr DispatchEntry kCreateImageTexture = c_entry<0x46e460, &CreateImageTexture>;
inline constexpr DispatchEntry kResamplePixels = c_entry<0x46ea10, &ResamplePixels>;
inline constexpr DispatchEntry kHalvePixels = c_entry<0x46ec00, &HalvePixels>;
inline constexpr DispatchEntry kTintPixels = c_entry<0x46f0f0, &TintPixels>;
inline constexpr DispatchEntry kLoadImageFile = c_entry<0x46f170, &LoadImageFile>;
inline constexpr DispatchEntry kLoadTgaFile = c_entry<0x46f310, &LoadTgaFile>;
inline constexpr DispatchEntry kFindImage = c_entry<0x46f7c0, &FindImage>;
inline constexpr DispatchEntry kReloadImage = c_entry<0x46f9e0, &ReloadImage>;
inline constexpr DispatchEntry kBuildRampCurve = c_entry<0x46fb50, &BuildRampCurve>;
inline constexpr DispatchEntry kCreateBuiltinImages = c_entry<0x46fb90, &CreateBuiltinImages>;
inline constexpr DispatchEntry kBuildLightTables = c_entry<0x46ff70, &BuildLightTables>;
inline constexpr DispatchEntry kInitImages = c_entry<0x470190, &InitImages>;
inline constexpr DispatchEntry kDeleteAllImages = c_entry<0x4701c0, &DeleteAllImages>;
inline constexpr DispatchEntry kPurgeImages = c_entry<0x470300, &PurgeImages>;

std::vector<DispatchEntry> renderer_images_entries();

}  // namespace recomp::engine

#pragma once
// Glide texel formats converted once, at download, into chains of 32-bit ARGB levels.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace recomp {

struct CpuContext;

struct TextureLevel {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
};

// Shared and never changed after creation; identity is the address.
struct GlideTexture {
  std::vector<TextureLevel> levels;  // largest first
  float s_scale = 1;
  float t_scale = 1;
};

struct TextureAllocation {
  int32_t smallest_lod = 0;
  int32_t largest_lod = 0;
  int32_t aspect = 0;
  int32_t format = 0;
  bool clamp_s = false;
  bool clamp_t = false;
  bool bilinear = false;
};

// The four codes of a texture-info record.
struct TextureShape {
  int32_t smallest_lod = 0;
  int32_t largest_lod = 0;
  int32_t aspect = 0;
  int32_t format = 0;
};

using Palette = std::array<uint32_t, 256>;

struct TextureBook {
  std::vector<TextureAllocation> allocations;
  std::optional<uint32_t> source;
  std::unordered_map<uint32_t, std::shared_ptr<const GlideTexture>> cache;
  Palette palette{};
};

inline constexpr uint32_t kAllocationKeyBit = 0x80000000u;

// LOD codes beyond 0..8 are clamped: an unbounded chain would otherwise ask for 2^31 levels.
int32_t clamp_lod(int32_t lod);
// Width and height of LOD code l at aspect code a (both at least 1).
uint32_t level_width(int32_t lod, int32_t aspect);
uint32_t level_height(int32_t lod, int32_t aspect);
// Bytes of texel data per texel: 1 below format 8, else 2.
uint32_t texel_bytes(int32_t format);
// One texel of a format as 0xAARRGGBB; unknown formats are opaque magenta.
uint32_t texel_to_argb(int32_t format, uint32_t texel, const Palette& palette);
// The texture memory a chain asks for, rounded up to 8 once; 0 for an inverted LOD range.
uint32_t texture_memory_required(const TextureShape& shape);
// Bytes of texel data a chain reads (no rounding).
uint64_t texture_data_bytes(const TextureShape& shape);
// Converts packed texel data (levels back to back); missing bytes read as 0.
std::shared_ptr<const GlideTexture> convert_texture(const TextureShape& shape, std::span<const uint8_t> data,
                                                    const Palette& palette);
// Reads the chain from guest memory at data_address and stores it under key.
void glide_raster_download_texture(CpuContext& c, TextureBook& book, uint32_t key, const TextureShape& shape,
                                   uint32_t data_address);

}  // namespace recomp

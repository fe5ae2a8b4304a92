#include "runtime/src/host/glide_raster/glide_texture.h"

#include <algorithm>

#include "runtime/src/cpu/guest.h"

namespace recomp {
namespace {

uint32_t shift_down(uint32_t base, int64_t count) {
  const uint32_t v = count >= 32 ? 0 : base >> count;
  return std::max(v, 1u);
}

uint32_t base_of(int32_t lod) { return shift_down(256, clamp_lod(lod)); }

uint32_t expand(uint32_t v, uint32_t bits) { return v * 255 / ((1u << bits) - 1); }

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

}  // namespace

int32_t clamp_lod(int32_t lod) { return std::clamp(lod, 0, 8); }

uint32_t level_width(int32_t lod, int32_t aspect) {
  const uint32_t base = base_of(lod);
  return aspect <= 3 ? base : shift_down(base, int64_t{aspect} - 3);
}

uint32_t level_height(int32_t lod, int32_t aspect) {
  const uint32_t base = base_of(lod);
  return aspect <= 3 ? shift_down(base, 3 - int64_t{aspect}) : base;
}

uint32_t texel_bytes(int32_t format) { return format > 7 ? 2 : 1; }

uint32_t texel_to_argb(int32_t format, uint32_t t, const Palette& palette) {
  const uint32_t lo = t & 0xFF;
  const uint32_t hi = (t >> 8) & 0xFF;
  switch (format) {
    case 0:
      return argb(255, expand(lo >> 5, 3), expand((lo >> 2) & 7, 3), expand(lo & 3, 2));
    case 2:
      return argb(lo, 0, 0, 0);
    case 3:
      return argb(255, lo, lo, lo);
    case 4:
      return argb((lo >> 4) * 17, (lo & 15) * 17, (lo & 15) * 17, (lo & 15) * 17);
    case 5:
      return 0xFF000000u | (palette[lo] & 0xFFFFFF);
    case 8:
      return argb(hi, expand(lo >> 5, 3), expand((lo >> 2) & 7, 3), expand(lo & 3, 2));
    case 10:
      return argb(255, expand((t >> 11) & 31, 5), expand((t >> 5) & 63, 6), expand(t & 31, 5));
    case 11:
      return argb((t & 0x8000) ? 255 : 0, expand((t >> 10) & 31, 5), expand((t >> 5) & 31, 5), expand(t & 31, 5));
    case 12:
      return argb(((t >> 12) & 15) * 17, ((t >> 8) & 15) * 17, ((t >> 4) & 15) * 17, (t & 15) * 17);
    case 13:
      return argb(hi, lo, lo, lo);
    case 14:
      return hi << 24 | (palette[lo] & 0xFFFFFF);
    default:
      return 0xFFFF00FFu;
  }
}

uint64_t texture_data_bytes(const TextureShape& shape) {
  const int32_t largest = clamp_lod(shape.largest_lod);
  const int32_t smallest = clamp_lod(shape.smallest_lod);
  uint64_t total = 0;
  for (int32_t l = largest; l <= smallest; ++l) {
    total += uint64_t{level_width(l, shape.aspect)} * level_height(l, shape.aspect) * texel_bytes(shape.format);
  }
  return total;
}

uint32_t texture_memory_required(const TextureShape& shape) {
  if (clamp_lod(shape.smallest_lod) < clamp_lod(shape.largest_lod)) return 0;
  return static_cast<uint32_t>((texture_data_bytes(shape) + 7) & ~uint64_t{7});
}

std::shared_ptr<const GlideTexture> convert_texture(const TextureShape& shape, std::span<const uint8_t> data,
                                                    const Palette& palette) {
  auto texture = std::make_shared<GlideTexture>();
  const int32_t largest = clamp_lod(shape.largest_lod);
  const int32_t smallest = clamp_lod(shape.smallest_lod);
  const uint32_t step = texel_bytes(shape.format);
  uint64_t at = 0;
  auto byte = [&](uint64_t i) -> uint32_t { return i < data.size() ? data[i] : 0; };
  for (int32_t l = largest; l <= smallest; ++l) {
    TextureLevel level;
    level.width = level_width(l, shape.aspect);
    level.height = level_height(l, shape.aspect);
    level.pixels.resize(size_t{level.width} * level.height);
    for (uint32_t& p : level.pixels) {
      const uint32_t t = step == 2 ? (byte(at) | byte(at + 1) << 8) : byte(at);
      at += step;
      p = texel_to_argb(shape.format, t, palette);
    }
    texture->levels.push_back(std::move(level));
  }
  if (!texture->levels.empty()) {
    const TextureLevel& top = texture->levels.front();
    const float longer = static_cast<float>(std::max(top.width, top.height));
    texture->s_scale = static_cast<float>(top.width) / longer;
    texture->t_scale = static_cast<float>(top.height) / longer;
  }
  return texture;
}

void glide_raster_download_texture(CpuContext& c, TextureBook& book, uint32_t key, const TextureShape& shape,
                                   uint32_t data_address) {
  // Data running past the top of guest memory is cut there; the rest reads as 0.
  const uint64_t wanted = texture_data_bytes(shape);
  const uint64_t length = std::min<uint64_t>(wanted, (uint64_t{1} << 32) - data_address);
  const uint8_t* bytes = guest_span(c, data_address, length);
  book.cache[key] = convert_texture(shape, std::span<const uint8_t>(bytes, length), book.palette);
}

}  // namespace recomp

#include "runtime/src/host/ddraw/ddraw_pixels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/video/conversions.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

uint16_t rgb565(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
}

uint64_t positive(int64_t v) { return v > 0 ? static_cast<uint64_t>(v) : 0; }

}  // namespace

SurfaceRecord& find_surface(DirectDrawState& state, uint32_t object) {
  auto it = state.surfaces.find(object);
  if (it == state.surfaces.end()) {
    char text[40];
    std::snprintf(text, sizeof text, "no surface at 0x%x", object);
    stop(text);
  }
  return it->second;
}

void blit_surface(CpuContext& c, const SurfaceRecord& dest, uint32_t x, uint32_t y, const SurfaceRecord& source,
                  GuestRect rect, bool use_key, uint16_t key) {
  if (rect.bottom <= rect.top || rect.left >= rect.right) return;
  const int64_t rows_wanted = int64_t{rect.bottom} - rect.top;
  const uint64_t rows = std::min({static_cast<uint64_t>(rows_wanted), positive(int64_t{source.height} - rect.top),
                                  positive(int64_t{dest.height} - int64_t{y})});
  const uint64_t columns = std::min({static_cast<uint64_t>(int64_t{rect.right} - rect.left),
                                     positive(int64_t{dest.width} - int64_t{x}),
                                     positive(int64_t{source.width} - rect.left)});
  if (rows == 0 || columns == 0) return;
  const uint32_t sb = source.bytes_per_pixel;
  const uint32_t db = dest.bytes_per_pixel;
  for (uint64_t row = 0; row < rows; ++row) {
    // Guest arithmetic: addresses wrap at 32 bits like the game's own.
    const uint32_t from = source.pixels + sb * (static_cast<uint32_t>(rect.left) +
                                                (static_cast<uint32_t>(rect.top) + static_cast<uint32_t>(row)) *
                                                    source.width);
    const uint32_t to = dest.pixels + db * (x + (y + static_cast<uint32_t>(row)) * dest.width);
    const uint8_t* s = guest_span(c, from, columns * sb);
    uint8_t* d = guest_span(c, to, columns * db);
    for (uint64_t j = 0; j < columns; ++j) {
      uint16_t value;
      if (sb == 2) {
        std::memcpy(&value, s + 2 * j, 2);
      } else {
        value = s[j];
      }
      if (use_key && value == key) continue;
      if (db == 2) {
        std::memcpy(d + 2 * j, &value, 2);
      } else {
        d[j] = static_cast<uint8_t>(value);
      }
    }
  }
}

void fill_surface(CpuContext& c, const SurfaceRecord& dest, GuestRect rect, uint32_t colour) {
  const uint32_t top = static_cast<uint32_t>(rect.top);
  const uint32_t left = static_cast<uint32_t>(rect.left);
  const uint32_t bottom = std::min(static_cast<uint32_t>(rect.bottom), dest.height);
  const uint32_t right = std::min(static_cast<uint32_t>(rect.right), dest.width);
  if (top >= bottom || left >= right) return;
  const uint32_t b = dest.bytes_per_pixel;
  const uint16_t value = static_cast<uint16_t>(colour);
  for (uint32_t row = top; row < bottom; ++row) {
    uint8_t* d = guest_span(c, dest.pixels + b * (left + row * dest.width), uint64_t{right - left} * b);
    for (uint32_t j = 0; j < right - left; ++j) {
      if (b == 2) {
        std::memcpy(d + 2 * j, &value, 2);
      } else {
        d[j] = static_cast<uint8_t>(value);
      }
    }
  }
}

void set_palette_entries(DirectDrawState& state, const CpuContext& c, uint32_t palette, uint32_t first, uint32_t count,
                         uint32_t table) {
  auto it = state.palettes.find(palette);
  if (it == state.palettes.end() || first > 256) return;
  const uint32_t n = std::min(count, 256 - first);
  if (n == 0) return;
  const uint8_t* entries = guest_span(c, table, uint64_t{n} * 4);
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(&it->second[(first + i) * 3], entries + 4 * i, 3);
  }
}

DdPalette active_palette(const DirectDrawState& state) {
  if (auto it = state.palettes.find(state.attached_palette); state.attached_palette != 0 && it != state.palettes.end()) {
    return it->second;
  }
  DdPalette grey;
  for (int i = 0; i < 256; ++i) {
    grey[i * 3] = grey[i * 3 + 1] = grey[i * 3 + 2] = static_cast<uint8_t>(i);
  }
  return grey;
}

std::optional<FramePixels> ddraw_frame_pixels(RuntimeState& runtime) {
  DirectDrawState& state = runtime.ddraw;
  if (state.drawdib) return FramePixels{state.drawdib->data(), kDrawDibWidth * 2};
  auto it = state.surfaces.find(state.primary);
  if (state.primary == 0 || it == state.surfaces.end() || !state.guest) return std::nullopt;
  CpuContext& c = *state.guest;
  const SurfaceRecord& s = it->second;
  if (s.bytes_per_pixel == 2 && s.width == kDrawDibWidth && s.height == kDrawDibHeight) {
    const uint8_t* pixels = guest_span(c, s.pixels, uint64_t{kDrawDibWidth} * kDrawDibHeight * 2);
    return FramePixels{reinterpret_cast<const uint16_t*>(pixels), kDrawDibWidth * 2};
  }
  // Any other primary: its top-left part in a 640 x 480 picture, so nothing is over-read.
  std::array<uint16_t, 256> table{};
  if (s.bytes_per_pixel == 1) {
    const DdPalette palette = active_palette(state);
    for (int i = 0; i < 256; ++i) table[i] = rgb565(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
  }
  state.conversion.assign(size_t{kDrawDibWidth} * kDrawDibHeight, 0);
  const uint32_t width = std::min<uint32_t>(s.width, kDrawDibWidth);
  const uint32_t height = std::min<uint32_t>(s.height, kDrawDibHeight);
  for (uint32_t row = 0; row < height; ++row) {
    const uint32_t from = s.pixels + s.bytes_per_pixel * row * s.width;
    const uint8_t* src = guest_span(c, from, uint64_t{width} * s.bytes_per_pixel);
    uint16_t* out = state.conversion.data() + size_t{row} * kDrawDibWidth;
    if (s.bytes_per_pixel == 1) {
      for (uint32_t j = 0; j < width; ++j) out[j] = table[src[j]];
    } else {
      std::memcpy(out, src, size_t{width} * 2);
    }
  }
  return FramePixels{state.conversion.data(), kDrawDibWidth * 2};
}

bool convert_dib(CpuContext& c, uint32_t header, uint32_t bits) {
  RuntimeState& runtime = *c.runtime;
  const uint32_t size = r32(c, header);
  const int32_t width = static_cast<int32_t>(r32(c, header + 4));
  const int32_t height = static_cast<int32_t>(r32(c, header + 8));
  const uint16_t bit_count = r16(c, header + 14);
  const uint32_t used = r32(c, header + 32);
  if (bit_count != 8 && bit_count != 24) return false;
  if (width < 1 || width > 4096 || height == 0 || height < -4096 || height > 4096) return false;
  const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
  const uint32_t entries = bit_count == 8 ? (used != 0 ? std::min<uint32_t>(used, 256) : 256) : 0;
  std::array<uint16_t, 256> table{};
  if (entries != 0) {
    const uint8_t* quads = guest_span(c, header + size, uint64_t{entries} * 4);
    for (uint32_t i = 0; i < entries; ++i) table[i] = rgb565(quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]);
  }
  if (bits == 0) bits = header + size + 4 * entries;
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} * bit_count / 8 + 3) / 4 * 4;
  auto picture = std::make_unique<DrawDibPicture>();
  picture->fill(0);
  const uint32_t shown_width = std::min<uint32_t>(static_cast<uint32_t>(width), kDrawDibWidth);
  const uint32_t shown_rows = std::min<uint32_t>(rows, kDrawDibHeight);
  const uint64_t row_bytes = uint64_t{shown_width} * bit_count / 8;
  for (uint32_t y = 0; y < shown_rows; ++y) {
    const uint64_t source_row = height > 0 ? rows - 1 - y : y;
    const uint64_t offset = source_row * stride;
    if (offset >= (1ull << 32)) stop("DIB rows run past the end of the game's memory");
    const uint8_t* src = guest_span(c, bits + static_cast<uint32_t>(offset), row_bytes);
    uint16_t* out = picture->data() + size_t{y} * kDrawDibWidth;
    for (uint32_t x = 0; x < shown_width; ++x) {
      out[x] = bit_count == 8 ? table[src[x]] : rgb565(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
    }
  }
  runtime.ddraw.drawdib = std::move(picture);
  runtime.ddraw.frame_counter++;
  return true;
}

std::optional<GlPicture> capture_source_picture(RuntimeState& runtime) {
  // The field behind latest_frame, read here so DirectDraw needs no link to the OpenGL unit.
  if (runtime.opengl.captured_frame) return runtime.opengl.captured_frame;
  DirectDrawState& state = runtime.ddraw;
  if (state.drawdib) return GlPicture{kDrawDibWidth, kDrawDibHeight, rgb565_to_rgb888(*state.drawdib)};
  if (runtime.glide_picture) {
    if (auto picture = runtime.glide_picture(runtime)) return picture;
  }
  auto it = state.surfaces.find(state.primary);
  if (state.primary == 0 || it == state.surfaces.end() || !state.guest) return std::nullopt;
  const SurfaceRecord& s = it->second;
  const uint64_t count = uint64_t{s.width} * s.height;
  if (s.width > 0x7FFFFFFF || s.height > 0x7FFFFFFF) return std::nullopt;
  const uint8_t* pixels = guest_span(*state.guest, s.pixels, count * s.bytes_per_pixel);
  GlPicture picture{static_cast<int32_t>(s.width), static_cast<int32_t>(s.height), {}};
  if (s.bytes_per_pixel == 1) {
    const DdPalette palette = active_palette(state);
    picture.rgb = palette_to_rgb24(std::span(pixels, count), palette);
  } else {
    picture.rgb.resize(count * 3);
    for (uint64_t i = 0; i < count; ++i) {
      uint16_t v;
      std::memcpy(&v, pixels + 2 * i, 2);
      picture.rgb[3 * i] = static_cast<uint8_t>(((v >> 11) * 2156535u) >> 18);
      picture.rgb[3 * i + 1] = static_cast<uint8_t>((((v >> 5) & 0x3F) * 4244475u) >> 20);
      picture.rgb[3 * i + 2] = static_cast<uint8_t>(((v & 0x1F) * 2156535u) >> 18);
    }
  }
  return picture;
}

}  // namespace recomp

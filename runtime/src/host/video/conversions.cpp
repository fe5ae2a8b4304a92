#include "runtime/src/host/video/conversions.h"

#include <algorithm>
#include <string>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/sys/stop.h"

namespace recomp {

std::vector<uint16_t> identity_gamma_ramp() {
  std::vector<uint16_t> ramp(kGammaRampValues);
  for (size_t i = 0; i < kGammaRampValues; ++i) ramp[i] = static_cast<uint16_t>((i % 256) * 257);
  return ramp;
}

std::vector<uint16_t> interleave_gamma_ramp(std::span<const uint16_t> ramp) {
  if (ramp.size() < kGammaRampValues)
    stop("gamma ramp of " + std::to_string(ramp.size()) + " values; 768 are needed");
  std::vector<uint16_t> out(kGammaRampValues);
  for (size_t i = 0; i < 256; ++i) {
    out[3 * i] = ramp[i];
    out[3 * i + 1] = ramp[256 + i];
    out[3 * i + 2] = ramp[512 + i];
  }
  return out;
}

std::vector<RasterBand> cut_frame_bands(std::span<uint32_t> colour, std::span<float> depth, uint64_t width,
                                        uint64_t rows_per_band, uint64_t height, uint64_t scale, uint64_t bands) {
  std::vector<RasterBand> out;
  out.reserve(bands);
  const uint64_t per_band = width * rows_per_band;
  for (uint64_t k = 0; k < bands; ++k) {
    const uint64_t start = k * per_band;
    // A caller asking for more bands than the buffers hold gets empty slices, not a wild pointer.
    const uint64_t colour_start = std::min<uint64_t>(start, colour.size());
    const uint64_t depth_start = std::min<uint64_t>(start, depth.size());
    const uint64_t colour_end = std::min<uint64_t>(start + per_band, colour.size());
    const uint64_t depth_end = std::min<uint64_t>(start + per_band, depth.size());
    const uint64_t first_row = k * rows_per_band;
    RasterBand band;
    band.colour = colour.subspan(colour_start, colour_end - colour_start);
    band.depth = depth.subspan(depth_start, depth_end - depth_start);
    band.width = width;
    band.first_row = first_row;
    band.rows = height > first_row ? std::min(height - first_row, rows_per_band) : 0;
    band.scale = static_cast<float>(scale);
    out.push_back(band);
  }
  return out;
}

std::vector<uint8_t> palette_to_rgb24(std::span<const uint8_t> indices, std::span<const uint8_t> palette) {
  std::vector<uint8_t> out(indices.size() * 3);
  const size_t entries = palette.size() / 3;
  for (size_t i = 0; i < indices.size(); ++i) {
    const size_t index = indices[i];
    if (index >= entries) continue;  // black
    out[3 * i] = palette[3 * index];
    out[3 * i + 1] = palette[3 * index + 1];
    out[3 * i + 2] = palette[3 * index + 2];
  }
  return out;
}

std::vector<uint16_t> palette_to_rgb565(std::span<const uint8_t> indices, std::span<const uint16_t> table) {
  std::vector<uint16_t> out(indices.size());
  for (size_t i = 0; i < indices.size(); ++i) out[i] = indices[i] < table.size() ? table[indices[i]] : 0;
  return out;
}

std::vector<uint8_t> rgb565_to_rgb888(std::span<const uint16_t> pixels) {
  std::vector<uint8_t> out(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    out[3 * i] = static_cast<uint8_t>(((p >> 11) * 255 * 8457) >> 18);
    out[3 * i + 1] = static_cast<uint8_t>((((p >> 5) & 63) * 255 * 16645) >> 20);
    out[3 * i + 2] = static_cast<uint8_t>(((p & 31) * 255 * 8457) >> 18);
  }
  return out;
}

std::vector<uint8_t> xrgb8888_to_rgb888(std::span<const uint32_t> pixels) {
  std::vector<uint8_t> out(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    out[3 * i] = static_cast<uint8_t>(p >> 16);
    out[3 * i + 1] = static_cast<uint8_t>(p >> 8);
    out[3 * i + 2] = static_cast<uint8_t>(p);
  }
  return out;
}

namespace {

// Glide programs add 3 x 2^18 to screen coordinates to snap them.
float unsnap(float v) { return v >= 393216.0f ? v - 786432.0f : v; }

}  // namespace

std::vector<GlideHostVertex> convert_glide_vertices(const CpuContext& c, uint32_t index_list, uint32_t vertex_array,
                                                    uint32_t first, uint32_t end) {
  std::vector<GlideHostVertex> out;
  if (end <= first) return out;
  out.reserve(end - first);
  for (uint32_t j = first; j < end; ++j) {
    const uint32_t index = r32(c, index_list + 4 * j);
    const uint32_t v = vertex_array + 60 * index;
    auto f = [&](uint32_t offset) { return load<float>(c, v + offset); };
    out.push_back({unsnap(f(0)), unsnap(f(4)), f(12), f(16), f(20), f(28), f(32), f(36), f(40)});
  }
  return out;
}

std::vector<uint64_t> written_lfb_pixels(std::span<const uint16_t> pixels, uint64_t first, uint64_t end) {
  if (end > pixels.size())
    stop("pixel range up to " + std::to_string(end) + " runs past a picture of " + std::to_string(pixels.size()) +
         " pixels");
  std::vector<uint64_t> out;
  for (uint64_t i = first; i < end; ++i)
    if (pixels[i] != 0xF81F) out.push_back(i);
  return out;
}

std::vector<float> pcm16_to_float(std::span<const uint8_t> bytes, size_t step) {
  if (step < 2) stop("16-bit samples need a step of at least 2 bytes, not " + std::to_string(step));
  std::vector<float> out(bytes.size() / step);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto sample = static_cast<int16_t>(bytes[i * step] | bytes[i * step + 1] << 8);
    out[i] = static_cast<float>(sample) * (1.0f / 32768.0f);
  }
  return out;
}

}  // namespace recomp

#pragma once
// The render settings that Glide's setters change; every queued triangle snapshots them.
#include <array>
#include <cstdint>

namespace recomp {

struct CombineUnit {
  uint32_t function = 1;
  uint32_t factor = 0;
  uint32_t local = 0;
  uint32_t other = 0;
  bool invert = false;
};

struct GlideSettings {
  std::array<uint8_t, 64> fog_table{};
  int32_t clip_min_x = 0;
  int32_t clip_min_y = 0;
  int32_t clip_max_x = 640;
  int32_t clip_max_y = 480;
  uint32_t blend_source = 4;
  uint32_t blend_destination = 0;
  uint32_t constant_colour = 0xFFFFFFFFu;
  uint32_t cull_mode = 0;
  uint32_t depth_mode = 0;
  uint32_t depth_function = 1;
  uint32_t alpha_test_function = 7;
  float alpha_reference = 0;
  uint32_t chroma_value = 0;
  uint32_t fog_mode = 0;
  uint32_t fog_colour = 0;
  CombineUnit colour_combine;
  CombineUnit alpha_combine;
  bool clamp_s = false;
  bool clamp_t = false;
  bool depth_write = false;
  bool colour_write = true;
  bool chroma_keying = false;
  bool bilinear = true;
};

// Field by field; the alpha reference as a float, so NaN never equals.
bool same_settings(const GlideSettings& a, const GlideSettings& b);

}  // namespace recomp

#pragma once
// The per-pixel work of the processor pipeline, one span at a time. A draw call's settings are
// resolved once into masks and constants (Setup), and one routine is chosen per combination of the
// states that change what a pixel costs (Key): no pixel branches on state that holds for the call.
// Every routine gives the same bits as the plain per-pixel formulas; masks select, never multiply,
// so an infinite or NaN input reaches the same clamp it would have reached there.
// Plain data only: the AVX2 unit includes this under another target.
#include <cstdint>

namespace recomp::glide_span {

// Outcomes of a comparison a OP b that pass: less, equal, greater, unordered (all ones or zero).
struct TestMasks {
  uint32_t lt = 0, eq = 0, gt = 0, un = 0;
};

// A factor is add + sign * (the value its masks select); sign is 1 or -1.
struct AlphaUnit {
  uint32_t local_constant = 0;
  uint32_t other_constant = 0, other_texel = 0, other_iterated = 0;
  uint32_t factor_local = 0, factor_other = 0, factor_texel = 0;
  float factor_add = 0, factor_sign = 1;
  uint32_t minuend_other = 0, subtrahend_local = 0, product = 0, addend_local = 0;
  float invert_add = 0, invert_sign = 1;
};

struct ColourUnit {
  uint32_t local_constant = 0;
  uint32_t other_texel = 0, other_constant = 0, other_iterated = 0;
  uint32_t factor_local = 0, factor_other_alpha = 0, factor_local_alpha = 0, factor_texel_alpha = 0;
  float factor_add = 0, factor_sign = 1;
  uint32_t minuend_other = 0, subtrahend_local = 0, product = 0, addend_local = 0, addend_local_alpha = 0;
  float invert_add = 0, invert_sign = 1;
};

// Blend factor: the source factor's colour is the destination channel, the destination factor's the
// source channel.
struct BlendFactor {
  uint32_t alpha = 0, colour = 0;
  float add = 0, sign = 1;
};

struct Setup {
  TestMasks depth, alpha_test;
  float alpha_reference = 0;
  uint32_t depth_write = 0, colour_write = 0;
  uint32_t chroma = 0, chroma_key = 0;
  float constant_a = 0, constant_r = 0, constant_g = 0, constant_b = 0;
  float fog_r = 0, fog_g = 0, fog_b = 0;
  AlphaUnit alpha;
  ColourUnit colour;
  BlendFactor source, destination;
  // Table fog: entry i and entry i + 1 minus entry i; the ladder W(i) and W(i + 1) - W(i).
  float fog_table[64] = {}, fog_step[64] = {};
  const float* ladder = nullptr;
  const float* ladder_step = nullptr;
};

// The triangle's one level. Addresses are (x AND mask) clamped to 0..max: wrap has mask width - 1,
// clamp has mask all ones.
struct Texture {
  const uint32_t* pixels = nullptr;
  uint32_t width = 0;
  uint32_t s_mask = 0, t_mask = 0;
  int32_t s_max = 0, t_max = 0;
  float scale_s = 0, scale_t = 0;
};

// Attributes r, g, b, a, oow, sow, tow at the first pixel and their steps; pixel k has the value
// after k additions, as the plain loop has.
struct Run {
  float start[7] = {};
  float step[7] = {};
  uint32_t* colour = nullptr;
  float* depth = nullptr;
  int64_t count = 0;
};

using Routine = void (*)(const Setup&, const Texture&, const Run&);

struct Key {
  bool fast = false;  // opaque texture write: no combine, fog, alpha test or blend
  int texture = 0;    // 0 none, 1 point, 2 bilinear
  int fog = 0;        // 0 none, 1 iterated alpha, 2 table
  int blend = 0;       // 0 none, 1 factors of alpha and constants only, 2 a factor of a colour too
};

Routine scalar_routine(const Key& key);
Routine sse2_routine(const Key& key);
Routine avx2_routine(const Key& key);

}  // namespace recomp::glide_span

namespace recomp::glide_span {

// A draw call made ready for its triangles: resolved once per flush.
struct Prepared {
  Setup setup;
  Routine routine = nullptr;
};

}  // namespace recomp::glide_span

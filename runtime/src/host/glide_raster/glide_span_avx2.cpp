// The span routines on AVX2, eight pixels at a time; chosen at run time when the processor has it.
// Only this unit's own code is compiled for AVX2 (no shared inline functions follow the pragma),
// so nothing built here can be picked by the linker for a processor without it.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "runtime/src/host/glide_raster/glide_span.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace recomp::glide_span {
namespace {

struct Avx2 {
  static constexpr int N = 8;
  using F = __m256;
  using I = __m256i;
  static F set(float v) { return _mm256_set1_ps(v); }
  static I iset(int32_t v) { return _mm256_set1_epi32(v); }
  static F mask(uint32_t m) { return _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(m))); }
  static F load(const float* p) { return _mm256_loadu_ps(p); }
  static void store(float* p, F v) { _mm256_storeu_ps(p, v); }
  static I iload(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void istore(uint32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static F add(F a, F b) { return _mm256_add_ps(a, b); }
  static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F div(F a, F b) { return _mm256_div_ps(a, b); }
  static F min(F a, F b) { return _mm256_min_ps(a, b); }
  static F max(F a, F b) { return _mm256_max_ps(a, b); }
  static F lt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  static F eq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
  static F gt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  static F ge(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
  static F unord(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_UNORD_Q); }
  static F band(F a, F b) { return _mm256_and_ps(a, b); }
  static F bor(F a, F b) { return _mm256_or_ps(a, b); }
  static F bandnot(F a, F b) { return _mm256_andnot_ps(a, b); }
  static F sel(F m, F a, F b) { return _mm256_blendv_ps(b, a, m); }
  static bool none(F m) { return _mm256_movemask_ps(m) == 0; }
  static I iand(I a, I b) { return _mm256_and_si256(a, b); }
  static I ior(I a, I b) { return _mm256_or_si256(a, b); }
  static I iandnot(I a, I b) { return _mm256_andnot_si256(a, b); }
  static I isel(I m, I a, I b) { return _mm256_blendv_epi8(b, a, m); }
  static I igt(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
  static I ieq(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
  static I iadd(I a, I b) { return _mm256_add_epi32(a, b); }
  static I isub(I a, I b) { return _mm256_sub_epi32(a, b); }
  static I srl(I a, int n) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(n)); }
  static I sra(I a, int n) { return _mm256_sra_epi32(a, _mm_cvtsi32_si128(n)); }
  static I sll(I a, int n) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(n)); }
  static I mul16(I a, I b) { return _mm256_mullo_epi16(a, b); }
  static I cvtt(F a) { return _mm256_cvttps_epi32(a); }
  static F cvt(I a) { return _mm256_cvtepi32_ps(a); }
  static I asI(F a) { return _mm256_castps_si256(a); }
  static F asF(I a) { return _mm256_castsi256_ps(a); }
  // Plain loads: the hardware gather is slower than eight loads on processors with its
  // microcode mitigation.
  static I fetch(const uint32_t* pixels, uint32_t width, I x, I y) {
    alignas(32) uint32_t at[8];
    const I index = _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(static_cast<int32_t>(width))), x);
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);  // within the level: below its texel count
    // Built from the loads directly: eight stores read back as one vector would stall.
    return _mm256_setr_epi32(static_cast<int32_t>(pixels[at[0]]), static_cast<int32_t>(pixels[at[1]]),
                             static_cast<int32_t>(pixels[at[2]]), static_cast<int32_t>(pixels[at[3]]),
                             static_cast<int32_t>(pixels[at[4]]), static_cast<int32_t>(pixels[at[5]]),
                             static_cast<int32_t>(pixels[at[6]]), static_cast<int32_t>(pixels[at[7]]));
  }
  // The attributes of eight pixels in turn, one addition per pixel (as the plain loop steps them),
  // then transposed into one vector per attribute.
  static void walk(float* attr, const float* step, float (*lane)[8]) {
    F v = _mm256_loadu_ps(attr);
    const F d = _mm256_loadu_ps(step);
    F r[8];
    for (int l = 0; l < 8; ++l) {
      r[l] = v;
      v = _mm256_add_ps(v, d);
    }
    _mm256_storeu_ps(attr, v);
    const F t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const F t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const F t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const F t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const F s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const F s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const F s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const F s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    _mm256_storeu_ps(lane[0], _mm256_permute2f128_ps(s0, s4, 0x20));
    _mm256_storeu_ps(lane[1], _mm256_permute2f128_ps(s1, s5, 0x20));
    _mm256_storeu_ps(lane[2], _mm256_permute2f128_ps(s2, s6, 0x20));
    _mm256_storeu_ps(lane[3], _mm256_permute2f128_ps(s3, s7, 0x20));
    _mm256_storeu_ps(lane[4], _mm256_permute2f128_ps(s0, s4, 0x31));
    _mm256_storeu_ps(lane[5], _mm256_permute2f128_ps(s1, s5, 0x31));
    _mm256_storeu_ps(lane[6], _mm256_permute2f128_ps(s2, s6, 0x31));
  }
  static F gather(const float* table, I index) {
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    return _mm256_setr_ps(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]], table[at[5]],
                          table[at[6]], table[at[7]]);
  }
};

#include "runtime/src/host/glide_raster/glide_span_kernel.inc"

}  // namespace

Routine avx2_routine(const Key& key) { return routine_for<Avx2>(key); }

}  // namespace recomp::glide_span

#pragma GCC pop_options

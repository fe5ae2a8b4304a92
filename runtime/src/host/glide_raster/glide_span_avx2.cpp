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
  // Addresses are within the level: y * width + x stays below its texel count.
  static I fetch(const uint32_t* pixels, uint32_t width, I x, I y) {
    const I index = _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(static_cast<int32_t>(width))), x);
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(pixels), index, 4);
  }
  static F gather(const float* table, I index) { return _mm256_i32gather_ps(table, index, 4); }
};

#include "runtime/src/host/glide_raster/glide_span_kernel.inc"

}  // namespace

Routine avx2_routine(const Key& key) { return routine_for<Avx2>(key); }

}  // namespace recomp::glide_span

#pragma GCC pop_options

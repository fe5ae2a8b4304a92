// The span routines on SSE2 (every x86-64 has it) and on plain scalars (one lane, no intrinsics).
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/src/host/glide_raster/glide_span.h"

namespace recomp::glide_span {
namespace {

struct Sse2 {
  static constexpr int N = 4;
  using F = __m128;
  using I = __m128i;
  static F set(float v) { return _mm_set1_ps(v); }
  static I iset(int32_t v) { return _mm_set1_epi32(v); }
  static F mask(uint32_t m) { return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(m))); }
  static F load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, F v) { _mm_storeu_ps(p, v); }
  static I iload(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void istore(uint32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static F add(F a, F b) { return _mm_add_ps(a, b); }
  static F sub(F a, F b) { return _mm_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm_mul_ps(a, b); }
  static F div(F a, F b) { return _mm_div_ps(a, b); }
  static F min(F a, F b) { return _mm_min_ps(a, b); }
  static F max(F a, F b) { return _mm_max_ps(a, b); }
  static F lt(F a, F b) { return _mm_cmplt_ps(a, b); }
  static F eq(F a, F b) { return _mm_cmpeq_ps(a, b); }
  static F gt(F a, F b) { return _mm_cmpgt_ps(a, b); }
  static F ge(F a, F b) { return _mm_cmpge_ps(a, b); }
  static F unord(F a, F b) { return _mm_cmpunord_ps(a, b); }
  static F band(F a, F b) { return _mm_and_ps(a, b); }
  static F bor(F a, F b) { return _mm_or_ps(a, b); }
  static F bandnot(F a, F b) { return _mm_andnot_ps(a, b); }
  static F sel(F m, F a, F b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
  static bool none(F m) { return _mm_movemask_ps(m) == 0; }
  static I iand(I a, I b) { return _mm_and_si128(a, b); }
  static I ior(I a, I b) { return _mm_or_si128(a, b); }
  static I iandnot(I a, I b) { return _mm_andnot_si128(a, b); }
  static I isel(I m, I a, I b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
  static I igt(I a, I b) { return _mm_cmpgt_epi32(a, b); }
  static I ieq(I a, I b) { return _mm_cmpeq_epi32(a, b); }
  static I iadd(I a, I b) { return _mm_add_epi32(a, b); }
  static I isub(I a, I b) { return _mm_sub_epi32(a, b); }
  static I srl(I a, int n) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(n)); }
  static I sra(I a, int n) { return _mm_sra_epi32(a, _mm_cvtsi32_si128(n)); }
  static I sll(I a, int n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(n)); }
  // Products below 2^16 of values below 2^16: the 16-bit multiply is exact per 32-bit lane.
  static I mul16(I a, I b) { return _mm_mullo_epi16(a, b); }
  static I cvtt(F a) { return _mm_cvttps_epi32(a); }
  static F cvt(I a) { return _mm_cvtepi32_ps(a); }
  static I asI(F a) { return _mm_castps_si128(a); }
  static F asF(I a) { return _mm_castsi128_ps(a); }
  static I fetch(const uint32_t* pixels, uint32_t width, I x, I y) {
    alignas(16) int32_t xs[4], ys[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
    auto at = [&](int l) {
      return static_cast<int32_t>(pixels[static_cast<size_t>(ys[l]) * width + static_cast<size_t>(xs[l])]);
    };
    return _mm_setr_epi32(at(0), at(1), at(2), at(3));
  }
  // The attributes of four pixels in turn, one addition per pixel (as the plain loop steps them),
  // then turned into one vector per attribute.
  static void walk(float* attr, const float* step, float (*lane)[4]) {
    F a = _mm_loadu_ps(attr), b = _mm_loadu_ps(attr + 4);
    const F da = _mm_loadu_ps(step), db = _mm_loadu_ps(step + 4);
    F ra[4], rb[4];
    for (int l = 0; l < 4; ++l) {
      ra[l] = a;
      rb[l] = b;
      a = _mm_add_ps(a, da);
      b = _mm_add_ps(b, db);
    }
    _mm_storeu_ps(attr, a);
    _mm_storeu_ps(attr + 4, b);
    _MM_TRANSPOSE4_PS(ra[0], ra[1], ra[2], ra[3]);
    _MM_TRANSPOSE4_PS(rb[0], rb[1], rb[2], rb[3]);
    for (int k = 0; k < 4; ++k) _mm_storeu_ps(lane[k], ra[k]);
    for (int k = 0; k < 3; ++k) _mm_storeu_ps(lane[4 + k], rb[k]);
  }
  static F gather(const float* table, I index) {
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    return _mm_setr_ps(table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
  }
};

// One lane; floats carried as themselves, masks as float bit patterns.
struct Scalar {
  static constexpr int N = 1;
  using F = float;
  using I = int32_t;
  static I asI(F a) {
    I i;
    std::memcpy(&i, &a, 4);
    return i;
  }
  static F asF(I a) {
    F f;
    std::memcpy(&f, &a, 4);
    return f;
  }
  static F all(bool b) { return asF(b ? -1 : 0); }
  static F set(float v) { return v; }
  static I iset(int32_t v) { return v; }
  static F mask(uint32_t m) { return asF(static_cast<int32_t>(m)); }
  static F load(const float* p) { return *p; }
  static void store(float* p, F v) { *p = v; }
  static I iload(const uint32_t* p) { return static_cast<I>(*p); }
  static void istore(uint32_t* p, I v) { *p = static_cast<uint32_t>(v); }
  static F add(F a, F b) { return a + b; }
  static F sub(F a, F b) { return a - b; }
  static F mul(F a, F b) { return a * b; }
  static F div(F a, F b) { return a / b; }
  static F min(F a, F b) { return a < b ? a : b; }
  static F max(F a, F b) { return a > b ? a : b; }
  static F lt(F a, F b) { return all(a < b); }
  static F eq(F a, F b) { return all(a == b); }
  static F gt(F a, F b) { return all(a > b); }
  static F ge(F a, F b) { return all(a >= b); }
  static F unord(F a, F b) { return all(a != a || b != b); }
  static F band(F a, F b) { return asF(asI(a) & asI(b)); }
  static F bor(F a, F b) { return asF(asI(a) | asI(b)); }
  static F bandnot(F a, F b) { return asF(~asI(a) & asI(b)); }
  static F sel(F m, F a, F b) { return asF((asI(m) & asI(a)) | (~asI(m) & asI(b))); }
  static bool none(F m) { return asI(m) == 0; }
  static I iand(I a, I b) { return a & b; }
  static I ior(I a, I b) { return a | b; }
  static I iandnot(I a, I b) { return ~a & b; }
  static I isel(I m, I a, I b) { return (m & a) | (~m & b); }
  static I igt(I a, I b) { return a > b ? -1 : 0; }
  static I ieq(I a, I b) { return a == b ? -1 : 0; }
  static I iadd(I a, I b) { return static_cast<I>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
  static I isub(I a, I b) { return static_cast<I>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
  static I srl(I a, int n) { return static_cast<I>(static_cast<uint32_t>(a) >> n); }
  static I sra(I a, int n) { return a >> n; }
  static I sll(I a, int n) { return static_cast<I>(static_cast<uint32_t>(a) << n); }
  // Per 16-bit half, as the vector multiply does.
  static I mul16(I a, I b) {
    const uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
    const uint32_t lo = ((x & 0xFFFF) * (y & 0xFFFF)) & 0xFFFF;
    const uint32_t hi = ((x >> 16) * (y >> 16)) & 0xFFFF;
    return static_cast<I>(hi << 16 | lo);
  }
  // The processor's truncation: NaN and out-of-range values give INT32_MIN.
  static I cvtt(F a) {
    if (!(a > -2147483904.0f && a < 2147483648.0f)) return INT32_MIN;
    return static_cast<I>(a);
  }
  static F cvt(I a) { return static_cast<F>(a); }
  static I fetch(const uint32_t* pixels, uint32_t width, I x, I y) {
    return static_cast<I>(pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)]);
  }
  static F gather(const float* table, I index) { return table[index]; }
  static void walk(float* attr, const float* step, float (*lane)[1]) {
    for (int k = 0; k < 7; ++k) {
      lane[k][0] = attr[k];
      attr[k] += step[k];
    }
  }
};

#include "runtime/src/host/glide_raster/glide_span_kernel.inc"

}  // namespace

Routine sse2_routine(const Key& key) { return routine_for<Sse2>(key); }
Routine scalar_routine(const Key& key) { return routine_for<Scalar>(key); }

}  // namespace recomp::glide_span

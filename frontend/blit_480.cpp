// Line blitters for 480-pixel-wide screens.
#include "frontend/blit_common.h"

namespace {

using blit::Row;

// Two source pixels become three: both, with their channel average between.
template <bool P>
void scaled_row(const Row<P>& d, const uint16_t* s) {
    for (int k = 0; k < 160; ++k) {
        const uint16_t a = s[2 * k], b = s[2 * k + 1];
        d.put(3 * k, a);
        d.put(3 * k + 1, half_sum(a, b));
        d.put(3 * k + 2, b);
    }
}

#ifdef __SSE2__
// The same for sixteen source pixels, eight pairs (a, b), into 24 consecutive pixels. Taken
// as 32-bit lanes the output is made of three kinds of pixel pair: (a, m), (m, b) and (b, a')
// with m = half_sum(a, b) and a' the next pair's a. Each kind is made for four pairs at once,
// then the lanes are picked into place.
template <int Imm>
__m128i shuffle(__m128i a, __m128i b) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), Imm));
}

inline void scaled_16(const uint16_t* s, uint8_t* out) {
    const __m128i low = _mm_set1_epi32(0xFFFF), fields = _mm_set1_epi16(0x7BEF);
    __m128i am[2], mb[2], ba[2];
    for (int v = 0; v < 2; ++v) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8 * v));
        const __m128i h = _mm_and_si128(_mm_srli_epi16(x, 1), fields);
        const __m128i m = _mm_and_si128(_mm_add_epi32(h, _mm_srli_epi32(h, 16)), low);
        am[v] = _mm_or_si128(_mm_and_si128(x, low), _mm_slli_epi32(m, 16));
        mb[v] = _mm_or_si128(m, _mm_andnot_si128(low, x));
        ba[v] = _mm_srli_si128(x, 2);  // right in the even lanes
    }
    // Pairs 0-2: (a0 m0) (b0 a1) (m1 b1) (a2 m2); 2-5: (b2 a3) (m3 b3) (a4 m4) (b4 a5);
    // 5-7: (m5 b5) (a6 m6) (b6 a7) (m7 b7).
    const __m128i o0 = shuffle<_MM_SHUFFLE(2, 0, 1, 0)>(_mm_unpacklo_epi32(am[0], ba[0]),
                                                       shuffle<_MM_SHUFFLE(2, 2, 1, 1)>(mb[0], am[0]));
    const __m128i o1 = shuffle<_MM_SHUFFLE(1, 0, 3, 0)>(_mm_unpackhi_epi32(ba[0], mb[0]),
                                                       _mm_unpacklo_epi32(am[1], ba[1]));
    const __m128i o2 = shuffle<_MM_SHUFFLE(3, 0, 2, 0)>(shuffle<_MM_SHUFFLE(2, 2, 1, 1)>(mb[1], am[1]),
                                                       _mm_unpackhi_epi32(ba[1], mb[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), o0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), o1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), o2);
}

template <>
void scaled_row<true>(const Row<true>& d, const uint16_t* s) {
    for (int g = 0; g < 20; ++g) scaled_16(s + 16 * g, d.p + 48 * g);
}
#endif

// 1.5 x both ways: lines 2m and 2m+1 give rows 3m, 3m+1 (their blend) and 3m+2. The blended
// row is the scaled row of the two lines' channel average.
template <bool P>
void portrait(int32_t n, const uint16_t* s) {
    const int32_t r = (picture_top & ~1) + n + int32_t(uint32_t(n) >> 1);
    if ((n & 1) == 0) {
        std::memcpy(prev_line, s, sizeof prev_line);
        scaled_row(blit::row<P>(r), s);
        return;
    }
    uint16_t blend[320];
    for (int i = 0; i < 320; ++i) blend[i] = half_sum(prev_line[i], s[i]);
    scaled_row(blit::row<P>(r), blend);
    scaled_row(blit::row<P>(r + 1), s);
}

// The centre 240 pixels, 2 x both ways.
template <bool P>
void portrait_large(int32_t n, const uint16_t* s) {
    const int32_t r = picture_top + 2 * n;
    const Row<P> d0 = blit::row<P>(r), d1 = blit::row<P>(r + 1);
    for (int k = 0; k < 240; ++k) {
        d0.put_pair(2 * k, s[40 + k]);
        d1.put_pair(2 * k, s[40 + k]);
    }
}

template <bool P>
void landscape_left(int32_t n, const uint16_t* s) { blit::Landscape<2, true>::blit<P>(n, s); }
template <bool P>
void landscape_right(int32_t n, const uint16_t* s) { blit::Landscape<2, false>::blit<P>(n, s); }

}  // namespace

VEXO_BLITTER(blit_480_portrait, portrait)
VEXO_BLITTER(blit_480_portrait_large, portrait_large)
VEXO_BLITTER(blit_480_landscape_left, landscape_left)
VEXO_BLITTER(blit_480_landscape_right, landscape_right)

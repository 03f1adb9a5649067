// The plane pass with AVX2: two neighbouring tiles decoded and drawn in one 32-byte register,
// tile k in the low half. Used only where the processor reports the extension.
#if defined(__x86_64__) || defined(__i386__)
#define PLANE_PASS_TARGET __attribute__((target("avx2")))
#endif
#include "video/line_plane_pass.h"

#if VEXO_BYTE_SHUFFLES
#include <immintrin.h>

#include "video/line_plane_shuffle.h"

namespace {

// The same 16 bytes of two looks, side by side.
PLANE_PASS_TARGET inline __m256i look_pair(const void* a, const void* b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_load_si128(static_cast<const __m128i*>(a))),
                                   _mm_load_si128(static_cast<const __m128i*>(b)), 1);
}
PLANE_PASS_TARGET inline __m256i load16(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
PLANE_PASS_TARGET inline void store16(uint16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// ShuffleDecode::colours for two rows at once.
PLANE_PASS_TARGET inline __m256i colours_pair(uint32_t raw0, uint32_t raw1, const EntryLook& l0, const EntryLook& l1) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_cvtsi32_si128(int(raw0))),
                                              _mm_cvtsi32_si128(int(raw1)), 1);
    const __m256i split = _mm256_unpacklo_epi8(_mm256_and_si256(_mm256_srli_epi16(v, 4), nibble),
                                               _mm256_and_si256(v, nibble));
    const __m256i pixels = _mm256_shuffle_epi8(split, look_pair(l0.order, l1.order));
    const __m256i low = _mm256_shuffle_epi8(look_pair(l0.colour_low, l1.colour_low), pixels);
    const __m256i high = _mm256_shuffle_epi8(look_pair(l0.colour_high, l1.colour_high), pixels);
    return _mm256_unpacklo_epi8(low, high);
}

// Source pixels over the target where they are nonzero.
PLANE_PASS_TARGET inline void blend16(uint16_t* target, __m256i c) {
    const __m256i d = load16(target);
    store16(target, _mm256_or_si256(_mm256_and_si256(d, _mm256_cmpeq_epi16(c, _mm256_setzero_si256())), c));
}

// The tiles two at a time, then an odd last one through the one-tile loop.
template <Layer L, bool ColumnScroll>
struct PairPass {
    PLANE_PASS_TARGET static void run(int plane, HighTiles& high, int cells) {
        const PlaneLine pl(plane, cells, ColumnScroll);
        PassState st(high);
        constexpr bool first_layer = L == Layer::first || L == Layer::first_direct;
        const __m256i background = _mm256_set1_epi16(int16_t(st.background));
        const __m256i zero = _mm256_setzero_si256();
        int16_t* next = st.next;
        uint32_t transparent = st.transparent;
        int k = 0;
        for (int x = 8 * pl.first + pl.s; k + 2 <= pl.n; k += 2, x += 16) {
            unsigned r0, r1;
            const unsigned e0 = pl.entry<ColumnScroll>(k, r0);
            const unsigned e1 = pl.entry<ColumnScroll>(k + 1, r1);
            if (L == Layer::over_marking) {
                shadow_mark_tile(x + 8, e0 >> 15);
                shadow_mark_tile(x + 16, e1 >> 15);
            }
            uint16_t* const target = st.picture + x;
            // A pair of the row last found transparent draws nothing. Only the second tile's
            // row is remembered, which still finds runs of a blank tile at the cost of one test.
            const uint32_t key0 = ColumnScroll ? e0 | r0 << 16 : e0;
            const uint32_t key1 = ColumnScroll ? e1 | r1 << 16 : e1;
            if (key0 == transparent && key1 == transparent) {
                if (first_layer) store16(target, background);
                if (L == Layer::first_direct) store16(st.high_picture + x, zero);
                continue;
            }
            const EntryLook& l0 = entry_look(e0);
            const EntryLook& l1 = entry_look(e1);
            const uint32_t raw0 = entry_raw_row(e0, r0, l0), raw1 = entry_raw_row(e1, r1, l1);
            if (raw1 == 0) transparent = key1;
            const __m256i c = colours_pair(raw0, raw1, l0, l1);
            const __m256i low_lanes = look_pair(&l0.low, &l1.low);
            if (L == Layer::first_direct) {
                store16(st.high_picture + x, _mm256_andnot_si256(low_lanes, c));
                store16(target, _mm256_or_si256(_mm256_and_si256(background, _mm256_cmpeq_epi16(c, zero)), c));
            } else if (L == Layer::over_direct) {
                // Plane A's low pixels stay beneath plane B's high ones.
                const __m256i above = _mm256_cmpeq_epi16(load16(st.below_high + x), zero);
                blend16(target, _mm256_andnot_si256(_mm256_andnot_si256(above, low_lanes), c));
            } else {
                store16(st.high_picture + x, c);
                *next = int16_t(x);
                next += l0.high;
                *next = int16_t(x + 8);
                next += l1.high;
                const __m256i low = _mm256_and_si256(c, low_lanes);
                if (first_layer)
                    store16(target, _mm256_or_si256(_mm256_and_si256(background, _mm256_cmpeq_epi16(low, zero)), low));
                else
                    blend16(target, low);
            }
        }
        st.next = next;
        st.transparent = transparent;
        plane_tiles<ShuffleDecode, L, ColumnScroll>(pl, st, k);
        plane_pass_end(pl, st, high, L == Layer::first_direct || L == Layer::over_direct);
    }
};

}  // namespace

void draw_plane_paired(int plane, HighTiles& high, int cells, bool direct) {
    plane_pass_for<PairPass>(plane, high, cells, direct);
}

#endif

// The plane pass with SSSE3 byte shuffles: a row's nibbles index 16-byte colour tables directly.
// Built with -mssse3 and used only where the processor reports the extension.
#include "video/line_plane_pass.h"

#if VEXO_BYTE_SHUFFLES
#include <tmmintrin.h>

namespace {

struct ShuffleDecode {
    static u16x8 colours(uint32_t raw, const EntryLook& look) {
        const __m128i nibble = _mm_set1_epi8(0x0F);
        const __m128i v = _mm_cvtsi32_si128(int(raw));
        // Each byte's high nibble (its first pixel) then its low one, in VRAM byte order.
        const __m128i split = _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(v, 4), nibble),
                                                _mm_and_si128(v, nibble));
        const __m128i pixels = _mm_shuffle_epi8(split, _mm_load_si128(reinterpret_cast<const __m128i*>(look.order)));
        const __m128i low = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(look.colour_low)), pixels);
        const __m128i high = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(look.colour_high)), pixels);
        return reinterpret_cast<u16x8>(_mm_unpacklo_epi8(low, high));
    }
};

}  // namespace

void draw_plane_shuffled(int plane, HighTiles& high, int cells, bool direct) {
    plane_pass_for<ShuffleDecode>(plane, high, cells, direct);
}

#endif

// A pattern row decoded with byte shuffles: its nibbles index 16-byte colour tables directly.
// For the files whose PLANE_PASS_TARGET is SSSE3 or wider; internal linkage, as in
// line_plane_pass.h.
#pragma once

#include <tmmintrin.h>

#include "video/line_plane_pass.h"

namespace {

PLANE_PASS_TARGET inline __m128i load_look(const uint8_t* bytes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes)); }

// Each byte's high nibble (its first pixel) then its low one, in VRAM byte order.
PLANE_PASS_TARGET inline __m128i split_nibbles(__m128i v) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    return _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(v, 4), nibble), _mm_and_si128(v, nibble));
}

struct ShuffleDecode {
    PLANE_PASS_TARGET static u16x8 colours(uint32_t raw, const EntryLook& look) {
        const __m128i pixels = _mm_shuffle_epi8(split_nibbles(_mm_cvtsi32_si128(int(raw))), load_look(look.order));
        const __m128i low = _mm_shuffle_epi8(load_look(look.colour_low), pixels);
        const __m128i high = _mm_shuffle_epi8(load_look(look.colour_high), pixels);
        return reinterpret_cast<u16x8>(_mm_unpacklo_epi8(low, high));
    }
};

}  // namespace

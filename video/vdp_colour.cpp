// Colour RAM entries to host RGB565, and host pixels to the console's own output levels.
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "video/video.h"

// Each 3-bit channel fills the top of its host channel and the low bits are fixed, so black is
// not quite 0.
uint16_t cram_to_rgb565(uint16_t c) {
    return uint16_t(((c & 0x000E) << 12) | ((c & 0x00E0) << 3) | ((c & 0x0E00) >> 7) | 0x0841);
}

uint16_t (*colour_convert)(uint16_t value) = cram_to_rgb565;

namespace {

// The console's colour DAC as measured at its video output: 8-bit levels of the eight channel
// values, normal, shadowed and highlighted. These are the commonly published measurements of
// the console's RGB output, not a linear ramp.
constexpr uint8_t level_normal[8] = {0, 52, 87, 116, 144, 172, 206, 255};
constexpr uint8_t level_shadow[8] = {0, 29, 52, 70, 87, 101, 116, 130};
constexpr uint8_t level_highlight[8] = {130, 144, 158, 172, 187, 206, 228, 255};

// A 5-bit host channel (red, blue) as the renderers leave it: value v shown normally is vvv01,
// shadowed 0vvv0 and highlighted 1vvv0. Patterns they never make read as normal.
constexpr uint8_t level_of_5(unsigned x) {
    if (x & 1) return level_normal[x >> 2];
    return x & 16 ? level_highlight[(x >> 1) & 7] : level_shadow[(x >> 1) & 7];
}
// The 6-bit green channel: vvv010 normal, 0vvv01 shadowed, 1vvv01 highlighted.
constexpr uint8_t level_of_6(unsigned x) {
    if ((x & 3) != 1) return level_normal[x >> 3];
    return x & 32 ? level_highlight[(x >> 2) & 7] : level_shadow[(x >> 2) & 7];
}

// The level of every 5-bit and every 6-bit channel value.
template <int bits, uint8_t level_of(unsigned)>
struct ChannelLevels {
    alignas(16) uint8_t level[1 << bits];
    constexpr ChannelLevels() : level{} {
        for (unsigned x = 0; x < (1u << bits); ++x) level[x] = level_of(x);
    }
};
constexpr ChannelLevels<5, level_of_5> levels_5;
constexpr ChannelLevels<6, level_of_6> levels_6;

inline uint32_t console_xrgb(uint16_t p) {
    return uint32_t(levels_5.level[p >> 11]) << 16 | uint32_t(levels_6.level[(p >> 5) & 63]) << 8 |
           levels_5.level[p & 31];
}

#if defined(__x86_64__) || defined(__i386__)
#define CONSOLE_LEVELS_SHUFFLES 1
// Sixteen pixels at a time: each channel's values packed into bytes and looked up sixteen
// entries at a time with byte shuffles (an index outside a block reads as 0), then the three
// channels interleaved into 0x00RRGGBB.
#define SSSE3 __attribute__((target("ssse3")))
SSSE3 inline __m128i block(const uint8_t* level, int k) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(level + 16 * k));
}
SSSE3 inline __m128i look_up(const uint8_t* level, int blocks, __m128i x) {
    __m128i out = _mm_setzero_si128();
    for (int k = 0; k < blocks; ++k) {
        const __m128i index = _mm_adds_epu8(_mm_sub_epi8(x, _mm_set1_epi8(char(16 * k))), _mm_set1_epi8(0x70));
        out = _mm_or_si128(out, _mm_shuffle_epi8(block(level, k), index));
    }
    return out;
}
SSSE3 void console_xrgb_shuffled(const uint16_t* in, uint32_t* out, int count) {
    const __m128i m5 = _mm_set1_epi16(31), m6 = _mm_set1_epi16(63), zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
        const __m128i r = look_up(levels_5.level, 2, _mm_packus_epi16(_mm_srli_epi16(a, 11), _mm_srli_epi16(b, 11)));
        const __m128i g = look_up(levels_6.level, 4,
                                  _mm_packus_epi16(_mm_and_si128(_mm_srli_epi16(a, 5), m6),
                                                   _mm_and_si128(_mm_srli_epi16(b, 5), m6)));
        const __m128i bl = look_up(levels_5.level, 2, _mm_packus_epi16(_mm_and_si128(a, m5), _mm_and_si128(b, m5)));
        const __m128i bg_low = _mm_unpacklo_epi8(bl, g), bg_high = _mm_unpackhi_epi8(bl, g);
        const __m128i r_low = _mm_unpacklo_epi8(r, zero), r_high = _mm_unpackhi_epi8(r, zero);
        auto* o = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(bg_low, r_low));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg_low, r_low));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bg_high, r_high));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bg_high, r_high));
    }
    for (; i < count; ++i) out[i] = console_xrgb(in[i]);
}
#undef SSSE3
#endif

}  // namespace

void rgb565_to_console_xrgb(const uint16_t* in, uint32_t* out, int count) {
#ifdef CONSOLE_LEVELS_SHUFFLES
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) return console_xrgb_shuffled(in, out, count);
#endif
    for (int i = 0; i < count; ++i) out[i] = console_xrgb(in[i]);
}

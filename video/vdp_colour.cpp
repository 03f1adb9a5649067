// Colour RAM entries to host RGB565, and host pixels to the console's own output levels.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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
// Thirty-two pixels at a time: each channel's values packed into bytes and looked up sixteen
// entries at a time with byte shuffles (an index outside a block reads as 0), then the three
// channels interleaved into 0x00RRGGBB. Packing and interleaving work within each 128-bit half,
// which leaves pixels 0-7 and 16-23 in the low halves; the stores put them back in order.
#define AVX2 __attribute__((target("avx2")))
AVX2 inline __m256i look_up(const uint8_t* level, int blocks, __m256i x) {
    __m256i out = _mm256_setzero_si256();
    for (int k = 0; k < blocks; ++k) {
        const __m256i table = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(level + 16 * k)));
        const __m256i index = _mm256_adds_epu8(_mm256_sub_epi8(x, _mm256_set1_epi8(char(16 * k))), _mm256_set1_epi8(0x70));
        out = _mm256_or_si256(out, _mm256_shuffle_epi8(table, index));
    }
    return out;
}
AVX2 void console_xrgb_shuffled(const uint16_t* in, uint32_t* out, int count) {
    const __m256i m5 = _mm256_set1_epi16(31), m6 = _mm256_set1_epi16(63), zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16));
        const __m256i r = look_up(levels_5.level, 2, _mm256_packus_epi16(_mm256_srli_epi16(a, 11), _mm256_srli_epi16(b, 11)));
        const __m256i g = look_up(levels_6.level, 4,
                                  _mm256_packus_epi16(_mm256_and_si256(_mm256_srli_epi16(a, 5), m6),
                                                      _mm256_and_si256(_mm256_srli_epi16(b, 5), m6)));
        const __m256i bl =
            look_up(levels_5.level, 2, _mm256_packus_epi16(_mm256_and_si256(a, m5), _mm256_and_si256(b, m5)));
        const __m256i bg_low = _mm256_unpacklo_epi8(bl, g), bg_high = _mm256_unpackhi_epi8(bl, g);
        const __m256i r_low = _mm256_unpacklo_epi8(r, zero), r_high = _mm256_unpackhi_epi8(r, zero);
        // Halves: q0 pixels 0-3 | 8-11, q1 4-7 | 12-15, q2 16-19 | 24-27, q3 20-23 | 28-31.
        const __m256i q0 = _mm256_unpacklo_epi16(bg_low, r_low), q1 = _mm256_unpackhi_epi16(bg_low, r_low);
        const __m256i q2 = _mm256_unpacklo_epi16(bg_high, r_high), q3 = _mm256_unpackhi_epi16(bg_high, r_high);
        auto* o = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(q0, q1, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(q0, q1, 0x31));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(q2, q3, 0x20));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(q2, q3, 0x31));
    }
    for (; i < count; ++i) out[i] = console_xrgb(in[i]);
}
#undef AVX2
#endif

}  // namespace

void rgb565_to_console_xrgb(const uint16_t* in, uint32_t* out, int count) {
#ifdef CONSOLE_LEVELS_SHUFFLES
    static const bool shuffles = __builtin_cpu_supports("avx2");
    if (shuffles) return console_xrgb_shuffled(in, out, count);
#endif
    for (int i = 0; i < count; ++i) out[i] = console_xrgb(in[i]);
}

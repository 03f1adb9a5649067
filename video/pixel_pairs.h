// Pattern pixels two at a time through colour-pair tables, shared by both renderers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// A byte of a pattern row (two pixels) indexes a pair of host colours, pixel 0 of the pair in
// the low half and zero for a transparent pixel. A horizontally flipped row is byte-swapped and
// uses tables with the halves swapped, so neither flips nor transparency cost a branch.
static_assert(std::endian::native == std::endian::little);
struct PairTables {
    uint16_t marks[2][256];   // 1 in each byte whose pixel is nonzero; [1] = flipped
    uint32_t none[256];       // all zero: draws nothing
    constexpr PairTables() : marks{}, none{} {
        for (unsigned b = 0; b < 256; ++b) {
            const bool first = b >> 4, second = b & 15;
            marks[0][b] = uint16_t((first ? 1u : 0) | (second ? 0x100u : 0));
            marks[1][b] = uint16_t((second ? 1u : 0) | (first ? 0x100u : 0));
        }
    }
};
inline constexpr PairTables pair_tables;
// Colour pairs of the four palettes ([1] flipped), zero for transparent pixels; rebuilt from
// highpal whenever it has changed. A host colour of zero, which colour_convert never makes,
// is stored as 0x0020 to stay opaque.
extern uint32_t pixel_pairs[2][4][256];
void pixel_pairs_refresh();
// Bumped whenever a palette's pairs are rebuilt, so that colours decoded from them can be kept.
extern uint32_t pixel_pairs_generation[4];
// Palettes holding a shadow or highlight colour value, whose sprite pixels need the slow marks.
extern bool palette_has_operator[4];

// The row in drawing order: byte k (from the top) covers x + 2k and x + 2k + 1.
inline uint32_t oriented(uint32_t bits, bool hflip) { return hflip ? __builtin_bswap32(bits) : bits; }

// Colour pairs by name-table entry bits 15-11 (priority, palette, flips): a high-priority entry
// selects the empty table, for passes that defer those tiles.
extern const uint32_t* entry_pairs[32];

// Eight pixels at once: an all-zero pair half is transparent, since no host colour is zero in
// the pair tables.
typedef uint32_t u32x4 __attribute__((vector_size(16)));
typedef uint16_t u16x8 __attribute__((vector_size(16)));
typedef uint8_t u8x16 __attribute__((vector_size(16)));
typedef uint64_t u64x2 __attribute__((vector_size(16)));
inline void load_pixels(u16x8& v, const uint16_t* source) { std::memcpy(&v, source, 16); }
inline void store_pixels(uint16_t* target, u16x8 v) { std::memcpy(target, &v, 16); }
// Draws the nonzero pixels over what lies beneath.
inline void blend_pixels(uint16_t* target, u16x8 c) {
    u16x8 d;
    load_pixels(d, target);
    store_pixels(target, (d & reinterpret_cast<u16x8>(c == 0)) | c);
}
// The host colours of a pattern row in drawing order, 0 for transparent pixels.
inline u16x8 pair_colours(uint32_t ordered, const uint32_t* pairs) {
    const u32x4 c = {pairs[ordered >> 24], pairs[(ordered >> 16) & 0xFF],
                     pairs[(ordered >> 8) & 0xFF], pairs[ordered & 0xFF]};
    return reinterpret_cast<u16x8>(c);
}

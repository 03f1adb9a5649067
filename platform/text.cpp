/*
 * Converts between wide strings and UTF-8 one code point at a time, and folds, compares and
 * pattern-matches names. Both directions come in a strict form, which fails and leaves the output
 * untouched, and a lenient form, which puts U+FFFD where the strict one would give up. The two
 * forms share append_utf8 and next_utf8, so they agree on what is valid. Comparison and wildcard
 * matching both go through wide_fold, and nothing here keeps state between calls.
 */
#include "platform/text.h"

#include <cstdint>

namespace {

bool encodable(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The caller must have checked c with encodable, as no branch here rejects a value. U+00E9 takes
// the two-byte branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
void append_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// One character from s at i, or false for a malformed, overlong or unencodable sequence.
bool next_utf8(std::string_view s, size_t& i, char32_t& c) {
    const auto b0 = uint8_t(s[i]);
    int extra;
    // The smallest value that needs this length. C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    char32_t min;
    if (b0 < 0x80) {
        c = b0;
        ++i;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        return false;
    }
    // The last byte needed is at i + extra, so that index must lie inside s.
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || !encodable(c)) return false;
    // i moves only on success, so after a failure the caller still stands on the offending byte.
    i += extra + 1;
    return true;
}

}  // namespace

bool utf8_from_wide(std::wstring_view text, std::string* out) {
    std::string s;
    s.reserve(text.size());
    for (wchar_t w : text) {
        // Going through uint32_t turns a negative wchar_t into a huge value, which encodable
        // refuses.
        const auto c = char32_t(uint32_t(w));
        if (!encodable(c)) return false;
        append_utf8(c, s);
    }
    *out = std::move(s);
    return true;
}

std::string utf8_from_wide(std::wstring_view text) {
    std::string s;
    for (wchar_t w : text) {
        const auto c = char32_t(uint32_t(w));
        append_utf8(encodable(c) ? c : U'\uFFFD', s);
    }
    return s;
}

bool wide_from_utf8(std::string_view text, std::wstring* out) {
    std::wstring w;
    w.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        if (!next_utf8(text, i, c)) return false;
        w += wchar_t(c);
    }
    *out = std::move(w);
    return true;
}

std::wstring wide_from_utf8(std::string_view text) {
    std::wstring w;
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        if (next_utf8(text, i, c)) {
            w += wchar_t(c);
        } else {
            w += L'\uFFFD';
            // Skipping a single byte finds the next good character again soonest: E2 82 41 becomes
            // U+FFFD, U+FFFD, 'A'.
            ++i;
        }
    }
    return w;
}

// ASCII and Latin-1 letters fold, whatever the host's locale, so names match the same way on
// every machine.
wchar_t wide_fold(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return wchar_t(c + 32);
    // 0xD7 is the multiplication sign, which has no lower case. 0xC9 folds to 0xE9.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return wchar_t(c + 32);
    return c;
}

std::wstring wide_fold(std::wstring_view text) {
    std::wstring f;
    f.reserve(text.size());
    for (wchar_t c : text) f += wide_fold(c);
    return f;
}

bool wide_iequal(std::wstring_view a, std::wstring_view b) {
    // Folding maps one character to one character, so names of different lengths can never be
    // equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (wide_fold(a[i]) != wide_fold(b[i])) return false;
    return true;
}

bool wide_wildcard_match(std::wstring_view pattern, std::wstring_view name) {
    // One backtrack point: on a mismatch the last '*' takes one more character.
    size_t p = 0, n = 0, star = std::wstring_view::npos, resume = 0;
    while (n < name.size()) {
        // A '*' in the pattern is never compared literally, even when the name has a '*' at that
        // place.
        const bool literal = p < pattern.size() && pattern[p] != L'*';
        if (literal && (pattern[p] == L'?' || wide_fold(pattern[p]) == wide_fold(name[n]))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = n;
        } else if (star != std::wstring_view::npos) {
            // For "*.txt" against "a.b.txt", the first '.' matches but 'b' is not 't', so the star
            // grows and matching restarts just after it. It succeeds once the star covers "a.b".
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    // Trailing stars may match nothing, so an empty name matches an empty pattern or one made only
    // of stars.
    return p == pattern.size();
}

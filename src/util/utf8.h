#pragma once

#include <cstddef>
#include <cstdint>

// UTF-8 both ways, in the one reading every part of the program shares: well-formed means what
// Unicode says (no overlong form, no surrogate, nothing past U+10FFFF, nothing cut short).
namespace corvane::util {

// Writes the UTF-8 form of `c` (at most U+10FFFF) at `out`; returns how many bytes (1 to 4).
inline std::size_t encodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// Whether `c` continues a sequence rather than starting one.
inline bool isUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// How many bytes the sequence a lead byte starts takes: 1 to 4, or 0 for a byte that starts no
// well-formed sequence (a continuation byte, C0, C1, F5 and up).
inline std::size_t utf8LengthFromLead(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}

struct Utf8Character {
    char32_t codePoint;  // when valid
    std::uint32_t length;  // the bytes it takes; when not valid, the ill-formed part (at least 1)
    bool valid;
};

// The character whose UTF-8 sequence starts at p[0] (n >= 1 bytes there). When the bytes are not
// well-formed, `length` is the longest start of a sequence that they do form (at least 1 byte): one
// replacement character stands for that much, as Unicode recommends.
inline Utf8Character decodeUtf8(const unsigned char* p, std::size_t n) {
    const unsigned lead = p[0];
    const std::size_t length = utf8LengthFromLead(static_cast<unsigned char>(lead));
    if (length == 1) return {lead, 1, true};
    if (length == 0) return {0, 1, false};
    // The second byte's range rules out overlong forms, surrogates and what lies past U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
    char32_t c = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= n || p[k] < lo || p[k] > hi) return {0, static_cast<std::uint32_t>(k), false};
        c = (c << 6) | (p[k] & 0x3Fu);
        lo = 0x80;
        hi = 0xBF;
    }
    return {c, static_cast<std::uint32_t>(length), true};
}

}  // namespace corvane::util

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How long a text goes on before its first byte of some kind: the question every fast path over
// text asks (how much can be copied as it is). Sixteen bytes at a time with SSE2 where the processor
// has it (every x86-64 does), eight at a time in a word otherwise, and the last few one by one.
namespace corvane::util {

inline constexpr std::uint64_t kEveryByte01 = 0x0101010101010101ull;
inline constexpr std::uint64_t kEveryByte80 = 0x8080808080808080ull;

// The high bit of every byte of `word` that equals the byte `pattern` repeats (a byte above one that
// matches may be marked as well: fine for the question whether any does).
inline std::uint64_t bytesEqual(std::uint64_t word, std::uint64_t pattern) {
    const std::uint64_t x = word ^ pattern;
    return (x - kEveryByte01) & ~x & kEveryByte80;
}

#if defined(__SSE2__)
// One bit per byte of `marks`, set where its high bit is: the bytes a rule stopped at.
inline unsigned markedBytes(__m128i marks) {
    return static_cast<unsigned>(_mm_movemask_epi8(marks));
}

inline __m128i load16(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

// The length of the leading run of p[0..n) that holds no byte `Stop` stops at. `Stop` gives
//   bool byte(unsigned char) const       whether the run ends at this byte, exactly;
//   std::uint64_t word(std::uint64_t)    non-zero when some byte of the word may end it;
//   __m128i bytes16(__m128i) const       (with SSE2) high bit set in every byte that may end it;
//   static constexpr bool kExact         whether word and bytes16 mark exactly what byte says.
// The wide tests may mark more than `byte` does (a cheaper superset): their marks are then checked.
template <typename Stop>
inline std::size_t leadingRun(const unsigned char* p, std::size_t n, const Stop& stop) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        unsigned mask = markedBytes(stop.bytes16(load16(p + i)));
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (Stop::kExact || stop.byte(p[at])) return at;
        }
    }
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (stop.word(w) != 0) break;
    }
    while (i < n && !stop.byte(p[i])) ++i;
    return i;
}

// Bytes from 0x80 up: what ASCII is not.
struct StopAtNonAscii {
    static constexpr bool kExact = true;
    bool byte(unsigned char c) const { return c >= 0x80; }
    std::uint64_t word(std::uint64_t w) const { return w & kEveryByte80; }
#if defined(__SSE2__)
    __m128i bytes16(__m128i x) const { return x; }
#endif
};

// Bytes from 0x80 up and NUL: the run of ASCII that text keeps as it is where NUL bytes are dropped.
struct StopAtNonAsciiOrNul {
    static constexpr bool kExact = true;
    bool byte(unsigned char c) const { return c - 1u >= 0x7Fu; }
    // A word has no high bit and no zero byte exactly when neither it nor it minus 0x01 in every
    // byte has a high bit set.
    std::uint64_t word(std::uint64_t w) const { return (w | (w - kEveryByte01)) & kEveryByte80; }
#if defined(__SSE2__)
    __m128i bytes16(__m128i x) const { return _mm_or_si128(x, _mm_cmpeq_epi8(x, _mm_setzero_si128())); }
#endif
};

// The length of the leading run of bytes below 0x80.
inline std::size_t asciiRun(const unsigned char* p, std::size_t n) {
    return leadingRun(p, n, StopAtNonAscii{});
}

inline std::size_t asciiRun(const char* p, std::size_t n) {
    return asciiRun(reinterpret_cast<const unsigned char*>(p), n);
}

// The length of the leading run of bytes 0x01..0x7F.
inline std::size_t asciiRunWithoutNul(const unsigned char* p, std::size_t n) {
    return leadingRun(p, n, StopAtNonAsciiOrNul{});
}

}  // namespace corvane::util

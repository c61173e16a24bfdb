// The 64-byte path of the stored-text rule: sixty-four stored bytes looked up at once in the
// tables of what they become, the bytes that are kept packed together. Chosen at run time, on
// processors with AVX-512 VBMI2; elsewhere the portable path does the same work a byte at a time.
#include "conversion/stored_text_field.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CORVANE_WIDE_TEXT 1
#include <algorithm>
#include <immintrin.h>
#else
#define CORVANE_WIDE_TEXT 0
#endif

namespace corvane::conversion {

#if CORVANE_WIDE_TEXT

#define CORVANE_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

bool StoredTextField::wideAvailable() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return available;
}

namespace {

// The entries of a 256-entry byte table that the stored bytes `x` pick; `high` marks the bytes from
// 0x80 up. The table is read where it lies: kept in registers across calls it would cost more to
// set up than a short text takes.
CORVANE_WIDE inline __m512i lookUp(const std::uint8_t* table, __m512i x, __mmask64 high) {
    const __m512i low = _mm512_permutex2var_epi8(_mm512_loadu_si512(table), x, _mm512_loadu_si512(table + 64));
    const __m512i up = _mm512_permutex2var_epi8(_mm512_loadu_si512(table + 128), x, _mm512_loadu_si512(table + 192));
    return _mm512_mask_blend_epi8(high, low, up);
}

// Where the first and second bytes of entries 0-31 (then 32-63) go when put side by side.
constexpr auto kSideBySide = [] {
    struct {
        std::uint8_t index[128];
    } order{};
    for (int i = 0; i < 32; ++i) {
        order.index[2 * i] = static_cast<std::uint8_t>(i);
        order.index[2 * i + 1] = static_cast<std::uint8_t>(64 + i);
        order.index[64 + 2 * i] = static_cast<std::uint8_t>(32 + i);
        order.index[64 + 2 * i + 1] = static_cast<std::uint8_t>(96 + i);
    }
    return order;
}();

constexpr std::uint64_t kEvenBits = 0x5555555555555555ull;

// Stores the kept bytes of 32 entries (`half` 0: entries 0-31, 1: 32-63) packed at `out`; the
// number stored.
CORVANE_WIDE inline std::uint64_t storeKept(char* out, int half, __m512i firstBytes, __m512i secondBytes,
                                            __mmask64 keepFirst, __mmask64 keepSecond) {
    const unsigned shift = 32u * static_cast<unsigned>(half);
    const __mmask64 kept = _pdep_u64(keepFirst >> shift, kEvenBits) | _pdep_u64(keepSecond >> shift, kEvenBits << 1);
    const __m512i pairs = _mm512_permutex2var_epi8(firstBytes, _mm512_loadu_si512(kSideBySide.index + 64 * half),
                                                   secondBytes);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, pairs));
    return static_cast<std::uint64_t>(_mm_popcnt_u64(kept));
}

}  // namespace

CORVANE_WIDE char* StoredTextField::appendWide(const unsigned char* p, std::size_t n, char* out, Counts& counts,
                                               const Around& around) const {
    const __m512i blank = _mm512_set1_epi8(0x20);
    const __m512i third = _mm512_set1_epi8(static_cast<char>(third_));
    std::uint64_t replaced = 0;
    std::uint64_t undecodable = 0;
    std::uint64_t blanked = 0;
    while (n != 0) {
        std::size_t length = n < 64 ? n : 64;
        __mmask64 in = _bzhi_u64(~0ull, static_cast<unsigned>(length));
        // Bytes past the text are not read, so a text at the end of its buffer is safe.
        const __m512i x = _mm512_maskz_loadu_epi8(in, p);
        // A byte below 0x20 or from 0x80 up (negative as a signed byte), or the third byte, needs
        // the tables; a text without one goes through as it is.
        const __mmask64 look = (_mm512_cmplt_epi8_mask(x, blank) | _mm512_cmpeq_epi8_mask(x, third)) & in;
        if (look == 0) {
            _mm512_storeu_si512(out, x);
            out += length;
        } else {
            const __mmask64 high = _mm512_movepi8_mask(x);
            const __m512i flags = lookUp(wideTables_.flags, x, high);
            // Line breaks look at their neighbours: a run of them goes through the table, the text
            // before it the vector way.
            if (const __mmask64 breaks = _mm512_test_epi8_mask(flags, _mm512_set1_epi8(kWideLineBreak)) & in) {
                if ((breaks & 1) != 0) {
                    const std::size_t run = std::min<std::size_t>(length, static_cast<std::size_t>(_tzcnt_u64(~breaks)));
                    out = appendBytes(p, run, out, counts, around);
                    p += run;
                    n -= run;
                    continue;
                }
                length = static_cast<std::size_t>(_tzcnt_u64(breaks));
                in = _bzhi_u64(~0ull, static_cast<unsigned>(length));
            }
            if ((_mm512_test_epi8_mask(flags, _mm512_set1_epi8(kThreeBytes)) & in) != 0) {
                out = appendBytes(p, length, out, counts, around);
            } else {
                const __mmask64 keepFirst = _mm512_test_epi8_mask(flags, _mm512_set1_epi8(kKeepFirst)) & in;
                const __mmask64 keepSecond = _mm512_test_epi8_mask(flags, _mm512_set1_epi8(kKeepSecond)) & in;
                replaced += static_cast<std::uint64_t>(
                    _mm_popcnt_u64(_mm512_test_epi8_mask(flags, _mm512_set1_epi8(kReplaced)) & in));
                undecodable += static_cast<std::uint64_t>(
                    _mm_popcnt_u64(_mm512_test_epi8_mask(flags, _mm512_set1_epi8(kUndecodable)) & in));
                blanked += static_cast<std::uint64_t>(
                    _mm_popcnt_u64(_mm512_test_epi8_mask(flags, _mm512_set1_epi8(kWideBlanked)) & in));
                const __m512i firstBytes = lookUp(wideTables_.first, x, high);
                const __m512i secondBytes = lookUp(wideTables_.second, x, high);
                // Each entry's two bytes side by side, then only the kept ones, packed.
                out += storeKept(out, 0, firstBytes, secondBytes, keepFirst, keepSecond);
                if (length > 32) out += storeKept(out, 1, firstBytes, secondBytes, keepFirst, keepSecond);
            }
        }
        p += length;
        n -= length;
    }
    counts.replaced += replaced;
    counts.undecodable += undecodable;
    counts.blanked += blanked;
    return out;
}

#else

bool StoredTextField::wideAvailable() {
    return false;
}

char* StoredTextField::appendWide(const unsigned char* p, std::size_t n, char* out, Counts& counts,
                                   const Around& around) const {
    return appendBytes(p, n, out, counts, around);
}

#endif

}  // namespace corvane::conversion

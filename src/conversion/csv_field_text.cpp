#include "conversion/csv_field_text.h"

#include <cstdint>
#include <cstring>

#include "util/byte_runs.h"

namespace corvane::conversion {

namespace {

constexpr std::uint64_t kOnes = util::kEveryByte01;

// Non-zero when some byte of `word` is below 0x20 or the byte `thirdPattern` repeats.
inline std::uint64_t mayNeedLook(std::uint64_t word, std::uint64_t thirdPattern) {
    return ((word - kOnes * 0x20) & ~word & util::kEveryByte80) | util::bytesEqual(word, thirdPattern);
}

// Where a plain run ends: CR, LF and NUL are caught together as "a byte below 0x20" (other control
// bytes stop the wide tests too and are then copied as they are); the third byte is the quote or the
// delimiter's first byte.
struct FieldStop {
    static constexpr bool kExact = false;
    const std::array<bool, 256>& special;
    std::uint64_t thirdPattern;
#if defined(__SSE2__)
    __m128i below = _mm_set1_epi8(0x1F);
    __m128i third = _mm_set1_epi8(static_cast<char>(thirdPattern & 0xFF));
    __m128i bytes16(__m128i x) const {
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, below), x);  // x <= 0x1F
        return _mm_or_si128(control, _mm_cmpeq_epi8(x, third));
    }
#endif
    bool byte(unsigned char c) const { return special[c]; }
    std::uint64_t word(std::uint64_t w) const { return mayNeedLook(w, thirdPattern); }
};

}  // namespace

CsvFieldText::CsvFieldText(std::string delimiter, bool encloseInQuotes)
    : delimiter_(std::move(delimiter)), quote_(encloseInQuotes) {
    special_['\r'] = special_['\n'] = special_[0] = true;
    unsigned char third = '\r';
    if (quote_) {
        third = '"';
    } else if (!delimiter_.empty()) {
        third = static_cast<unsigned char>(delimiter_.front());
    }
    special_[third] = true;
    thirdPattern_ = kOnes * third;
}

bool CsvFieldText::needsLook(std::uint64_t word) const {
    return mayNeedLook(word, thirdPattern_) != 0;
}

std::size_t CsvFieldText::plainRun(const char* p, std::size_t n) const {
    return util::leadingRun(reinterpret_cast<const unsigned char*>(p), n, FieldStop{special_, thirdPattern_});
}

bool CsvFieldText::leavesUnchanged(const char* p, std::size_t n) const {
    if (n == 0) return true;
    if (n < 8) {
        // One word: the bytes past the text stand in as copies of its first byte.
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t inText = ~std::uint64_t{0} >> (64 - 8 * n);
        word = (word & inText) | (kOnes * static_cast<unsigned char>(p[0]) & ~inText);
        return !needsLook(word) || plainRun(p, n) == n;
    }
    if (n <= 32) {
        // Words from both ends that overlap in the middle.
        std::uint64_t words[4];
        std::memcpy(&words[0], p, 8);
        std::memcpy(&words[1], p + (n > 16 ? 8 : n - 8), 8);
        std::memcpy(&words[2], p + (n > 16 ? n - 16 : 0), 8);
        std::memcpy(&words[3], p + n - 8, 8);
        if (!needsLook(words[0]) && !needsLook(words[1]) && !needsLook(words[2]) && !needsLook(words[3])) return true;
    }
    return plainRun(p, n) == n;
}

bool CsvFieldText::looksAtAnyOf(std::string_view bytes) const {
    for (const char c : bytes)
        if (special_[static_cast<unsigned char>(c)]) return true;
    return false;
}

void CsvFieldText::append(std::string_view text, OutputBytes& line, bool enclose) const {
    // Line breaks go before delimiters are looked for, so a break inside a longer delimiter ("a,\r,b"
    // with ",,") must not hide it.
    constexpr std::string_view kDropped("\r\n\0", 3);
    if (!quote_ && delimiter_.size() > 1 && text.find_first_of(kDropped) != std::string_view::npos) {
        stripped_.clear();
        for (char c : text)
            if (kDropped.find(c) == std::string_view::npos) stripped_.push_back(c);
        text = stripped_;
    }
    const char* p = text.data();
    const std::size_t n = text.size();
    // Never more than the text with every byte doubled, and the quotes.
    char* out = line.room(2 * n + 2);
    if (quote_ && enclose) *out++ = '"';
    std::size_t i = 0;
    if (n < 16) {
        // Numbers, dates and short codes: two overlapping words looked at and copied, else byte by byte.
        if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, p, 8);
            std::memcpy(&tail, p + n - 8, 8);
            if (!needsLook(head) && !needsLook(tail)) {
                std::memcpy(out, &head, 8);
                std::memcpy(out + n - 8, &tail, 8);
                i = n;
            }
        }
        for (; i < n && !special_[static_cast<unsigned char>(p[i])]; ++i) out[i] = p[i];
    } else {
        i = plainRun(p, n);
        std::memcpy(out, p, i);
    }
    out += i;
    while (i < n) {
        const char c = p[i];
        if (c == '\r' || c == '\n' || c == '\0') {
            ++i;
        } else if (quote_) {  // a double quote: keep it and add its twin
            *out++ = '"';
            *out++ = '"';
            ++i;
        } else if (text.compare(i, delimiter_.size(), delimiter_) == 0) {
            *out++ = ' ';
            i += delimiter_.size();
        } else {
            *out++ = c;
            ++i;
        }
        const std::size_t run = plainRun(p + i, n - i);
        std::memcpy(out, p + i, run);
        out += run;
        i += run;
    }
    if (quote_ && enclose) *out++ = '"';
    line.setEnd(out);
}

}  // namespace corvane::conversion

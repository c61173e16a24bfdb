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
    : CsvFieldText(std::move(delimiter), encloseInQuotes ? Quoting::Always : Quoting::Never, false) {}

CsvFieldText::CsvFieldText(std::string delimiter, Quoting quoting, bool keepLineBreaks)
    : delimiter_(std::move(delimiter)), quoting_(quoting), keepLineBreaks_(keepLineBreaks) {
    special_['\r'] = special_['\n'] = special_[0] = true;
    unsigned char third = '\r';
    if (quoting_ != Quoting::Never) {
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
    if (quoting_ == Quoting::WhenNeeded && !delimiter_.empty() &&
        std::string_view(p, n).find(delimiter_) != std::string_view::npos)
        return false;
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
    for (const char c : bytes) {
        if (special_[static_cast<unsigned char>(c)]) return true;
        if (quoting_ == Quoting::WhenNeeded && delimiter_.find(c) != std::string::npos) return true;
    }
    return false;
}

bool CsvFieldText::needsQuotes(std::string_view text) const {
    return text.find('"') != std::string_view::npos || text.find_first_of("\r\n") != std::string_view::npos ||
           (!delimiter_.empty() && text.find(delimiter_) != std::string_view::npos);
}

std::uint64_t CsvFieldText::append(std::string_view text, OutputBytes& line, bool enclose, TextSoFar* soFar) const {
    bool quote = quoting_ == Quoting::Always;
    // A text in pieces is quoted by its caller whenever the rule may quote.
    if (quoting_ == Quoting::WhenNeeded) quote = !enclose || needsQuotes(text);
    return appendQuotedOrNot(text, line, enclose, quote, soFar);
}

std::uint64_t CsvFieldText::appendQuotedOrNot(std::string_view text, OutputBytes& line, bool enclose, bool quote,
                                              TextSoFar* soFar) const {
    const bool blankDelimiter = blanksDelimiter();
    const TextSoFar before = soFar != nullptr ? *soFar : TextSoFar::Nothing;
    // Line breaks are settled before delimiters are looked for, so a break inside a longer delimiter
    // ("a,\r,b" with ",,") cannot hide it.
    constexpr std::string_view kDropped("\r\n\0", 3);
    if (blankDelimiter && delimiter_.size() > 1 && text.find_first_of(kDropped) != std::string_view::npos) {
        stripped_.clear();
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\0') continue;
            if ((c == '\r' || c == '\n') && !keepLineBreaks_) {
                const bool left = stripped_.empty() ? before == TextSoFar::Other : stripped_.back() != ' ';
                if (lineBreakJoins(bytes, i, text.size(), left, [&](std::size_t j) { return text[j] == ' '; }) &&
                    (stripped_.empty() || stripped_.back() != ' '))
                    stripped_.push_back(' ');
                continue;
            }
            stripped_.push_back(c);
        }
        text = stripped_;
    }
    const char* p = text.data();
    const std::size_t n = text.size();
    // Never more than the text with every byte doubled, and the quotes.
    char* out = line.room(2 * n + 2);
    if (quote && enclose) *out++ = '"';
    char* const start = out;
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
    std::uint64_t blanked = 0;
    while (i < n) {
        const char c = p[i];
        if (c == '\0') {
            ++i;
        } else if (c == '\r' || c == '\n') {
            if (keepLineBreaks_) {
                *out++ = c;
            } else {
                const bool left = out != start ? out[-1] != ' ' : before == TextSoFar::Other;
                const auto blank = [&](std::size_t j) {
                    return p[j] == ' ' || (blankDelimiter && text.compare(j, delimiter_.size(), delimiter_) == 0);
                };
                if (lineBreakJoins(reinterpret_cast<const unsigned char*>(p), i, n, left, blank)) *out++ = ' ';
            }
            ++i;
        } else if (quote && c == '"') {  // a double quote: keep it and add its twin
            *out++ = '"';
            *out++ = '"';
            ++i;
        } else if (blankDelimiter && text.compare(i, delimiter_.size(), delimiter_) == 0) {
            *out++ = ' ';
            ++blanked;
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
    if (soFar != nullptr && out != start) *soFar = out[-1] == ' ' ? TextSoFar::Blank : TextSoFar::Other;
    if (quote && enclose) *out++ = '"';
    line.setEnd(out);
    return blanked;
}

}  // namespace corvane::conversion

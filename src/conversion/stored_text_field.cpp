#include "conversion/stored_text_field.h"


#include <bit>
#include <cstring>
#include <memory>
#include <string>

#include "codepage/text_encoder.h"
#include "codepage/code_page_ids.h"
#include "codepage/text_decoder.h"
#include "util/byte_runs.h"

namespace corvane::conversion {

namespace {

// Whether `text` is exactly one UTF-8 character.
bool isOneCharacter(std::string_view text) {
    if (text.empty()) return false;
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return text.size() == length;
}

bool isSingleBytePage(int codePage) {
    return codePage != codepage::kUtf8CodePage && codepage::singleByteCharacters(codePage) != nullptr;
}

}  // namespace

std::optional<StoredTextField> StoredTextField::create(int storedPage, int linePage, std::string_view delimiter,
                                                       bool encloseInQuotes, bool wide) {
    return create(storedPage, linePage, delimiter, encloseInQuotes ? Quoting::Always : Quoting::Never, false, wide);
}

std::optional<StoredTextField> StoredTextField::create(int storedPage, int linePage, std::string_view delimiter,
                                                       Quoting quoting, bool keepLineBreaks, bool wide) {
    if (quoting == Quoting::WhenNeeded) return std::nullopt;
    const bool encloseInQuotes = quoting == Quoting::Always;
    if (!isSingleBytePage(storedPage) || !(linePage == codepage::kUtf8CodePage || isSingleBytePage(linePage)))
        return std::nullopt;
    // Without quotes the delimiter is looked for character by character, so a table can only
    // stand for a delimiter of one character.
    const bool blankDelimiter = !encloseInQuotes && !delimiter.empty();
    if (blankDelimiter && !isOneCharacter(delimiter)) return std::nullopt;

    StoredTextField field;
    field.wide_ = wide && wideAvailable();
    field.quote_ = encloseInQuotes;
    const unsigned char first = blankDelimiter ? static_cast<unsigned char>(delimiter[0]) : 0;
    if (first != 0 && first < 0x80) field.third_ = first;  // a byte beyond ASCII needs the table anyway

    const std::unique_ptr<codepage::TextDecoder> decoder = codepage::TextDecoder::create(storedPage);
    const std::unique_ptr<codepage::TextEncoder> encoder =
        linePage != storedPage && linePage != codepage::kUtf8CodePage ? codepage::TextEncoder::create(linePage) : nullptr;
    std::string character, bytes;
    for (unsigned b = 0; b < 256; ++b) {
        const char stored = static_cast<char>(b);
        character.clear();
        const std::size_t undecodable = decoder->decode(std::string_view(&stored, 1), character);
        bytes.clear();
        std::uint8_t replaced = 0;
        std::uint8_t kind = 0;
        if (!keepLineBreaks && (character == "\r" || character == "\n")) {
            kind = kLineBreak;  // dropped, or a blank between words
        } else if (character.empty()) {
            // dropped
        } else if (encloseInQuotes && character == "\"") {
            bytes.assign(2, '"');
        } else if (blankDelimiter && character == delimiter) {
            bytes.assign(1, ' ');
            kind = kBlanked;
        } else if (linePage == storedPage) {
            bytes.assign(1, stored);
        } else if (encoder) {
            const std::uint64_t before = encoder->replaced();
            encoder->encode(character, bytes);
            replaced = static_cast<std::uint8_t>(encoder->replaced() - before);
        } else {
            bytes = character;
        }
        Entry& entry = field.table_[b];
        std::memcpy(entry.bytes, bytes.data(), bytes.size());  // at most three bytes: one BMP character
        entry.size = static_cast<std::uint8_t>(bytes.size());
        entry.replaced = replaced;
        entry.undecodable = undecodable != 0 && linePage != storedPage ? 1 : 0;  // in its own page it is kept
        entry.kind = kind;
        WideTables& wideTables = field.wideTables_;
        wideTables.first[b] = static_cast<std::uint8_t>(entry.bytes[0]);
        wideTables.second[b] = static_cast<std::uint8_t>(entry.bytes[1]);
        wideTables.flags[b] = static_cast<std::uint8_t>((entry.size >= 1 ? kKeepFirst : 0) |
                                                        (entry.size >= 2 ? kKeepSecond : 0) |
                                                        (replaced != 0 ? kReplaced : 0) |
                                                        (entry.size >= 3 ? kThreeBytes : 0) |
                                                        (entry.undecodable != 0 ? kUndecodable : 0) |
                                                        (kind == kBlanked ? kWideBlanked : 0) |
                                                        (kind == kLineBreak ? kWideLineBreak : 0));
    }
    return field;
}

// A line break, judged by its neighbours as the line has them (a delimiter that became a blank is a
// blank): one blank between two characters that are not blanks, else nothing. Out of the byte loop,
// which it would otherwise keep from being inlined.
[[gnu::noinline]] char* StoredTextField::lineBreak(const unsigned char* at, char* out, const Around& around) const {
    const bool left = out != around.start ? out[-1] != ' ' : around.textBefore;
    const auto blank = [&](std::size_t j) {
        const Entry& next = table_[at[j]];
        return next.size == 1 && next.bytes[0] == ' ';
    };
    if (lineBreakJoins(at, 0, static_cast<std::size_t>(around.end - at), left, blank)) *out++ = ' ';
    return out;
}

template <bool kMayBreak>
[[gnu::always_inline]] inline char* StoredTextField::appendBytesInline(const unsigned char* p, std::size_t n,
                                                                     char* out, Counts& counts,
                                                                     const Around& around) const {
    static_assert(sizeof(Entry) == 8 && std::endian::native == std::endian::little);
    // Each entry is read as one word: its bytes, its size, and its counts side by side in the top
    // three bytes, added up lane by lane in a local (through the reference every byte would wait on the
    // last one's store). A lane holds 255 before it carries: the counts are taken out every 255 bytes.
    while (n != 0) {
        const std::size_t chunk = n < 255 ? n : 255;
        std::uint64_t lanes = 0;
        for (std::size_t i = 0; i < chunk; ++i) {
            std::uint64_t word;
            std::memcpy(&word, &table_[p[i]], sizeof word);
            if (kMayBreak && (word >> 56) == kLineBreak) [[unlikely]] {
                out = lineBreak(p + i, out, around);
                continue;
            }
            std::memcpy(out, &word, 4);
            out += (word >> 32) & 0xFF;
            lanes += word >> 40;
        }
        counts.replaced += lanes & 0xFF;
        counts.undecodable += (lanes >> 8) & 0xFF;
        counts.blanked += (lanes >> 16) / kBlanked;
        p += chunk;
        n -= chunk;
    }
    return out;
}

// For the 64-byte path in its own file; the portable loop below has it inlined.
char* StoredTextField::appendBytes(const unsigned char* p, std::size_t n, char* out, Counts& counts,
                                   const Around& around) const {
    return appendBytesInline<true>(p, n, out, counts, around);
}

std::uint64_t StoredTextField::append(std::string_view stored, OutputBytes& line, std::uint64_t& replaced, bool enclose,
                                      TextSoFar* soFar, std::uint64_t* blanked) const {
    const auto* p = reinterpret_cast<const unsigned char*>(stored.data());
    const std::size_t n = stored.size();
    // Three bytes per stored byte at most, the quotes, and slack for whole-vector stores past the
    // end.
    char* out = line.room(3 * n + 2 + 64);
    if (quote_ && enclose) *out++ = '"';
    const Around around{p + n, out, soFar != nullptr && *soFar == TextSoFar::Other};
    Counts counts;
    const auto finish = [&] {
        if (soFar != nullptr && out != around.start) *soFar = out[-1] == ' ' ? TextSoFar::Blank : TextSoFar::Other;
        if (quote_ && enclose) *out++ = '"';
        line.setEnd(out);
        replaced += counts.replaced;
        if (blanked != nullptr) *blanked += counts.blanked;
        return counts.undecodable;
    };
    if (wide_) {
        out = appendWide(p, n, out, counts, around);
        return finish();
    }
    std::size_t i = 0;
#if defined(__SSE2__)
    // A byte below 0x20 or from 0x80 up (negative as a signed byte), or the third byte, needs the
    // table; sixteen bytes without one go through as they are.
    const __m128i blank = _mm_set1_epi8(0x20);
    const __m128i third = _mm_set1_epi8(static_cast<char>(third_));
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto needsTable = [&](__m128i x) {
        return util::markedBytes(_mm_or_si128(_mm_cmplt_epi8(x, blank), _mm_cmpeq_epi8(x, third)));
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i x = util::load16(p + i);
        if (needsTable(x) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
            out += 16;
        } else if (util::markedBytes(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf))) == 0) {
            // All sixteen through the table: a loop of fixed length is never mispredicted.
            out = appendBytesInline<false>(p + i, 16, out, counts, around);
        } else {
            out = appendBytesInline<true>(p + i, 16, out, counts, around);
        }
    }
    if (const std::size_t rest = n - i; rest != 0 && n >= 16 &&
                                        (needsTable(util::load16(p + n - 16)) >>
                                         (16 - rest)) == 0) {
        // A plain end shorter than sixteen bytes: two overlapping words, or a few bytes.
        if (rest >= 8) {
            std::memcpy(out, p + i, 8);
            std::memcpy(out + rest - 8, p + n - 8, 8);
        } else {
            for (std::size_t k = 0; k < rest; ++k) out[k] = static_cast<char>(p[i + k]);
        }
        out += rest;
        i = n;
    }
#endif
    out = appendBytesInline<true>(p + i, n - i, out, counts, around);
    return finish();
}

}  // namespace corvane::conversion

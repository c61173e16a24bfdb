/*
 * Encodes UTF-8 into a chosen code page through one of three encoders picked by create(): a plain
 * copy for UTF-8, a table lookup for single-byte pages, and an iconv conversion for multi-byte
 * pages. The single-byte table is the reverse of the decoder's per-byte characters. It is obtained
 * through cachedForCodePage and held by reference by each encoder for that page. Both converting
 * encoders write "?" for input they cannot encode and add one to the inherited replaced_ count per
 * "?", so callers can report the loss afterwards.
 */
#include "codepage/text_encoder.h"

#include "codepage/code_page_cache.h"
#include "codepage/iconv_conversion.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "codepage/code_page_ids.h"
#include "codepage/text_decoder.h"
#include "util/byte_runs.h"
#include "util/utf8.h"

namespace corvane::codepage {

namespace {

constexpr char kUnrepresentable = '?';

// Code point -> byte for the Basic Multilingual Plane; no single-byte page reaches beyond it.
struct ReverseTable {
    // Indexed by code point. An entry means something only where its bit in present is set,
    // because 0 is also a real byte value.
    std::array<std::uint8_t, 0x10000> byte{};
    // One bit per BMP code point, 1024 words of 64: bit c & 63 of word c >> 6. For U+00E9 that is
    // word 3, bit 41.
    std::array<std::uint64_t, 0x10000 / 64> present{};

    bool find(char32_t c, std::uint8_t& b) const {
        // Code points above U+FFFF are rejected before any indexing, which also keeps c inside
        // both arrays.
        if (c >= 0x10000 || ((present[c >> 6] >> (c & 63)) & 1) == 0) return false;
        b = byte[c];
        return true;
    }
};

std::unique_ptr<ReverseTable> buildReverseTable(int codePage) {
    const std::array<char32_t, 256>* characters = singleByteCharacters(codePage);
    // Only single-byte pages have a character list, so UTF-8, multi-byte and unsupported pages get
    // no table, and create() treats that as unsupported.
    if (characters == nullptr) return nullptr;
    auto table = std::make_unique<ReverseTable>();
    for (unsigned b = 0; b < 0x100; ++b) {
        const char32_t c = (*characters)[b];
        // U+FFFD marks a hole; where two bytes share a character the lower byte wins.
        if (c >= 0x10000 || c == 0xFFFD || ((table->present[c >> 6] >> (c & 63)) & 1) != 0) continue;
        table->byte[c] = static_cast<std::uint8_t>(b);
        table->present[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
    return table;
}

const ReverseTable* cachedReverseTable(int codePage) {
    return cachedForCodePage<ReverseTable>(codePage, buildReverseTable);
}

// The input is appended unchanged, invalid bytes included, and nothing is ever counted as
// replaced.
class CopyEncoder final : public TextEncoder {
public:
    void encode(std::string_view utf8, std::string& out) override { out.append(utf8); }
};

class SingleByteEncoder final : public TextEncoder {
public:
    explicit SingleByteEncoder(const ReverseTable& table) : table_(table) {}

    void encode(std::string_view utf8, std::string& out) override {
        const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
        const std::size_t n = utf8.size();
        // Never more bytes out than in.
        const std::size_t used = out.size();
        // Grows out to the worst case once, so dst can be written without bounds checks. The final
        // resize trims what was not used.
        out.resize(used + n);
        char* dst = out.data() + used;
        std::size_t i = 0;
        while (i < n) {
            // ASCII bytes are copied as they are in one memcpy, without the table.
            const std::size_t run = util::asciiRun(p + i, n - i);
            std::memcpy(dst, p + i, run);
            dst += run;
            i += run;
            if (i == n) break;
            // A valid code point the page lacks and an invalid byte both end up as a single "?".
            const util::Utf8Character c = util::decodeUtf8(p + i, n - i);
            std::uint8_t b;
            if (c.valid && table_.find(c.codePoint, b)) {
                *dst++ = static_cast<char>(b);
            } else {
                *dst++ = kUnrepresentable;
                ++replaced_;
            }
            i += c.valid ? c.length : 1;  // one "?" for each byte that is no UTF-8
        }
        out.resize(static_cast<std::size_t>(dst - out.data()));
    }

private:
    // Held by reference, not copied: the table is over 64 KiB and lives in the cache.
    const ReverseTable& table_;
};

class IconvEncoder final : public TextEncoder {
public:
    explicit IconvEncoder(IconvConversion conversion) : conversion_(std::move(conversion)) {}

    void encode(std::string_view utf8, std::string& out) override {
        // A leading ASCII run is appended directly, so pure-ASCII text never reaches iconv. Only
        // the rest, from the first non-ASCII byte, is converted.
        const std::size_t ascii = util::asciiRun(utf8.data(), utf8.size());
        out.append(utf8.data(), ascii);
        utf8.remove_prefix(ascii);
        if (utf8.empty()) return;

        // Double-byte pages never need more bytes than UTF-8 does for the same text. A character the
        // page lacks, or bytes that are not UTF-8: one "?" for either.
        conversion_.append(utf8, out, 1, [this](std::string_view rest, std::string& o) {
            // Called for input the conversion cannot convert. It writes one "?" and returns how
            // many bytes to skip: a whole valid character, or one byte otherwise.
            const util::Utf8Character c =
                util::decodeUtf8(reinterpret_cast<const unsigned char*>(rest.data()), rest.size());
            o.push_back(kUnrepresentable);
            ++replaced_;
            return c.valid ? std::size_t{c.length} : std::size_t{1};
        });
    }

private:
    IconvConversion conversion_;
};

}  // namespace

// A multi-byte page whose iconv conversion fails to open falls through to the throw, as does a
// page with neither a multi-byte name nor a table.
std::unique_ptr<TextEncoder> TextEncoder::create(int codePage) {
    if (codePage == kUtf8CodePage) return std::make_unique<CopyEncoder>();
    if (isMultiByteCodePage(codePage)) {
        IconvConversion conversion(iconvCodePageName(codePage), "UTF-8");
        if (conversion.isOpen()) return std::make_unique<IconvEncoder>(std::move(conversion));
    } else if (const ReverseTable* table = cachedReverseTable(codePage)) {
        return std::make_unique<SingleByteEncoder>(*table);
    }
    throw std::invalid_argument("unsupported code page " + codePageDisplayName(codePage));
}

}  // namespace corvane::codepage

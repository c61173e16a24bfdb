#include "codepage/text_decoder.h"

#include "codepage/code_page_cache.h"
#include "codepage/iconv_conversion.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "codepage/code_page_ids.h"
#include "codepage/dos_code_page_tables.h"
#include "util/byte_runs.h"
#include "util/utf8.h"

namespace corvane::codepage {

namespace {

constexpr char32_t kNoCharacter = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char kReplacementUtf8[3] = {'\xEF', '\xBF', '\xBD'};

struct Utf8Char {
    char bytes[4];
    std::uint8_t size;
};

Utf8Char toUtf8(char32_t c) {
    Utf8Char u{};
    u.size = static_cast<std::uint8_t>(util::encodeUtf8(c, u.bytes));
    return u;
}

struct SingleBytePage {
    std::array<char32_t, 256> characters;
    std::array<Utf8Char, 256> utf8;
    std::array<std::uint8_t, 256> undecodable;  // 1 where the byte becomes U+FFFD
};

// One byte through iconv; kNoCharacter when the page has no character for it.
char32_t iconvOneByte(IconvConversion& conversion, unsigned char byte) {
    const char in = static_cast<char>(byte);
    bool failed = false;
    std::string out;
    conversion.append(std::string_view(&in, 1), out, 4, [&failed](std::string_view, std::string&) {
        failed = true;
        return std::size_t{1};
    });
    if (failed || out.size() != 4) return kNoCharacter;
    const auto* u = reinterpret_cast<const unsigned char*>(out.data());
    return static_cast<char32_t>(u[0]) | static_cast<char32_t>(u[1]) << 8 | static_cast<char32_t>(u[2]) << 16 |
           static_cast<char32_t>(u[3]) << 24;
}

std::unique_ptr<SingleBytePage> buildPage(int codePage) {
    if (codePage == kUtf8CodePage || isMultiByteCodePage(codePage)) return nullptr;
    auto page = std::make_unique<SingleBytePage>();
    for (unsigned b = 0; b < 0x80; ++b) page->characters[b] = b;

    if (const UpperHalf* half = dosUpperHalf(codePage)) {
        for (unsigned i = 0; i < 0x80; ++i) page->characters[0x80 + i] = (*half)[i];
    } else {
        const char* name = iconvCodePageName(codePage);
        if (name == nullptr || !isSupportedCodePage(codePage)) return nullptr;
        IconvConversion conversion("UTF-32LE", name);
        if (!conversion.isOpen()) return nullptr;
        for (unsigned b = 0x80; b < 0x100; ++b)
            page->characters[b] = iconvOneByte(conversion, static_cast<unsigned char>(b));
    }

    for (unsigned b = 0; b < 0x100; ++b) {
        char32_t& c = page->characters[b];
        if (c == kNoCharacter) c = b < 0xA0 ? b : kReplacement;
        page->utf8[b] = toUtf8(c);
        page->undecodable[b] = c == kReplacement ? 1 : 0;
    }
    return page;
}

const SingleBytePage* cachedPage(int codePage) {
    return cachedForCodePage<SingleBytePage>(codePage, buildPage);
}

// Output never exceeds three bytes per input byte (a lone bad byte becomes U+FFFD); one more lets
// a table entry be copied as a whole word.
char* growForWriting(std::string& out, std::size_t inputSize) {
    const std::size_t used = out.size();
    out.resize(used + inputSize * 3 + 1);
    return out.data() + used;
}

void finishWriting(std::string& out, const char* end) { out.resize(static_cast<std::size_t>(end - out.data())); }

// Decodes `bytes` into `out`: runs of bytes 0x01..0x7F, which every page here (and UTF-8) leaves as
// they are, copied at once; NUL bytes dropped; every other byte handed to `other(p, n, dst)`, which
// writes what the bytes from p (n of them left) become, advances dst and returns how many it took.
template <typename Other>
void decodeRuns(std::string_view bytes, std::string& out, Other other) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    char* dst = growForWriting(out, n);
    std::size_t i = 0;
    const util::StopAtNonAsciiOrNul stop;
    while (i < n) {
        const std::size_t run = util::leadingRun(p + i, n - i, stop);
        std::memcpy(dst, p + i, run);
        dst += run;
        i += run;
        while (i < n && stop.byte(p[i])) i += p[i] == 0 ? 1 : other(p + i, n - i, dst);
    }
    finishWriting(out, dst);
}

class SingleByteDecoder final : public TextDecoder {
public:
    explicit SingleByteDecoder(const SingleBytePage& page) : page_(page) {}

    std::size_t decode(std::string_view bytes, std::string& out) override {
        std::size_t undecodable = 0;
        decodeRuns(bytes, out, [this, &undecodable](const unsigned char* p, std::size_t, char*& dst) {
            const Utf8Char& c = page_.utf8[*p];
            std::memcpy(dst, c.bytes, sizeof c.bytes);
            dst += c.size;
            undecodable += page_.undecodable[*p];
            return std::size_t{1};
        });
        return undecodable;
    }

private:
    const SingleBytePage& page_;
};

class Utf8Decoder final : public TextDecoder {
public:
    std::size_t decode(std::string_view bytes, std::string& out) override {
        std::size_t undecodable = 0;
        decodeRuns(bytes, out, [&undecodable](const unsigned char* p, std::size_t n, char*& dst) {
            const util::Utf8Character c = util::decodeUtf8(p, n);
            if (c.valid) {
                std::memcpy(dst, p, c.length);
                dst += c.length;
            } else {
                std::memcpy(dst, kReplacementUtf8, sizeof kReplacementUtf8);
                dst += sizeof kReplacementUtf8;
                ++undecodable;
            }
            return std::size_t{c.length};
        });
        return undecodable;
    }
};

class IconvDecoder final : public TextDecoder {
public:
    explicit IconvDecoder(IconvConversion conversion) : conversion_(std::move(conversion)) {}

    std::size_t decode(std::string_view bytes, std::string& out) override {
        std::size_t undecodable = 0;
        // A NUL is never part of a double-byte character, so the text splits cleanly around it.
        while (!bytes.empty()) {
            const std::size_t nul = bytes.find('\0');
            undecodable += convert(bytes.substr(0, nul), out);
            if (nul == std::string_view::npos) break;
            bytes.remove_prefix(nul + 1);
        }
        return undecodable;
    }

private:
    std::size_t convert(std::string_view text, std::string& out) {
        // Lead bytes are all >= 0x80, so everything before the first one is plain ASCII.
        const std::size_t ascii = util::asciiRun(text.data(), text.size());
        out.append(text.data(), ascii);
        text.remove_prefix(ascii);
        if (text.empty()) return 0;

        // EILSEQ or a sequence cut short at the end: one U+FFFD for one byte, and on after it.
        std::size_t undecodable = 0;
        conversion_.append(text, out, 3, [&undecodable](std::string_view, std::string& o) {
            o.append(kReplacementUtf8, sizeof kReplacementUtf8);
            ++undecodable;
            return std::size_t{1};
        });
        return undecodable;
    }

    IconvConversion conversion_;
};

}  // namespace

const std::array<char32_t, 256>* singleByteCharacters(int codePage) {
    const SingleBytePage* page = cachedPage(codePage);
    return page != nullptr ? &page->characters : nullptr;
}

std::unique_ptr<TextDecoder> TextDecoder::create(int codePage) {
    if (codePage == kUtf8CodePage) return std::make_unique<Utf8Decoder>();
    if (isMultiByteCodePage(codePage)) {
        IconvConversion conversion("UTF-8", iconvCodePageName(codePage));
        if (conversion.isOpen()) return std::make_unique<IconvDecoder>(std::move(conversion));
    } else if (const SingleBytePage* page = cachedPage(codePage)) {
        return std::make_unique<SingleByteDecoder>(*page);
    }
    throw std::invalid_argument("unsupported code page " + codePageDisplayName(codePage));
}

}  // namespace corvane::codepage

#include "codepage/text_decoder.h"

#include "codepage/code_page_cache.h"
#include "codepage/iconv_append.h"

#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include "codepage/code_page_ids.h"
#include "codepage/dos_code_page_tables.h"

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
    if (c < 0x80) {
        u.bytes[0] = static_cast<char>(c);
        u.size = 1;
    } else if (c < 0x800) {
        u.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        u.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        u.size = 2;
    } else if (c < 0x10000) {
        u.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        u.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        u.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        u.size = 3;
    } else {
        u.bytes[0] = static_cast<char>(0xF0 | (c >> 18));
        u.bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        u.bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        u.bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
        u.size = 4;
    }
    return u;
}

bool isPlainAsciiByte(unsigned char c) { return c - 1u < 0x7Fu; }  // 0x01..0x7F

// Length of the leading run of bytes 0x01..0x7F, which every page here (and UTF-8) leaves as they
// are. Eight bytes at a time: a word has no high bit and no zero byte exactly when neither it nor
// it minus 0x01 in every byte has a high bit set.
std::size_t plainAsciiRun(const unsigned char* p, std::size_t n) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time where the processor has it: high bits and zero bytes marked at once.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(x, _mm_cmpeq_epi8(x, zero))));
        if (stop != 0) return i + static_cast<std::size_t>(__builtin_ctz(stop));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (((w | (w - kOnes)) & kHigh) != 0) break;
    }
    while (i < n && isPlainAsciiByte(p[i])) ++i;
    return i;
}

// The length of the well-formed UTF-8 sequence at p; 0 when there is none, with `bad` set to the
// length of the ill-formed part (at least 1) that one U+FFFD stands for.
std::size_t utf8SequenceLength(const unsigned char* p, std::size_t n, std::size_t& bad) {
    const unsigned lead = p[0];
    std::size_t trail;
    unsigned lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        if (lead == 0xE0) lo = 0xA0;  // overlong
        if (lead == 0xED) hi = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        if (lead == 0xF0) lo = 0x90;  // overlong
        if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k <= trail; ++k) {
        if (k >= n || p[k] < lo || p[k] > hi) {
            bad = k;
            return 0;
        }
        lo = 0x80;
        hi = 0xBF;
    }
    return trail + 1;
}

struct SingleBytePage {
    std::array<char32_t, 256> characters;
    std::array<Utf8Char, 256> utf8;
    std::array<std::uint8_t, 256> undecodable;  // 1 where the byte becomes U+FFFD
};

// One byte through iconv from a fresh state; kNoCharacter when the page has no character for it.
char32_t iconvOneByte(iconv_t cd, unsigned char byte) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[16];
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return kNoCharacter;
    // Pages with combining marks (1255, 1258) may hold a character back until flushed.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    if (sizeof out - outLeft != 4) return kNoCharacter;
    return static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 |
           static_cast<char32_t>(out[2]) << 16 | static_cast<char32_t>(out[3]) << 24;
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
        iconv_t cd = iconv_open("UTF-32LE", name);
        if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
        for (unsigned b = 0x80; b < 0x100; ++b) page->characters[b] = iconvOneByte(cd, static_cast<unsigned char>(b));
        iconv_close(cd);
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

class SingleByteDecoder final : public TextDecoder {
public:
    explicit SingleByteDecoder(const SingleBytePage& page) : page_(page) {}

    std::size_t decode(std::string_view bytes, std::string& out) override {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        char* dst = growForWriting(out, n);
        std::size_t i = 0;
        std::size_t undecodable = 0;
        while (i < n) {
            const std::size_t run = plainAsciiRun(p + i, n - i);
            std::memcpy(dst, p + i, run);
            dst += run;
            i += run;
            for (; i < n && !isPlainAsciiByte(p[i]); ++i) {
                if (p[i] == 0) continue;
                const Utf8Char& c = page_.utf8[p[i]];
                std::memcpy(dst, c.bytes, sizeof c.bytes);
                dst += c.size;
                undecodable += page_.undecodable[p[i]];
            }
        }
        finishWriting(out, dst);
        return undecodable;
    }

private:
    const SingleBytePage& page_;
};

class Utf8Decoder final : public TextDecoder {
public:
    std::size_t decode(std::string_view bytes, std::string& out) override {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        char* dst = growForWriting(out, n);
        std::size_t i = 0;
        std::size_t undecodable = 0;
        while (i < n) {
            const std::size_t run = plainAsciiRun(p + i, n - i);
            std::memcpy(dst, p + i, run);
            dst += run;
            i += run;
            if (i == n) break;
            if (p[i] == 0) {
                ++i;
                continue;
            }
            std::size_t bad = 0;
            if (const std::size_t len = utf8SequenceLength(p + i, n - i, bad)) {
                std::memcpy(dst, p + i, len);
                dst += len;
                i += len;
            } else {
                std::memcpy(dst, kReplacementUtf8, sizeof kReplacementUtf8);
                dst += sizeof kReplacementUtf8;
                i += bad;
                ++undecodable;
            }
        }
        finishWriting(out, dst);
        return undecodable;
    }
};

class IconvDecoder final : public TextDecoder {
public:
    explicit IconvDecoder(iconv_t cd) : cd_(cd) {}
    ~IconvDecoder() override { iconv_close(cd_); }
    IconvDecoder(const IconvDecoder&) = delete;
    IconvDecoder& operator=(const IconvDecoder&) = delete;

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
        const std::size_t ascii = plainAsciiRun(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        out.append(text.data(), ascii);
        text.remove_prefix(ascii);
        if (text.empty()) return 0;

        // EILSEQ or a sequence cut short at the end: one U+FFFD for one byte, and on after it.
        std::size_t undecodable = 0;
        iconvAppend(cd_, text, out, 3, [&undecodable](std::string_view, std::string& o) {
            o.append(kReplacementUtf8, sizeof kReplacementUtf8);
            ++undecodable;
            return std::size_t{1};
        });
        return undecodable;
    }

    iconv_t cd_;
};

}  // namespace

const std::array<char32_t, 256>* singleByteCharacters(int codePage) {
    const SingleBytePage* page = cachedPage(codePage);
    return page != nullptr ? &page->characters : nullptr;
}

std::unique_ptr<TextDecoder> TextDecoder::create(int codePage) {
    if (codePage == kUtf8CodePage) return std::make_unique<Utf8Decoder>();
    if (isMultiByteCodePage(codePage)) {
        iconv_t cd = iconv_open("UTF-8", iconvCodePageName(codePage));
        if (cd != reinterpret_cast<iconv_t>(-1)) return std::make_unique<IconvDecoder>(cd);
    } else if (const SingleBytePage* page = cachedPage(codePage)) {
        return std::make_unique<SingleByteDecoder>(*page);
    }
    throw std::invalid_argument("unsupported code page " + codePageDisplayName(codePage));
}

}  // namespace corvane::codepage

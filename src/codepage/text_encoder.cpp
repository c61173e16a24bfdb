#include "codepage/text_encoder.h"

#include "codepage/code_page_cache.h"
#include "codepage/iconv_append.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include "codepage/code_page_ids.h"
#include "codepage/text_decoder.h"

namespace corvane::codepage {

namespace {

constexpr char kUnrepresentable = '?';

// The UTF-8 sequence at p: its code point and length, or length 0 when it is ill-formed.
struct Utf8Sequence {
    char32_t codePoint;
    std::size_t length;
};

Utf8Sequence readUtf8(const unsigned char* p, std::size_t n) {
    const unsigned lead = p[0];
    std::size_t trail;
    char32_t c;
    unsigned lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        c = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        c = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return {0, 0};
    }
    if (trail >= n) return {0, 0};
    for (std::size_t k = 1; k <= trail; ++k) {
        if (p[k] < lo || p[k] > hi) return {0, 0};
        c = (c << 6) | (p[k] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return {c, trail + 1};
}

std::size_t asciiRun(const unsigned char* p, std::size_t n) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if ((w & kHigh) != 0) break;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// Code point -> byte for the Basic Multilingual Plane; no single-byte page reaches beyond it.
struct ReverseTable {
    std::array<std::uint8_t, 0x10000> byte{};
    std::array<std::uint64_t, 0x10000 / 64> present{};

    bool find(char32_t c, std::uint8_t& b) const {
        if (c >= 0x10000 || ((present[c >> 6] >> (c & 63)) & 1) == 0) return false;
        b = byte[c];
        return true;
    }
};

std::unique_ptr<ReverseTable> buildReverseTable(int codePage) {
    const std::array<char32_t, 256>* characters = singleByteCharacters(codePage);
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
        out.resize(used + n);
        char* dst = out.data() + used;
        std::size_t i = 0;
        while (i < n) {
            const std::size_t run = asciiRun(p + i, n - i);
            std::memcpy(dst, p + i, run);
            dst += run;
            i += run;
            if (i == n) break;
            const Utf8Sequence seq = readUtf8(p + i, n - i);
            std::uint8_t b;
            if (seq.length != 0 && table_.find(seq.codePoint, b)) {
                *dst++ = static_cast<char>(b);
            } else {
                *dst++ = kUnrepresentable;
                ++replaced_;
            }
            i += seq.length != 0 ? seq.length : 1;
        }
        out.resize(static_cast<std::size_t>(dst - out.data()));
    }

private:
    const ReverseTable& table_;
};

class IconvEncoder final : public TextEncoder {
public:
    explicit IconvEncoder(iconv_t cd) : cd_(cd) {}
    ~IconvEncoder() override { iconv_close(cd_); }
    IconvEncoder(const IconvEncoder&) = delete;
    IconvEncoder& operator=(const IconvEncoder&) = delete;

    void encode(std::string_view utf8, std::string& out) override {
        const std::size_t ascii = asciiRun(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size());
        out.append(utf8.data(), ascii);
        utf8.remove_prefix(ascii);
        if (utf8.empty()) return;

        // Double-byte pages never need more bytes than UTF-8 does for the same text. A character the
        // page lacks, or bytes that are not UTF-8: one "?" for either.
        iconvAppend(cd_, utf8, out, 1, [this](std::string_view rest, std::string& o) {
            const Utf8Sequence seq = readUtf8(reinterpret_cast<const unsigned char*>(rest.data()), rest.size());
            o.push_back(kUnrepresentable);
            ++replaced_;
            return seq.length != 0 ? seq.length : std::size_t{1};
        });
    }

private:
    iconv_t cd_;
};

}  // namespace

std::unique_ptr<TextEncoder> TextEncoder::create(int codePage) {
    if (codePage == kUtf8CodePage) return std::make_unique<CopyEncoder>();
    if (isMultiByteCodePage(codePage)) {
        iconv_t cd = iconv_open(iconvCodePageName(codePage), "UTF-8");
        if (cd != reinterpret_cast<iconv_t>(-1)) return std::make_unique<IconvEncoder>(cd);
    } else if (const ReverseTable* table = cachedReverseTable(codePage)) {
        return std::make_unique<SingleByteEncoder>(*table);
    }
    throw std::invalid_argument("unsupported code page " + codePageDisplayName(codePage));
}

}  // namespace corvane::codepage

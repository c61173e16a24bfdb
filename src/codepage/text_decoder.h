#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::codepage {

// Turns bytes stored in one code page into UTF-8. Single-byte code pages go through a 256-entry
// table built once; multi-byte ones through iconv. NUL bytes are dropped from every text.
class TextDecoder {
public:
    virtual ~TextDecoder() = default;
    // Appends the UTF-8 form of `bytes` to `out`. Never fails: a byte 0x80..0x9F with no character
    // in a single-byte page becomes the control character of the same number (as Windows maps the
    // holes of its pages, so the byte survives a round trip), a higher one U+FFFD; undecodable
    // multi-byte and invalid UTF-8 input becomes U+FFFD. Returns how many U+FFFD it wrote for
    // bytes the code page cannot decode, so that no byte is changed without a word.
    virtual std::size_t decode(std::string_view bytes, std::string& out) = 0;

    // Throws std::invalid_argument when the code page is not supported.
    static std::unique_ptr<TextDecoder> create(int codePage);
};

// The character of every byte of a single-byte code page, holes already filled as decode() fills
// them (U+0080..U+009F, else U+FFFD). Built once per page and shared by all threads; nullptr for
// UTF-8, the multi-byte pages and unsupported ones. TextEncoder builds its reverse table from this.
const std::array<char32_t, 256>* singleByteCharacters(int codePage);

}  // namespace corvane::codepage

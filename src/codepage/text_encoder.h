#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::codepage {

// Turns UTF-8 into the bytes of the output code page. A character the code page cannot hold is
// written as "?" and counted. Single-byte pages use a table built once; multi-byte pages go through
// iconv; UTF-8 (65001) is copied.
class TextEncoder {
public:
    virtual ~TextEncoder() = default;
    // Appends the encoded form of `utf8` to `out`.
    virtual void encode(std::string_view utf8, std::string& out) = 0;
    // How many characters became "?" so far.
    std::uint64_t replaced() const { return replaced_; }

    // Throws std::invalid_argument when the code page is not supported.
    static std::unique_ptr<TextEncoder> create(int codePage);

protected:
    std::uint64_t replaced_ = 0;
};

}  // namespace corvane::codepage

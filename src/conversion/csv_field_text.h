#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/output_bytes.h"

namespace corvane::conversion {

// The rule every field name and value goes through on its way into a line: line breaks (CR, LF)
// and NUL bytes are dropped; with quoting the text is enclosed in double quotes and a quote inside is doubled so
// the file reads back; without quoting every occurrence of the delimiter becomes one blank.
class CsvFieldText {
public:
    CsvFieldText(std::string delimiter, bool encloseInQuotes);

    // Appends the field's text to `line`. Without `enclose`, the quotes are left to the caller (a text
    // that comes in pieces).
    void append(std::string_view text, OutputBytes& line, bool enclose = true) const;

    const std::string& delimiter() const { return delimiter_; }
    bool quotes() const { return quote_; }
    // Whether the text goes into a line as it is (besides the quotes): a short value written in
    // place can then stay there. Eight bytes from `p` are read even for a shorter text (room in a
    // line has them).
    bool leavesUnchanged(const char* p, std::size_t n) const;
    // Whether the rule drops, doubles or replaces some byte of `bytes`; when not, a text made only of
    // them goes into a line as it is.
    bool looksAtAnyOf(std::string_view bytes) const;

private:
    // Length of the leading run that holds no byte needing a look; many bytes at a time.
    std::size_t plainRun(const char* p, std::size_t n) const;
    // Whether some byte of the word is below 0x20 or the third pattern's byte.
    bool needsLook(std::uint64_t word) const;

    std::string delimiter_;
    bool quote_;
    std::array<bool, 256> special_{};  // bytes that need a look: CR, LF, NUL, and " or the delimiter's first byte
    std::uint64_t thirdPattern_ = 0;  // the quote or the delimiter's first byte, repeated across a word
    mutable std::string stripped_;  // the text without line breaks, for delimiters they could split
};

}  // namespace corvane::conversion

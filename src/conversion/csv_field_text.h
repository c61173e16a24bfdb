#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/output_bytes.h"

namespace corvane::conversion {

// When a field is enclosed in double quotes: always (the window's "quotes on"), only when its text
// holds the delimiter, a quote or a line break (as RFC 4180 writers do), or never.
enum class Quoting : std::uint8_t { Always, WhenNeeded, Never };

// What a value's text written so far ends with, for a line break at the start of its next part.
enum class TextSoFar : std::uint8_t { Nothing, Blank, Other };

// The rule every field name and value goes through on its way into a line: NUL bytes are dropped; a
// run of line breaks (CR, LF) between two characters that are not blanks becomes one blank and is
// dropped elsewhere (kept as stored when asked); with quoting the text is enclosed in double quotes
// and a quote inside is doubled so the file reads back; without quoting every occurrence of the
// delimiter becomes one blank.
class CsvFieldText {
public:
    CsvFieldText(std::string delimiter, bool encloseInQuotes);
    CsvFieldText(std::string delimiter, Quoting quoting, bool keepLineBreaks);

    // Appends the field's text to `line`. Without `enclose`, the quotes are left to the caller (a text
    // that comes in pieces, quoted whenever the rule quotes at all). `soFar`, for a text in pieces:
    // what its earlier parts ended with, updated. Returns how many delimiters became blanks.
    std::uint64_t append(std::string_view text, OutputBytes& line, bool enclose = true,
                         TextSoFar* soFar = nullptr) const;

    const std::string& delimiter() const { return delimiter_; }
    // Every field is enclosed in quotes.
    bool quotes() const { return quoting_ == Quoting::Always; }
    // Some fields may be: a text in pieces then always is.
    bool quotesPieces() const { return quoting_ != Quoting::Never; }
    // The delimiter inside a value becomes a blank.
    bool blanksDelimiter() const { return quoting_ == Quoting::Never && !delimiter_.empty(); }
    bool keepsLineBreaks() const { return keepLineBreaks_; }
    // Whether the text goes into a line as it is (besides the quotes): a short value written in
    // place can then stay there. Eight bytes from `p` are read even for a shorter text (room in a
    // line has them).
    bool leavesUnchanged(const char* p, std::size_t n) const;
    // Whether the rule drops, doubles or replaces some byte of `bytes`, or quotes a text for it;
    // when not, a text made only of them goes into a line as it is.
    bool looksAtAnyOf(std::string_view bytes) const;

private:
    std::uint64_t appendQuotedOrNot(std::string_view text, OutputBytes& line, bool enclose, bool quote,
                                    TextSoFar* soFar) const;
    // Length of the leading run that holds no byte needing a look; many bytes at a time.
    std::size_t plainRun(const char* p, std::size_t n) const;
    // Whether some byte of the word is below 0x20 or the third pattern's byte.
    bool needsLook(std::uint64_t word) const;
    bool needsQuotes(std::string_view text) const;

    std::string delimiter_;
    Quoting quoting_;
    bool keepLineBreaks_ = false;
    std::array<bool, 256> special_{};  // bytes that need a look: CR, LF, NUL, and " or the delimiter's first byte
    std::uint64_t thirdPattern_ = 0;  // the quote or the delimiter's first byte, repeated across a word
    mutable std::string stripped_;  // the text with its line breaks settled, for delimiters they could split
};

// Whether a line break at stored or written position `at` of `text`, whose neighbour on the left is
// `left` (true: a character that is not a blank), becomes a blank: when the next character after the
// run of breaks and NUL bytes is there and is not a blank. `blank` tells a blank when it sees one.
template <typename Blank>
bool lineBreakJoins(const unsigned char* text, std::size_t at, std::size_t n, bool left, const Blank& blank) {
    if (!left) return false;
    std::size_t j = at;
    while (j < n && (text[j] == '\r' || text[j] == '\n' || text[j] == 0)) ++j;
    return j < n && !blank(j);
}

}  // namespace corvane::conversion

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "conversion/csv_field_text.h"
#include "conversion/output_bytes.h"

namespace corvane::conversion {

// The field rule for text as a single-byte code page stores it, decoded (and, for another
// single-byte output page, encoded) in the same pass: one table says what every stored byte
// becomes in the line, with line breaks and NUL bytes dropped, a quote doubled or the delimiter
// turned into a blank. Plain ASCII runs are copied sixteen bytes at a time.
class StoredTextField {
public:
    // The rule for text stored in `storedPage` going into a line in `linePage` (UTF-8 or a
    // single-byte page), `delimiter` in UTF-8. Empty when no table can stand for it: a multi-byte
    // page either side, or a delimiter of more than one character while the text is not quoted.
    // `wide` chooses the 64-byte path on processors that have it (tests choose the portable one
    // with false).
    static std::optional<StoredTextField> create(int storedPage, int linePage, std::string_view delimiter,
                                                 bool encloseInQuotes, bool wide = wideAvailable());
    // The same for quoting only where needed (no table then: the decoded text is looked at first) or
    // never, and line breaks kept as stored when `keepLineBreaks`.
    static std::optional<StoredTextField> create(int storedPage, int linePage, std::string_view delimiter,
                                                 Quoting quoting, bool keepLineBreaks, bool wide = wideAvailable());

    // Whether this processor has the instructions of the 64-byte path (x86-64 with AVX-512 VBMI2).
    static bool wideAvailable();

    // Appends the stored bytes' text to `line`; counts in `replaced` the characters the line's page
    // cannot hold, written as "?". Returns how many stored bytes the stored page cannot decode
    // (written as U+FFFD, or as what the line's page makes of it), as the reader's decoding counts them.
    // Without `enclose`, the quotes are left to the caller (a text that comes in pieces); `soFar` as for
    // CsvFieldText. `blanked`, when given, counts the delimiters that became blanks.
    std::uint64_t append(std::string_view stored, OutputBytes& line, std::uint64_t& replaced, bool enclose = true,
                         TextSoFar* soFar = nullptr, std::uint64_t* blanked = nullptr) const;

private:
    struct Entry {
        char bytes[4];
        std::uint8_t size;
        std::uint8_t replaced;
        std::uint8_t undecodable;
        std::uint8_t kind;  // kLineBreak, kBlanked
    };
    enum EntryKind : std::uint8_t { kLineBreak = 1, kBlanked = 2 };

    // What the 64-byte path looks up per stored byte: the first and second byte it becomes, and
    // which of them are kept; a byte that becomes three goes through the table instead.
    // A line break goes through the table too, which looks at its neighbours.
    enum WideFlag : std::uint8_t {
        kKeepFirst = 1, kKeepSecond = 2, kReplaced = 4, kThreeBytes = 8, kUndecodable = 16, kWideBlanked = 32,
        kWideLineBreak = 64
    };
    struct WideTables {
        std::uint8_t first[256];
        std::uint8_t second[256];
        std::uint8_t flags[256];
    };

    StoredTextField() = default;
    // Both count in `counts`: characters replaced by "?" and stored bytes that could not be decoded.
    struct Counts {
        std::uint64_t replaced = 0;
        std::uint64_t undecodable = 0;
        std::uint64_t blanked = 0;
    };
    // The whole text a part is taken from, and where its line's bytes began: what a line break needs
    // to know of its neighbours.
    struct Around {
        const unsigned char* end;
        const char* start;
        bool textBefore;
    };
    char* appendBytes(const unsigned char* p, std::size_t n, char* out, Counts& counts, const Around& around) const;
    template <bool kMayBreak>
    char* appendBytesInline(const unsigned char* p, std::size_t n, char* out, Counts& counts, const Around& around) const;
    char* lineBreak(const unsigned char* at, char* out, const Around& around) const;
    char* appendWide(const unsigned char* p, std::size_t n, char* out, Counts& counts, const Around& around) const;

    std::array<Entry, 256> table_{};
    WideTables wideTables_{};
    bool wide_ = false;
    bool quote_ = false;
    unsigned char third_ = '"';  // besides control and high bytes, what needs the table
};

}  // namespace corvane::conversion

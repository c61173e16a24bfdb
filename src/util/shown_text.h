#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/utf8.h"

// Text taken from a table (field names, values, header bytes, paths inside a container) may hold
// anything. Before it reaches a terminal or a message box, control characters are written out so
// that they can neither move the cursor, set a title nor hide what follows:
//   - C0 controls, DEL and every byte that is not part of valid UTF-8 become \xNN (upper-case hex),
//     so "\x1B]0;title\x07" shows the bytes the table holds;
//   - the C1 controls U+0080..U+009F, which some terminals obey as escape sequences even in UTF-8,
//     become \u0080..\u009F, telling them apart from a stray byte 0x80..0x9F (\x80..\x9F);
//   - everything else, backslashes included, stays as it is: a Windows path stays readable, and as
//     the result holds no control byte and no invalid UTF-8, escaping it again changes nothing, so
//     a text that passes two sinks is never escaped twice. (The exact characters are in --json.)
namespace corvane::util {

// The length of the valid UTF-8 sequence that starts at text[at], or 0 when the byte there starts
// none (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
inline std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const Utf8Character c = decodeUtf8(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at);
    return c.valid ? c.length : 0;
}

namespace shown_text_detail {

inline void appendEscape(std::string& out, const char* prefix, unsigned value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.append(prefix);
    out.push_back(kHex[(value >> 4) & 0xF]);
    out.push_back(kHex[value & 0xF]);
}

inline std::string escaped(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0 || c == 0x7F || (c < 0x20 && !(keepLineBreaks && (c == '\n' || c == '\r')))) {
            appendEscape(out, "\\x", c);
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            appendEscape(out, "\\u00", static_cast<unsigned char>(text[i + 1]));  // C1 control
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace shown_text_detail

// `text` as it may be shown on one line: every control character escaped, line breaks too.
inline std::string shownText(std::string_view text) {
    return shown_text_detail::escaped(text, false);
}

// The same for a message of several lines: the line breaks (LF, CR) the program put between its
// lines stay; every other control character is escaped.
inline std::string shownLines(std::string_view text) {
    return shown_text_detail::escaped(text, true);
}

}  // namespace corvane::util

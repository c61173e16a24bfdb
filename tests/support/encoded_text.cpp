/*
 * Converts UTF-8 text to a named charset with one iconv call into a fixed buffer, trimmed
 * afterwards; an unknown charset or failed conversion throws std::invalid_argument.
 */
#include "support/encoded_text.h"

#include <iconv.h>

#include <stdexcept>

namespace corvane::testing {

std::string encodedText(std::string_view text, const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::invalid_argument(std::string("no charset ") + charset);
    // Four bytes per input byte plus 16; if that runs out, iconv fails and the call throws.
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* dst = out.data();
    std::size_t room = out.size();
    const std::size_t result = iconv(cd, &in, &inLeft, &dst, &room);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) throw std::invalid_argument("not in " + std::string(charset) + ": " + std::string(text));
    out.resize(out.size() - room);
    return out;
}

}  // namespace corvane::testing

#pragma once

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

namespace corvane::codepage {

// Appends iconv's conversion of `text` to `out`, growing `out` by up to `bytesPerInputByte` per
// input byte. Where iconv meets bytes it cannot convert, `onBad(rest, out)` appends a replacement
// and returns how many input bytes to skip (at least one is skipped), and the conversion goes on.
template <typename OnBad>
void iconvAppend(iconv_t cd, std::string_view text, std::string& out, std::size_t bytesPerInputByte, OnBad onBad) {
    std::size_t used = out.size();
    out.resize(used + text.size() * bytesPerInputByte + 8);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        char* dst = out.data() + used;
        std::size_t room = out.size() - used;
        const std::size_t result = iconv(cd, &in, &inLeft, &dst, &room);
        used = static_cast<std::size_t>(dst - out.data());
        if (result != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() + inLeft * bytesPerInputByte + 8);
            continue;
        }
        out.resize(used);
        const std::size_t skip = std::clamp<std::size_t>(onBad(std::string_view(in, inLeft), out), 1, inLeft);
        in += skip;
        inLeft -= skip;
        used = out.size();
        out.resize(used + inLeft * bytesPerInputByte + 8);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
}

}  // namespace corvane::codepage

#pragma once

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

namespace corvane::codepage {

// The one way this program talks to iconv: a conversion opened from one character set to another,
// closed with its owner.
class IconvConversion {
public:
    IconvConversion(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvConversion() {
        if (isOpen()) iconv_close(cd_);
    }
    IconvConversion(IconvConversion&& other) noexcept : cd_(std::exchange(other.cd_, kClosed)) {}
    IconvConversion(const IconvConversion&) = delete;
    IconvConversion& operator=(const IconvConversion&) = delete;
    IconvConversion& operator=(IconvConversion&&) = delete;

    // False when iconv has no such conversion.
    bool isOpen() const { return cd_ != kClosed; }

    // Appends the conversion of `text` to `out`, growing `out` by up to `bytesPerInputByte` per
    // input byte. Where iconv meets bytes it cannot convert, `onBad(rest, out)` appends a
    // replacement and returns how many input bytes to skip (at least one is skipped), and the
    // conversion goes on. Every call ends flushed, back in the initial state for the next one.
    template <typename OnBad>
    void append(std::string_view text, std::string& out, std::size_t bytesPerInputByte, OnBad onBad) {
        std::size_t used = out.size();
        out.resize(used + text.size() * bytesPerInputByte + 8);
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        std::string replacement;
        while (inLeft > 0) {
            // A piece at a time: glibc converts ahead into its own buffer and, after a character the
            // target lacks, starts that over from there, so a whole text given at once would be
            // converted again at every such character.
            std::size_t pieceLeft = std::min(inLeft, kPieceBytes);
            const std::size_t piece = pieceLeft;
            char* dst = out.data() + used;
            std::size_t room = out.size() - used;
            const std::size_t result = iconv(cd_, &in, &pieceLeft, &dst, &room);
            used = static_cast<std::size_t>(dst - out.data());
            inLeft -= piece - pieceLeft;
            if (result != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) {
                out.resize(out.size() + inLeft * bytesPerInputByte + 8);
                continue;
            }
            // A sequence the piece's end cuts: the next piece starts with it.
            if (errno == EINVAL && pieceLeft < inLeft) continue;
            // The replacement goes beside, then into the room already there: shrinking and growing
            // `out` at every bad byte would fill the rest anew each time.
            replacement.clear();
            const std::size_t skip =
                std::clamp<std::size_t>(onBad(std::string_view(in, inLeft), replacement), 1, inLeft);
            in += skip;
            inLeft -= skip;
            const std::size_t needed = used + replacement.size() + inLeft * bytesPerInputByte + 8;
            if (out.size() < needed) out.resize(std::max(needed, out.size() + out.size() / 2));
            std::memcpy(out.data() + used, replacement.data(), replacement.size());
            used += replacement.size();
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        // Pages with combining marks (1255, 1258) may hold a character back until flushed.
        for (;;) {
            out.resize(std::max(out.size(), used + 16));
            char* dst = out.data() + used;
            std::size_t room = out.size() - used;
            const std::size_t result = iconv(cd_, nullptr, nullptr, &dst, &room);
            used = static_cast<std::size_t>(dst - out.data());
            if (result != static_cast<std::size_t>(-1) || errno != E2BIG) break;
            out.resize(out.size() * 2);
        }
        out.resize(used);
    }

private:
    static constexpr std::size_t kPieceBytes = 256;
    static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);
    iconv_t cd_;
};

}  // namespace corvane::codepage

#include "util/byte_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "util/ascii_text.h"

namespace corvane::util {
namespace {

// Stops at a line feed only, while its wide tests mark every control byte: the marks are checked.
struct StopAtLineFeed {
    static constexpr bool kExact = false;
    bool byte(unsigned char c) const { return c == '\n'; }
    std::uint64_t word(std::uint64_t w) const { return (w - kEveryByte01 * 0x20) & ~w & kEveryByte80; }
#if defined(__SSE2__)
    __m128i bytes16(__m128i x) const { return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x); }
#endif
};

std::size_t runOf(std::string_view text, char which) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    switch (which) {
        case 'a': return asciiRun(p, text.size());
        case 'n': return asciiRunWithoutNul(p, text.size());
        default: return leadingRun(p, text.size(), StopAtLineFeed{});
    }
}

// Every length up to past two blocks of sixteen, with the byte at every place: each of the wide,
// the word and the byte-by-byte steps finds it.
TEST(ByteRuns, TheRunEndsAtTheFirstByteOfItsKind) {
    const struct {
        char which;
        std::string_view filler;  // bytes that never end the run
        std::string_view stopper;  // the byte that ends it
    } table[] = {
        {'a', "x", "\x80"}, {'a', "\x7F", "\xFF"}, {'a', std::string_view("\0", 1), "\xC3"},
        {'n', "x", "\x80"}, {'n', "\x01", std::string_view("\0", 1)}, {'n', "~", "\xFF"},
        {'l', "a\t\r", "\n"}, {'l', "\x1F\x80", "\n"},
    };
    for (const auto& row : table) {
        for (std::size_t length = 0; length <= 40; ++length) {
            std::string text;
            while (text.size() < length) text += row.filler;
            text.resize(length);
            EXPECT_EQ(runOf(text, row.which), length) << row.which << " " << length;
            for (std::size_t at = 0; at < length; ++at) {
                std::string stopped = text;
                stopped.replace(at, 1, row.stopper);
                stopped.back() = row.stopper[0];  // a second one later changes nothing
                EXPECT_EQ(runOf(stopped.substr(0, length), row.which), at) << row.which << " " << length << " " << at;
            }
        }
    }
}

TEST(ByteRuns, AsciiIsTextWithoutAByteFrom0x80Up) {
    EXPECT_TRUE(isAscii(""));
    EXPECT_TRUE(isAscii(std::string("NAME\0\x7F plain text, twenty bytes and more", 40)));
    EXPECT_FALSE(isAscii("NAME plain text, twenty bytes and more \xC3\xA9"));
    EXPECT_FALSE(isAscii("\x80"));
}

}  // namespace
}  // namespace corvane::util

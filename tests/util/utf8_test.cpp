#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace corvane::util {
namespace {

TEST(Utf8, CodePointsBecomeTheirBytes) {
    const struct {
        char32_t codePoint;
        std::string_view bytes;
    } table[] = {
        {U'A', "A"},           {0x7F, "\x7F"},         {0x80, "\xC2\x80"},         {U'é', "é"},
        {0x7FF, "\xDF\xBF"},   {0x800, "\xE0\xA0\x80"}, {U'€', "€"},              {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"}, {U'😀', "😀"},    {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& row : table) {
        char out[4] = {};
        const std::size_t length = encodeUtf8(row.codePoint, out);
        EXPECT_EQ(std::string_view(out, length), row.bytes) << std::hex << static_cast<unsigned>(row.codePoint);
    }
}

TEST(Utf8, BytesBecomeACodePointOrTheLengthOfTheirIllFormedPart) {
    const struct {
        std::string_view bytes;
        bool valid;
        char32_t codePoint;  // when valid
        std::uint32_t length;
    } table[] = {
        {"A", true, U'A', 1},
        {"éx", true, U'é', 2},
        {"€", true, U'€', 3},
        {"😀", true, U'😀', 4},
        {"\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
        {"\xED\x9F\xBF", true, 0xD7FF, 3},          // just below the surrogates
        {"\x80", false, 0, 1},                      // a continuation byte alone
        {"\xC0\xAF", false, 0, 1},                  // C0 and C1 start only overlong forms
        {"\xC1\xBF", false, 0, 1},
        {"\xF5\x80\x80\x80", false, 0, 1},          // past U+10FFFF by its lead byte
        {"\xFF", false, 0, 1},
        {"\xE0\x80\xAF", false, 0, 1},              // overlong
        {"\xF0\x8F\xBF\xBF", false, 0, 1},          // overlong
        {"\xED\xA0\x80", false, 0, 1},              // a surrogate
        {"\xF4\x90\x80\x80", false, 0, 1},          // past U+10FFFF
        {"\xE2\x82", false, 0, 2},                  // cut short by the end
        {"\xF0\x9F\x98", false, 0, 3},
        {"\xE2\x82" "A", false, 0, 2},              // cut short by another character
        {"\xC3" "A", false, 0, 1},
    };
    for (const auto& row : table) {
        const Utf8Character c = decodeUtf8(reinterpret_cast<const unsigned char*>(row.bytes.data()), row.bytes.size());
        EXPECT_EQ(c.valid, row.valid) << row.bytes;
        EXPECT_EQ(c.length, row.length) << row.bytes;
        if (row.valid) {
            EXPECT_EQ(c.codePoint, row.codePoint) << row.bytes;
        }
    }
}

TEST(Utf8, EveryCodePointComesBack) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        unsigned char bytes[4];
        const std::size_t length = encodeUtf8(c, reinterpret_cast<char*>(bytes));
        const Utf8Character back = decodeUtf8(bytes, length);
        for (std::size_t k = 0; k < length; ++k) ASSERT_EQ(isUtf8Continuation(bytes[k]), k != 0);
        ASSERT_TRUE(back.valid && back.codePoint == c && back.length == length && utf8LengthFromLead(bytes[0]) == length)
            << std::hex << static_cast<unsigned>(c);
    }
}

}  // namespace
}  // namespace corvane::util

/*
 * Tests TextEncoder, the UTF-8 to code page direction. The tests cover known text per page, one
 * "?" per character a page cannot hold or per byte that is not UTF-8, the replaced() count running
 * across calls, appending to existing output, and refusal of unsupported pages. One test decodes
 * every byte of each single-byte page and encodes it again, so the two tables must mirror each
 * other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "codepage/text_encoder.h"
#include "codepage/text_decoder.h"

namespace corvane::codepage {
namespace {

// Builds a fresh encoder per call, so nothing carries over between rows, including the replaced()
// count.
std::string encoded(int codePage, std::string_view utf8) {
    std::string out;
    TextEncoder::create(codePage)->encode(utf8, out);
    return out;
}

TEST(TextEncoder, KnownText) {
    const struct {
        int codePage;
        std::string_view utf8;
        std::string_view bytes;
    } table[] = {
        {1251, "Привет, мир", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"},
        {866, "Привет", "\x8F\xE0\xA8\xA2\xA5\xE2"},
        {1252, "Café €", "Caf\xE9 \x80"},
        {437, "╔═╗ ½", "\xC9\xCD\xBB \xAB"},
        {852, "Żółć", "\xBD\xA2\x88\x86"},
        {620, "Gżegżółka ĄĆĘŁŃÓŚŹŻ", "G\xA7" "eg\xA7\xA2\x92ka \x8F\x95\x90\x9C\xA5\xA3\x98\xA0\xA1"},
        {895, "Příliš žluťoučký kůň", "P\xA9\xA1li\xA8 \x91lu\x9Fou\x87k\x98 k\x96\xA4"},
        {932, "日本語 ｱ", "\x93\xFA\x96\x7B\x8C\xEA \xB1"},
        {936, "中文", "\xD6\xD0\xCE\xC4"},
        {65001, "Zürich 日本", "Zürich 日本"},
        {1252, "abcdefghijklmnñopqrstuvwxyz", "abcdefghijklmn\xF1opqrstuvwxyz"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(encoded(row.codePage, row.utf8), row.bytes) << "cp" << row.codePage << " " << row.utf8;
    }
}

// Invalid UTF-8 is split differently here than in the decoder: "\xE2\x82" gives two '?' here,
// while the decoder writes one U+FFFD for it.
TEST(TextEncoder, QuestionMarkForWhatThePageCannotHold) {
    const struct {
        int codePage;
        std::string_view utf8;
        std::string_view bytes;
    } table[] = {
        // One "?" per character, however many bytes it takes in UTF-8.
        {1252, "Привет", "??????"},
        {1252, "a😀b", "a?b"},
        {866, "Grüße ł", "Gr??e ?"},
        {620, "Příliš", "P??li?"},
        {932, "a€łb", "a??b"},
        {936, "x😀", "x?"},
        // Bytes that are not UTF-8: one "?" each.
        {1252, "a\xFF" "b", "a?b"},
        {1252, "\xE2\x82", "??"},
        {1251, "\xC0\xAF", "??"},
        {932, "a\xFF" "b", "a?b"},
        {932, "日\xE2\x82", "\x93\xFA??"},
    };
    for (const auto& row : table) {
        auto encoder = TextEncoder::create(row.codePage);
        std::string out;
        encoder->encode(row.utf8, out);
        // Because the second call uses the same encoder, the output is the expected bytes twice
        // and replaced() sums both calls. For example, "Привет" in 1252 gives 6 + 6 = 12.
        encoder->encode(row.utf8, out);  // the count goes on from call to call
        EXPECT_EQ(out, std::string(row.bytes) + std::string(row.bytes)) << "cp" << row.codePage << " " << row.utf8;
        // Counting '?' in the expected bytes works only because no row's input holds a literal
        // '?'.
        EXPECT_EQ(encoder->replaced(), 2 * std::count(row.bytes.begin(), row.bytes.end(), '?'))
            << "cp" << row.codePage << " " << row.utf8;
    }
}

// Only single-byte pages are listed, so each byte from 1 to 255 is a whole character on its own.
// Byte 0 is left out because the decoder drops NULs. Each byte is first tested alone, then all 255
// in one string. The round trip also needs the C1 holes, which decode to controls, to encode back
// to their own byte.
TEST(TextEncoder, EveryByteSurvivesDecodeAndEncode) {
    for (int codePage : {437, 850, 852, 866, 1250, 1251, 1252, 620, 895}) {
        auto decoder = TextDecoder::create(codePage);
        auto encoder = TextEncoder::create(codePage);
        std::string all;
        for (int b = 1; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            std::string text, back;
            decoder->decode(byte, text);
            encoder->encode(text, back);
            EXPECT_EQ(back, byte) << "cp" << codePage << " byte " << b;
            all += byte;
        }
        std::string text, back;
        decoder->decode(all, text);
        encoder->encode(text, back);
        EXPECT_EQ(back, all) << "cp" << codePage;
    }
}

// encode appends to the given string, as decode does.
TEST(TextEncoder, AppendsToWhatIsThere) {
    for (int codePage : {65001, 1251, 932}) {
        std::string out = "id;";
        TextEncoder::create(codePage)->encode("abc", out);
        EXPECT_EQ(out, "id;abc") << codePage;
    }
}

// These are the same pages the decoder refuses in SupportedPages.
TEST(TextEncoder, UnsupportedCodePage) {
    for (int codePage : {10006, 0, 12345}) {
        EXPECT_THROW(TextEncoder::create(codePage), std::invalid_argument) << codePage;
    }
}

}  // namespace
}  // namespace corvane::codepage

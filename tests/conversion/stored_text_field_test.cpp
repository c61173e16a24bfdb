#include "conversion/stored_text_field.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::conversion {
namespace {

constexpr int kUtf8 = 65001;

std::string through(const StoredTextField& field, std::string_view stored, std::uint64_t* replaced = nullptr) {
    OutputBytes line;
    line.append("<");
    std::uint64_t count = 0;
    field.append(stored, line, count);
    if (replaced) *replaced = count;
    return std::string(line.view());
}

TEST(StoredTextField, DecodesAndAppliesTheFieldRuleInOnePass) {
    using namespace std::string_literals;
    struct Case {
        int storedPage, linePage;
        std::string delimiter;
        bool quotes;
        std::string stored, expected;
        std::uint64_t replaced;
    } cases[] = {
        {1252, kUtf8, ",", true, "Caf\xE9 \"x\"\r\n", "<\"Café \"\"x\"\"\"", 0},
        {1252, kUtf8, ",", false, "a,b\0c"s, "<a bc", 0},           // NUL bytes dropped
        {1252, kUtf8, "\t", false, "a\tb;c", "<a b;c", 0},
        {1252, kUtf8, "§", false, "a\xA7" "b,c", "<a b,c", 0},       // a delimiter of one character beyond ASCII
        {1252, kUtf8, "", false, "a,b", "<a,b", 0},
        {866, kUtf8, ",", true, "\x8F\xE0\xA8\xA2\xA5\xE2", "<\"Привет\"", 0},
        {866, 1252, ",", true, "\x8F" "a\x82", "<\"?a?\"", 2},       // Cyrillic has no place in 1252
        {1251, 866, ";", false, "\xCF;\xE8", "<\x8F \xA8", 0},       // between two single-byte pages
        {1252, 1252, ",", true, "\x81\xE9\x22", "<\"\x81\xE9\"\"\"", 0},  // own page: bytes as stored
    };
    for (const auto& c : cases) {
        const auto field = StoredTextField::create(c.storedPage, c.linePage, c.delimiter, c.quotes);
        ASSERT_TRUE(field.has_value()) << c.stored;
        std::uint64_t replaced = 0;
        EXPECT_EQ(through(*field, c.stored, &replaced), c.expected) << c.storedPage << "->" << c.linePage;
        EXPECT_EQ(replaced, c.replaced) << c.stored;
    }
}

TEST(StoredTextField, NoTableForMultiByteTextOrALongerDelimiter) {
    EXPECT_FALSE(StoredTextField::create(kUtf8, kUtf8, ",", true));
    EXPECT_FALSE(StoredTextField::create(932, kUtf8, ",", true));
    EXPECT_FALSE(StoredTextField::create(1252, 932, ",", true));
    EXPECT_FALSE(StoredTextField::create(1252, kUtf8, "||", false));
    EXPECT_TRUE(StoredTextField::create(1252, kUtf8, "||", true));  // quoted text ignores the delimiter
}

TEST(StoredTextField, EveryLengthAndPositionAroundWholeWords) {
    // Plain runs go sixteen bytes at a time with a separate end: one byte that needs the table at
    // every place of texts up to three words long.
    const auto field = StoredTextField::create(1252, kUtf8, ",", true);
    ASSERT_TRUE(field);
    for (std::size_t n = 0; n <= 48; ++n) {
        const std::string plain(n, 'x');
        EXPECT_EQ(through(*field, plain), "<\"" + plain + "\"");
        for (std::size_t at = 0; at < n; ++at) {
            for (const auto& [byte, text] : {std::pair<char, std::string>{'"', "\"\""}, {'\xE9', "é"}, {'\n', ""}}) {
                std::string stored = plain;
                stored[at] = byte;
                const std::string expected = "<\"" + plain.substr(0, at) + text + plain.substr(at + 1) + "\"";
                ASSERT_EQ(through(*field, stored), expected) << "length " << n << ", byte at " << at;
            }
        }
    }
}

}  // namespace
}  // namespace corvane::conversion

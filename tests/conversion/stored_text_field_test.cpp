#include "conversion/stored_text_field.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace corvane::conversion {
namespace {

constexpr int kUtf8 = 65001;

std::string through(const StoredTextField& field, std::string_view stored, std::uint64_t* replaced = nullptr,
                    std::uint64_t* undecodable = nullptr) {
    OutputBytes line;
    line.append("<");
    std::uint64_t count = 0;
    const std::uint64_t notDecoded = field.append(stored, line, count);
    if (replaced) *replaced = count;
    if (undecodable) *undecodable = notDecoded;
    return std::string(line.view());
}

// Each test runs on the portable path and on the 64-byte one where the processor has it.
class StoredTextFieldPaths : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam() && !StoredTextField::wideAvailable()) GTEST_SKIP() << "no 64-byte path on this processor";
    }
    static std::optional<StoredTextField> create(int storedPage, int linePage, std::string_view delimiter,
                                                 bool quotes) {
        return StoredTextField::create(storedPage, linePage, delimiter, quotes, GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(, StoredTextFieldPaths, testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Wide" : "Portable"; });

TEST_P(StoredTextFieldPaths, DecodesAndAppliesTheFieldRuleInOnePass) {
    using namespace std::string_literals;
    // 70 box-drawing lines (three UTF-8 bytes each) span two blocks of 64 stored bytes.
    std::string boxLines;
    for (int i = 0; i < 70; ++i) boxLines += "─";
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
        {850, 1252, "§", false, "a\xF5" "b", "<a b", 0},              // § from cp850's byte, in a cp1252 line
        {1252, 1252, ",", true, "\x81\xE9\x22", "<\"\x81\xE9\"\"\"", 0},  // own page: bytes as stored
        {1252, kUtf8, ",", true, "\x80 \x85", "<\"€ …\"", 0},            // three UTF-8 bytes each
        {866, kUtf8, ";", false, std::string(70, '\xC4') + ";\xA0", "<" + boxLines + " а", 0},
    };
    for (const auto& c : cases) {
        const auto field = create(c.storedPage, c.linePage, c.delimiter, c.quotes);
        ASSERT_TRUE(field.has_value()) << c.stored;
        std::uint64_t replaced = 0;
        EXPECT_EQ(through(*field, c.stored, &replaced), c.expected) << c.storedPage << "->" << c.linePage;
        EXPECT_EQ(replaced, c.replaced) << c.stored;
    }
}

TEST_P(StoredTextFieldPaths, CountsTheBytesTheStoredPageCannotDecode) {
    // cp1253 has no character for 0xAA, 0xD2 and 0xFF; in a line of its own page they stay as stored.
    const std::string holes = "a\xAA" + std::string(70, 'x') + "\xD2\xFF";
    struct Case {
        int linePage;
        std::string expected;
        std::uint64_t replaced, undecodable;
    } cases[] = {
        {kUtf8, "<a\uFFFD" + std::string(70, 'x') + "\uFFFD\uFFFD", 0, 3},
        {1252, "<a?" + std::string(70, 'x') + "??", 3, 3},
        {1253, "<" + holes, 0, 0},
    };
    for (const auto& c : cases) {
        const auto field = create(1253, c.linePage, ",", false);
        ASSERT_TRUE(field.has_value());
        std::uint64_t replaced = 0, undecodable = 0;
        EXPECT_EQ(through(*field, holes, &replaced, &undecodable), c.expected) << c.linePage;
        EXPECT_EQ(std::make_pair(replaced, undecodable), std::make_pair(c.replaced, c.undecodable)) << c.linePage;
    }
}

TEST(StoredTextField, NoTableForMultiByteTextOrALongerDelimiter) {
    EXPECT_FALSE(StoredTextField::create(kUtf8, kUtf8, ",", true));
    EXPECT_FALSE(StoredTextField::create(932, kUtf8, ",", true));
    EXPECT_FALSE(StoredTextField::create(1252, 932, ",", true));
    EXPECT_FALSE(StoredTextField::create(1252, kUtf8, "||", false));
    EXPECT_TRUE(StoredTextField::create(1252, kUtf8, "||", true));  // quoted text ignores the delimiter
}

TEST_P(StoredTextFieldPaths, EveryLengthAndPositionAroundWholeBlocks) {
    // Plain runs go sixteen or sixty-four bytes at a time with a separate end: one byte that needs
    // the table at every place of texts up to two blocks and a bit long.
    const auto field = create(1252, kUtf8, ",", true);
    ASSERT_TRUE(field);
    for (std::size_t n = 0; n <= 132; ++n) {
        const std::string plain(n, 'x');
        EXPECT_EQ(through(*field, plain), "<\"" + plain + "\"");
        for (std::size_t at = 0; at < n; ++at) {
            const std::string lineBreak = at == 0 || at + 1 == n ? "" : " ";  // a blank between words
            for (const auto& [byte, text] : {std::pair<char, std::string>{'"', "\"\""}, {'\xE9', "é"}, {'\n', lineBreak}}) {
                std::string stored = plain;
                stored[at] = byte;
                const std::string expected = "<\"" + plain.substr(0, at) + text + plain.substr(at + 1) + "\"";
                ASSERT_EQ(through(*field, stored), expected) << "length " << n << ", byte at " << at;
            }
        }
    }
}

TEST(StoredTextField, BothPathsWriteTheSameBytesForAnyText) {
    if (!StoredTextField::wideAvailable()) GTEST_SKIP() << "no 64-byte path on this processor";
    // Every byte value in texts of every length up to three blocks, through page pairs that drop,
    // double, blank out, replace with "?" and widen to three bytes.
    struct Pair {
        int stored, line;
        const char* delimiter;
        bool quotes;
    } pairs[] = {{1252, kUtf8, ",", true}, {866, kUtf8, ";", false}, {1251, 1252, "\t", false},
                 {850, 1252, "§", false}, {437, 866, ",", true}, {1252, 1252, "|", false},
                 {1253, kUtf8, ",", true}, {874, 1252, ",", false}};
    std::mt19937 random(13);
    for (const auto& pair : pairs) {
        const auto portable = StoredTextField::create(pair.stored, pair.line, pair.delimiter, pair.quotes, false);
        const auto wide = StoredTextField::create(pair.stored, pair.line, pair.delimiter, pair.quotes, true);
        ASSERT_TRUE(portable && wide);
        for (std::size_t n = 0; n <= 200; ++n) {
            for (const unsigned spread : {256u, 128u, 0u}) {  // any byte, ASCII only, mostly letters
                std::string stored(n, 'a');
                for (char& c : stored)
                    c = static_cast<char>(spread ? random() % spread : (random() % 8 ? 'a' + random() % 26 : random() % 256));
                std::uint64_t portableCount = 0, wideCount = 0, portableUndecodable = 0, wideUndecodable = 0;
                ASSERT_EQ(through(*wide, stored, &wideCount, &wideUndecodable),
                          through(*portable, stored, &portableCount, &portableUndecodable))
                    << pair.stored << "->" << pair.line << ", length " << n;
                ASSERT_EQ(wideCount, portableCount);
                ASSERT_EQ(wideUndecodable, portableUndecodable);
            }
        }
    }
}

}  // namespace
}  // namespace corvane::conversion

#include "conversion/csv_field_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::conversion {
namespace {

TEST(CsvFieldText, AppliesTheFieldRule) {
    using namespace std::string_view_literals;
    struct Case {
        const char* delimiter;
        bool quotes;
        std::string_view text;
        const char* expected;
    } cases[] = {
        {",", true, "a\"b", "\"a\"\"b\""},       // a quote inside is doubled
        {",", true, "1,5", "\"1,5\""},           // the delimiter stays inside quotes
        {",", true, "x  ", "\"x  \""},           // trailing blanks kept
        {",", false, "1,5", "1 5"},
        {", ", false, "x, y", "x y"},
        {", ", false, "1,5", "1,5"},
        {"\t", false, "a\tb\tc", "a b c"},
        {"", false, "a,b", "a,b"},
        {"ab", false, "aab", "a "},              // left to right, no overlap
        {"aa", false, "aaa", " a"},
        {"Ab", false, "ab", "ab"},               // case-sensitive
        {",", false, "one\r\ntwo\rthree\nfour", "one two three four"},  // never merging words
        {",", true, "\r\n", "\"\""},
        {",", true, "\r\nLife \r\nWed\r\n", "\"Life Wed\""},  // at either end or beside a blank: dropped
        {",", true, "a\r\0\nb"sv, "\"a b\""},
        {",", false, "a,\nb", "a b"},           // beside the delimiter's blank: dropped
        {",,", false, "a,\r,b", "a, ,b"},        // breaks go first, then the delimiter is looked for
        {",,", false, "a,\0,b"sv, "a b"},
        {",", false, "", ""},
        {",", true, "", "\"\""},
        {",", true, "a\0b\0"sv, "\"ab\""},          // NUL bytes dropped
        {"||", false, "a|\0|b"sv, "a b"},         // before the delimiter is looked for
    };
    for (const auto& c : cases) {
        const CsvFieldText rule(c.delimiter, c.quotes);
        OutputBytes line;
        line.append("<");
        rule.append(c.text, line);
        EXPECT_EQ(line.view(), std::string("<") + c.expected) << "[" << c.delimiter << "] " << c.quotes << " [" << c.text << "]";
    }
}

TEST(CsvFieldText, EveryShortLengthAndPosition) {
    // Short texts are looked at as two overlapping words: a quote and a line break at every place.
    const CsvFieldText rule(",", true);
    for (std::size_t n = 1; n < 20; ++n) {
        for (std::size_t at = 0; at < n; ++at) {
            std::string text(n, '7');
            text[at] = '"';
            OutputBytes line;
            rule.append(text, line);
            ASSERT_EQ(line.view(), "\"" + text.substr(0, at) + "\"\"" + text.substr(at + 1) + "\"") << n << " " << at;
            text[at] = '\n';
            OutputBytes broken;
            rule.append(text, broken);
            const std::string between = at == 0 || at == n - 1 ? "" : " ";
            ASSERT_EQ(broken.view(), "\"" + std::string(at, '7') + between + std::string(n - 1 - at, '7') + "\"") << n << " " << at;
        }
    }
}

TEST(CsvFieldText, LeavesUnchangedOnlyWhatTheRuleWouldCopy) {
    // Every length up to past four words, a byte the rule changes at every place, and such bytes
    // right after the text, which must not count.
    struct Rule {
        const char* delimiter;
        bool quotes;
        char changed;
    } rules[] = {{",", true, '"'}, {",", true, '\n'}, {";", false, ';'}, {",", false, '\0'}};
    for (const auto& r : rules) {
        const CsvFieldText rule(r.delimiter, r.quotes);
        for (std::size_t n = 0; n <= 40; ++n) {
            std::string buffer(n + 8, r.changed);
            std::fill_n(buffer.begin(), n, '7');
            ASSERT_TRUE(rule.leavesUnchanged(buffer.data(), n)) << r.delimiter << " " << n;
            for (std::size_t at = 0; at < n; ++at) {
                buffer[at] = r.changed;
                ASSERT_FALSE(rule.leavesUnchanged(buffer.data(), n)) << r.delimiter << " " << n << " " << at;
                buffer[at] = '7';
            }
        }
    }
}

}  // namespace
}  // namespace corvane::conversion

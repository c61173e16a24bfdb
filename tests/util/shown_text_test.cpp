#include "util/shown_text.h"

#include <gtest/gtest.h>

namespace corvane::util {
namespace {

struct Case {
    std::string text;
    std::string shown;
};

TEST(ShownText, ControlCharactersAndBytesThatAreNoUtf8AreWrittenOut) {
    const Case cases[] = {
        {"ORDERS", "ORDERS"},
        {"Привет, 東京 🙂", "Привет, 東京 🙂"},
        {"C:\\data\\x.dbc", "C:\\data\\x.dbc"},  // a backslash stays
        {"A\x1B]0;title\x07Z", "A\\x1B]0;title\\x07Z"},
        {"\x1B[8mhidden", "\\x1B[8mhidden"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"line\nnext\rback\ttab", "line\\x0Anext\\x0Dback\\x09tab"},
        {"del\x7F", "del\\x7F"},
        {"c1 \xC2\x9B" "2J \xC2\x85 \xC2\xA0", "c1 \\u009B2J \\u0085 \xC2\xA0"},  // U+00A0 is no control
        {"stray \x9B\xFF\xFE", "stray \\x9B\\xFF\\xFE"},
        {"cp1252 caf\xE9", "cp1252 caf\\xE9"},
        {"cut \xE6\x9D", "cut \\xE6\\x9D"},
        {"overlong \xC0\xAF \xE0\x80\xAF", "overlong \\xC0\\xAF \\xE0\\x80\\xAF"},
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"beyond \xF4\x90\x80\x80", "beyond \\xF4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shownText(c.text), c.shown) << c.shown;
        EXPECT_EQ(shownText(c.shown), c.shown) << "escaping twice changes nothing: " << c.shown;
    }
}

TEST(ShownText, AMessageOfSeveralLinesKeepsItsLineBreaksOnly) {
    EXPECT_EQ(shownLines("Done.\r\n\nx.dbf: field \x1B[8mA\x07\tB"), "Done.\r\n\nx.dbf: field \\x1B[8mA\\x07\\x09B");
}

}  // namespace
}  // namespace corvane::util

#include "conversion/path_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::conversion {
namespace {

struct Case {
    const char* in;
    const char* out;
};

// Written with "\" as on Windows; every case also runs with "/" by swapping the separator.
std::string withSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

TEST(PathText, GetFileName) {
    const Case cases[] = {
        {R"(C:\data\orders.dbf)", "orders.dbf"}, {"orders.dbf", "orders.dbf"}, {R"(C:\data\)", ""}, {"", ""},
        {R"(\\srv\share\t.dbf)", "t.dbf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileName(c.in, '\\'), c.out) << c.in;
        EXPECT_EQ(GetFileName(withSlashes(c.in), '/'), withSlashes(c.out)) << c.in;
    }
    // The other separator is an ordinary character.
    EXPECT_EQ(GetFileName("C:/data/orders.dbf", '\\'), "C:/data/orders.dbf");
    EXPECT_EQ(GetFileName(R"(C:\data\orders.dbf)", '/'), R"(C:\data\orders.dbf)");
}

TEST(PathText, GetFolderPath) {
    const Case cases[] = {
        {R"(C:\data\orders.dbf)", R"(C:\data\)"}, {"orders.dbf", ""}, {R"(C:\)", R"(C:\)"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFolderPath(c.in, '\\'), c.out) << c.in;
        EXPECT_EQ(GetFolderPath(withSlashes(c.in), '/'), withSlashes(c.out)) << c.in;
    }
}

TEST(PathText, RemoveExtension) {
    const Case cases[] = {
        {"orders.dbf", "orders"}, {"my.orders.dbf", "my.orders"}, {".dbf", ".dbf"}, {"orders", "orders"},
        {"orders.", "orders"},    {"", ""},                       {"a.b.dbf", "a.b"}, {R"(C:\my.folder\orders)", R"(C:\my)"},
    };
    for (const auto& c : cases) EXPECT_EQ(RemoveExtension(c.in), c.out) << c.in;
}

TEST(PathText, CleanPath) {
    const Case cases[] = {
        {R"(C:\\orders.csv)", R"(C:\orders.csv)"},
        {R"(C:\a\\\b)", R"(C:\a\\b)"},
        {R"(C:\a\\\\b)", R"(C:\a\\b)"},
        {R"(\\server\share\\t.csv)", R"(\\server\share\t.csv)"},
        {R"(\\\\server\share)", R"(\\server\share)"},
        {R"(\t.csv)", R"(\\t.csv)"},
        {R"(\\\)", R"(\\)"},
        {"", ""},
        {R"(C:\out\orders.csv)", R"(C:\out\orders.csv)"},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanPath(c.in, '\\'), c.out) << c.in;
}

TEST(PathText, CleanPathWithSlashesKeepsOneRoot) {
    const Case cases[] = {
        {"C://orders.csv", "C:/orders.csv"}, {"/out//t.csv", "/out/t.csv"}, {"/home/a///b", "/home/a//b"},
        {"//server/share//t.csv", "/server/share/t.csv"}, {"////x", "/x"}, {"///", "/"}, {"", ""},
        {"/", "/"}, {"out//t.csv", "out/t.csv"},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanPath(c.in, '/'), c.out) << c.in;
}

TEST(PathText, NativeSeparatorIsTheDefault) {
    const std::string sep(1, kNativeSeparator);
    EXPECT_EQ(GetFileName("data" + sep + "t.dbf"), "t.dbf");
    EXPECT_EQ(CleanPath("a" + sep + sep + "b"), "a" + sep + "b");
    EXPECT_EQ(CleanPath("a" + sep + sep + "b", '/'), CleanPath("a" + sep + sep + "b"));
}

}  // namespace
}  // namespace corvane::conversion

// Which numbers a typed column takes as stored: what does not fit is written as NULL rather than
// failing the load.
#include <gtest/gtest.h>

#include "conversion/sql_columns.h"

namespace corvane::conversion {
namespace {

TEST(SqlColumns, NumbersFitTheColumnTheirFieldBecomes) {
    const struct {
        char type;
        std::uint32_t length;
        std::uint8_t decimals;
        const char* stored;
        bool fits;
    } cases[] = {
        {'N', 6, 2, "-12.50", true},
        {'N', 6, 2, "999.99", true},
        {'N', 6, 2, "123456", false},    // six integer digits where numeric(5,2) has room for three
        {'N', 6, 2, "0001.5", true},     // leading zeros take no room
        {'N', 6, 2, ".5", true},
        {'N', 6, 2, "1.234", true},      // more decimals are rounded by the database, not refused
        {'N', 6, 2, "******", false},
        {'N', 6, 2, ".", false},
        {'N', 6, 2, "1,5", false},
        {'F', 10, 3, "1.5E+3", false},
        {'N', 5, 0, "-1234", true},
        {'N', 5, 0, "12.5", false},      // a fraction in an integer column
        {'N', 18, 0, "999999999999999999", true},
        {'N', 20, 0, "12345678901234567890", true},
        {'N', 3, 5, ".25", true},        // more decimals than width: the scale is cut to the precision
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + "(" + std::to_string(c.length) + "," + std::to_string(c.decimals) +
                     ") " + c.stored);
        dbf::Field field;
        field.type = c.type;
        field.length = c.length;
        field.decimals = c.decimals;
        dbf::Value value;
        value.kind = dbf::ValueKind::Number;
        value.text = c.stored;
        EXPECT_EQ(fitsSqlColumn(sqlColumnOf(field, 0x03), value), c.fits);
    }
}

TEST(SqlColumns, OnlyNeverBlankVisualFoxProFieldsAreNotNull) {
    const struct {
        std::uint8_t version;
        char type;
        std::uint32_t length;
        std::uint8_t flags;
        bool notNull;
    } cases[] = {
        {0x30, 'I', 4, 0, true}, {0x30, 'Y', 8, 0, true},  {0x30, 'I', 4, 2, false}, {0x30, 'B', 8, 0, false},
        {0x30, 'N', 5, 0, false}, {0x30, 'T', 8, 0, false}, {0x04, 'I', 4, 0, false}, {0x03, 'N', 5, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " in version " + std::to_string(c.version));
        dbf::Field field;
        field.type = c.type;
        field.length = c.length;
        field.flags = c.flags;
        if (c.flags & 2) field.nullBit = 0;
        EXPECT_EQ(sqlColumnOf(field, c.version).notNull, c.notNull);
    }
}

}  // namespace
}  // namespace corvane::conversion

/*
 * Tests the cell-level decoders the table reader uses, feeding each one hand-built byte strings.
 * bytes() and at() turn integer lists and strings into raw cell buffers. expectCells runs a
 * decoder lambda over named cells and compares describeValue output, or the word "unreadable" when
 * the decoder returns false. Decoders that return nothing are wrapped in lambdas that always
 * report the cell as readable. Other tests call decodingOf, numberCell, varLength,
 * parseMemoPointer and SplitCharacterCarry directly and compare their results field by field.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "dbf/field_decoding.h"
#include "dbf/memo_access.h"
#include "support/table_builder.h"
#include "support/value_description.h"

// Cells as bytes, read the way the table reader reads them; whole tables are in table_reader_test.
namespace corvane::dbf {
namespace {

using testing::describeValue;
using testing::julianDay;
using testing::le32;

// Each int becomes one char, so values 0 to 255 give the matching byte. Unlike a string literal,
// this can hold NUL bytes anywhere.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Points into the string's own buffer, so it stays valid only while that string lives unchanged.
const unsigned char* at(const std::string& cell) { return reinterpret_cast<const unsigned char*>(cell.data()); }

// One named input cell with its expected rendering.
struct Cell {
    const char* name;
    std::string stored;
    std::string expected;  // describeValue() of the value, or "unreadable"
};

// decode must take a pointer, a length and a Value to fill, and return whether the cell was
// readable.
template <typename Decode>
void expectCells(Decode decode, std::initializer_list<Cell> cells) {
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.name);
        // A fresh Value for each cell, so nothing from an earlier cell can carry over.
        Value v;
        // The length passed to the decoder is the stored string's size, including any NUL bytes in
        // it.
        const bool readable = decode(at(c.stored), static_cast<std::uint32_t>(c.stored.size()), v);
        EXPECT_EQ(readable ? describeValue(v) : "unreadable", c.expected);
    }
}

// decodingOf chooses from the type letter, length, flags, table family and decimals. The same
// letter decodes differently by family: for example, 'I' of 4 is little-endian in VisualFoxPro and
// sorted big-endian in DBase7. A fixed-size type given an unexpected length falls back to
// RawBytes, as with 'I' of 2 or 'D' of 5.
TEST(FieldDecoding, TheSameLetterReadsByFamilyAndAFixedTypeOfAnotherSizeAsBytes) {
    struct Case {
        char type;
        std::uint32_t length;
        std::uint8_t flags;
        TableFamily family;
        Decoding expected;
        // Only the scaled integer case sets this: 'I' of 4 with 2 decimals in DBase gives
        // IntLeScaled.
        std::uint8_t decimals = 0;
    };
    constexpr Case cases[] = {
        {'I', 4, 0, TableFamily::VisualFoxPro, Decoding::IntLe},
        {'I', 4, 0, TableFamily::DBase7, Decoding::IntBeSorted},
        {'I', 2, 0, TableFamily::VisualFoxPro, Decoding::RawBytes},
        {'+', 4, 0, TableFamily::DBase7, Decoding::IntBeSorted},
        {'B', 8, 0, TableFamily::VisualFoxPro, Decoding::DoubleLe},
        {'B', 10, 0, TableFamily::DBase, Decoding::MemoBytes},
        {'B', 10, 0, TableFamily::VisualFoxPro, Decoding::RawBytes},
        {'V', 10, 0, TableFamily::VisualFoxPro, Decoding::VarText},
        {'V', 10, 0, TableFamily::DBase7, Decoding::Text},
        {'Q', 10, 0, TableFamily::VisualFoxPro, Decoding::VarBytes},
        {'Q', 10, 0, TableFamily::DBase, Decoding::RawBytes},
        {'M', 4, 0x04, TableFamily::VisualFoxPro, Decoding::MemoBytes},
        {'M', 10, 0x04, TableFamily::DBase, Decoding::MemoText},
        {'D', 5, 0, TableFamily::DBase, Decoding::RawBytes},
        {'T', 8, 0, TableFamily::VisualFoxPro, Decoding::DateTime},
        {'@', 8, 0, TableFamily::DBase7, Decoding::Timestamp7},
        {'Y', 4, 0, TableFamily::VisualFoxPro, Decoding::RawBytes},
        {'F', 20, 0, TableFamily::DBase, Decoding::Number},
        {'G', 4, 0, TableFamily::VisualFoxPro, Decoding::MemoBytes},
        {'X', 3, 0, TableFamily::DBase, Decoding::RawBytes},
        // Harbour's types and sizes in dBASE III and FoxPro 2 style tables, not in dBASE 7 ones.
        {'@', 8, 0, TableFamily::DBase, Decoding::DateTime},
        {'@', 8, 0, TableFamily::FoxPro, Decoding::DateTime},
        {'=', 8, 0, TableFamily::DBase, Decoding::DateTime},
        {'=', 8, 0, TableFamily::DBase7, Decoding::RawBytes},
        {'^', 8, 0, TableFamily::DBase, Decoding::RowVersion},
        {'+', 4, 0, TableFamily::DBase, Decoding::IntLe},
        {'I', 1, 0, TableFamily::DBase, Decoding::IntLeSized},
        {'I', 8, 0, TableFamily::FoxPro, Decoding::IntLeSized},
        {'I', 5, 0, TableFamily::DBase, Decoding::RawBytes},
        {'I', 4, 0, TableFamily::DBase, Decoding::IntLeScaled, 2},
        {'D', 3, 0, TableFamily::DBase, Decoding::DateBinary},
        {'D', 4, 0, TableFamily::DBase, Decoding::DateBinary},
        {'D', 4, 0, TableFamily::VisualFoxPro, Decoding::RawBytes},
        {'T', 4, 0, TableFamily::DBase, Decoding::TimeOfDay},
        {'B', 8, 0, TableFamily::DBase, Decoding::DoubleLe},
        {'M', 4, 0, TableFamily::DBase, Decoding::MemoText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " of " + std::to_string(c.length));
        EXPECT_EQ(decodingOf(c.type, c.length, c.flags, c.family, c.decimals), c.expected);
    }
}

// numberCell reports the form of a cell and the half-open span of its digits within the cell. For
// example, "  -12.5" has a span from 2 to 7, which holds "-12.5" and is Plain. NULs and spaces at
// the edges are both trimmed, while a blank, a NUL or a byte such as 0xB2 inside the digits makes
// the cell Other.
TEST(FieldDecoding, NumbersAreTrimmedAndOnlyPlainDigitsAreANumber) {
    struct Case {
        std::string stored;
        NumberForm form;
        std::string digits;
    };
    const Case cases[] = {
        {"   ", NumberForm::Blank, ""},
        {std::string("\0 \0", 3), NumberForm::Blank, ""},
        {"  -12.5", NumberForm::Plain, "-12.5"},
        {std::string("\0" "7\0", 3), NumberForm::Plain, "7"},
        {"123456789012345678", NumberForm::Plain, "123456789012345678"},
        {" 1 2 ", NumberForm::Other, "1 2"},
        {std::string(" 12345678\0" "9", 11), NumberForm::Other, std::string("12345678\0" "9", 10)},
        {" 9\xB2", NumberForm::Other, "9\xB2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const NumberCell cell = numberCell(at(c.stored), static_cast<std::uint32_t>(c.stored.size()));
        EXPECT_EQ(cell.form, c.form);
        // The span's begin and end are offsets into the stored bytes, turned here into a start and
        // a count for substr.
        EXPECT_EQ(c.stored.substr(cell.span.begin, cell.span.end - cell.span.begin), c.digits);
    }
}

// In a 5-byte field, the last byte holds the length only when lengthBit is set. That length is
// capped at 4, the room left before the length byte, and any larger value sets overlong. Without
// the bit, all 5 bytes count.
TEST(FieldDecoding, VarcharLengthByteCountsOnlyWithItsBitAndNeverReachesPastTheField) {
    struct Case {
        std::string stored;
        bool lengthBit;
        std::uint32_t length;
        bool overlong;
    };
    const Case cases[] = {
        {bytes({'a', 'b', 'c', 'd', 2}), true, 2, false},
        {bytes({'a', 'b', 'c', 'd', 0}), true, 0, false},
        {bytes({'a', 'b', 'c', 'd', 4}), true, 4, false},
        {bytes({'a', 'b', 'c', 'd', 5}), true, 4, true},
        {bytes({'a', 'b', 'c', 'd', 0xFF}), true, 4, true},
        {bytes({'a', 'b', 'c', 'd', 0xFF}), false, 5, false},
    };
    for (const Case& c : cases) {
        // It starts as true so each case shows that varLength actually clears it when the length
        // fits.
        bool overlong = true;
        EXPECT_EQ(varLength(at(c.stored), 5, c.lengthBit, overlong), c.length);
        EXPECT_EQ(overlong, c.overlong);
    }
}

// Sorted big-endian integers flip the top bit: 0x80000000 reads as 0 and 0x7FFFFFFF as -1.
// Currency shows the raw signed 64-bit value. For sorted doubles, positives have only the sign bit
// flipped and negatives have every bit inverted: 0x400FFF... inverts to 0xBFF000..., which is -1.
TEST(FieldDecoding, BinaryNumbers) {
    expectCells([](const unsigned char* p, std::uint32_t, Value& v) { decodeIntLe(p, v); return true; },
                {{"negative", le32(0xFFFFFFFE), "int:-2"}, {"zero", le32(0), "int:0"}});
    expectCells([](const unsigned char* p, std::uint32_t, Value& v) { decodeIntBeSorted(p, v); return true; },
                {{"zero", bytes({0x80, 0, 0, 0}), "int:0"},
                 {"minus one", bytes({0x7F, 0xFF, 0xFF, 0xFF}), "int:-1"},
                 {"largest", bytes({0xFF, 0xFF, 0xFF, 0xFF}), "int:2147483647"}});
    expectCells([](const unsigned char* p, std::uint32_t, Value& v) { decodeCurrency(p, v); return true; },
                {{"all 64 bits", bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), "currency:9223372036854775807"},
                 {"smallest", bytes({0, 0, 0, 0, 0, 0, 0, 0x80}), "currency:-9223372036854775808"}});
    expectCells([](const unsigned char* p, std::uint32_t, Value& v) { decodeDoubleLe(p, v); return true; },
                {{"one", bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), "double:1"}});
    expectCells([](const unsigned char* p, std::uint32_t, Value& v) { decodeDoubleBeSorted(p, v); return true; },
                {{"zero bytes are no value", std::string(8, '\0'), "null"},
                 {"positive: sign bit flipped", bytes({0xBF, 0xF0, 0, 0, 0, 0, 0, 0}), "double:1"},
                 {"negative: every bit inverted", bytes({0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "double:-1"}});
}

// Dates are eight characters, YYYYMMDD. Cells that are all NUL, or only blanks and zeros, are
// null, and impossible days are unreadable. 1900 is divisible by 100 but not by 400, so it has no
// 29 February, while 2000 does.
TEST(FieldDecoding, DatesAreRealDaysOrUnreadable) {
    expectCells([](const unsigned char* p, std::uint32_t, Value& v) { return decodeDate(p, v); },
                {{"NULs", std::string(8, '\0'), "null"},
                 {"blanks and zeros", "0000    ", "null"},
                 {"last day", "99991231", "date:9999-12-31"},
                 {"century leap day", "20000229", "date:2000-02-29"},
                 {"no century leap day", "19000229", "unreadable"},
                 {"year zero", "00000101", "unreadable"},
                 {"day zero", "20240100", "unreadable"},
                 {"NUL inside", std::string("2024\0" "105", 8), "unreadable"}});
}

// The cell is a little-endian day number followed by little-endian milliseconds, and day zero is
// null whatever the time. With -1500 ms the value falls back into the previous day: 86,400,000 -
// 1,500 = 86,398,500, and the expected 86399000 is that figure rounded to a whole second.
TEST(FieldDecoding, DateTimesOfJulianDaysAndMilliseconds) {
    const std::int32_t day = julianDay(2024, 1, 5);
    expectCells([](const unsigned char* p, std::uint32_t, Value& v) { return decodeDateTime(p, v); },
                {{"blanks", std::string(8, ' '), "null"},
                 {"day zero, time set", le32(0) + le32(1000), "null"},
                 {"first day", le32(static_cast<std::uint32_t>(julianDay(1, 1, 1))) + le32(0), "datetime:0001-01-01 0"},
                 {"before the first day", le32(static_cast<std::uint32_t>(julianDay(1, 1, 1) - 1)) + le32(0), "unreadable"},
                 {"past year 9999", le32(0x7FFFFFFF) + le32(0), "unreadable"},
                 {"negative time borrows a day", le32(static_cast<std::uint32_t>(day)) + le32(static_cast<std::uint32_t>(-1500)),
                  "datetime:2024-01-04 86399000"}});
}

// The cell is a big-endian double of milliseconds, with its top bit set as it is stored. All-zero
// bytes and the top bit alone are null. A cell without the top bit, or one that is not a number,
// is unreadable.
TEST(FieldDecoding, Dbase7TimestampsAreBigEndianMillisecondsFromDayOne) {
    expectCells([](const unsigned char* p, std::uint32_t, Value& v) { return decodeTimestamp7(p, v); },
                {{"zero bytes", std::string(8, '\0'), "null"},
                 {"top bit alone", bytes({0x80, 0, 0, 0, 0, 0, 0, 0}), "null"},
                 {"top bit set as 'O' stores it", bytes({0xC2, 0xCB, 0x40, 0x62, 0xAA, 0x88, 0, 0}), "datetime:1900-01-01 0"},
                 {"one millisecond: day 0", bytes({0x3F, 0xF0, 0, 0, 0, 0, 0, 0}), "unreadable"},
                 {"not a number", bytes({0x7F, 0xF8, 0, 0, 0, 0, 0, 0}), "unreadable"},
                 {"far beyond year 9999", bytes({0x42, 0xFC, 0x6B, 0xF5, 0x26, 0x34, 0, 0}), "unreadable"}});
}

// NULs and spaces are skipped, and the first other byte alone decides. 'Y' gives true, while '?'
// gives null even when a 'T' follows, and so does '1'.
TEST(FieldDecoding, LogicalsTakeTheFirstByteThatIsNotBlank) {
    expectCells([](const unsigned char* p, std::uint32_t n, Value& v) { decodeLogical(p, n, v); return true; },
                {{"NUL before", bytes({0, 'Y'}), "logical:T"},
                 {"all blank", std::string(3, '\0'), "null"},
                 {"only the first counts", " ?T", "null"},
                 {"digit", "1", "null"}});
}

// Ten-byte pointers are decimal text padded with spaces or NULs, and all blanks or zeros mean no
// memo. A value above 4294967295, a stray letter or a sign makes the pointer Damaged, and it then
// keeps its trimmed text. Four-byte pointers are read as little-endian binary.
TEST(MemoAccess, PointersAreBlockNumbersBlankOrDamaged) {
    struct Case {
        std::string stored;
        MemoPointer::Kind kind;
        std::uint32_t block;
        std::string damaged;
    };
    using Kind = MemoPointer::Kind;
    const Case cases[] = {
        {"        12", Kind::Block, 12, ""},
        {std::string("\0\0\0\0\0\0\0\0" "12", 10), Kind::Block, 12, ""},
        {"0000000007", Kind::Block, 7, ""},
        {"4294967295", Kind::Block, 4294967295u, ""},
        {"          ", Kind::None, 0, ""},
        {"0000000000", Kind::None, 0, ""},
        {"4294967296", Kind::Damaged, 0, "4294967296"},
        {"    12ab  ", Kind::Damaged, 0, "12ab"},
        {"        -5", Kind::Damaged, 0, "-5"},
        {le32(0x01020304), Kind::Block, 0x01020304, ""},
        {le32(0), Kind::None, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const MemoPointer pointer = parseMemoPointer(at(c.stored), static_cast<std::uint32_t>(c.stored.size()));
        EXPECT_EQ(pointer.kind, c.kind);
        EXPECT_EQ(pointer.block, c.block);
        EXPECT_EQ(std::string(pointer.stored), c.damaged);
    }
}

// join returns the text up to the last whole character and holds back a trailing incomplete
// character, putting it in front of the next piece. The bool marks the final piece. Single-byte
// code pages such as 1251 never hold anything back, and Shift-JIS 0xB1 is a whole half-width
// character.
TEST(MemoAccess, ACharacterSplitBetweenPiecesWaitsForTheNextPiece) {
    struct Case {
        const char* name;
        int codePage;
        std::string first, second;
        std::string joinedFirst, joinedSecond;
    };
    const Case cases[] = {
        {"UTF-8 two bytes", 65001, "ab\xD0", "\x96z", "ab", "\xD0\x96z"},
        {"UTF-8 four bytes", 65001, "a\xF0\x9F\x98", "\x80", "a", "\xF0\x9F\x98\x80"},
        {"UTF-8 whole", 65001, "a\xD0\x96", "z", "a\xD0\x96", "z"},
        {"Shift-JIS lead byte", 932, "a\x82", "\xA0z", "a", "\x82\xA0z"},
        {"Shift-JIS half-width kana is whole", 932, "a\xB1", "z", "a\xB1", "z"},
        {"GBK pair then lead byte", 936, "\xC4\xE3\xBA", "\xC3", "\xC4\xE3", "\xBA\xC3"},
        {"single-byte page never splits", 1251, "ab\xD0", "\x96", "ab\xD0", "\x96"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new carry for each case, so no held bytes leak from one case into the next.
        SplitCharacterCarry carry;
        EXPECT_EQ(std::string(carry.join(c.first, false, c.codePage)), c.joinedFirst);
        EXPECT_EQ(std::string(carry.join(c.second, true, c.codePage)), c.joinedSecond);
    }
}

}  // namespace
}  // namespace corvane::dbf

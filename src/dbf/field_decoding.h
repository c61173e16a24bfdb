#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/byte_order.h"
#include "dbf/table_header.h"
#include "dbf/table_reader.h"
#include "dbf/value.h"

namespace corvane::codepage {
class TextDecoder;
}

// How the bytes of one field become a value: the plan fixed per field when a table opens, and what
// one cell's bytes mean per type. The cell functions are inline: the reader calls them for every value.
namespace corvane::dbf {

enum class Decoding : std::uint8_t {
    Text, VarText, Number, IntLe, IntBeSorted, Currency, DoubleLe, DoubleBeSorted, Date, DateTime,
    Timestamp7, Logical, MemoText, MemoBytes, VarBytes, RawBytes,
    // Harbour and xHarbour: integers of 1 to 8 bytes (scaled by their decimal count when they have
    // one), a 64-bit row version, binary dates and times of day.
    IntLeSized, IntLeScaled, RowVersion, DateBinary, TimeOfDay,
};

struct FieldPlan {
    Decoding decoding = Decoding::Text;
    std::uint8_t decimals = 0;  // IntLeScaled: the digits after the point
    std::uint32_t offset = 0;  // in the record, deleted flag included
    std::uint32_t length = 0;
    int nullBit = -1;
    int varLengthBit = -1;
};

// How a field of `type`, `length` bytes and Visual FoxPro `flags` reads in a table of `family`: the
// same letter means different things per family, and a fixed-size type of another size is read as bytes.
// `decimals` matters only to Harbour's integers, which it scales.
Decoding decodingOf(char type, std::uint32_t length, std::uint8_t flags, TableFamily family, std::uint8_t decimals = 0);

// The visible fields of a table and how each one is read.
struct FieldPlans {
    std::vector<Field> fields;
    std::vector<FieldPlan> plans;
    std::uint32_t nullFlagsOffset = 0;  // in the record; 0: the table has no _NullFlags field
    std::uint32_t nullFlagsLength = 0;
    std::vector<std::string> notes;     // fields read in a way worth telling
};

// Plans the header's fields, their names decoded by `decoder`. Throws TableError naming `tableName`
// when no field is visible or _NullFlags has too few bits for the fields that need one.
FieldPlans planFields(const TableHeader& header, codepage::TextDecoder& decoder, const std::string& tableName);

inline bool isBlankOrNul(unsigned char c) { return c == ' ' || c == 0; }

inline bool isBlankCell(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!isBlankOrNul(p[i])) return false;
    return true;
}

inline bool isAllZeroBytes(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

// Whether no byte is a blank, a NUL or above 0x7F: the digits of a plain number. Eight bytes at a
// time: a word has none of them exactly when it has no high bit and neither it nor it with every
// blank turned to NUL has a zero byte.
inline bool isPlainNumberText(const unsigned char* p, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const auto hasZeroByte = [](std::uint64_t w) { return ((w - kOnes) & ~w & kHigh) != 0; };
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if ((w & kHigh) != 0 || hasZeroByte(w) || hasZeroByte(w ^ (kOnes * ' '))) return false;
    }
    for (; n > 0; ++p, --n)
        if (*p >= 0x80 || isBlankOrNul(*p)) return false;
    return true;
}

// The bytes [begin, end) of a cell without the blanks and NULs around them; begin == end when it is blank.
struct CellSpan {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    bool empty() const { return begin == end; }
};

inline CellSpan trimmedSpan(const unsigned char* p, std::uint32_t n) {
    CellSpan span{0, n};
    while (span.begin < span.end && isBlankOrNul(p[span.begin])) ++span.begin;
    if (span.begin == span.end) return span;
    while (isBlankOrNul(p[span.end - 1])) --span.end;
    return span;
}

// A numeric cell (N, F): usually right-aligned digits after blanks. Plain digits are the number;
// anything else is written as stored, trimmed, never joined into another number.
enum class NumberForm : std::uint8_t { Blank, Plain, Other };
struct NumberCell {
    NumberForm form = NumberForm::Blank;
    CellSpan span;
};

inline NumberCell numberCell(const unsigned char* p, std::uint32_t n) {
    const CellSpan span = trimmedSpan(p, n);
    if (span.empty()) return {NumberForm::Blank, span};
    return {isPlainNumberText(p + span.begin, span.end - span.begin) ? NumberForm::Plain : NumberForm::Other, span};
}

// The bytes a varchar or varbinary cell of `length` bytes holds. When its _NullFlags length bit is
// set, the last byte is the length; one beyond the field (a damaged cell) is cut to the field and
// `overlong` says so.
inline std::uint32_t varLength(const unsigned char* p, std::uint32_t length, bool lengthBitSet, bool& overlong) {
    overlong = false;
    if (!lengthBitSet) return length;
    const std::uint32_t n = p[length - 1];
    if (n <= length - 1) return n;
    overlong = true;  // every byte the field can hold is written
    return length - 1;
}

inline void decodeIntLe(const unsigned char* p, Value& v) {
    v.kind = ValueKind::Integer;
    v.integer = static_cast<std::int32_t>(loadLe32(p));
}

// Harbour's I and +: a little-endian signed integer of 1, 2, 3, 4 or 8 bytes.
inline std::int64_t loadLeSigned(const unsigned char* p, std::uint32_t n) {
    std::uint64_t raw = 0;
    for (std::uint32_t i = n; i-- > 0;) raw = (raw << 8) | p[i];
    const unsigned shift = 64 - 8 * n;
    return static_cast<std::int64_t>(raw << shift) >> shift;
}

inline void decodeIntLeSized(const unsigned char* p, std::uint32_t n, Value& v) {
    v.kind = ValueKind::Integer;
    v.integer = loadLeSigned(p, n);
}

// Harbour's ^: a 64-bit row version the table counts up.
inline void decodeRowVersion(const unsigned char* p, Value& v) {
    v.kind = ValueKind::Integer;
    v.integer = static_cast<std::int64_t>(loadLe64(p));
}

// An integer with `decimals` digits after the point, as the number's ASCII text in `digits` (room
// for 32 bytes); returns its length.
inline std::size_t scaledIntegerText(std::int64_t value, std::uint8_t decimals, char* digits) {
    char reversed[24];
    std::size_t n = 0;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        reversed[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n <= decimals) reversed[n++] = '0';
    std::size_t out = 0;
    if (value < 0) digits[out++] = '-';
    for (std::size_t i = n; i-- > 0;) {
        digits[out++] = reversed[i];
        if (i == decimals && i != 0) digits[out++] = '.';
    }
    return out;
}

// dBASE 7 stores integers so that they sort as bytes: big-endian, the sign bit flipped.
inline void decodeIntBeSorted(const unsigned char* p, Value& v) {
    v.kind = ValueKind::Integer;
    v.integer = static_cast<std::int32_t>(loadBe32(p) ^ 0x8000'0000u);
}

// Y: a signed 64-bit count of ten-thousandths.
inline void decodeCurrency(const unsigned char* p, Value& v) {
    v.kind = ValueKind::Currency;
    v.integer = static_cast<std::int64_t>(loadLe64(p));
}

inline void decodeDoubleLe(const unsigned char* p, Value& v) {
    const std::uint64_t raw = loadLe64(p);
    v.kind = ValueKind::Double;
    std::memcpy(&v.real, &raw, sizeof v.real);
}

// dBASE 7 stores doubles so that they sort as bytes: big-endian, the sign bit flipped for positive
// numbers and every bit inverted for negative ones. Eight zero bytes are no value.
inline void decodeDoubleBeSorted(const unsigned char* p, Value& v) {
    if (isAllZeroBytes(p, 8)) return;
    std::uint64_t raw = loadBe64(p);
    raw = (raw & 0x8000'0000'0000'0000ull) ? (raw ^ 0x8000'0000'0000'0000ull) : ~raw;
    v.kind = ValueKind::Double;
    std::memcpy(&v.real, &raw, sizeof v.real);
}

inline bool isRealDay(int y, int m, int d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Gregorian calendar date of a Julian day number.
inline CalendarDate dateFromJulianDay(std::int64_t jd) {
    const std::int64_t a = jd + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    CalendarDate date;
    date.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    date.month = static_cast<int>(m + 3 - 12 * (m / 10));
    date.year = static_cast<int>(100 * b + d - 4800 + m / 10);
    return date;
}

// D: eight digits YYYYMMDD; blanks, zeros and NULs are no value. False when the bytes are not a real
// day (the caller writes them as stored).
inline bool decodeDate(const unsigned char* p, Value& v) {
    bool empty = true;
    for (int i = 0; i < 8; ++i) empty = empty && (p[i] == ' ' || p[i] == '0' || p[i] == 0);
    if (empty) return true;
    int parts[8];
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        parts[i] = p[i] - '0';
    }
    const int y = parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3];
    const int m = parts[4] * 10 + parts[5];
    const int d = parts[6] * 10 + parts[7];
    if (!isRealDay(y, m, d)) return false;
    v.kind = ValueKind::Date;
    v.date = {y, m, d};
    return true;
}

inline constexpr std::int64_t kMillisPerDay = 86'400'000;
inline constexpr std::int64_t kJulianDayOfYearOne = 1'721'426;  // 0001-01-01, proleptic Gregorian

// A date-time from a Julian day and milliseconds; false when it is no real day from year 1 to 9999.
inline bool dateTimeValue(std::int64_t day, std::int64_t ms, Value& v) {
    ms = (ms + 500) / 1000 * 1000;  // stored times drift by a millisecond; show the second meant
    const std::int64_t days = ms >= 0 ? ms / kMillisPerDay : (ms - kMillisPerDay + 1) / kMillisPerDay;
    day += days;
    ms -= days * kMillisPerDay;
    const CalendarDate date = dateFromJulianDay(day);
    if (day < kJulianDayOfYearOne || !isRealDay(date.year, date.month, date.day)) return false;
    v.kind = ValueKind::DateTime;
    v.date = date;
    v.milliseconds = static_cast<std::int32_t>(ms);
    return true;
}

// T: little-endian Julian day, then milliseconds since midnight; day 0 and blanks are no value.
// False when it is no real day (the caller writes the bytes as hexadecimal).
inline bool decodeDateTime(const unsigned char* p, Value& v) {
    if (isBlankCell(p, 8)) return true;
    const std::int64_t day = static_cast<std::int32_t>(loadLe32(p));
    const std::int64_t ms = static_cast<std::int32_t>(loadLe32(p + 4));
    if (day == 0) return true;
    return dateTimeValue(day, ms, v);
}

// Harbour's binary D of 3 or 4 bytes: a little-endian Julian day; 0 is no value. False when it is no
// real day (the caller writes the bytes as hexadecimal).
inline bool decodeDateBinary(const unsigned char* p, std::uint32_t n, Value& v) {
    std::uint32_t day = 0;
    for (std::uint32_t i = n; i-- > 0;) day = (day << 8) | p[i];
    if (day == 0) return true;
    const CalendarDate date = dateFromJulianDay(day);
    if (day < kJulianDayOfYearOne || !isRealDay(date.year, date.month, date.day)) return false;
    v.kind = ValueKind::Date;
    v.date = date;
    return true;
}

// Harbour's T of 4 bytes: milliseconds since midnight, little-endian, as "hh:mm:ss" (the second
// meant, as date-times show it) in `text` (room for 8 bytes). False beyond a day.
inline bool timeOfDayText(const unsigned char* p, char* text) {
    const std::uint32_t ms = loadLe32(p);
    if (ms >= kMillisPerDay) return false;
    const std::uint32_t seconds = std::min<std::uint32_t>((ms + 500) / 1000, 86'399);
    const std::uint32_t parts[] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    for (int i = 0; i < 3; ++i) {
        text[3 * i] = static_cast<char>('0' + parts[i] / 10);
        text[3 * i + 1] = static_cast<char>('0' + parts[i] % 10);
        if (i < 2) text[3 * i + 2] = ':';
    }
    return true;
}

// dBASE 7 @: a big-endian double of milliseconds where 0001-01-01 is day 1. Writers that store it
// like 'O' set the top bit, and a real date-time is never negative, so the bit is cleared either way.
inline bool decodeTimestamp7(const unsigned char* p, Value& v) {
    if (isAllZeroBytes(p, 8)) return true;
    const std::uint64_t raw = loadBe64(p) & ~0x8000'0000'0000'0000ull;
    double total;
    std::memcpy(&total, &raw, sizeof total);
    if (total == 0) return true;
    if (!std::isfinite(total) || total < 0 || total > 4.0e14) return false;
    const auto whole = static_cast<std::int64_t>(std::floor(total));
    return dateTimeValue(whole / kMillisPerDay + kJulianDayOfYearOne - 1, whole % kMillisPerDay, v);
}

// L: some writers make logical fields wider than one byte: the first byte that is not blank counts.
// Anything but T, t, Y, y, F, f, N, n is no value.
inline void decodeLogical(const unsigned char* p, std::uint32_t length, Value& v) {
    std::uint32_t at = 0;
    while (at + 1 < length && isBlankOrNul(p[at])) ++at;
    switch (p[at]) {
    case 'T': case 't': case 'Y': case 'y':
        v.kind = ValueKind::Logical;
        v.logical = true;
        return;
    case 'F': case 'f': case 'N': case 'n':
        v.kind = ValueKind::Logical;
        v.logical = false;
        return;
    default:
        return;
    }
}

}  // namespace corvane::dbf

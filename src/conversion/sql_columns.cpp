/*
 * Turns a field's decoding into a typed SQL column, judges whether a decoded value can load into
 * that column, and words the warnings for values written as NULL instead. sqlColumnOf picks type,
 * precision and scale from the field's width and decimals; fitsSqlColumn reads those back, sending
 * decimal text through numberFits, which compares the integer digits with the room the precision
 * leaves. RefusedValues::warnings turns the per-column counts into one sentence per column.
 */
#include "conversion/sql_columns.h"

#include <algorithm>
#include <cmath>

#include "dbf/field_decoding.h"
#include "dbf/table_header.h"

namespace corvane::conversion {

namespace {

constexpr int kIntegerDigits = 9;   // any 9-digit number fits a 32-bit integer
constexpr int kBigIntDigits = 18;   // and any 18-digit one a 64-bit integer

// A plain decimal number: a sign, digits, a point and digits, at least one digit.
bool numberFits(const SqlColumn& column, std::string_view text) {
    // Example: a Numeric column of precision 5 and scale 2 with "-012.50" skips the sign and the
    // zero, counts two integer digits and two fraction digits, and fits, since the integer room is
    // 3. "12.5" in an Integer column stops at the point.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    while (i < text.size() && text[i] == '0') ++i;  // leading zeros take no precision
    const std::size_t integerStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    const std::size_t integerDigits = i - integerStart;
    // Skipped leading zeros still count as a digit, so "000" or "-0" is accepted with no integer
    // digits.
    bool anyDigit = integerDigits > 0 || (integerStart > 0 && text[integerStart - 1] == '0');
    if (i < text.size() && text[i] == '.') {
        if (column.type != SqlType::Numeric) return false;
        ++i;
        const std::size_t fractionStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        anyDigit = anyDigit || i > fractionStart;
    }
    // Anything left unread, such as asterisks, an exponent or blanks, refuses the text, and so
    // does a sign or a point with no digit.
    if (i != text.size() || !anyDigit) return false;
    // The max with 0 keeps a scale above the precision from making the room negative, so only
    // values with no integer digit then fit.
    const int integerRoom = column.type == SqlType::Numeric ? column.precision - column.scale : column.precision;
    return integerDigits <= static_cast<std::size_t>(std::max(integerRoom, 0));
}

}  // namespace

SqlColumn sqlColumnOf(const dbf::Field& field, std::uint8_t version) {
    using dbf::Decoding;
    const dbf::TableFamily family = dbf::familyOf(version);
    SqlColumn column;
    switch (dbf::decodingOf(field.type, field.length, field.flags, family)) {
    case Decoding::Text:
    case Decoding::VarText:
    case Decoding::MemoText: column.type = SqlType::Text; break;
    case Decoding::Number: {
        // The width is capped at 1000 so a huge length still converts to int.
        const int width = static_cast<int>(std::min<std::uint32_t>(field.length, 1000));
        const int decimals = field.decimals;
        if (decimals == 0) {
            // Examples: width 9 gives Integer, width 10 to 18 gives BigInt, and width 19 gives
            // Numeric.
            column.type = width <= kIntegerDigits ? SqlType::Integer
                          : width <= kBigIntDigits ? SqlType::BigInt
                                                   : SqlType::Numeric;
            column.precision = std::max(width, 1);
        } else {
            // The point takes one place of the width; a sign takes one only from the digits it leaves.
            column.type = SqlType::Numeric;
            // Example: width 10 with 2 decimals gives precision 9 and scale 2, leaving 7 integer
            // digits.
            column.precision = std::max(width - 1, 1);
            // Capping the scale keeps it from exceeding the precision when decimals nearly fill
            // the width.
            column.scale = std::min(decimals, column.precision);
        }
        break;
    }
    case Decoding::IntLe:
    case Decoding::IntBeSorted:
        column.type = SqlType::Integer;
        column.precision = 10;
        break;
    case Decoding::IntLeSized:
        // Harbour's integers of 1 to 8 bytes.
        column.type = field.length > 4 ? SqlType::BigInt : SqlType::Integer;
        column.precision = field.length > 4 ? kBigIntDigits : 10;
        break;
    case Decoding::RowVersion:
        column.type = SqlType::BigInt;
        column.precision = kBigIntDigits;
        break;
    case Decoding::IntLeScaled:
        column.type = SqlType::Numeric;
        column.precision = 20;
        // A scale of at most 19 stays below the precision of 20.
        column.scale = std::min<int>(field.decimals, 19);
        break;
    case Decoding::DateBinary: column.type = SqlType::Date; break;
    case Decoding::TimeOfDay: column.type = SqlType::Text; break;  // hh:mm:ss, as written
    case Decoding::Currency:
        column.type = SqlType::Numeric;
        column.precision = 19;
        column.scale = 4;
        break;
    case Decoding::DoubleLe:
    case Decoding::DoubleBeSorted: column.type = SqlType::Double; break;
    case Decoding::Date: column.type = SqlType::Date; break;
    case Decoding::DateTime:
    case Decoding::Timestamp7: column.type = SqlType::Timestamp; break;
    case Decoding::Logical: column.type = SqlType::Boolean; break;
    case Decoding::MemoBytes:
    case Decoding::VarBytes:
    case Decoding::RawBytes: column.type = SqlType::Bytes; break;
    }
    // Only a Visual FoxPro 'I' field of length 4 or 'Y' field of length 8, with flag bit 0x02
    // clear and no null bit, is marked NOT NULL.
    const bool vfpNeverBlank =
        family == dbf::TableFamily::VisualFoxPro && (field.flags & 0x02) == 0 && field.nullBit < 0 &&
        field.length == (field.type == 'Y' ? 8u : 4u) && (field.type == 'I' || field.type == 'Y');
    column.notNull = vfpNeverBlank;
    return column;
}

bool fitsSqlColumn(const SqlColumn& column, const dbf::Value& value) {
    switch (value.kind) {
    case dbf::ValueKind::Null: return true;
    case dbf::ValueKind::Text: return column.type == SqlType::Text;
    case dbf::ValueKind::Number: return numberFits(column, value.text);
    // Doubles are refused only when infinite or NaN.
    case dbf::ValueKind::Double: return std::isfinite(value.real);
    case dbf::ValueKind::Date:
    // Dates and timestamps are judged here by year alone, 1 to 9999.
    case dbf::ValueKind::DateTime: return value.date.year >= 1 && value.date.year <= 9999;
    case dbf::ValueKind::Integer:
    case dbf::ValueKind::Currency:
    case dbf::ValueKind::Logical:
    case dbf::ValueKind::Bytes: return true;
    }
    return true;
}

const char* sqlTypeWord(SqlType type) {
    switch (type) {
    case SqlType::Text: return "a text";
    case SqlType::Integer:
    case SqlType::BigInt: return "an integer";
    case SqlType::Numeric: return "a number";
    case SqlType::Double: return "a double";
    case SqlType::Date: return "a date";
    case SqlType::Timestamp: return "a timestamp";
    case SqlType::Boolean: return "a boolean";
    case SqlType::Bytes: return "a binary";
    }
    // Reached only for a value outside the enumerators.
    return "a typed";
}

std::vector<std::string> RefusedValues::warnings(const std::vector<dbf::Field>& fields,
                                                 const std::vector<std::size_t>& columns,
                                                 const std::vector<SqlColumn>& types) const {
    std::vector<std::string> out;
    // The loop stops at the shortest of the three vectors, so columns beyond a shorter one get no
    // warning; columns with no refusals are skipped.
    for (std::size_t k = 0; k < count.size() && k < columns.size() && k < types.size(); ++k) {
        if (count[k] == 0) continue;
        const bool one = count[k] == 1;
        // Example: two refusals in a date column, the first in record 7, read "field D: 2 values
        // that a date column cannot hold were written as NULL (the first in record 7)".
        out.push_back("field " + fields[columns[k]].name + ": " + std::to_string(count[k]) +
                      (one ? " value" : " values") + " that " + sqlTypeWord(types[k].type) +
                      " column cannot hold " + (one ? "was" : "were") + " written as NULL (the first in record " +
                      std::to_string(firstRecord[k]) + ")");
    }
    return out;
}

}  // namespace corvane::conversion

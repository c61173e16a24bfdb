#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/text_locale.h"
#include "dbf/value.h"

namespace corvane::conversion {

// Appends the text of one value, as a spreadsheet user expects it under `locale`:
// Null -> nothing; Text -> as is; Number -> the stored digits and scale with the locale's decimal
// separator (anything that is not a plain number is written as stored); Integer -> decimal;
// Currency -> exact, up to 4 decimals, trailing fraction zeros and a bare separator dropped;
// Double -> shortest text that reads back to the same double, plain decimal; Date -> short date;
// DateTime -> short date, one blank, time with seconds; Logical -> True/False;
// Bytes -> upper-case hexadecimal.
void appendValueText(const dbf::Value& value, const TextLocale& locale, std::string& out);

// The room writeShortValue may write into, whatever the value's text.
inline constexpr std::size_t kShortValueRoom = 2 * TextLocale::kFixedWidth + 1;

namespace value_text_detail {

// The text of a short value (a date, a date-time, a logical value, an integer) as `Text` writes
// its parts: date(y, m, d), time(h, m, s), word(text), integer(n), each false when it cannot. False
// for the other kinds of value.
template <typename Text>
bool writeShortValue(const dbf::Value& value, Text& text) {
    switch (value.kind) {
        case dbf::ValueKind::Date: return text.date(value.date.year, value.date.month, value.date.day);
        case dbf::ValueKind::DateTime: {
            const std::int32_t seconds = value.milliseconds / 1000;
            return text.date(value.date.year, value.date.month, value.date.day) && text.word(" ") &&
                   text.time(seconds / 3600, seconds / 60 % 60, seconds % 60);
        }
        case dbf::ValueKind::Logical: return text.word(value.logical ? "True" : "False");
        case dbf::ValueKind::Integer: return text.integer(value.integer);
        default: return false;
    }
}

// Short values written at a place in memory, in the locale's fixed layouts only.
struct FixedText {
    const TextLocale& locale;
    char* end;
    bool date(int year, int month, int day) { return (end = locale.writeFixedDate(year, month, day, end)) != nullptr; }
    bool time(int hour, int minute, int second) {
        return (end = locale.writeFixedTime(hour, minute, second, end)) != nullptr;
    }
    bool word(std::string_view text) {
        std::memcpy(end, text.data(), text.size());
        end += text.size();
        return true;
    }
    bool integer(std::int64_t n) {
        end = std::to_chars(end, end + 24, n).ptr;
        return true;
    }
};

}  // namespace value_text_detail

// Writes a date, a date-time, a logical value or an integer at `out` as appendValueText would, when
// the locale's dates and times have a fixed layout: the end of the text, else nullptr (the bytes at
// `out` are then of no use). Up to kShortValueRoom bytes are written whatever the text's length.
inline char* writeShortValue(const dbf::Value& value, const TextLocale& locale, char* out) {
    value_text_detail::FixedText text{locale, out};
    return value_text_detail::writeShortValue(value, text) ? text.end : nullptr;
}

}  // namespace corvane::conversion

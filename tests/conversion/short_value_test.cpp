#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "conversion/text_locale.h"
#include "conversion/value_text.h"

namespace corvane::conversion {
namespace {

using dbf::Value;
using dbf::ValueKind;

Value shortValue(ValueKind kind, std::int64_t integer, dbf::CalendarDate date = {}, std::int32_t milliseconds = 0) {
    Value v;
    v.kind = kind;
    v.integer = integer;
    v.logical = integer != 0;
    v.date = date;
    v.milliseconds = milliseconds;
    return v;
}

// Written in place (where the line is put together) a short value reads as the general way writes
// it; a layout that is not of fixed width, a year before 1000 and the other kinds are left to the
// general way.
TEST(ShortValue, WrittenInPlaceAsTheGeneralWayWritesIt) {
    const TextLocale c = TextLocale::fromName("C");
    const TextLocale deDE = TextLocale::fromName("de_DE");
    const TextLocale enUS = TextLocale::fromName("en_US");
    const std::int32_t afternoon = ((13 * 60 + 5) * 60 + 9) * 1000 + 999;
    const struct {
        const TextLocale* locale;
        Value value;
        const char* inPlace;  // nullptr: not written in place
    } table[] = {
        {&c, shortValue(ValueKind::Date, 0, {2024, 1, 5}), "2024-01-05"},
        {&deDE, shortValue(ValueKind::Date, 0, {9999, 12, 31}), "31.12.9999"},
        {&c, shortValue(ValueKind::DateTime, 0, {2024, 1, 5}, afternoon), "2024-01-05 13:05:09"},
        {&deDE, shortValue(ValueKind::DateTime, 0, {2024, 1, 5}, 0), "05.01.2024 00:00:00"},
        {&c, shortValue(ValueKind::Logical, 1), "True"},
        {&enUS, shortValue(ValueKind::Logical, 0), "False"},
        {&enUS, shortValue(ValueKind::Integer, std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {&deDE, shortValue(ValueKind::Integer, 42), "42"},
        {&c, shortValue(ValueKind::Date, 0, {999, 1, 5}), nullptr},
        {&deDE, shortValue(ValueKind::DateTime, 0, {1, 12, 31}, afternoon), nullptr},
        {&enUS, shortValue(ValueKind::Date, 0, {2024, 1, 5}), nullptr},
        {&enUS, shortValue(ValueKind::DateTime, 0, {2024, 1, 5}, afternoon), nullptr},
        {&c, shortValue(ValueKind::Currency, 125000), nullptr},
        {&c, shortValue(ValueKind::Null, 0), nullptr},
    };
    for (const auto& row : table) {
        char room[kShortValueRoom];
        char* end = writeShortValue(row.value, *row.locale, room);
        std::string general;
        appendValueText(row.value, *row.locale, general);
        if (row.inPlace == nullptr) {
            EXPECT_EQ(end, nullptr) << general;
            continue;
        }
        ASSERT_NE(end, nullptr) << row.inPlace;
        EXPECT_EQ(std::string(room, static_cast<std::size_t>(end - room)), row.inPlace);
        EXPECT_EQ(general, row.inPlace);
    }
}

}  // namespace
}  // namespace corvane::conversion

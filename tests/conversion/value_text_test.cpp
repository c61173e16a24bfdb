#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "conversion/text_locale.h"
#include "conversion/value_text.h"

namespace corvane::conversion {
namespace {

using dbf::Value;
using dbf::ValueKind;

Value textValue(ValueKind kind, std::string_view text) {
    Value v;
    v.kind = kind;
    v.text = text;
    return v;
}

Value integerValue(ValueKind kind, std::int64_t integer) {
    Value v;
    v.kind = kind;
    v.integer = integer;
    return v;
}

Value doubleValue(double real) {
    Value v;
    v.kind = ValueKind::Double;
    v.real = real;
    return v;
}

Value dateValue(int year, int month, int day) {
    Value v;
    v.kind = ValueKind::Date;
    v.date = {year, month, day};
    return v;
}

Value dateTimeValue(int year, int month, int day, int hour, int minute, int second) {
    Value v = dateValue(year, month, day);
    v.kind = ValueKind::DateTime;
    v.milliseconds = ((hour * 60 + minute) * 60 + second) * 1000;
    return v;
}

Value logicalValue(bool logical) {
    Value v;
    v.kind = ValueKind::Logical;
    v.logical = logical;
    return v;
}

struct Case {
    Value value;
    std::string enUS;
    std::string deDE;
    std::string c;
};

std::vector<Case> cases() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::string zeros300(300, '0');
    const std::string zeros299(299, '0');
    return {
        {Value{}, "", "", ""},
        {textValue(ValueKind::Text, "Grüße  "), "Grüße  ", "Grüße  ", "Grüße  "},
        {textValue(ValueKind::Text, ""), "", "", ""},

        // Plain numbers keep their digits and scale; only the point changes.
        {textValue(ValueKind::Number, "12.50"), "12.50", "12,50", "12.50"},
        {textValue(ValueKind::Number, "-12.50"), "-12.50", "-12,50", "-12.50"},
        {textValue(ValueKind::Number, "007"), "007", "007", "007"},
        {textValue(ValueKind::Number, "+5"), "+5", "+5", "+5"},
        {textValue(ValueKind::Number, ".5"), ".5", ",5", ".5"},
        {textValue(ValueKind::Number, "-.5"), "-.5", "-,5", "-.5"},
        {textValue(ValueKind::Number, "12."), "12.", "12,", "12."},
        // Anything else stays exactly as stored.
        {textValue(ValueKind::Number, "*****"), "*****", "*****", "*****"},
        {textValue(ValueKind::Number, "."), ".", ".", "."},
        {textValue(ValueKind::Number, "-"), "-", "-", "-"},
        {textValue(ValueKind::Number, "1.E+3"), "1.E+3", "1.E+3", "1.E+3"},
        {textValue(ValueKind::Number, "1,5"), "1,5", "1,5", "1,5"},
        {textValue(ValueKind::Number, "1.2.3"), "1.2.3", "1.2.3", "1.2.3"},
        {textValue(ValueKind::Number, "--1"), "--1", "--1", "--1"},

        {integerValue(ValueKind::Integer, 0), "0", "0", "0"},
        {integerValue(ValueKind::Integer, -2147483648LL), "-2147483648", "-2147483648", "-2147483648"},
        {integerValue(ValueKind::Integer, std::numeric_limits<std::int64_t>::min()), "-9223372036854775808",
         "-9223372036854775808", "-9223372036854775808"},

        {integerValue(ValueKind::Currency, 200000), "20", "20", "20"},
        {integerValue(ValueKind::Currency, 125000), "12.5", "12,5", "12.5"},
        {integerValue(ValueKind::Currency, 12345), "1.2345", "1,2345", "1.2345"},
        {integerValue(ValueKind::Currency, 10010), "1.001", "1,001", "1.001"},
        {integerValue(ValueKind::Currency, -5), "-0.0005", "-0,0005", "-0.0005"},
        {integerValue(ValueKind::Currency, -200000), "-20", "-20", "-20"},
        {integerValue(ValueKind::Currency, 0), "0", "0", "0"},
        {integerValue(ValueKind::Currency, std::numeric_limits<std::int64_t>::min()), "-922337203685477.5808",
         "-922337203685477,5808", "-922337203685477.5808"},
        {integerValue(ValueKind::Currency, std::numeric_limits<std::int64_t>::max()), "922337203685477.5807",
         "922337203685477,5807", "922337203685477.5807"},

        {doubleValue(1.5), "1.5", "1,5", "1.5"},
        {doubleValue(-2.0), "-2", "-2", "-2"},
        {doubleValue(0.1 + 0.2), "0.30000000000000004", "0,30000000000000004", "0.30000000000000004"},
        {doubleValue(123456789012345678.0), "123456789012345680", "123456789012345680", "123456789012345680"},
        {doubleValue(0.001), "0.001", "0,001", "0.001"},
        {doubleValue(123.456), "123.456", "123,456", "123.456"},
        {doubleValue(9007199254740993.0), "9007199254740992", "9007199254740992", "9007199254740992"},
        {doubleValue(1e23), "1" + std::string(23, '0'), "1" + std::string(23, '0'), "1" + std::string(23, '0')},
        {doubleValue(1e300), "1" + zeros300, "1" + zeros300, "1" + zeros300},
        {doubleValue(std::numeric_limits<double>::max()), "17976931348623157" + std::string(292, '0'),
         "17976931348623157" + std::string(292, '0'), "17976931348623157" + std::string(292, '0')},
        {doubleValue(-1e-300), "-0." + zeros299 + "1", "-0," + zeros299 + "1", "-0." + zeros299 + "1"},
        {doubleValue(std::numeric_limits<double>::denorm_min()), "0." + std::string(323, '0') + "5",
         "0," + std::string(323, '0') + "5", "0." + std::string(323, '0') + "5"},
        {doubleValue(0.0), "0", "0", "0"},
        {doubleValue(-0.0), "0", "0", "0"},
        {doubleValue(std::numeric_limits<double>::quiet_NaN()), "NaN", "NaN", "NaN"},
        {doubleValue(inf), "Infinity", "Infinity", "Infinity"},
        {doubleValue(-inf), "-Infinity", "-Infinity", "-Infinity"},

        {dateValue(2024, 1, 5), "1/5/2024", "05.01.2024", "2024-01-05"},
        {dateValue(1, 12, 31), "12/31/0001", "31.12.0001", "0001-12-31"},
        {dateTimeValue(2024, 1, 5, 13, 5, 9), "1/5/2024 1:05:09 PM", "05.01.2024 13:05:09", "2024-01-05 13:05:09"},
        {dateTimeValue(2024, 1, 5, 0, 0, 0), "1/5/2024 12:00:00 AM", "05.01.2024 00:00:00", "2024-01-05 00:00:00"},
        {dateTimeValue(2024, 1, 5, 12, 0, 0), "1/5/2024 12:00:00 PM", "05.01.2024 12:00:00", "2024-01-05 12:00:00"},
        {dateTimeValue(9999, 12, 31, 23, 59, 59), "12/31/9999 11:59:59 PM", "31.12.9999 23:59:59",
         "9999-12-31 23:59:59"},

        {logicalValue(true), "True", "True", "True"},
        {logicalValue(false), "False", "False", "False"},

        {textValue(ValueKind::Bytes, std::string_view("\x00\x7F\x80\xAB\xFF", 5)), "007F80ABFF", "007F80ABFF",
         "007F80ABFF"},
        {textValue(ValueKind::Bytes, ""), "", "", ""},
    };
}

TEST(ValueText, EveryKindUnderEnglishGermanAndPosixLocales) {
    const TextLocale enUS = TextLocale::fromName("en_US");
    const TextLocale deDE = TextLocale::fromName("de_DE");
    const TextLocale c = TextLocale::fromName("C");
    const std::vector<Case> table = cases();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& tc = table[i];
        for (const auto& [locale, expected] : {std::pair{&enUS, &tc.enUS}, {&deDE, &tc.deDE}, {&c, &tc.c}}) {
            // The text is appended: what the caller already has stays in front.
            std::string out = "<";
            appendValueText(tc.value, *locale, out);
            EXPECT_EQ(out, "<" + *expected) << "case " << i;
        }
    }
}

TEST(ValueText, DoublesReadBackExactly) {
    const TextLocale c = TextLocale::fromName("C");
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::string out;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double value = std::bit_cast<double>(state);
        if (!std::isfinite(value) || value == 0.0) continue;
        out.clear();
        appendValueText(doubleValue(value), c, out);
        ASSERT_EQ(out.find_first_not_of("-0123456789."), std::string::npos) << out;
        double back = 0.0;
        const auto result = std::from_chars(out.data(), out.data() + out.size(), back);
        ASSERT_EQ(result.ptr, out.data() + out.size()) << out;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), state) << out;
    }
}

TEST(ValueText, SeparatorLongerThanOneByte) {
    const TextLocale arabic("\xD9\xAB", "dd/MM/yyyy", "HH:mm:ss");
    const struct {
        Value value;
        std::string expected;
    } table[] = {
        {textValue(ValueKind::Number, "-3.25"), "-3\xD9\xAB" "25"},
        {integerValue(ValueKind::Currency, 125000), "12\xD9\xAB" "5"},
        {doubleValue(0.5), "0\xD9\xAB" "5"},
    };
    for (const auto& tc : table) {
        std::string out;
        appendValueText(tc.value, arabic, out);
        EXPECT_EQ(out, tc.expected);
    }
}

}  // namespace
}  // namespace corvane::conversion

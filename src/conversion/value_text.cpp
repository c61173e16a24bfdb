#include "conversion/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace corvane::conversion {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Sign, digits, at most one point and digits, at least one digit in all.
bool isPlainNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t integerStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    std::size_t digits = i - integerStart;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionStart = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        digits += i - fractionStart;
    }
    return i == text.size() && digits > 0;
}

// Appends `text` with its first '.' (if any) written as `separator`.
void appendWithSeparator(std::string_view text, std::string_view separator, std::string& out) {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.append(text.substr(0, point));
    out.append(separator);
    out.append(text.substr(point + 1));
}

void appendNumber(std::string_view text, const TextLocale& locale, std::string& out) {
    const std::string& separator = locale.decimalSeparator();
    // With a '.' separator the plain and the odd forms are both written as stored.
    if (separator == "." || !isPlainNumber(text)) {
        out.append(text);
        return;
    }
    appendWithSeparator(text, separator, out);
}

// Short values appended to a text, in any layout of the locale.
struct AppendedText {
    const TextLocale& locale;
    std::string& out;
    bool date(int year, int month, int day) {
        locale.appendDate(year, month, day, out);
        return true;
    }
    bool time(int hour, int minute, int second) {
        locale.appendTime(hour, minute, second, out);
        return true;
    }
    bool word(std::string_view text) {
        out.append(text);
        return true;
    }
    bool integer(std::int64_t n) {
        char buffer[24];
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
        return true;
    }
};

void appendCurrency(std::int64_t value, const TextLocale& locale, std::string& out) {
    // Unsigned magnitude so that INT64_MIN has one too.
    const std::uint64_t magnitude = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                              : static_cast<std::uint64_t>(value);
    if (value < 0) out.push_back('-');
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude / 10000);
    out.append(buffer, result.ptr);
    unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction == 0) return;
    char digits[4];
    int length = 4;
    for (int i = 3; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    while (digits[length - 1] == '0') --length;
    out.append(locale.decimalSeparator());
    out.append(digits, static_cast<std::size_t>(length));
}

void appendDouble(double value, const TextLocale& locale, std::string& out) {
    if (std::isnan(value)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? "-Infinity" : "Infinity");
        return;
    }
    if (value == 0.0) {
        out.push_back('0');  // no "-0": it reads as a plain zero everywhere anyway
        return;
    }
    // Shortest round-trip digits, laid out without exponent. Fixed-format to_chars would print
    // the exact binary value of large doubles (1e300 -> "10000000000000000525..."), which nobody
    // typed; these digits give "1" and 300 zeros.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char* p = buffer;
    if (*p == '-') out.push_back(*p++);
    char digits[20];
    std::size_t count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    ++p;
    int exponent = 0;
    std::from_chars(p + (*p == '+'), result.ptr, exponent);
    const std::string_view significant(digits, count);
    const std::string_view separator = locale.decimalSeparator();
    const long integerDigits = exponent + 1L;
    if (integerDigits <= 0) {
        out.push_back('0');
        out.append(separator);
        out.append(static_cast<std::size_t>(-integerDigits), '0');
        out.append(significant);
    } else if (static_cast<std::size_t>(integerDigits) >= count) {
        out.append(significant);
        out.append(static_cast<std::size_t>(integerDigits) - count, '0');
    } else {
        out.append(significant.substr(0, static_cast<std::size_t>(integerDigits)));
        out.append(separator);
        out.append(significant.substr(static_cast<std::size_t>(integerDigits)));
    }
}

void appendBytes(std::string_view bytes, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::size_t start = out.size();
    out.resize(start + 2 * bytes.size());
    char* target = out.data() + start;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *target++ = kHex[byte >> 4];
        *target++ = kHex[byte & 0x0F];
    }
}

}  // namespace

void appendValueText(const dbf::Value& value, const TextLocale& locale, std::string& out) {
    switch (value.kind) {
        case dbf::ValueKind::Null: break;
        case dbf::ValueKind::Text: out.append(value.text); break;
        case dbf::ValueKind::Number: appendNumber(value.text, locale, out); break;
        case dbf::ValueKind::Currency: appendCurrency(value.integer, locale, out); break;
        case dbf::ValueKind::Double: appendDouble(value.real, locale, out); break;
        case dbf::ValueKind::Integer:
        case dbf::ValueKind::Date:
        case dbf::ValueKind::DateTime:
        case dbf::ValueKind::Logical: {
            AppendedText text{locale, out};
            value_text_detail::writeShortValue(value, text);
            break;
        }
        case dbf::ValueKind::Bytes: appendBytes(value.text, out); break;
    }
}

}  // namespace corvane::conversion

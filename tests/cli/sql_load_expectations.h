#pragma once

// What a database should hold after loading a table converted with --for: read from the table with
// the reader, cell by cell, so each load test compares the database with the table itself.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dbf/table_reader.h"
#include "support/table_builder.h"

namespace corvane::testing::sql {

struct Expected {
    bool null = false;
    dbf::ValueKind kind = dbf::ValueKind::Null;
    std::string text;   // Text (line breaks and blanks folded), Number, Bytes as upper-case hex, Date, DateTime
    std::int64_t integer = 0;
    double real = 0.0;
    bool logical = false;
};

struct ExpectedTable {
    std::string name;  // the file's base name
    std::vector<dbf::Field> fields;
    std::uint8_t version = 0;
    std::vector<std::vector<Expected>> rows;
};

// How the database shells are asked to print a result: fields and rows ended by bytes no value
// holds, and a null that no value reads as.
constexpr char kNull[] = "<NULL>";
constexpr char kFieldEnd = '\x1F';
constexpr char kRowEnd = '\x1E';

// A printed result as rows of fields.
inline std::vector<std::vector<std::string>> rowsOf(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(kRowEnd, start);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> row;
        const std::string_view line(text.data() + start, end - start);
        for (std::size_t f = 0;;) {
            const std::size_t next = line.find(kFieldEnd, f);
            row.emplace_back(line.substr(f, next == std::string_view::npos ? std::string_view::npos : next - f));
            if (next == std::string_view::npos) break;
            f = next + 1;
        }
        rows.push_back(std::move(row));
        start = end + 1;
    }
    return rows;
}

// A double to every digit it needs to read back.
inline std::string roundTrip(double value) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", value);
    return b;
}

// Line breaks become a blank or go when a value is written, NUL bytes are dropped: text is compared
// without blanks, line breaks and NUL bytes.
inline std::string folded(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != '\0' && c != ' ' && c != '\r' && c != '\n') out += c;
    return out;
}

// "+0012.500" -> "12.5"; nullopt when it is no plain decimal number.
inline std::optional<std::string> canonicalDecimal(std::string_view text) {
    std::string sign;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        if (text[0] == '-') sign = "-";
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string whole(text.substr(0, point));
    std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));
    if (whole.empty() && fraction.empty()) return std::nullopt;
    for (const char c : whole + fraction)
        if (c < '0' || c > '9') return std::nullopt;
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (whole.empty()) whole = "0";
    if (whole == "0" && fraction.empty()) sign.clear();
    return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

inline std::string twoDigits(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

inline std::string isoDate(const dbf::CalendarDate& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
    return b;
}

inline std::string upperHex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Every live record of the table at `path`, read as the conversion reads it.
inline ExpectedTable expectedTable(const std::filesystem::path& path) {
    ExpectedTable table;
    table.name = path.stem().string();
    const auto reader = dbf::TableReader::open(path);
    table.fields = reader->fields();
    table.version = reader->version();
    while (reader->next()) {
        std::vector<Expected> row;
        for (std::size_t k = 0; k < table.fields.size(); ++k) {
            const dbf::Value v = reader->value(k);
            Expected e;
            e.kind = v.kind;
            e.null = v.kind == dbf::ValueKind::Null;
            switch (v.kind) {
            case dbf::ValueKind::Null: break;
            case dbf::ValueKind::Text:
            case dbf::ValueKind::Bytes: {
                std::string whole(v.text);
                if (v.continues)
                    for (std::string_view piece; reader->nextPiece(piece);) whole.append(piece);
                e.text = v.kind == dbf::ValueKind::Text ? folded(whole) : upperHex(whole);
                break;
            }
            case dbf::ValueKind::Number: e.text = std::string(v.text); break;
            case dbf::ValueKind::Integer:
            case dbf::ValueKind::Currency: e.integer = v.integer; break;
            case dbf::ValueKind::Double: e.real = v.real; break;
            case dbf::ValueKind::Date: e.text = isoDate(v.date); break;
            case dbf::ValueKind::DateTime: {
                const int seconds = v.milliseconds / 1000;
                e.text = isoDate(v.date) + " " + twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
                         twoDigits(seconds % 60);
                break;
            }
            case dbf::ValueKind::Logical: e.logical = v.logical; break;
            }
            row.push_back(std::move(e));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

// The tables every load test takes: the sample tables, the corpus tables that read (when the corpus
// is there), and `own`.
inline std::vector<std::filesystem::path> tablesToLoad(const std::vector<std::filesystem::path>& own) {
    std::vector<std::filesystem::path> tables;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CORVANE_SOURCE_DIR) / "samples/Samples"))
        if (entry.path().extension() == ".dbf") tables.push_back(entry.path());
    if (const auto corpus = corpusDir()) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(*corpus)) {
            if (entry.path().extension() != ".dbf") continue;
            try {
                expectedTable(entry.path());
                tables.push_back(entry.path());
            } catch (const std::exception&) {
                // A table that does not convert has nothing to load.
            }
        }
    }
    tables.insert(tables.end(), own.begin(), own.end());
    std::sort(tables.begin(), tables.end());
    return tables;
}

// A Visual FoxPro table with every type it has, nulls, values no database takes, and a deleted record.
inline void writeEveryTypeTable(const std::filesystem::path& path) {
    TableBuilder b(0x30);
    b.memoStyle(MemoStyle::Fpt)
        .field("NAME", 'C', 12, 0, 2)
        .field("AMOUNT", 'N', 7, 2)
        .field("COUNT", 'N', 5)
        .field("BIG", 'N', 20)
        .field("RATIO", 'F', 10, 3)
        .field("QTY", 'I', 4)
        .field("PRICE", 'Y', 8)
        .field("WEIGHT", 'B', 8, 2, 2)
        .field("BORN", 'D', 8, 0, 2)
        .field("SEEN", 'T', 8)
        .field("OK", 'L', 1)
        .field("NOTES", 'M', 4)
        .field("PICTURE", 'G', 4)
        .field("RAW", 'M', 4, 0, 4)
        .field("name", 'C', 3)  // the same name as the first in another letter case
        .field("_NullFlags", '0', 1, 0, 5);
    const std::string memo = b.memo("Line one\r\nline \"two\", with 'quotes'");
    const std::string picture = b.memo(std::string("\x89PNG\x00\x01", 6));
    const std::string raw = b.memo(std::string("\x00\xFF\x10", 3));
    b.record({"Ann", " -12.50", "  314", "12345678901234567890", "     0.125", le32(7), currencyCell(123450),
              doubleCell(0.1), "20240229", dateTimeCell(julianDay(2024, 3, 1), 13 * 3600000 + 4 * 60000 + 5000), "T",
              memo, picture, raw, "x", std::string(1, '\0')});
    // Nulls: flagged ones, a blank number, date and date-time, an unknown logical, empty memos.
    b.record({"", "", "", "", "", le32(static_cast<std::uint32_t>(-5)), currencyCell(-1), doubleCell(0), "",
              std::string(8, '\0'), "?", "", "", "", "", std::string(1, '\x07')});
    // Values no typed column takes: overflow asterisks, a fraction in an integer field, no real day.
    b.record({"''\"", "*******", " 12.5", "", "1.5E+3", le32(0), currencyCell(0), doubleCell(-2.5), "20230231",
              std::string(8, '\0'), "F", "", "", "", "", std::string(1, '\0')});
    b.record({"gone", "1.00", "1", "", "", le32(1), currencyCell(1), doubleCell(1), "20240101", std::string(8, '\0'),
              "T", "", "", "", "", std::string(1, '\0')},
             true);
    b.write(path);
}

// Names that would end a quoted name or text if written unquoted, or start a command in sqlite3: a
// table "|it's \"odd\"" whose fields are called so too, two of them the same but for letter case.
inline std::filesystem::path writeOddNamesTable(const std::filesystem::path& folder) {
    const auto path = folder / "|it's \"odd\".dbf";
    TableBuilder(0x03)
        .field("A\"B", 'C', 4)
        .field("x'y;--", 'N', 3)
        .field("a\"b", 'C', 2)
        .record({"'\"", "-1", ""})
        .write(path);
    return path;
}

// `name` in double quotes, a double quote inside doubled.
inline std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// `text` in single quotes, a single quote inside doubled.
inline std::string quotedText(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The column type the issue asks for, as PostgreSQL names it.
inline std::string postgresqlTypeOf(const dbf::Field& field, std::uint8_t version) {
    const bool vfp = version == 0x30 || version == 0x31 || version == 0x32;
    switch (field.type) {
    case 'C':
    case 'V': return "text";
    case 'N':
    case 'F':
        if (field.decimals != 0 || field.length > 18) return "numeric";
        return field.length <= 9 ? "integer" : "bigint";
    case 'I':
    case '+': return "integer";
    case 'Y': return "numeric";
    case 'O': return "double precision";
    case 'B': return vfp ? "double precision" : "bytea";
    case 'D': return "date";
    case 'T':
    case '@': return "timestamp without time zone";
    case 'L': return "boolean";
    case 'M': return vfp && (field.flags & 4) ? "bytea" : "text";
    default: return "bytea";
    }
}

}  // namespace corvane::testing::sql

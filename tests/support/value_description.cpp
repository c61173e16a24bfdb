#include "support/value_description.h"

#include <charconv>
#include <cstdio>

namespace corvane::testing {

std::string describeValue(const dbf::Value& v) {
    using dbf::ValueKind;
    char buf[64];
    switch (v.kind) {
    case ValueKind::Null: return "null";
    case ValueKind::Text: return "text:" + std::string(v.text);
    case ValueKind::Number: return "number:" + std::string(v.text);
    case ValueKind::Integer: return "int:" + std::to_string(v.integer);
    case ValueKind::Currency: return "currency:" + std::to_string(v.integer);
    case ValueKind::Double: {
        auto end = std::to_chars(buf, buf + sizeof buf, v.real).ptr;
        return "double:" + std::string(buf, end);
    }
    case ValueKind::Date:
        std::snprintf(buf, sizeof buf, "date:%04d-%02d-%02d", v.date.year, v.date.month, v.date.day);
        return buf;
    case ValueKind::DateTime:
        std::snprintf(buf, sizeof buf, "datetime:%04d-%02d-%02d %d", v.date.year, v.date.month, v.date.day,
                      static_cast<int>(v.milliseconds));
        return buf;
    case ValueKind::Logical: return v.logical ? "logical:T" : "logical:F";
    case ValueKind::Bytes: return "bytes:" + std::string(v.text);
    }
    return "?";
}

std::string describeValue(dbf::TableReader& reader, std::size_t index) {
    dbf::Value value = reader.value(index);
    if (!value.continues) return describeValue(value);
    std::string whole(value.text);
    for (std::string_view piece; reader.nextPiece(piece);) whole += piece;
    value.text = whole;
    return describeValue(value);
}

}  // namespace corvane::testing

#pragma once

#include <cstdint>
#include <string_view>

namespace corvane::dbf {

struct CalendarDate {
    int year = 0;   // four digits, 1..9999
    int month = 0;  // 1..12
    int day = 0;    // 1..31
};

enum class ValueKind : std::uint8_t {
    Null,      // no value: null flag, blank number, blank date, blank logical, empty memo pointer
    Text,      // UTF-8 text (character, varchar, text memo, and unreadable dates as stored)
    Number,    // numeric stored as text (N, F): ASCII, blanks and NULs removed, never empty
    Integer,   // I, +, dBASE 7 I
    Currency,  // Y: integer holds the amount times 10,000
    Double,    // B (Visual FoxPro), O (dBASE 7)
    Date,      // D, a real calendar day
    DateTime,  // T, @: date plus milliseconds since midnight
    Logical,   // L: True or False
    Bytes,     // G, P, W, Q, binary memo, unknown types: raw bytes
};

// One field value of the current record. Views point into the reader's buffers and stay valid
// until the next call of TableReader::value() or TableReader::next().
struct Value {
    ValueKind kind = ValueKind::Null;
    std::string_view text;       // Text (UTF-8), Number (ASCII), Bytes (raw)
    std::int64_t integer = 0;    // Integer, Currency
    double real = 0.0;           // Double
    CalendarDate date;           // Date, DateTime
    std::int32_t milliseconds = 0;  // DateTime: since midnight, 0..86,399,999
    bool logical = false;        // Logical
    // Text or Bytes of a long memo: `text` is its first piece, TableReader::nextPiece() gives the rest.
    bool continues = false;
};

}  // namespace corvane::dbf

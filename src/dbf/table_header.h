#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbf/table_reader.h"

namespace corvane::dbf {

// A byte as messages name it: "0x1A".
std::string hexByte(std::uint8_t b);

enum class TableFamily { DBase2, DBase, DBase7, FoxPro, VisualFoxPro };

// A field as its descriptor stores it; the name is still in the table's code page.
struct RawField {
    std::string rawName;
    char type = 'C';
    std::uint32_t length = 0;
    std::uint8_t decimals = 0;
    std::uint8_t flags = 0;
    std::uint32_t offset = 0;
};

struct TableHeader {
    std::uint8_t version = 0;
    TableFamily family = TableFamily::DBase;
    std::uint32_t recordCount = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::uint8_t languageDriver = 0;
    CalendarDate lastUpdate;  // year 0: the header holds no real day
    std::string driverName;   // dBASE 7 language driver name
    std::string backlink;     // Visual FoxPro database container path, as stored
    std::vector<RawField> fields;  // every field, system fields included
    std::uint32_t descriptorsEnd = 0;  // where the field descriptors stop (the terminator's place)
    bool terminated = false;           // a 0x0D terminator stands at descriptorsEnd
    std::vector<std::string> notes;  // oddities that did not stop the table
};

// Parses the header of a table file of `fileSize` bytes from its first bytes (at least the header
// length, or the whole file when it is shorter). Throws TableError naming `tableName`.
TableHeader parseTableHeader(const unsigned char* bytes, std::size_t available, std::uint64_t fileSize,
                             const std::string& tableName);

// The byte of the file at an offset, or -1 past its end or when it cannot be read.
using FileByteAt = std::function<int(std::uint64_t)>;

// Settles where the records start. When the deleted flags of the records at the stated header
// length are mostly neither ' ' nor '*', the header lengths the field descriptors imply (and, when
// the file size does not fit the stated one, a few bytes either side) are tried: the one whose
// deleted flags read right and whose records fit the file is taken, with a note. Throws TableError
// when the stated length fits neither the flags nor the file size and no other one does.
void chooseHeaderLength(TableHeader& header, std::uint64_t fileSize, const FileByteAt& byteAt,
                        const std::string& tableName);

// How many header bytes parseTableHeader needs, judged from the first 32 bytes (or fewer).
std::size_t headerBytesNeeded(const unsigned char* bytes, std::size_t available);

// The family a version byte names.
TableFamily familyOf(std::uint8_t version);
bool isVisualFoxPro(std::uint8_t version);

}  // namespace corvane::dbf

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbf/value.h"

namespace corvane::dbf {

// The generic failure number that a table bound to a missing database container reports, so that
// the conversion can recognise that case by number and description.
inline constexpr std::int32_t kGenericFailureNumber = -2147467259;

// A table that cannot be read. what() is the description, naming the file ("orders.dbf: memo file
// orders.fpt is missing").
class TableError : public std::runtime_error {
public:
    explicit TableError(const std::string& description, std::int32_t number = 0)
        : std::runtime_error(description), number_(number) {}
    std::int32_t number() const { return number_; }

private:
    std::int32_t number_;
};

struct Field {
    std::string name;           // UTF-8; the long name when a database container supplies one
    char type = 'C';            // type letter as stored
    std::uint32_t length = 0;   // bytes in the record
    std::uint8_t decimals = 0;
    std::uint8_t flags = 0;     // Visual FoxPro field flags (1 system, 2 nullable, 4 binary, 12 autoincrement)
    std::uint32_t offset = 0;   // from the start of the record, after the deleted flag
    int nullBit = -1;           // bit in _NullFlags that marks the value null, or -1
    int varLengthBit = -1;      // bit in _NullFlags that marks a short varchar/varbinary value, or -1
};

struct ReadOptions {
    int codePageOverride = 0;   // 0: take the code page from the table (.cpg, language driver)
    int ansiCodePage = 1252;    // what language driver 0 and 0x57 stand for
    bool allowMissingContainer = false;  // a missing database container keeps the short names instead of failing
    bool salvage = false;       // a missing memo file or a memo that cannot be read leaves the cell
                                // empty, and a missing database container keeps the short names,
                                // with a warning instead of failing the table
    bool describeOnly = false;  // opened to be described, not converted: a missing memo file is noted,
                                // not a failure, and its warning says what converting would do
    bool includeDeleted = false;  // next() stops at records marked deleted too
};

// What the header and the companion files say about a table, for describing it.
struct TableLayout {
    std::uint32_t headerRecords = 0;  // the record count the header states
    std::uint64_t fileRecords = 0;    // complete records the file holds (past the header's count, only
                                      // while they look like records: padding and garbage are not)
    CalendarDate lastUpdate;          // the header's date of the last change; year 0 when it holds none
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::string memoFile;             // the memo file's name; empty when no field needs one
    bool memoMissing = false;         // the memo file was not found (the table was opened anyway)
    bool memoNotRegular = false;      // and what stands under its name is a FIFO, a device or a folder
    std::string container;            // the database container as the header names it; empty when none
    bool containerMissing = false;    // the container was not found (the table was opened anyway)
    bool longNamesFromContainer = false;
};

// Bytes of a field in a record: from `offset` (the deleted flag is byte 0), `length` of them.
struct StoredPlace {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

class TableReader {
public:
    // Opens a table and its memo file. Throws TableError when the table cannot be read.
    static std::unique_ptr<TableReader> open(const std::filesystem::path& tablePath, const ReadOptions& options = {});
    // Opens a table's database container whatever its file is called, as a table that never looks
    // for a container of its own: a header that names itself or another table as its container
    // would otherwise open tables without end.
    static std::unique_ptr<TableReader> openContainer(const std::filesystem::path& containerPath,
                                                      const ReadOptions& options);
    virtual ~TableReader() = default;

    // The visible fields in table order (the _NullFlags system field is not among them).
    virtual const std::vector<Field>& fields() const = 0;

    // Moves to the next record that is not marked deleted (any record, with includeDeleted); false
    // after the last one.
    // Throws TableError when the table turns out to be damaged.
    virtual bool next() = 0;
    // The value of visible field `index` of the current record. Throws TableError for a damaged
    // memo. The value's views stay valid until the next call of value() or next().
    virtual Value value(std::size_t index) = 0;
    // The next piece of the long memo whose value() said it continues, in the same form as its first
    // piece (decoded or stored text, or bytes); false when the memo is complete. Memory stays bounded
    // whatever length a memo claims. Throws TableError as value() does.
    virtual bool nextPiece(std::string_view& piece) = 0;
    // Whether a memo of the current record would come in pieces, asked without reading any value (and
    // so without counting anything), for a reader that leaves such records to another.
    virtual bool hasLongMemo() = 0;
    // 1-based position of the current record in the file (deleted records counted).
    virtual std::uint32_t recordPosition() const = 0;
    // Where visible field `index` lies in every record when its value is always just the text
    // stored there (text delivered as stored, no null flag): a writer may then take it from
    // currentRecord() without asking for the value. Empty otherwise, or before deliverStoredText().
    virtual std::optional<StoredPlace> storedTextPlace(std::size_t index) const = 0;
    // The current record's bytes, deleted flag first; valid until the next call of next().
    virtual const unsigned char* currentRecord() const = 0;

    // From now on, text values come as the bytes stored in the table's code page, NUL bytes and all,
    // instead of UTF-8: for a writer that turns them into its output itself.
    virtual void deliverStoredText(bool stored) = 0;

    virtual std::uint8_t version() const = 0;
    virtual int codePage() const = 0;
    // Where the code page came from: "override", ".cpg file", "language driver 0xC9", ...
    virtual const std::string& codePageSource() const = 0;
    // Things worth telling the user that did not stop the table (count mismatch, odd bytes, ...).
    virtual const std::vector<std::string>& warnings() const = 0;

    // The header's counts and lengths, and which memo file and database container belong to the table.
    virtual TableLayout layout() const = 0;
    // Reading one table on several threads, each thread a range of records at a time.
    // Another reader of the same table, with its own file handles, reading text in the same code
    // page and delivery and naming fields the same; it has read nothing yet. Throws TableError.
    virtual std::unique_ptr<TableReader> openAnother() const = 0;
    // The record slots that ranges divide: the records the header counts and the file holds.
    virtual std::uint64_t recordSlots() const = 0;
    // From now on next() walks the records [first, end) (0-based, deleted ones counted). A range
    // that ends beyond recordSlots() goes on past the header's count as a whole read does.
    virtual void readRange(std::uint64_t first, std::uint64_t end) = 0;
    // Takes over what `other`, a reader from openAnother(), found in its records, so that warnings()
    // read as if this reader had read them all.
    virtual void addFindingsOf(const TableReader& other) = 0;
    // Takes over what a writer that decodes the stored text itself found: `values` values of visible
    // field `index` held bytes the code page cannot decode (the first in record `firstRecord`), so
    // that warnings() tells them as if this reader had decoded them.
    virtual void addUndecodable(std::size_t index, std::uint64_t values, std::uint32_t firstRecord) = 0;
};

}  // namespace corvane::dbf

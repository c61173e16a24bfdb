#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_environment.h"
#include "conversion/csv_field_text.h"
#include "conversion/output_bytes.h"
#include "conversion/sql_columns.h"
#include "conversion/stored_text_field.h"
#include "codepage/text_encoder.h"
#include "dbf/table_reader.h"

namespace corvane::conversion {

// Called between the pieces of a long memo with the line so far in the output's bytes: writes them
// out, pumps events. Memory then stays bounded whatever a memo claims.
using PieceBreak = std::function<void(OutputBytes&)>;

// Thrown by a line that meets a long memo without a PieceBreak to hand its pieces on: the record is
// left to a caller that has one. Nothing of the record is kept in the line.
struct LongValue {};

// How the lines look: the output's encoding, the delimiter and quoting, what becomes of line breaks
// inside values, the line end, and the command line's refinements.
struct LineChoices {
    OutputEncoding encoding = OutputEncoding::System;
    std::string delimiter = ",";
    Quoting quoting = Quoting::Always;
    bool keepLineBreaks = false;
    bool lineFeedOnly = false;    // LF after each line instead of CR LF
    bool trim = false;            // text values without their trailing blanks
    bool deletedColumn = false;   // a last column _DELETED: True for a record marked deleted
};

// Turns a table's header and records into CSV lines in the output's bytes, CR LF (or LF) after each.
// Text stored in a single-byte code page goes from the record into the line in one pass through a
// table; other text is decoded by the reader first. Lines are put together directly in the output's
// bytes when the output is UTF-8 or a single-byte page that holds the delimiter; otherwise in UTF-8,
// encoded line by line. A copy serves another thread: it shares the choices, not the buffers.
class RecordLines {
public:
    // Lines of the fields `columns` (indexes into the table's fields, in the order written). May switch
    // `table` to delivering its stored bytes. Throws std::invalid_argument for an output code page
    // that cannot be written.
    RecordLines(dbf::TableReader& table, const TextSettings& text, const LineChoices& choices,
                std::vector<std::size_t> columns);
    RecordLines(const RecordLines& other);
    RecordLines& operator=(const RecordLines&) = delete;

    // The byte order mark when the output wants one, and the line of field names when `names`.
    void appendHeader(const std::vector<dbf::Field>& fields, OutputBytes& bytes, bool names = true);
    // The line of `table`'s current record. A long memo goes into `bytes` piece by piece, `between`
    // called after each; without `between` it throws LongValue.
    void appendRecord(dbf::TableReader& table, OutputBytes& bytes, const PieceBreak* between = nullptr);

    int outputCodePage() const { return outCodePage_; }
    // Characters written as "?" because the output's code page cannot hold them, by this instance
    // and the copies whose counts it took over.
    std::uint64_t replaced() const;
    void addReplacementsOf(const RecordLines& copy);
    // Tells `table` how many values of each field held stored bytes its code page cannot decode,
    // when the text was decoded here instead of by the table.
    void reportUndecodable(dbf::TableReader& table) const;
    // Per field whose values held the delimiter, which became a blank without quotes: how many values
    // and the first record, as a warning.
    std::vector<std::string> blankedWarnings(const std::vector<dbf::Field>& fields) const;
    // For loading into `database`: a null, and a value its field's typed column cannot hold, become an
    // empty field without quotes; bytes read "\x..." for PostgreSQL. Warnings name the refused values.
    void writeForDatabase(const dbf::TableReader& table, Database database);
    std::vector<std::string> databaseWarnings(const std::vector<dbf::Field>& fields) const;

private:
    // Each returns how many delimiters became blanks.
    std::uint64_t appendUtf8(std::string_view utf8, bool ascii, OutputBytes& target, bool enclose = true,
                             TextSoFar* soFar = nullptr);
    std::uint64_t appendText(std::string_view text, OutputBytes& target, std::uint64_t& undecodable);
    void noteUndecodable(std::size_t column, std::uint32_t record, std::uint64_t values = 1);
    void noteBlanked(std::size_t column, std::uint32_t record, std::uint64_t values = 1);
    std::uint64_t appendTextPart(std::string_view text, OutputBytes& target, TextSoFar& soFar,
                                 std::uint64_t& undecodable);
    void appendPieces(dbf::TableReader& table, std::size_t column, const dbf::Value& first, OutputBytes& target,
                      OutputBytes& bytes, const PieceBreak* between);
    void handOn(OutputBytes& bytes, const PieceBreak& between);
    bool appendShortValue(const dbf::Value& value, OutputBytes& target) const;
    void appendDelimiter(OutputBytes& target) const {
        if (delimiter_.size() == 1) {
            target.push_back(delimiter_[0]);  // the usual delimiter, without a call to copy it
        } else {
            target.append(delimiter_);
        }
    }
    void endLine(OutputBytes& bytes);

    const TextSettings& text_;
    OutputEncoding encoding_;
    std::vector<std::size_t> columns_;
    std::vector<dbf::StoredPlace> places_;  // per column: where its text lies, when taken from the record
    bool trim_;
    bool lineFeedOnly_;
    bool deletedColumn_;
    int outCodePage_;
    bool direct_ = false;       // assembled in the output's bytes, not in UTF-8
    std::string delimiter_;     // in the bytes the line is assembled in
    CsvFieldText fieldText_;
    std::optional<StoredTextField> storedText_;  // when text comes as stored in a single-byte page
    std::unique_ptr<codepage::TextEncoder> encoder_;
    bool pointSeparator_;       // numbers are written as stored
    bool shortValues_ = false;  // dates, logical values and integers may be written in place
    bool shortValuesAsTheyAre_ = false;  // and the field rule never changes them
    OutputBytes line_;          // the line in UTF-8, when it is encoded as a whole
    std::string valueText_;
    std::string encoded_;
    std::string pieceText_;     // a long memo's piece with the bytes that waited for it
    std::uint64_t replacedInText_ = 0;  // by storedText_
    std::uint64_t replacedByCopies_ = 0;
    std::vector<std::uint64_t> undecodable_;       // per column: values holding bytes storedText_ could not decode
    std::vector<std::uint32_t> firstUndecodable_;  // and the first record of them
    std::vector<std::uint64_t> blanked_;           // per column: values whose delimiters became blanks
    std::vector<std::uint32_t> firstBlanked_;
    std::vector<SqlColumn> sqlColumns_;  // per column when written for a database
    bool hexPrefix_ = false;             // bytes as PostgreSQL reads them
    RefusedValues refused_;
    std::vector<std::size_t> refusedInRecord_;  // counted once the record's line is whole
};

}  // namespace corvane::conversion

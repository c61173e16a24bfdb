#include "conversion/record_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "conversion/delimiter_text.h"
#include "conversion/value_text.h"
#include "codepage/code_page_ids.h"
#include "codepage/text_decoder.h"
#include "util/ascii_text.h"
#include "util/utf8.h"

namespace corvane::conversion {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDeletedColumnName = "_DELETED";

// The delimiter in the bytes of single-byte page `codePage`, when it comes back unchanged from the
// trip into the page: otherwise the field rule would match a different text than the user chose.
std::optional<std::string> delimiterInPage(std::string_view delimiter, int codePage, codepage::TextEncoder& encoder) {
    std::string encoded;
    encoder.encode(delimiter, encoded);
    std::string back;
    codepage::TextDecoder::create(codePage)->decode(encoded, back);
    if (back != delimiter) return std::nullopt;
    return encoded;
}

// Text without its trailing blanks (and NUL bytes, which are dropped anyway), eight bytes at a time:
// fixed-width fields are often padded far.
std::string_view withoutTrailingBlanks(std::string_view text) {
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
    std::size_t n = text.size();
    for (; n >= 8; n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + n - 8, 8);
        // A blank or a NUL is the only byte that is a blank with bit 0x20 set.
        if (const std::uint64_t other = (word | kEightBlanks) ^ kEightBlanks) {
            // The last byte in memory that is not a blank ends the text.
            const int blanks = std::endian::native == std::endian::little ? std::countl_zero(other) / 8
                                                                           : std::countr_zero(other) / 8;
            return text.substr(0, n - static_cast<std::size_t>(blanks));
        }
    }
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return text.substr(0, n);
}

// How much of `text` the field rule can turn into the line before the text after it is known: up to
// where the delimiter, which the rule looks for once line breaks and NUL bytes are dropped, could
// begin and run on past the end.
std::size_t decidedLength(std::string_view text, std::string_view delimiter) {
    const auto dropped = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    std::size_t i = 0;
    while (i < text.size()) {
        if (dropped(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i, k = 0;
        while (k < delimiter.size() && j < text.size()) {
            if (dropped(text[j])) {
                ++j;
            } else if (text[j] == delimiter[k]) {
                ++j;
                ++k;
            } else {
                break;
            }
        }
        if (k == delimiter.size()) {
            i = j;
        } else if (j == text.size()) {
            return i;
        } else {
            ++i;
        }
    }
    return i;
}

// Every run of line breaks and NUL bytes in `text` as one line feed (or nothing, without a line
// break): the field rule makes the same of it, and text waiting for the next piece stays short.
void collapseLineBreaks(std::string& text) {
    std::size_t to = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\r' && text[i] != '\n' && text[i] != '\0') {
            text[to++] = text[i++];
            continue;
        }
        bool lineBreak = false;
        for (; i < text.size() && (text[i] == '\r' || text[i] == '\n' || text[i] == '\0'); ++i)
            lineBreak = lineBreak || text[i] != '\0';
        if (lineBreak) text[to++] = '\n';
    }
    text.resize(to);
}

}  // namespace

RecordLines::RecordLines(dbf::TableReader& table, const TextSettings& text, const LineChoices& choices,
                         std::vector<std::size_t> columns)
    : text_(text),
      encoding_(choices.encoding),
      columns_(std::move(columns)),
      trim_(choices.trim),
      lineFeedOnly_(choices.lineFeedOnly),
      deletedColumn_(choices.deletedColumn),
      outCodePage_(OutputCodePage(choices.encoding, text)),
      delimiter_(choices.delimiter),
      fieldText_(choices.delimiter, choices.quoting, choices.keepLineBreaks),
      encoder_(codepage::TextEncoder::create(outCodePage_)),
      pointSeparator_(text.locale.decimalSeparator() == ".") {
    const std::string_view delimiter = choices.delimiter;
    const Quoting quoting = choices.quoting;
    const bool keep = choices.keepLineBreaks;
    const int storedPage = table.codePage();
    // Where the output's bytes hold the delimiter, lines are put together in them directly.
    std::optional<std::string> inOutput;
    if (outCodePage_ == codepage::kUtf8CodePage) {
        inOutput = std::string(delimiter);
    } else if (!codepage::isMultiByteCodePage(outCodePage_)) {
        inOutput = delimiterInPage(delimiter, outCodePage_, *encoder_);
    }
    if (inOutput) storedText_ = StoredTextField::create(storedPage, outCodePage_, delimiter, quoting, keep);
    direct_ = storedText_.has_value();
    if (!storedText_ && outCodePage_ != codepage::kUtf8CodePage)
        storedText_ = StoredTextField::create(storedPage, codepage::kUtf8CodePage, delimiter, quoting, keep);
    // Without a table: text decoded into UTF-8, or the stored bytes of a table in the output's own
    // page with the field rule applied to them (a delimiter of several characters).
    const bool ownPage = storedPage == outCodePage_ && outCodePage_ != codepage::kUtf8CodePage;
    if (!storedText_ && inOutput && (outCodePage_ == codepage::kUtf8CodePage || ownPage)) direct_ = true;
    if (direct_) {
        delimiter_ = *inOutput;
        fieldText_ = CsvFieldText(delimiter_, quoting, keep);
    }
    // Short values written in place are ASCII, the same bytes in every output page.
    shortValues_ = direct_ && text.locale.writesAsciiOnly();
    if (shortValues_) {
        // What integers, logical values and fixed-width dates and times are made of; when the field
        // rule changes none of these bytes, no such value needs a look.
        std::string bytes = "0123456789-TrueFals ";
        char sample[TextLocale::kFixedWidth];
        if (char* end = text.locale.writeFixedDate(1999, 12, 31, sample)) bytes.append(sample, end);
        if (char* end = text.locale.writeFixedTime(23, 59, 59, sample)) bytes.append(sample, end);
        shortValuesAsTheyAre_ = !fieldText_.looksAtAnyOf(bytes);
    }
    if (storedText_ || (direct_ && ownPage)) {
        table.deliverStoredText(true);
        // Text fields are then taken from the record as they lie, without a call per value.
        for (const std::size_t column : columns_)
            places_.push_back(table.storedTextPlace(column).value_or(dbf::StoredPlace{}));
    }
    places_.resize(columns_.size());
    undecodable_.resize(columns_.size());
    firstUndecodable_.resize(columns_.size());
    blanked_.resize(columns_.size());
    firstBlanked_.resize(columns_.size());
}

RecordLines::RecordLines(const RecordLines& other)
    : text_(other.text_),
      encoding_(other.encoding_),
      columns_(other.columns_),
      places_(other.places_),
      trim_(other.trim_),
      lineFeedOnly_(other.lineFeedOnly_),
      deletedColumn_(other.deletedColumn_),
      outCodePage_(other.outCodePage_),
      direct_(other.direct_),
      delimiter_(other.delimiter_),
      fieldText_(other.fieldText_),
      storedText_(other.storedText_),
      encoder_(codepage::TextEncoder::create(outCodePage_)),
      pointSeparator_(other.pointSeparator_),
      shortValues_(other.shortValues_),
      shortValuesAsTheyAre_(other.shortValuesAsTheyAre_),
      undecodable_(columns_.size()),
      firstUndecodable_(columns_.size()),
      blanked_(columns_.size()),
      firstBlanked_(columns_.size()),
      sqlColumns_(other.sqlColumns_),
      hexPrefix_(other.hexPrefix_),
      refused_{std::vector<std::uint64_t>(other.refused_.count.size()),
               std::vector<std::uint32_t>(other.refused_.count.size())} {}

std::uint64_t RecordLines::replaced() const {
    return encoder_->replaced() + replacedInText_ + replacedByCopies_;
}

void RecordLines::addReplacementsOf(const RecordLines& copy) {
    replacedByCopies_ += copy.replaced();
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (copy.undecodable_[k] != 0) noteUndecodable(k, copy.firstUndecodable_[k], copy.undecodable_[k]);
        if (copy.blanked_[k] != 0) noteBlanked(k, copy.firstBlanked_[k], copy.blanked_[k]);
    }
    refused_.add(copy.refused_);
}

void RecordLines::noteBlanked(std::size_t column, std::uint32_t record, std::uint64_t values) {
    std::uint32_t& first = firstBlanked_[column];
    if (blanked_[column] == 0 || record < first) first = record;
    blanked_[column] += values;
}

std::vector<std::string> RecordLines::blankedWarnings(const std::vector<dbf::Field>& fields) const {
    std::vector<std::string> warnings;
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (blanked_[k] == 0) continue;
        const bool one = blanked_[k] == 1;
        warnings.push_back("field " + fields[columns_[k]].name + ": " + std::to_string(blanked_[k]) +
                           (one ? " value holds" : " values hold") + " the delimiter, which became a blank without quotes (first in record " +
                           std::to_string(firstBlanked_[k]) + "); quoting keeps " + (one ? "it" : "them"));
    }
    return warnings;
}

void RecordLines::noteUndecodable(std::size_t column, std::uint32_t record, std::uint64_t values) {
    std::uint32_t& first = firstUndecodable_[column];
    if (undecodable_[column] == 0 || record < first) first = record;
    undecodable_[column] += values;
}

void RecordLines::reportUndecodable(dbf::TableReader& table) const {
    for (std::size_t k = 0; k < columns_.size(); ++k)
        table.addUndecodable(columns_[k], undecodable_[k], firstUndecodable_[k]);
}

void RecordLines::writeForDatabase(const dbf::TableReader& table, Database database) {
    sqlColumns_.clear();
    if (database == Database::None) return;
    for (const std::size_t column : columns_) sqlColumns_.push_back(sqlColumnOf(table.fields()[column], table.version()));
    hexPrefix_ = database == Database::PostgreSql;
    refused_.count.assign(columns_.size(), 0);
    refused_.firstRecord.assign(columns_.size(), 0);
}

std::vector<std::string> RecordLines::databaseWarnings(const std::vector<dbf::Field>& fields) const {
    return refused_.warnings(fields, columns_, sqlColumns_);
}

std::uint64_t RecordLines::appendUtf8(std::string_view utf8, bool ascii, OutputBytes& target, bool enclose,
                                      TextSoFar* soFar) {
    // ASCII is the same in every output page here: no encoding pass needed.
    if (!direct_ || outCodePage_ == codepage::kUtf8CodePage || ascii) return fieldText_.append(utf8, target, enclose, soFar);
    encoded_.clear();
    encoder_->encode(utf8, encoded_);
    return fieldText_.append(encoded_, target, enclose, soFar);
}

void RecordLines::endLine(OutputBytes& bytes) {
    if (!direct_) {
        encoded_.clear();
        encoder_->encode(line_.view(), encoded_);
        bytes.append(encoded_);
        line_.clear();
    }
    char* end = bytes.room(2);
    if (!lineFeedOnly_) *end++ = '\r';
    *end++ = '\n';
    bytes.setEnd(end);
}

void RecordLines::appendHeader(const std::vector<dbf::Field>& fields, OutputBytes& bytes, bool names) {
    if (encoding_ == OutputEncoding::Utf8WithBom) bytes.append(kUtf8ByteOrderMark);
    if (!names) return;
    OutputBytes& target = direct_ ? bytes : line_;
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (k != 0) appendDelimiter(target);
        const std::string& name = fields[columns_[k]].name;
        appendUtf8(name, util::isAscii(name), target);
    }
    if (deletedColumn_) {
        if (!columns_.empty()) appendDelimiter(target);
        appendUtf8(kDeletedColumnName, true, target);
    }
    endLine(bytes);
}

// Dates and date-times of a fixed layout, logical values and integers are written in place in the
// line and stay there when the field rule leaves them as they are; false: not done, the general way
// then.
bool RecordLines::appendShortValue(const dbf::Value& value, OutputBytes& target) const {
    char* const start = target.room(kShortValueRoom + 2);  // and the quotes
    char* const text = start + (fieldText_.quotes() ? 1 : 0);
    char* end = writeShortValue(value, text_.locale, text);
    if (end == nullptr ||
        (!shortValuesAsTheyAre_ && !fieldText_.leavesUnchanged(text, static_cast<std::size_t>(end - text))))
        return false;
    if (fieldText_.quotes()) {
        *start = '"';
        *end++ = '"';
    }
    target.setEnd(end);
    return true;
}

// A text value as stored, for the table to turn into the line's bytes; or already in them: UTF-8,
// or the stored bytes of the output's page, where a blank is the byte 0x20 as well.
// Adds to `undecodable` how many stored bytes could not be decoded.
inline std::uint64_t RecordLines::appendText(std::string_view text, OutputBytes& target, std::uint64_t& undecodable) {
    if (trim_) text = withoutTrailingBlanks(text);
    if (storedText_) {
        std::uint64_t blanked = 0;
        undecodable += storedText_->append(text, target, replacedInText_, true, nullptr, &blanked);
        return blanked;
    }
    return fieldText_.append(text, target);
}

// Part of a text that comes in pieces, without the quotes around it.
std::uint64_t RecordLines::appendTextPart(std::string_view text, OutputBytes& target, TextSoFar& soFar,
                                          std::uint64_t& undecodable) {
    if (storedText_) {
        std::uint64_t blanked = 0;
        undecodable += storedText_->append(text, target, replacedInText_, false, &soFar, &blanked);
        return blanked;
    }
    return fieldText_.append(text, target, false, &soFar);
}

// The line so far goes on to the output, so a long memo is never held whole.
void RecordLines::handOn(OutputBytes& bytes, const PieceBreak& between) {
    if (!direct_) {
        encoded_.clear();
        encoder_->encode(line_.view(), encoded_);
        bytes.append(encoded_);
        line_.clear();
    }
    between(bytes);
}

void RecordLines::appendPieces(dbf::TableReader& table, std::size_t column, const dbf::Value& first,
                               OutputBytes& target, OutputBytes& bytes, const PieceBreak* between) {
    if (between == nullptr) {
        line_.clear();
        refusedInRecord_.clear();  // the record is written again by a caller that takes long values
        throw LongValue();
    }
    const bool quotes = fieldText_.quotesPieces();
    if (quotes) target.push_back('"');
    const bool text = first.kind == dbf::ValueKind::Text;
    if (hexPrefix_ && !text) target.append(std::string_view("\\x"));
    // Unquoted, a delimiter of several bytes may be split between two pieces: the last bytes of a
    // piece wait for the next one. So does a run of line breaks at a piece's end, which becomes a
    // blank or nothing by what follows it. Trimmed, blanks wait until some text follows them.
    const bool holdDelimiter = text && fieldText_.blanksDelimiter() && delimiter_.size() > 1;
    const bool holdBreaks = text && !fieldText_.keepsLineBreaks();
    std::size_t blanks = 0;
    std::string waiting;
    std::uint64_t undecodable = 0;
    std::uint64_t blanked = 0;
    TextSoFar soFar = TextSoFar::Nothing;
    const auto appendPart = [&](std::string_view part) {
        if (trim_) {
            const std::string_view kept = withoutTrailingBlanks(part);
            if (!kept.empty()) {
                static const std::string kBlanks(4096, ' ');
                // A long run of them goes on to the output as it is written, as the pieces do.
                for (; blanks != 0; blanks -= std::min(blanks, kBlanks.size())) {
                    blanked += appendTextPart(std::string_view(kBlanks).substr(0, std::min(blanks, kBlanks.size())),
                                              target, soFar, undecodable);
                    handOn(bytes, *between);
                }
                blanked += appendTextPart(kept, target, soFar, undecodable);
                blanks = 0;
            }
            for (const char c : part.substr(kept.size())) blanks += c == ' ';
        } else {
            blanked += appendTextPart(part, target, soFar, undecodable);
        }
    };
    const auto isBreak = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    std::string_view piece = first.text;
    for (bool more = true; more; more = table.nextPiece(piece)) {
        if (!text) {
            valueText_.clear();
            dbf::Value bytesPiece;
            bytesPiece.kind = dbf::ValueKind::Bytes;
            bytesPiece.text = piece;
            appendValueText(bytesPiece, text_.locale, valueText_);
            appendUtf8(valueText_, true, target, false);
        } else if (!holdDelimiter && !holdBreaks) {
            appendPart(piece);
        } else {
            pieceText_.assign(waiting);
            pieceText_.append(piece);
            std::size_t cut = holdDelimiter ? decidedLength(pieceText_, delimiter_) : pieceText_.size();
            // A line in UTF-8 is encoded as it goes: never between the bytes of one character.
            while (!direct_ && cut > 0 && cut < pieceText_.size() &&
                   util::isUtf8Continuation(static_cast<unsigned char>(pieceText_[cut])))
                --cut;
            // A part never ends in line breaks: what follows them decides what they become. The
            // character before them is known to the next part from the line.
            if (holdBreaks)
                while (cut > 0 && isBreak(pieceText_[cut - 1])) --cut;
            waiting.assign(pieceText_, cut);
            if (holdBreaks) collapseLineBreaks(waiting);
            appendPart(std::string_view(pieceText_).substr(0, cut));
        }
        handOn(bytes, *between);
    }
    if (!waiting.empty()) appendPart(waiting);
    if (quotes) target.push_back('"');
    if (undecodable != 0) noteUndecodable(column, table.recordPosition());
    if (blanked != 0) noteBlanked(column, table.recordPosition());
}

void RecordLines::appendRecord(dbf::TableReader& table, OutputBytes& bytes, const PieceBreak* between) {
    // Straight into the output's bytes, or into a line in UTF-8 that is encoded as a whole.
    OutputBytes& target = direct_ ? bytes : line_;
    const bool localeAscii = text_.locale.writesAsciiOnly();
    const unsigned char* record = table.currentRecord();
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (k != 0) appendDelimiter(target);
        std::uint64_t blanked = 0;
        if (const dbf::StoredPlace place = places_[k]; place.length != 0) {
            std::uint64_t undecodable = 0;
            blanked = appendText(std::string_view(reinterpret_cast<const char*>(record) + place.offset, place.length),
                                 target, undecodable);
            if (undecodable != 0) noteUndecodable(k, table.recordPosition());
            if (blanked != 0) noteBlanked(k, table.recordPosition());
            continue;
        }
        const dbf::Value value = table.value(columns_[k]);
        if (!sqlColumns_.empty() && (value.kind == dbf::ValueKind::Null || !fitsSqlColumn(sqlColumns_[k], value))) {
            if (value.kind != dbf::ValueKind::Null) refusedInRecord_.push_back(k);
            continue;  // NULL, as a database's CSV import reads an empty field without quotes
        }
        if (value.continues) {
            appendPieces(table, k, value, target, bytes, between);
        } else if (value.kind == dbf::ValueKind::Text) {
            std::uint64_t undecodable = 0;
            blanked = appendText(value.text, target, undecodable);
            if (undecodable != 0) noteUndecodable(k, table.recordPosition());
        } else if (value.kind == dbf::ValueKind::Number && pointSeparator_) {
            blanked = fieldText_.append(value.text, target);  // written as stored
        } else if (!(shortValues_ && appendShortValue(value, target))) {
            // Numbers, dates, logical values and hexadecimal are ASCII unless the locale's own
            // texts are not.
            valueText_.clear();
            if (hexPrefix_ && value.kind == dbf::ValueKind::Bytes) valueText_.assign("\\x");
            appendValueText(value, text_.locale, valueText_);
            blanked = appendUtf8(valueText_, localeAscii, target);
        }
        if (blanked != 0) noteBlanked(k, table.recordPosition());
    }
    if (deletedColumn_) {
        if (!columns_.empty()) appendDelimiter(target);
        appendUtf8(record[0] == '*' ? "True" : "False", true, target);
    }
    endLine(bytes);
    if (!refusedInRecord_.empty()) {
        for (const std::size_t k : refusedInRecord_) refused_.note(k, table.recordPosition());
        refusedInRecord_.clear();
    }
}

}  // namespace corvane::conversion

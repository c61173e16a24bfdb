#include "conversion/record_lines.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "conversion/value_text.h"
#include "dbf/code_page_ids.h"
#include "dbf/text_decoder.h"
#include "util/ascii_text.h"

namespace corvane::conversion {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

int codePageFor(OutputEncoding encoding, const TextSettings& text) {
    switch (encoding) {
    case OutputEncoding::System: return text.systemCodePage;
    case OutputEncoding::Windows: return text.windowsCodePage;
    case OutputEncoding::Utf8:
    case OutputEncoding::Utf8WithBom: break;
    }
    return dbf::kUtf8CodePage;
}

// Whether lines can be assembled in the output's bytes, and the delimiter in those bytes.
bool chooseDirect(dbf::TableReader& table, int outCodePage, std::string& delimiter, TextEncoder& encoder) {
    if (outCodePage == dbf::kUtf8CodePage) return true;
    if (table.codePage() != outCodePage || dbf::isMultiByteCodePage(outCodePage)) return false;
    // The delimiter must survive the trip into the page unchanged, or the field rule would match a
    // different text than the user chose.
    std::string encoded;
    encoder.encode(delimiter, encoded);
    std::string back;
    dbf::TextDecoder::create(outCodePage)->decode(encoded, back);
    if (back != delimiter) return false;
    table.deliverStoredText(true);
    delimiter = std::move(encoded);
    return true;
}

// Text without its trailing blanks, eight bytes at a time: fixed-width fields are often padded far.
std::string_view withoutTrailingBlanks(std::string_view text) {
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
    std::size_t n = text.size();
    for (; n >= 8; n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + n - 8, 8);
        if (const std::uint64_t other = word ^ kEightBlanks) {
            // The last byte in memory that is not a blank ends the text.
            const int blanks = std::endian::native == std::endian::little ? std::countl_zero(other) / 8
                                                                           : std::countr_zero(other) / 8;
            return text.substr(0, n - static_cast<std::size_t>(blanks));
        }
    }
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

}  // namespace

RecordLines::RecordLines(dbf::TableReader& table, const TextSettings& text, OutputEncoding encoding,
                         std::string_view delimiter, bool encloseInQuotes, std::vector<std::size_t> columns, bool trim)
    : text_(text),
      encoding_(encoding),
      columns_(std::move(columns)),
      trim_(trim),
      outCodePage_(codePageFor(encoding, text)),
      delimiter_(delimiter),
      fieldText_(std::string(delimiter), encloseInQuotes),
      encoder_(TextEncoder::create(outCodePage_)) {
    direct_ = chooseDirect(table, outCodePage_, delimiter_, *encoder_);
    fieldText_ = CsvFieldText(delimiter_, encloseInQuotes);
}

RecordLines::RecordLines(const RecordLines& other)
    : text_(other.text_),
      encoding_(other.encoding_),
      columns_(other.columns_),
      trim_(other.trim_),
      outCodePage_(other.outCodePage_),
      direct_(other.direct_),
      delimiter_(other.delimiter_),
      fieldText_(other.fieldText_),
      encoder_(TextEncoder::create(outCodePage_)) {}

std::uint64_t RecordLines::replaced() const {
    return encoder_->replaced() + replacedByCopies_;
}

void RecordLines::addReplacementsOf(const RecordLines& copy) {
    replacedByCopies_ += copy.replaced();
}

void RecordLines::appendUtf8(std::string_view utf8, bool ascii, std::string& target) {
    // ASCII is the same in every output page here: no encoding pass needed.
    if (!direct_ || outCodePage_ == dbf::kUtf8CodePage || ascii) {
        fieldText_.append(utf8, target);
    } else {
        encoded_.clear();
        encoder_->encode(utf8, encoded_);
        fieldText_.append(encoded_, target);
    }
}

void RecordLines::endLine(std::string& bytes) {
    if (!direct_) {
        encoder_->encode(line_, bytes);
        line_.clear();
    }
    bytes.append("\r\n");
}

void RecordLines::appendHeader(const std::vector<dbf::Field>& fields, std::string& bytes) {
    if (encoding_ == OutputEncoding::Utf8WithBom) bytes.append(kUtf8ByteOrderMark);
    std::string& target = direct_ ? bytes : line_;
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (k) target.append(delimiter_);
        const std::string& name = fields[columns_[k]].name;
        appendUtf8(name, util::isAscii(name), target);
    }
    endLine(bytes);
}

void RecordLines::appendRecord(dbf::TableReader& table, std::string& bytes) {
    // Text that is UTF-8 goes into the line in the output's bytes: as it is for UTF-8 output,
    // encoded first otherwise.
    std::string& target = direct_ ? bytes : line_;
    const bool localeAscii = text_.locale.writesAsciiOnly();
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (k) target.append(delimiter_);
        const dbf::Value value = table.value(columns_[k]);
        if (value.kind == dbf::ValueKind::Text) {
            // Already in the line's encoding: UTF-8, or the stored bytes of the output's page,
            // where a blank is the byte 0x20 as well.
            fieldText_.append(trim_ ? withoutTrailingBlanks(value.text) : value.text, target);
        } else {
            // Numbers, dates, logical values and hexadecimal are ASCII unless the locale's own
            // texts are not.
            valueText_.clear();
            appendValueText(value, text_.locale, valueText_);
            appendUtf8(valueText_, localeAscii, target);
        }
    }
    endLine(bytes);
}

}  // namespace corvane::conversion

#include "conversion/create_csv.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>

#include "conversion/csv_field_text.h"
#include "conversion/output_file.h"
#include "conversion/text_encoder.h"
#include "conversion/value_text.h"
#include "dbf/code_page_ids.h"
#include "dbf/table_reader.h"
#include "dbf/text_decoder.h"
#include "util/ascii_text.h"
#include "util/utf8_path.h"

namespace corvane::conversion {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A table whose database container is missing is recognised by the failure's number and words.
bool isMissingContainer(const dbf::TableError& error) {
    const std::string_view description = error.what();
    return std::llabs(error.number()) == 2147467259LL && description.find("Cannot open file") != std::string_view::npos &&
           description.find(".dbc") != std::string_view::npos;
}

int outputCodePage(conversion::OutputEncoding encoding, const TextSettings& text) {
    switch (encoding) {
    case conversion::OutputEncoding::System: return text.systemCodePage;
    case conversion::OutputEncoding::Windows: return text.windowsCodePage;
    case conversion::OutputEncoding::Utf8:
    case conversion::OutputEncoding::Utf8WithBom: break;
    }
    return dbf::kUtf8CodePage;
}

// Nothing is lost without a word: how many characters the output page could not hold.
std::string replacementWarning(std::uint64_t replaced, int codePage) {
    const bool one = replaced == 1;
    return std::to_string(replaced) + (one ? " character" : " characters") + " could not be written in " +
           dbf::codePageDisplayName(codePage) + " and became \"?\"; UTF-8 keeps " + (one ? "it" : "them");
}

// "Processing: orders.dbf (12)", built in place so a record costs no allocation.
class ProgressText {
public:
    explicit ProgressText(std::string_view displayName) {
        text_.reserve(displayName.size() + 32);
        text_.append("Processing: ").append(displayName).append(" (");
        prefix_ = text_.size();
    }
    std::string_view forRecord(std::int32_t number) {
        text_.resize(prefix_);
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        text_.append(digits, end).push_back(')');
        return text_;
    }

private:
    std::string text_;
    std::size_t prefix_ = 0;
};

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

// How lines are put together. Directly in the output's bytes when the output is UTF-8, or when it is
// the table's own single-byte code page (text then needs no decoding at all); otherwise in UTF-8,
// encoded line by line.
struct LineAssembly {
    bool direct = false;
    std::string delimiter;  // in the bytes the line is assembled in
};

LineAssembly chooseAssembly(dbf::TableReader& table, int outCodePage, std::string_view delimiter, TextEncoder& encoder) {
    LineAssembly assembly{false, std::string(delimiter)};
    if (outCodePage == dbf::kUtf8CodePage) {
        assembly.direct = true;
        return assembly;
    }
    if (table.codePage() != outCodePage || dbf::isMultiByteCodePage(outCodePage)) return assembly;
    // The delimiter must survive the trip into the page unchanged, or the field rule would match a
    // different text than the user chose.
    std::string encoded;
    encoder.encode(delimiter, encoded);
    std::string back;
    dbf::TextDecoder::create(outCodePage)->decode(encoded, back);
    if (back != delimiter) return assembly;
    table.deliverStoredText(true);
    assembly.direct = true;
    assembly.delimiter = std::move(encoded);
    return assembly;
}

}  // namespace

std::string OutputPathFor(std::string_view sourcePath, const conversion::ConversionOptions& options, char separator) {
    const std::string baseName = RemoveExtension(GetFileName(sourcePath, separator));
    std::string folder;
    switch (options.saveLocation) {
    case conversion::SaveLocation::ToFolder: folder = options.outputFolder; break;
    case conversion::SaveLocation::BesideSource: folder = GetFolderPath(sourcePath, separator); break;
    case conversion::SaveLocation::None: return {};
    case conversion::SaveLocation::StandardOutput: return std::string(kStandardOutputPath);
    }
    return CleanPath(folder + separator + baseName + ".csv", separator);
}

dbf::ReadOptions TableReadOptions(const TextSettings& text) {
    dbf::ReadOptions readOptions;
    readOptions.ansiCodePage = text.windowsCodePage;
    readOptions.codePageOverride = text.sourceCodePageOverride;
    readOptions.salvage = text.salvage;
    return readOptions;
}

std::vector<std::size_t> ChosenColumns(const std::vector<dbf::Field>& fields, const std::vector<std::string>& names) {
    std::vector<std::size_t> columns;
    if (names.empty()) {
        columns.resize(fields.size());
        std::iota(columns.begin(), columns.end(), std::size_t{0});
        return columns;
    }
    for (const std::string& name : names) {
        std::size_t j = 0;
        while (j < fields.size() && !util::equalsIgnoringAsciiCase(fields[j].name, name)) ++j;
        if (j == fields.size()) {
            std::string known;
            for (const auto& f : fields) known += (known.empty() ? "" : ", ") + f.name;
            throw std::invalid_argument("the table has no field " + name + "; its fields are " + known);
        }
        columns.push_back(j);
    }
    return columns;
}

ConversionResult CreateCSVFromDBF(std::string sourcePath, std::string_view delimiter, std::string_view displayName,
                                  bool encloseInQuotes, ConversionEnvironment& environment) {
    ConversionResult result;
    const conversion::ConversionOptions options = environment.conversionOptions();
    const TextSettings& text = environment.textSettings();
    result.outputPath = OutputPathFor(sourcePath, options);

    std::unique_ptr<dbf::TableReader> table;
    try {
        table = dbf::TableReader::open(util::pathFromUtf8(sourcePath), TableReadOptions(text));
        result.codePage = dbf::codePageDisplayName(table->codePage()) + " (" + table->codePageSource() + ")";
        environment.tableOpened(table->layout().fileRecords);
    } catch (const dbf::TableError& e) {
        result.reason = e.what();
        if (isMissingContainer(e)) {
            environment.showMessage(kContainerMissingMessage);
            result.status = ConversionStatus::ContainerMissing;
        }
        return result;
    } catch (const std::exception& e) {
        result.reason = GetFileName(sourcePath) + ": " + e.what();
        return result;
    }

    std::string replacementNote;
    try {
        const std::vector<std::size_t> columns = ChosenColumns(table->fields(), options.fieldNames);
        OutputFile out(result.outputPath, sourcePath);
        const int outCodePage = outputCodePage(options.encoding, text);
        auto encoder = TextEncoder::create(outCodePage);
        const LineAssembly assembly = chooseAssembly(*table, outCodePage, delimiter, *encoder);
        const CsvFieldText fieldText(assembly.delimiter, encloseInQuotes);
        std::string& bytes = out.buffer();
        std::string line;      // the line in UTF-8, when it is encoded as a whole
        std::string valueText;
        std::string encoded;
        if (options.encoding == conversion::OutputEncoding::Utf8WithBom) bytes.append(kUtf8ByteOrderMark);

        // Text that is UTF-8 goes into the line in the output's bytes: as it is for UTF-8 output,
        // encoded first otherwise.
        std::string& target = assembly.direct ? bytes : line;
        const bool localeAscii = text.locale.writesAsciiOnly();
        auto appendUtf8 = [&](std::string_view utf8, bool ascii) {
            // ASCII is the same in every output page here: no encoding pass needed.
            if (!assembly.direct || outCodePage == dbf::kUtf8CodePage || ascii) {
                fieldText.append(utf8, target);
            } else {
                encoded.clear();
                encoder->encode(utf8, encoded);
                fieldText.append(encoded, target);
            }
        };
        auto endLine = [&] {
            if (!assembly.direct) {
                encoder->encode(line, bytes);
                line.clear();
            }
            bytes.append("\r\n");
            out.flushIfFull();
        };

        const auto& fields = table->fields();
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (k) target.append(assembly.delimiter);
            const std::string& name = fields[columns[k]].name;
            appendUtf8(name, util::isAscii(name));
        }
        endLine();

        ProgressText progress(displayName);
        std::int32_t recordNumber = 1;
        while (result.records < options.recordLimit && table->next()) {
            environment.setProgressText(progress.forRecord(recordNumber));
            environment.pumpEvents();
            for (std::size_t k = 0; k < columns.size(); ++k) {
                if (k) target.append(assembly.delimiter);
                const dbf::Value value = table->value(columns[k]);
                if (value.kind == dbf::ValueKind::Text) {
                    // Already in the line's encoding: UTF-8, or the stored bytes of the output's page,
                    // where a blank is the byte 0x20 as well.
                    fieldText.append(options.trimTrailingBlanks ? withoutTrailingBlanks(value.text) : value.text, target);
                } else {
                    // Numbers, dates, logical values and hexadecimal are ASCII unless the locale's
                    // own texts are not.
                    valueText.clear();
                    appendValueText(value, text.locale, valueText);
                    appendUtf8(valueText, localeAscii);
                }
            }
            endLine();
            ++result.records;
            ++recordNumber;
        }
        out.commit();
        result.status = ConversionStatus::Converted;
        if (encoder->replaced() != 0) replacementNote = replacementWarning(encoder->replaced(), outCodePage);
    } catch (const ConversionCancelled& e) {
        result.status = ConversionStatus::Cancelled;
        result.reason = e.what();
        result.records = 0;
    } catch (const dbf::TableError& e) {
        result.reason = e.what();
        result.records = 0;
    } catch (const std::exception& e) {
        result.reason = GetFileName(sourcePath) + ": " + e.what();
        result.records = 0;
    }
    result.warnings = table->warnings();
    if (!replacementNote.empty()) result.warnings.push_back(std::move(replacementNote));
    if (result.status == ConversionStatus::Converted) {
        try {
            environment.pumpEvents();
        } catch (const ConversionCancelled&) {
            // The file is complete; the run that called us notices the cancellation on its own.
        }
    }
    return result;
}

}  // namespace corvane::conversion

/*
 * Converts one table into a CSV file and reports the outcome in a ConversionResult instead of
 * throwing. CreateCSVFromDBF opens the table with TableReadOptions, picks columns with
 * ChosenColumns, and sets up RecordLines for the line format and OutputFile for the path from
 * OutputPathFor. It then writes the header and the records, either one by one or in ranges.
 * Options are read from the environment once at the start, and pumpEvents is called throughout, so
 * a cancellation arrives as ConversionCancelled. Reader warnings are always returned; the line
 * writer's notes are added only when the records were all written.
 */
#include "conversion/create_csv.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>

#include "conversion/busy_cores.h"
#include "conversion/output_file.h"
#include "conversion/record_lines.h"
#include "conversion/record_ranges.h"
#include "codepage/code_page_ids.h"
#include "dbf/table_reader.h"
#include "util/ascii_text.h"
#include "util/utf8_path.h"

namespace corvane::conversion {

namespace {

// A table whose database container is missing is recognised by the failure's number and words.
bool isMissingContainer(const dbf::TableError& error) {
    const std::string_view description = error.what();
    // llabs accepts the number with either sign. The description must also name both "Cannot open
    // file" and ".dbc".
    return std::llabs(error.number()) == 2147467259LL && description.find("Cannot open file") != std::string_view::npos &&
           description.find(".dbc") != std::string_view::npos;
}

// Nothing is lost without a word: how many characters the output page could not hold.
std::string replacementWarning(std::uint64_t replaced, int codePage) {
    // A count of 1 gives "1 character could not be written in <page> and became "?"; UTF-8 keeps
    // it". Any other count uses "characters" and "them".
    const bool one = replaced == 1;
    return std::to_string(replaced) + (one ? " character" : " characters") + " could not be written in " +
           codepage::codePageDisplayName(codePage) + " and became \"?\"; UTF-8 keeps " + (one ? "it" : "them");
}

// "Processing: orders.dbf (12)", built in place so a record costs no allocation.
class ProgressText {
public:
    explicit ProgressText(std::string_view displayName) {
        text_.reserve(displayName.size() + 32);
        text_.append("Processing: ").append(displayName).append(" (");
        // The number starts at prefix_, and each forRecord call cuts the text back to this point.
        prefix_ = text_.size();
    }
    std::string_view forRecord(std::int32_t number) {
        text_.resize(prefix_);
        // 16 bytes hold any int32 in decimal; the longest, -2147483648, has 11 characters, so
        // to_chars cannot run out of room.
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        text_.append(digits, end).push_back(')');
        // forRecord(12) gives "Processing: orders.dbf (12)". The view points into text_ and is
        // valid only until the next call.
        return text_;
    }

private:
    std::string text_;
    std::size_t prefix_ = 0;
};

}  // namespace

std::string OutputPathFor(std::string_view sourcePath, const conversion::ConversionOptions& options, char separator) {
    const std::string baseName = RemoveExtension(GetFileName(sourcePath, separator));
    std::string folder;
    // Only ToFolder and BesideSource build a path. The switch has no default, so only those two
    // cases reach the final return. For example, ToFolder with folder "out" and source orders.dbf
    // gives CleanPath("out/orders.csv").
    switch (options.saveLocation) {
    case conversion::SaveLocation::ToFolder: folder = options.outputFolder; break;
    case conversion::SaveLocation::BesideSource: folder = GetFolderPath(sourcePath, separator); break;
    case conversion::SaveLocation::None: return {};
    case conversion::SaveLocation::StandardOutput: return std::string(kStandardOutputPath);
    case conversion::SaveLocation::ToFile: return options.outputFile;
    }
    return CleanPath(folder + separator + baseName + ".csv", separator);
}

dbf::ReadOptions TableReadOptions(const TextSettings& text) {
    // includeDeleted is left at its default here; CreateCSVFromDBF sets it from the options
    // itself.
    dbf::ReadOptions readOptions;
    readOptions.ansiCodePage = text.windowsCodePage;
    readOptions.codePageOverride = text.sourceCodePageOverride;
    readOptions.salvage = text.salvage;
    return readOptions;
}

std::vector<std::size_t> ChosenColumns(const std::vector<dbf::Field>& fields, const std::vector<std::string>& names) {
    std::vector<std::size_t> columns;
    // No names means every index from 0 to n-1, in table order.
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
            // Builds "A, B, C" for the message.
            for (const auto& f : fields) known += (known.empty() ? "" : ", ") + f.name;
            throw std::invalid_argument("the table has no field " + name + "; its fields are " + known);
        }
        columns.push_back(j);
    }
    return columns;
}

ConversionResult CreateCSVFromDBF(std::string sourcePath, std::string_view delimiter, std::string_view displayName,
                                  bool encloseInQuotes, ConversionEnvironment& environment) {
    // Counts this conversion as busy until it returns, so other tables see one core fewer idle.
    const BusyCore converting;
    ConversionResult result;
    // Copied once: changes the user makes later do not affect this table.
    const conversion::ConversionOptions options = environment.conversionOptions();
    const TextSettings& text = environment.textSettings();
    // Set before opening, so a table that fails to open still reports its intended output path.
    result.outputPath = OutputPathFor(sourcePath, options);

    std::unique_ptr<dbf::TableReader> table;
    try {
        dbf::ReadOptions readOptions = TableReadOptions(text);
        readOptions.includeDeleted = options.includeDeleted;
        table = dbf::TableReader::open(util::pathFromUtf8(sourcePath), readOptions);
        result.codePage = codepage::codePageDisplayName(table->codePage()) + " (" + table->codePageSource() + ")";
        environment.tableOpened(table->layout().fileRecords);
    } catch (const dbf::TableError& e) {
        result.reason = e.what();
        // Only the missing-container case shows a message box and gets its own status. Every other
        // open failure returns as Failed with its reason.
        if (isMissingContainer(e)) {
            environment.showMessage(kContainerMissingMessage);
            result.status = ConversionStatus::ContainerMissing;
        }
        return result;
    } catch (const std::exception& e) {
        // Generic exceptions are prefixed with the file name so the summary tells which table
        // failed.
        result.reason = GetFileName(sourcePath) + ": " + e.what();
        return result;
    }

    std::string replacementNote;
    std::vector<std::string> blankedNotes;
    std::vector<std::string> databaseNotes;
    try {
        // An unknown field name throws std::invalid_argument here and ends up as a Failed result
        // with the file name in front.
        const std::vector<std::size_t> columns = ChosenColumns(table->fields(), options.fieldNames);
        OutputFile out(result.outputPath, sourcePath);
        LineChoices choices;
        choices.encoding = options.encoding;
        choices.delimiter = delimiter;
        // Quotes off always means Never. With quotes on, quoteOnlyWhenNeeded chooses WhenNeeded
        // over Always.
        choices.quoting = !encloseInQuotes                ? Quoting::Never
                          : options.quoteOnlyWhenNeeded ? Quoting::WhenNeeded
                                                        : Quoting::Always;
        choices.keepLineBreaks = options.keepLineBreaks;
        choices.lineFeedOnly = options.lineFeedOnly;
        choices.trim = options.trimTrailingBlanks;
        choices.deletedColumn = options.includeDeleted;
        RecordLines lines(*table, text, choices, columns);
        lines.writeForDatabase(*table, options.database);
        lines.appendHeader(table->fields(), out.buffer(), options.header);
        out.flushIfFull();

        ProgressText progress(displayName);
        // A long memo goes out piece by piece, and the window stays responsive meanwhile.
        const PieceBreak betweenPieces = [&](OutputBytes&) {
            out.flushIfFull();
            environment.pumpEvents();
        };
        if (shouldSplitIntoRanges(*table)) {
            // A big table: ranges of records formatted on two cores, written in order.
            result.records = writeRecordsInRanges(*table, lines, out, options.recordLimit,
                                                  [&](std::uint64_t done, std::uint64_t records) {
                // Reports once per range: the text names the last record done, and records gives
                // the range's size.
                environment.setRangeProgressText(progress.forRecord(static_cast<std::int32_t>(done)), records);
                environment.pumpEvents();
            }, betweenPieces);
        } else {
            // Stops at the record limit or when next() finds no more records. The default limit is
            // the largest uint64, so in effect no limit. Progress shows the 1-based number of the
            // record about to be written.
            while (result.records < options.recordLimit && table->next()) {
                environment.setProgressText(progress.forRecord(static_cast<std::int32_t>(result.records + 1)));
                environment.pumpEvents();
                // With betweenPieces, a long memo flushes and pumps events between its pieces, so
                // a cancellation can arrive mid-record.
                lines.appendRecord(*table, out.buffer(), &betweenPieces);
                out.flushIfFull();
                ++result.records;
            }
        }
        // Reached only when every record was written without an exception.
        out.commit();
        lines.reportUndecodable(*table);
        blankedNotes = lines.blankedWarnings(table->fields());
        result.status = ConversionStatus::Converted;
        // A count of zero adds no warning.
        if (lines.replaced() != 0) replacementNote = replacementWarning(lines.replaced(), lines.outputCodePage());
        databaseNotes = lines.databaseWarnings(table->fields());
    } catch (const ConversionCancelled& e) {
        result.status = ConversionStatus::Cancelled;
        result.reason = e.what();
        // Every failure resets records to 0, so the summary never counts lines of an unfinished
        // file.
        result.records = 0;
    } catch (const dbf::TableError& e) {
        result.reason = e.what();
        result.records = 0;
    } catch (const std::exception& e) {
        result.reason = GetFileName(sourcePath) + ": " + e.what();
        result.records = 0;
    }
    // table is non-null here because every open failure returned above. Warnings are ordered:
    // reader, replacement, blanked, database.
    result.warnings = table->warnings();
    if (!replacementNote.empty()) result.warnings.push_back(std::move(replacementNote));
    for (std::string& note : blankedNotes) result.warnings.push_back(std::move(note));
    result.warnings.insert(result.warnings.end(), databaseNotes.begin(), databaseNotes.end());
    // A final pump lets a pending cancellation be noticed. It is swallowed so the finished file
    // still counts as Converted.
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

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_environment.h"
#include "conversion/path_text.h"
#include "dbf/table_reader.h"

namespace corvane::conversion {

inline constexpr std::string_view kContainerMissingMessage =
    "Your DBF file is a part of a DBC database. Please include the DBC file in the same folder.";

enum class ConversionStatus { Converted, Failed, ContainerMissing, Cancelled };

// What became of one table, for the run's summary.
struct ConversionResult {
    ConversionStatus status = ConversionStatus::Failed;
    std::string outputPath;
    std::uint64_t records = 0;      // record lines written
    std::string reason;             // why it failed
    std::vector<std::string> warnings;
    std::string codePage;           // the code page the table was read in, and where it came from
};

// The output path of a source: the chosen folder (or the source's own folder), a separator, the
// source's base name and ".csv", tidied by CleanPath. Empty when no save location is chosen.
std::string OutputPathFor(std::string_view sourcePath, const conversion::ConversionOptions& options,
                          char separator = kNativeSeparator);

// How the conversion opens tables, for a front end that opens them itself to check or describe them.
dbf::ReadOptions TableReadOptions(const TextSettings& text);

// The indexes of the columns to write: the fields `names` names (case ignored), in that order; every
// field in table order when `names` is empty. Throws std::invalid_argument naming the first name the
// table lacks and listing the fields it has.
std::vector<std::size_t> ChosenColumns(const std::vector<dbf::Field>& fields, const std::vector<std::string>& names);

// Converts one table into its CSV file: a header line of field names, then one line per record,
// CR LF after every line. The delimiter and quoting come from the arguments only, never from the
// environment's options (front ends derive both from those options, in one place each). Save location,
// output folder, encoding, and the command line's column choice, record limit and trimming are read
// from the environment at the moment of the call.
// Never throws; the result tells what happened.
ConversionResult CreateCSVFromDBF(std::string sourcePath, std::string_view delimiter, std::string_view displayName,
                                  bool encloseInQuotes, ConversionEnvironment& environment);

}  // namespace corvane::conversion

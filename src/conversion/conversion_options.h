#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// The user's choices as the conversion reads them, whichever front end holds them (the options
// panel of the main window, or the command line).
namespace corvane::conversion {

// ToFile: one table into the file `outputFile` names (the command line's -o orders.csv).
enum class SaveLocation { None, ToFolder, BesideSource, StandardOutput, ToFile };
enum class DelimiterChoice { None, Comma, CommaSpace, Semicolon, Tab, OtherText };
// System: the system code page (UTF-8 on a UTF-8 locale). Windows: the Windows code page of the
// user's language, for spreadsheets on Windows.
enum class OutputEncoding { System, Utf8, Utf8WithBom, Windows };
// A database the CSV is loaded into: its nulls and typed columns.
enum class Database { None, PostgreSql, Sqlite };

struct ConversionOptions {
    SaveLocation saveLocation = SaveLocation::BesideSource;
    std::string outputFolder;
    std::string outputFile;
    DelimiterChoice delimiterChoice = DelimiterChoice::Comma;
    std::string otherDelimiter;
    bool encloseInQuotes = true;
    OutputEncoding encoding = OutputEncoding::System;

    // Command-line refinements; the window keeps these defaults.
    bool trimTrailingBlanks = false;       // text values lose their trailing blanks
    std::vector<std::string> fieldNames;   // the columns to write, in this order (case ignored); empty: all
    std::uint64_t recordLimit = std::numeric_limits<std::uint64_t>::max();  // records to write at most
    bool quoteOnlyWhenNeeded = false;  // with quotes on: only a value holding the delimiter, a quote or a line break
    bool keepLineBreaks = false;       // line breaks inside values stay as stored (quotes on)
    bool lineFeedOnly = false;         // LF after each line instead of CR LF
    bool header = true;                // the line of field names first
    bool includeDeleted = false;       // records marked deleted too, with a last column _DELETED
    Database database = Database::None;    // nulls as unquoted empty fields, values a typed column refuses too
};

}  // namespace corvane::conversion

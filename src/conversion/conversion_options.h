#pragma once

#include <string>

// The user's choices as the conversion reads them, whichever front end holds them (the options
// panel of the main window, or the command line).
namespace corvane::conversion {

enum class SaveLocation { None, ToFolder, BesideSource };
enum class DelimiterChoice { None, Comma, CommaSpace, Semicolon, Tab, OtherText };
enum class OutputEncoding { Ansi, Utf8, Utf8WithBom };

struct ConversionOptions {
    SaveLocation saveLocation = SaveLocation::BesideSource;
    std::string outputFolder;
    DelimiterChoice delimiterChoice = DelimiterChoice::Comma;
    std::string otherDelimiter;
    bool encloseInQuotes = true;
    OutputEncoding encoding = OutputEncoding::Ansi;
};

}  // namespace corvane::conversion

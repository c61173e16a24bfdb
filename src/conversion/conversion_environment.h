#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "conversion/text_locale.h"
#include "conversion/conversion_options.h"

namespace corvane::conversion {

// How values become text and which code pages apply: read once per run.
struct TextSettings {
    TextLocale locale = TextLocale::fromName("C");
    int systemCodePage = 1252;   // the locale's character set: output "System"
    int windowsCodePage = 1252;  // of the user's language: output "Windows", and a table naming no page
    int sourceCodePageOverride = 0;  // 0: each table's own code page
    bool salvage = false;            // memos that cannot be read become empty, with a warning
};

// Thrown from pumpEvents() when the user ends the program or the run in the middle of a table.
class ConversionCancelled : public std::runtime_error {
public:
    ConversionCancelled() : std::runtime_error("the conversion was cancelled") {}
};

// What a conversion needs from the front end that runs it: the main window or the command line.
class ConversionEnvironment {
public:
    virtual ~ConversionEnvironment() = default;
    // The user's choices at this moment; the conversion reads them when it starts a file.
    virtual conversion::ConversionOptions conversionOptions() = 0;
    virtual const TextSettings& textSettings() = 0;
    // The progress text ("Processing: orders.dbf (12)"), set for every record.
    virtual void setProgressText(std::string_view text) = 0;
    // The same for a range of `records` records at once, the text naming the last of them; a big
    // table converted on several cores reports this way.
    virtual void setRangeProgressText(std::string_view text, std::uint64_t records) {
        (void)records;
        setProgressText(text);
    }
    // A table is open and its file holds this many records, deleted ones included: for a front end
    // that shows how far a table has come.
    virtual void tableOpened(std::uint64_t /*records*/) {}
    // Lets pending window events through; called once per record (once per range of records for a
    // big table), so it must be cheap.
    virtual void pumpEvents() = 0;
    // A message box with an OK button under the application's title.
    virtual void showMessage(std::string_view text) = 0;
};

}  // namespace corvane::conversion

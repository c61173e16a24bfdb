#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include "corvane_version.h"
#include "dbf/code_page_ids.h"
#include "util/ascii_text.h"

namespace corvane::cli {

namespace {

const std::string kVersionLine = std::string("corvane-convert ") + kVersion;

std::string delimiterFromWord(const std::string& word) {
    if (word == "comma") return ",";
    if (word == "comma-space") return ", ";
    if (word == "semicolon") return ";";
    if (word == "tab" || word == "\\t") return "\t";
    return word;
}

}  // namespace

ParseOutcome parseCommandLine(int argc, const char* const* argv) {
    ParseOutcome outcome;
    CliOptions& o = outcome.options;

    CLI::App app{"Converts dBASE, FoxPro and Visual FoxPro tables (.dbf with their memo files) into CSV files, "
                 "one per table.",
                 "corvane-convert"};
    app.set_version_flag("--version", kVersionLine);
    app.get_formatter()->column_width(30);

    std::string outFolder;
    std::string delimiterWord = "comma";
    bool noQuote = false;
    std::string encoding = "system";
    std::string sourceEncoding;

    app.add_option("paths", o.inputs, "Tables, and folders whose tables to convert")->required();
    app.add_option("-o,--out", outFolder, "Write the CSV files into this folder (default: beside each table)");
    app.add_option("-d,--delimiter", delimiterWord,
                   "Between fields: comma, comma-space, semicolon, tab, or any text of your own")
        ->capture_default_str();
    app.add_flag("--quote,!--no-quote", [&](std::int64_t count) { noQuote = count < 0; },
                 "Enclose every field in double quotes (default) or not; without quotes the delimiter "
                 "inside a value becomes a blank");
    app.add_option("-e,--encoding", encoding,
                   "Output encoding: system (the locale's character set), utf-8, utf-8-bom, or windows (the "
                   "Windows code page of the locale's language, for spreadsheets on Windows)")
        ->check(CLI::IsMember(
            std::vector<std::string>{"system", "ansi", "utf-8", "utf8", "utf-8-bom", "utf8-bom", "windows"},
            CLI::ignore_case))
        ->capture_default_str();
    app.add_option("-s,--source-encoding", sourceEncoding,
                   "Read the tables in this code page instead of their own (cp866, 1251, utf-8, mazovia, ...)");
    app.add_flag("-r,--recursive", o.recursive, "Also convert tables in the subfolders of folder arguments");
    app.add_option("--ext", o.extension, "Extension of the tables taken from folders")->capture_default_str();
    app.add_option("--locale", o.localeName, "Locale for numbers and dates, e.g. en_US, de_DE, C (default: the system's)");
    app.add_option("-j,--jobs", o.jobs, "How many tables to convert at once")
        ->check(CLI::Range(1u, 64u))
        ->capture_default_str();
    app.add_flag("-q,--quiet", o.quiet, "No progress display");
    app.add_flag("-v,--verbose", o.verbose, "Name every converted table with its record count and code page");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        outcome.output = app.help();
        return outcome;
    } catch (const CLI::CallForVersion&) {
        outcome.output = kVersionLine + "\n";
        return outcome;
    } catch (const CLI::ParseError& e) {
        outcome.exitCode = 2;
        outcome.toStderr = true;
        outcome.output = "corvane-convert: " + std::string(e.what()) + "\nRun with --help for more information.\n";
        return outcome;
    }

    o.delimiter = delimiterFromWord(delimiterWord);
    o.conversion.encloseInQuotes = !noQuote;
    if (outFolder.empty()) {
        o.conversion.saveLocation = conversion::SaveLocation::BesideSource;
    } else {
        o.conversion.saveLocation = conversion::SaveLocation::ToFolder;
        o.conversion.outputFolder = outFolder;
    }
    const std::string enc = util::asciiLower(encoding);
    using conversion::OutputEncoding;
    // "ansi" is what the system choice was called before.
    o.conversion.encoding = (enc == "system" || enc == "ansi")  ? OutputEncoding::System
                            : (enc == "utf-8" || enc == "utf8") ? OutputEncoding::Utf8
                            : enc == "windows"                  ? OutputEncoding::Windows
                                                                : OutputEncoding::Utf8WithBom;
    if (!sourceEncoding.empty()) {
        const int codePage = dbf::codePageFromName(sourceEncoding, 1252);
        if (codePage == 0 || !dbf::isSupportedCodePage(codePage)) {
            outcome.exitCode = 2;
            outcome.toStderr = true;
            outcome.output = "corvane-convert: --source-encoding: unknown code page \"" + sourceEncoding + "\"\n";
            return outcome;
        }
        o.sourceEncoding = sourceEncoding;
    }
    while (!o.extension.empty() && o.extension.front() == '.') o.extension.erase(0, 1);
    outcome.run = true;
    return outcome;
}

}  // namespace corvane::cli

/*
 * Turns corvane-convert's arguments into a ParseOutcome with CLI11. withQuotingModes first
 * rewrites an optional --quote mode into a hidden option. CLI11 then fills some CliOptions fields
 * directly and some local strings and flags that are checked and translated after parsing. Help,
 * version and the locale list end early with their text as output, and a failed parse or check
 * becomes a usage error with exit code 2. run is set only when every check passes, with --for
 * applied last so its fixed CSV form overrides what was derived before it.
 */
#include "cli/cli_options.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include <CLI/CLI.hpp>

#include "cli/batch_run.h"
#include "cli/messages.h"
#include "conversion/text_locale.h"
#include "corvane_version.h"
#include "codepage/code_page_ids.h"
#include "util/ascii_text.h"
#include "util/utf8_path.h"

namespace corvane::cli {

namespace {

// Printed both by CLI11's own --version handling and by the CallForVersion branch in
// parseCommandLine.
const std::string kVersionLine = std::string("corvane-convert ") + kVersion;

// The delimiter as the window's options hold it: one of the named choices, or any other text.
void chooseDelimiter(const std::string& word, conversion::ConversionOptions& options) {
    using conversion::DelimiterChoice;
    // Cleared first so that a named choice never keeps text from an earlier word; parseCommandLine
    // calls this a second time when --for is given.
    options.otherDelimiter.clear();
    if (word == "comma") {
        options.delimiterChoice = DelimiterChoice::Comma;
    } else if (word == "comma-space") {
        options.delimiterChoice = DelimiterChoice::CommaSpace;
    } else if (word == "semicolon") {
        options.delimiterChoice = DelimiterChoice::Semicolon;
    } else if (word == "tab" || word == "\\t") {
        options.delimiterChoice = DelimiterChoice::Tab;
    } else {
        // Any other word, even one that merely resembles a choice, is used literally; an empty
        // word is refused before this is called.
        options.delimiterChoice = DelimiterChoice::OtherText;
        options.otherDelimiter = word;
    }
}

constexpr std::size_t kHelpNameWidth = 30;
constexpr std::size_t kHelpTextWidth = 49;  // the two columns fit an 80-column terminal

// Help as a man page shows it: "-o, --out DIR" with a word for the value, no type names, checks,
// defaults or {false} after a flag (the description says what matters), descriptions wrapped.
class HelpFormatter final : public CLI::Formatter {
public:
    HelpFormatter() { column_width(kHelpNameWidth); }

    std::string make_option_name(const CLI::Option* option, bool isPositional) const override {
        std::string names = CLI::Formatter::make_option_name(option, isPositional);
        // Drops every {...} CLI11 puts into a name, then puts a blank after each comma, so
        // -o,--out becomes -o, --out; the step of 2 jumps over the comma and the inserted blank.
        for (std::size_t open; (open = names.find('{')) != std::string::npos;)
            names.erase(open, names.find('}', open) + 1 - open);
        for (std::size_t comma = 0; (comma = names.find(',', comma)) != std::string::npos; comma += 2)
            names.insert(comma + 1, 1, ' ');
        return names;
    }
    std::string make_option_opts(const CLI::Option* option) const override {
        // An explicit option_text wins. Otherwise a flag or an option without a long name, such as
        // a positional, shows no value word, and the rest show their first long name in capitals:
        // an option --foo with no text reads --foo FOO.
        if (!option->get_option_text().empty()) return " " + option->get_option_text();
        if (option->get_type_name().empty() || option->get_lnames().empty()) return {};  // a flag
        std::string word = option->get_lnames().front();
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return " " + word;
    }
    std::string make_option_desc(const CLI::Option* option) const override {
        std::string wrapped;
        std::size_t lineStart = 0;
        for (const std::string& word : CLI::detail::split(option->get_description(), ' ')) {
            // Greedy wrapping: wrapped.size() - lineStart is the current line's length. Example: a
            // 45-character line and the word "blank," give 45 + 1 + 6 = 52, past 49, so a line
            // break comes first. A word longer than 49 is never split.
            if (!wrapped.empty() && wrapped.size() - lineStart + 1 + word.size() > kHelpTextWidth) {
                wrapped += '\n';
                lineStart = wrapped.size();
            } else if (!wrapped.empty()) {
                wrapped += ' ';
            }
            wrapped += word;
        }
        return wrapped;
    }
};

// "A, b,C" -> A b C; nothing when a name is missing.
std::vector<std::string> fieldNames(std::string_view list) {
    std::vector<std::string> names;
    // The <= lets the loop see the empty name after a trailing comma, so "A,B," ends with an empty
    // name and no names at all. The last name ends at the list's size because find gives npos, and
    // begin then passes the size.
    for (std::size_t begin = 0; begin <= list.size();) {
        const std::size_t end = std::min(list.find(',', begin), list.size());
        std::string_view name = list.substr(begin, end - begin);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        // An empty list or an empty name anywhere, such as "A,,B", empties the whole result, which
        // parseCommandLine reports as a missing name.
        if (name.empty()) return {};
        names.emplace_back(name);
        begin = end + 1;
    }
    return names;
}

// Exit code 2 with the text on standard error; run is not set here, so nothing is converted.
ParseOutcome usageError(const std::string& text) {
    ParseOutcome outcome;
    outcome.exitCode = 2;
    outcome.toStderr = true;
    outcome.output = errorLine(text);
    return outcome;
}

// Thrown from the --locale callback to stop parsing at once, and caught in parseCommandLine.
struct LocaleListWanted {};

// A few of the hundreds of locales ICU knows; --locale list names them all.
std::string someKnownLocales() {
    // Used in the unknown --locale error: thirteen names written out and a count for the rest of
    // knownNames.
    return "C, en_US, en_GB, de_DE, fr_FR, es_ES, pt_BR, ru_RU, ar_EG, hi_IN, th_TH, ja_JP, zh_CN and " +
           std::to_string(conversion::TextLocale::knownNames().size() - 13) + " more (--locale list names them all)";
}

std::string allKnownLocales() {
    // C first, then each known name, one per line, with a closing newline.
    std::string names = "C";
    for (const std::string& name : conversion::TextLocale::knownNames()) names.append("\n").append(name);
    return names + "\n";
}

// "--quote needed" and "--quote=needed" as the hidden --quoting option, so a bare --quote stays the
// flag it always was and a table after it is never taken for a mode.
std::vector<std::string> withQuotingModes(int argc, const char* const* argv) {
    // A copy of every argument. Index 0, the program name, is skipped, and nothing after a bare --
    // is touched. Example: --quote needed t.dbf becomes --quoting=needed t.dbf, while --quote
    // t.dbf is left alone because t.dbf is not a mode.
    std::vector<std::string> args(argv, argv + argc);
    const auto isMode = [](const std::string& word) { return word == "all" || word == "needed" || word == "none"; };
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--") break;
        // Any value after --quote= is passed on; the check on --quoting refuses words other than
        // the three modes.
        if (args[i].starts_with("--quote=")) {
            args[i] = "--quoting=" + args[i].substr(8);
        } else if (args[i] == "--quote" && i + 1 < args.size() && isMode(args[i + 1])) {
            args[i] = "--quoting=" + args[i + 1];
            // The mode stops being an argument of its own, and ++i then moves to what followed it.
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
    return args;
}

// "orders.csv" (any letter case) names a file unless it is an existing folder.
bool namesAFile(const std::string& out) {
    std::error_code ec;
    // More than four characters are needed, so .csv alone names no file. A failed folder check
    // counts as no folder, so a path that does not exist yet names a file. Example: Out.CSV is a
    // file unless a folder of that name exists.
    return out.size() > 4 && util::asciiLower(out.substr(out.size() - 4)) == ".csv" &&
           !std::filesystem::is_directory(util::pathFromUtf8(out), ec);
}

}  // namespace

ParseOutcome parseCommandLine(int argc, const char* const* argv) {
    ParseOutcome outcome;
    CliOptions& o = outcome.options;

    CLI::App app{"Converts dBASE, FoxPro and Visual FoxPro tables (.dbf with their memo files) into CSV files, "
                 "one per table.",
                 "corvane-convert"};
    app.set_version_flag("--version", kVersionLine);
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer("-o names a file when it ends in .csv and is not a folder (one table only); otherwise a\n"
               "folder, which must exist. With -r the folder tree below each folder given is made again\n"
               "in it. A table named - (or /dev/stdin) is read from standard input and written to\n"
               "standard output unless -o says otherwise.\n"
               "\n"
               "The CSV: fields separated by the delimiter, quoted as --quote says (a quote inside doubled),\n"
               "lines ended by CR LF (or LF), a first line of field names; a line break inside a value\n"
               "becomes one blank between words unless --keep-line-breaks.\n"
               "\n"
               "Standard output carries data only: the CSV with -o -, the structure with --info. Progress,\n"
               "warnings and the summary go to standard error.\n"
               "\n"
               "Exit status:\n"
               "  0  every table converted\n"
               "  1  a table failed (or, with --strict, had warnings)\n"
               "  2  usage error: nothing was converted\n");

    // Kept as raw text and flags, then checked and translated into o after parsing.
    std::string outFolder;
    std::string delimiterWord = "comma";
    bool noQuote = false;
    std::string encoding = "system";
    std::string sourceEncoding;
    std::string fields;
    std::string limit;
    std::string quoting;
    std::string lineEnding = "crlf";
    bool noHeader = false;

    app.add_option("paths", o.inputs, "Tables, and folders whose tables to convert")->required();
    app.add_option("-o,--out", outFolder,
                   "Write the CSV files into this folder (default: beside each table); NAME.csv writes one "
                   "table into that file; - writes one table to standard output")
        ->option_text("DIR|FILE");
    app.add_option("-d,--delimiter", delimiterWord,
                   "Between fields: comma (default), comma-space, semicolon, tab, or any text of your own")
        ->option_text("TEXT");
    // The ! makes --no-quote the negating form: the callback gets a negative count for it and a
    // positive one for --quote.
    app.add_flag("--quote,!--no-quote", [&](std::int64_t count) { noQuote = count < 0; },
                 "Enclose every field in double quotes (default) or not; --quote needed encloses only "
                 "values holding the delimiter, a quote or a line break; without quotes the delimiter "
                 "inside a value becomes a blank, with a warning")
        ->option_text("[all|needed|none]");
    // Fed only by withQuotingModes; the empty group hides it from help.
    app.add_option("--quoting", quoting)
        ->check(CLI::IsMember(std::vector<std::string>{"all", "needed", "none"}))
        ->group("");
    app.add_option("--line-ending", lineEnding, "End of each line: crlf (default) or lf")
        ->check(CLI::IsMember(std::vector<std::string>{"crlf", "lf"}, CLI::ignore_case))
        ->option_text("crlf|lf");
    app.add_flag("--keep-line-breaks", o.conversion.keepLineBreaks,
                 "Keep line breaks inside values as stored, inside the quotes (default: one blank between words)");
    app.add_flag("--no-header", noHeader, "Leave out the line of field names");
    app.add_flag("--include-deleted", o.conversion.includeDeleted,
                 "Write records marked deleted too, with a last column _DELETED holding True or False");
    app.add_option("-e,--encoding", encoding,
                   "Output encoding: system (the locale's character set), utf-8, utf-8-bom, or windows (the "
                   "Windows code page of the locale's language, for spreadsheets on Windows)")
        ->check(CLI::IsMember(
            std::vector<std::string>{"system", "ansi", "utf-8", "utf8", "utf-8-bom", "utf8-bom", "windows"},
            CLI::ignore_case))
        ->capture_default_str();
    app.add_option("-s,--source-encoding", sourceEncoding,
                   "Read the tables in this code page instead of their own (cp866, 1251, utf-8, mazovia, ...)")
        ->option_text("PAGE");
    app.add_flag("-r,--recursive", o.recursive, "Also convert tables in the subfolders of folder arguments");
    app.add_option("--ext", o.extension, "Extension of the tables taken from folders (default: dbf)")->option_text("EXT");
    app.add_option("--locale", o.localeName,
                   "Locale for numbers and dates, e.g. en_US, de_DE, C (default: the system's); list names them all")
        ->option_text("NAME")
        // "list" is answered at once, before the tables that would otherwise be required are missed.
        ->each([](const std::string& name) {
            if (name == "list") throw LocaleListWanted{};
        });
    // The upper bound is kMaxJobs, the number of progress slots runBatch can hand out.
    app.add_option("-j,--jobs", o.jobs, "How many tables to convert at once (default: 1)")
        ->check(CLI::Range(1u, kMaxJobs).description(""))
        ->option_text("N");
    app.add_flag("--trim", o.conversion.trimTrailingBlanks, "Drop the trailing blanks of text values");
    // Kept so count() can be asked later: --fields "" is given yet empty, which the string alone
    // cannot tell from absent.
    const CLI::Option* fieldsOption =
        app.add_option("--fields", fields, "Write only these columns, in this order (field names, case ignored)")
            ->option_text("A,B,...");
    // Read as text so the number can be parsed whole below.
    const CLI::Option* limitOption = app.add_option("--limit", limit, "Write the first N records only")->option_text("N");
    app.add_flag("--info", o.info,
                 "Describe the tables (version, code page, records, memo, fields) instead of converting them");
    app.add_flag("--json", o.json, "With --info: one JSON document per table, one per line");
    app.add_flag("--strict", o.strict, "Exit with 1 when a table has warnings");
    app.add_flag("-q,--quiet", o.quiet, "Nothing on standard error but errors");
    app.add_flag("-v,--verbose", o.verbose, "Name every converted table with its record count and code page");
    app.add_flag("--salvage", o.salvage,
                 "Convert a table whose memo file is missing or whose memo pointers are damaged: those memos "
                 "become empty fields, with a warning");

    // Loading into a database: a preset of the CSV's form, and the SQL beside it.
    std::string forDatabase, sqlDialect;
    const std::vector<std::string> databases{"postgresql", "sqlite"};
    app.add_option("--for", forDatabase,
                   "Write for loading into postgresql or sqlite: UTF-8, ISO dates, nulls kept apart from empty "
                   "text, and NAME.sql beside NAME.csv with CREATE TABLE and the load command; with -o - the "
                   "SQL and the data go to standard output")
        ->check(CLI::IsMember(databases))
        ->option_text("DATABASE");
    app.add_option("--sql", sqlDialect, "With --info: print the CREATE TABLE for postgresql or sqlite")
        ->check(CLI::IsMember(databases))
        ->option_text("DATABASE");

    try {
        // pointers aims into args, which lives until parse returns.
        std::vector<std::string> args = withQuotingModes(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& arg : args) pointers.push_back(arg.c_str());
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp&) {
        outcome.output = app.help();
        return outcome;
    } catch (const LocaleListWanted&) {
        outcome.output = allKnownLocales();
        return outcome;
    } catch (const CLI::CallForVersion&) {
        outcome.output = kVersionLine + "\n";
        return outcome;
    } catch (const CLI::ParseError& e) {
        // CLI11's message, followed by a pointer to --help.
        return usageError(std::string(e.what()) + " (see --help)");
    }

    if (o.json && !o.info) return usageError("--json goes with --info");
    if (delimiterWord.empty()) return usageError("--delimiter: the delimiter cannot be empty");
    // An empty name keeps the system's locale; only a name that was given is checked.
    if (!o.localeName.empty() && !conversion::TextLocale::isKnownName(o.localeName))
        return usageError("--locale: unknown locale \"" + o.localeName + "\"; known locales: " + someKnownLocales());
    if (limitOption->count() > 0) {
        // The whole text must be a number: "10x" leaves end short of the text and "" fails
        // outright, and both are usage errors.
        const auto [end, error] = std::from_chars(limit.data(), limit.data() + limit.size(), o.conversion.recordLimit);
        if (error != std::errc() || end != limit.data() + limit.size())
            return usageError("--limit: \"" + limit + "\" is not a number of records");
    }
    // Runs even for the default word comma, so the delimiter fields are always set.
    chooseDelimiter(delimiterWord, o.conversion);
    if (fieldsOption->count() > 0) {
        o.conversion.fieldNames = fieldNames(fields);
        if (o.conversion.fieldNames.empty()) return usageError("--fields: a field name is missing in \"" + fields + "\"");
    }
    // A mode after --quote wins over the flags. Examples: --no-quote and --quote none give no
    // quotes, --quote needed gives quotes with quoteOnlyWhenNeeded, and neither gives quotes
    // around every field.
    o.conversion.encloseInQuotes = quoting.empty() ? !noQuote : quoting != "none";
    o.conversion.quoteOnlyWhenNeeded = quoting == "needed";
    // Checked after the line above, so both --quote none and --no-quote trip it.
    if (o.conversion.keepLineBreaks && !o.conversion.encloseInQuotes)
        return usageError("--keep-line-breaks needs quotes: a line break outside them would end the record");
    // Lowered because --line-ending accepts any letter case.
    o.conversion.lineFeedOnly = util::asciiLower(lineEnding) == "lf";
    o.conversion.header = !noHeader;
    // Examples: no -o writes beside each table, -o - writes to standard output, -o Out.csv writes
    // a file and -o out writes into a folder.
    if (outFolder.empty()) {
        o.conversion.saveLocation = conversion::SaveLocation::BesideSource;
    } else if (outFolder == "-") {
        o.conversion.saveLocation = conversion::SaveLocation::StandardOutput;
    } else if (namesAFile(outFolder)) {
        o.conversion.saveLocation = conversion::SaveLocation::ToFile;
        o.conversion.outputFile = outFolder;
    } else {
        o.conversion.saveLocation = conversion::SaveLocation::ToFolder;
        o.conversion.outputFolder = outFolder;
    }
    // The IsMember check limits the word, so the last branch takes exactly utf-8-bom and utf8-bom.
    const std::string enc = util::asciiLower(encoding);
    using conversion::OutputEncoding;
    // "ansi" is what the system choice was called before.
    o.conversion.encoding = (enc == "system" || enc == "ansi")  ? OutputEncoding::System
                            : (enc == "utf-8" || enc == "utf8") ? OutputEncoding::Utf8
                            : enc == "windows"                  ? OutputEncoding::Windows
                                                                : OutputEncoding::Utf8WithBom;
    if (!sourceEncoding.empty()) {
        // A result of 0 or an unsupported page refuses the name; the options keep the name as
        // given, not the number.
        const int codePage = codepage::codePageFromName(sourceEncoding, 1252);
        if (codePage == 0 || !codepage::isSupportedCodePage(codePage))
            return usageError("--source-encoding: unknown code page \"" + sourceEncoding + "\"");
        o.sourceEncoding = sourceEncoding;
    }
    while (!o.extension.empty() && o.extension.front() == '.') o.extension.erase(0, 1);
    // Only postgresql or sqlite get past the IsMember checks, so every other name here means
    // sqlite.
    const auto databaseNamed = [](const std::string& name) {
        return name == "postgresql" ? conversion::Database::PostgreSql : conversion::Database::Sqlite;
    };
    if (!sqlDialect.empty()) {
        // --sql describes a table, so it needs --info and output that is not JSON.
        if (!o.info || o.json) return usageError("--sql goes with --info, without --json");
        o.sqlInfo = databaseNamed(sqlDialect);
    }
    if (!forDatabase.empty()) {
        // --for converts, so it cannot go with --info.
        if (o.info) return usageError("--for converts; --info --sql " + forDatabase + " prints the CREATE TABLE");
        // Each option that would set the CSV's form is refused with --for, so the values derived
        // above for those options are still their defaults when the fixed form is applied below.
        for (const char* fixed : {"--delimiter", "--quote", "--no-quote", "--encoding", "--locale", "--no-header",
                                  "--include-deleted", "--keep-line-breaks", "--line-ending"})
            if (app.count(fixed) > 0)
                return usageError(std::string("--for sets the CSV's form itself; leave out ") + fixed);
        o.conversion.database = databaseNamed(forDatabase);
        chooseDelimiter("comma", o.conversion);
        o.conversion.encloseInQuotes = true;
        o.conversion.encoding = OutputEncoding::Utf8;
        o.localeName = "C";  // ISO dates, 24-hour times, a decimal point
    }
    // Reached only when every check has passed.
    outcome.run = true;
    return outcome;
}

}  // namespace corvane::cli

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>

#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "cli/input_collection.h"
#include "cli/messages.h"
#include "cli/progress_display.h"
#include "cli/run_report.h"
#include "cli/sql_output.h"
#include "cli/table_info.h"
#include "conversion/create_csv.h"
#include "conversion/delimiter_text.h"
#include "conversion/path_text.h"
#include "codepage/code_page_ids.h"
#include "cli/terminal.h"
#include "util/utf8_path.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) {
    interrupted = 1;
}

int usageError(const std::string& text) {
    std::cerr << corvane::cli::errorLine(text);
    return 2;
}

// A table that comes on standard input, kept in a private folder of its own while it is converted:
// the reader needs to seek, and the copy is as large as the table, never held in memory.
class StandardInputTable {
public:
    ~StandardInputTable() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    // The copy's path; throws std::runtime_error with the reason when it cannot be made.
    std::string take() {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (ec) throw std::runtime_error("no folder for temporary files: " + ec.message());
        std::random_device random;
        for (int attempt = 0; folder_.empty(); ++attempt) {
            const fs::path candidate = base / ("corvane-stdin-" + std::to_string(random()));
            if (fs::create_directory(candidate, ec)) folder_ = candidate;
            else if (ec || attempt > 100) throw std::runtime_error("no temporary folder: " + candidate.string());
        }
        fs::permissions(folder_, fs::perms::owner_all, ec);
        const fs::path table = folder_ / "stdin.dbf";
        std::FILE* out = std::fopen(table.c_str(), "wb");
        if (out == nullptr) throw std::runtime_error("cannot write " + table.string());
        char buffer[1 << 16];
        bool failed = false;
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
            failed = failed || std::fwrite(buffer, 1, n, out) != n;
        failed = std::ferror(stdin) != 0 || failed;
        if (std::fclose(out) != 0 || failed) throw std::runtime_error("standard input could not be copied to " + table.string());
        return corvane::util::pathToUtf8(table);
    }

private:
    std::filesystem::path folder_;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    const cli::ParseOutcome parsed = cli::parseCommandLine(argc, argv);
    if (!parsed.run) {
        (parsed.toStderr ? std::cerr : std::cout) << parsed.output;
        return parsed.exitCode;
    }
    const cli::CliOptions& o = parsed.options;

    cli::BatchSettings settings;
    settings.options = o.conversion;
    settings.jobs = o.jobs;
    const std::string localeName = o.localeName.empty() ? conversion::TextLocale::systemLocaleName() : o.localeName;
    // Without --locale, dates follow LC_TIME and numbers LC_NUMERIC; a system locale ICU does not know
    // is not refused as --locale is, but said.
    if (o.localeName.empty()) {
        settings.text.locale = conversion::TextLocale::fromSystem();
        const std::string warning = conversion::TextLocale::unknownLocaleWarning(
            localeName, conversion::TextLocale::systemNumericLocaleName());
        if (!warning.empty() && !o.quiet) std::cerr << cli::warningLine(warning);
    } else {
        settings.text.locale = conversion::TextLocale::fromName(localeName);
    }
    settings.text.systemCodePage = codepage::systemCodePage();
    settings.text.windowsCodePage = codepage::windowsCodePageForLocale(localeName);
    settings.text.salvage = o.salvage;
    if (!o.sourceEncoding.empty())
        settings.text.sourceCodePageOverride = codepage::codePageFromName(o.sourceEncoding, settings.text.windowsCodePage);

    if (!o.info && o.conversion.saveLocation == conversion::SaveLocation::ToFolder) {
        std::error_code ec;
        if (!std::filesystem::is_directory(util::pathFromUtf8(o.conversion.outputFolder), ec))
            return usageError("the output folder " + o.conversion.outputFolder +
                              " does not exist (a name ending in .csv writes one table into that file)");
    }
    if (!o.info && o.conversion.saveLocation == conversion::SaveLocation::ToFile) {
        std::error_code ec;
        const std::string folder = conversion::GetFolderPath(o.conversion.outputFile);
        if (!folder.empty() && !std::filesystem::is_directory(util::pathFromUtf8(folder), ec))
            return usageError("the folder of " + o.conversion.outputFile + " does not exist");
    }
    // Every separator would become "?": refused before anything is written.
    const std::string delimiterText = conversion::DelimiterText(o.conversion.delimiterChoice, o.conversion.otherDelimiter);
    if (!o.info) {
        const std::string problem = conversion::DelimiterProblem(
            delimiterText, conversion::OutputCodePage(o.conversion.encoding, settings.text));
        if (!problem.empty()) return usageError("--delimiter: " + problem);
    }

    cli::CollectedInputs inputs = cli::collectInputs(o.inputs, o.extension, o.recursive);
    const auto standardInputs = std::count(inputs.tables.begin(), inputs.tables.end(), cli::kStandardInput);
    if (standardInputs > 1) return usageError("standard input holds one table, and - was given " +
                                              std::to_string(standardInputs) + " times");
    // A table from standard input goes to standard output unless -o says where.
    if (standardInputs == 1 && o.conversion.saveLocation == conversion::SaveLocation::BesideSource)
        settings.options.saveLocation = conversion::SaveLocation::StandardOutput;
    const bool toStandardOutput = settings.options.saveLocation == conversion::SaveLocation::StandardOutput;
    if (!o.info && toStandardOutput && inputs.tables.size() != 1) {
        for (const auto& problem : inputs.problems) std::cerr << cli::errorLine(problem);
        return usageError("-o - writes one table to standard output, and " + std::to_string(inputs.tables.size()) +
                          " tables were given");
    }
    if (!o.info && settings.options.saveLocation == conversion::SaveLocation::ToFile && inputs.tables.size() != 1) {
        for (const auto& problem : inputs.problems) std::cerr << cli::errorLine(problem);
        return usageError("-o " + o.conversion.outputFile + " writes one table into that file, and " +
                          std::to_string(inputs.tables.size()) + " tables were given (name a folder for several)");
    }
    if (o.recursive) settings.subfolders = inputs.subfolders;

    StandardInputTable standardInput;
    settings.readFrom.resize(inputs.tables.size());
    for (std::size_t i = 0; i < inputs.tables.size(); ++i) {
        if (inputs.tables[i] != cli::kStandardInput) continue;
        try {
            settings.readFrom[i] = standardInput.take();
        } catch (const std::exception& e) {
            std::cerr << cli::errorLine(std::string("-: ") + e.what());
            return 1;
        }
        if (o.info) inputs.tables[i] = settings.readFrom[i];
    }

    const dbf::ReadOptions readOptions = conversion::TableReadOptions(settings.text);
    if (o.info && o.sqlInfo != conversion::Database::None)
        return cli::describeTablesAsSql(inputs, readOptions, o.sqlInfo, o.conversion.fieldNames, o.quiet,
                                        cli::isTerminal(stdout), std::cout, std::cerr);
    if (o.info) return cli::describeTables(inputs, readOptions, o.json, o.strict, std::cout, std::cerr);

    // A column choice that does not fit a table is the user's mistake: say so before anything is written.
    // So is a table on standard input that needs a memo file, which cannot come along.
    for (std::size_t i = 0; i < inputs.tables.size(); ++i) {
        const std::string& path = inputs.tables[i];
        const bool fromStandardInput = !settings.readFrom[i].empty();
        if (o.conversion.fieldNames.empty() && !fromStandardInput) continue;
        std::unique_ptr<dbf::TableReader> table;
        try {
            dbf::ReadOptions options = readOptions;
            options.salvage = true;  // only the fields are asked for here
            table = dbf::TableReader::open(util::pathFromUtf8(fromStandardInput ? settings.readFrom[i] : path), options);
        } catch (const std::exception&) {
            continue;  // the conversion reports it with the other failures
        }
        if (fromStandardInput && !table->layout().memoFile.empty() && !o.salvage) {
            std::cerr << cli::errorLine("-: the table on standard input has memo fields, and its memo file cannot come "
                                        "with it: convert it from its file, or give --salvage for empty memos");
            return 1;
        }
        try {
            conversion::ChosenColumns(table->fields(), o.conversion.fieldNames);
        } catch (const std::invalid_argument& e) {
            return usageError("--fields: " + path + ": " + e.what());
        }
    }

    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    const auto started = std::chrono::steady_clock::now();
    cli::BatchProgress progress;
    std::optional<cli::ProgressDisplay> display;
    // CSV on the same terminal would be torn apart by a progress line.
    if (!o.quiet && cli::isTerminal(stderr) && !inputs.tables.empty() &&
        !(toStandardOutput && cli::isTerminal(stdout))) {
        for (const std::string& path : inputs.tables) {
            std::error_code ec;
            const auto bytes = std::filesystem::file_size(util::pathFromUtf8(path), ec);
            progress.tableBytes.push_back(ec ? 0 : bytes);
        }
        display.emplace(progress, inputs.tables);
    }
    cli::RunReport report;
    report.quiet = o.quiet;
    report.verbose = o.verbose;
    report.strict = o.strict;
    report.tablesShown = true;
    // Each table's warnings and lines as soon as it is done, not at the end of a long run.
    settings.tableDone = [&](std::size_t i, const conversion::ConversionResult& result) {
        const std::string lines = cli::tableLines(inputs.tables[i], result, report);
        if (display) {
            display->print(lines);
        } else {
            std::cerr << lines << std::flush;
        }
    };
    const auto cancelled = [] { return interrupted != 0; };
    std::vector<conversion::ConversionResult> results;
    if (o.conversion.database != conversion::Database::None && toStandardOutput) {
        results = cli::runSqlToStandardOutput(inputs.tables, settings, progress, cancelled, stdout);
        for (std::size_t i = 0; i < results.size(); ++i) settings.tableDone(i, results[i]);
    } else {
        results = cli::runBatch(inputs.tables, settings, progress, cancelled);
    }
    display.reset();
    report.interrupted = interrupted != 0;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return cli::reportRun(inputs, results, report, std::cerr);
}

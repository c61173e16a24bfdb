#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "cli/input_collection.h"
#include "cli/messages.h"
#include "cli/progress_display.h"
#include "cli/run_report.h"
#include "cli/sql_output.h"
#include "cli/table_info.h"
#include "conversion/create_csv.h"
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
            return usageError("the output folder " + o.conversion.outputFolder + " does not exist");
    }

    const cli::CollectedInputs inputs = cli::collectInputs(o.inputs, o.extension, o.recursive);
    const bool toStandardOutput = o.conversion.saveLocation == conversion::SaveLocation::StandardOutput;
    if (!o.info && toStandardOutput && inputs.tables.size() != 1) {
        for (const auto& problem : inputs.problems) std::cerr << cli::errorLine(problem);
        return usageError("-o - writes one table to standard output, and " + std::to_string(inputs.tables.size()) +
                          " tables were given");
    }

    const dbf::ReadOptions readOptions = conversion::TableReadOptions(settings.text);
    if (o.info && o.sqlInfo != conversion::Database::None)
        return cli::describeTablesAsSql(inputs, readOptions, o.sqlInfo, o.conversion.fieldNames, o.quiet,
                                        cli::isTerminal(stdout), std::cout, std::cerr);
    if (o.info) return cli::describeTables(inputs, readOptions, o.json, o.strict, std::cout, std::cerr);

    // A column choice that does not fit a table is the user's mistake: say so before anything is written.
    if (!o.conversion.fieldNames.empty()) {
        for (const std::string& path : inputs.tables) {
            std::unique_ptr<dbf::TableReader> table;
            try {
                table = dbf::TableReader::open(util::pathFromUtf8(path), readOptions);
            } catch (const std::exception&) {
                continue;  // the conversion reports it with the other failures
            }
            try {
                conversion::ChosenColumns(table->fields(), o.conversion.fieldNames);
            } catch (const std::invalid_argument& e) {
                return usageError("--fields: " + path + ": " + e.what());
            }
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
    const auto cancelled = [] { return interrupted != 0; };
    const auto results = o.conversion.database != conversion::Database::None && toStandardOutput
                             ? cli::runSqlToStandardOutput(inputs.tables, settings, progress, cancelled, stdout)
                             : cli::runBatch(inputs.tables, settings, progress, cancelled);
    display.reset();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    cli::RunReport report;
    report.quiet = o.quiet;
    report.verbose = o.verbose;
    report.strict = o.strict;
    report.interrupted = interrupted != 0;
    report.seconds = seconds;
    return cli::reportRun(inputs, results, report, std::cerr);
}

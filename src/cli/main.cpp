#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <iostream>
#include <map>
#include <thread>

#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "cli/input_collection.h"
#include "dbf/code_page_ids.h"
#include "platform/terminal.h"
#include "util/utf8_path.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) {
    interrupted = 1;
}

// "orders.dbf: memo file orders.fpt is missing" -> "memo file orders.fpt is missing" when the
// line already names the table by its full path.
std::string withoutTableName(const std::string& reason, const std::string& path) {
    const std::string name = corvane::conversion::GetFileName(path) + ": ";
    return reason.compare(0, name.size(), name) == 0 ? reason.substr(name.size()) : reason;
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
    settings.delimiter = o.delimiter;
    settings.jobs = o.jobs;
    const std::string localeName = o.localeName.empty() ? conversion::TextLocale::systemLocaleName() : o.localeName;
    settings.text.locale = conversion::TextLocale::fromName(localeName);
    settings.text.systemCodePage = dbf::systemCodePage();
    settings.text.windowsCodePage = dbf::windowsCodePageForLocale(localeName);
    if (!o.sourceEncoding.empty())
        settings.text.sourceCodePageOverride = dbf::codePageFromName(o.sourceEncoding, settings.text.windowsCodePage);

    if (o.conversion.saveLocation == conversion::SaveLocation::ToFolder) {
        std::error_code ec;
        if (!std::filesystem::is_directory(util::pathFromUtf8(o.conversion.outputFolder), ec)) {
            std::cerr << "corvane-convert: the output folder " << o.conversion.outputFolder << " does not exist\n";
            return 2;
        }
    }

    const cli::CollectedInputs inputs = cli::collectInputs(o.inputs, o.extension, o.recursive);
    for (const auto& problem : inputs.problems) std::cerr << "corvane-convert: " << problem << "\n";

    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    const auto started = std::chrono::steady_clock::now();
    cli::BatchProgress progress;
    std::atomic<bool> finished{false};
    std::thread display;
    const bool showProgress = !o.quiet && platform::standardErrorIsTerminal() && !inputs.tables.empty();
    if (showProgress) {
        display = std::thread([&] {
            while (!finished.load()) {
                std::fprintf(stderr, "\r%llu of %zu tables, %llu records",
                             static_cast<unsigned long long>(progress.tablesDone.load()), inputs.tables.size(),
                             static_cast<unsigned long long>(progress.records.load()));
                std::fflush(stderr);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            std::fprintf(stderr, "\r\033[K");
        });
    }
    const auto results = cli::runBatch(inputs.tables, settings, progress, [] { return interrupted != 0; });
    finished = true;
    if (display.joinable()) display.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::size_t converted = 0, failed = 0;
    std::uint64_t records = 0;
    std::map<std::string, std::vector<std::string>> writers;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& r = results[i];
        const std::string& table = inputs.tables[i];
        for (const auto& w : r.warnings) std::cerr << "warning: " << table << ": " << withoutTableName(w, table) << "\n";
        if (r.status == conversion::ConversionStatus::Converted) {
            if (o.verbose)
                std::cerr << "converted: " << table << " -> " << r.outputPath << ": " << r.records << " records, "
                          << r.codePage << "\n";
            ++converted;
            records += r.records;
            writers[r.outputPath].push_back(table);
        } else if (r.status != conversion::ConversionStatus::Cancelled) {
            ++failed;
            std::cerr << "error: " << table << ": " << withoutTableName(r.reason, table) << "\n";
        }
    }
    for (const auto& [output, sources] : writers) {
        if (sources.size() < 2) continue;
        std::cerr << "warning: " << sources.size() << " tables were written to " << output << "; the last one, "
                  << sources.back() << ", is what it holds\n";
    }
    char summary[256];
    std::snprintf(summary, sizeof summary, "Converted %zu of %zu tables (%llu records) in %.2f s", converted,
                  inputs.tables.size(), static_cast<unsigned long long>(records), seconds);
    std::cout << summary;
    if (failed) std::cout << "; " << failed << " failed";
    if (interrupted) std::cout << "; interrupted";
    std::cout << ".\n";

    if (interrupted) return 130;
    return (failed || !inputs.problems.empty()) ? 1 : 0;
}

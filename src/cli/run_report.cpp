/*
 * Turns the outcome of a batch of table conversions into messages on an error stream and an exit
 * status. reportRun walks the results beside inputs.tables, so results[i] must belong to
 * tables[i]. It prints each table's lines through tableLines unless they went out already, warns
 * when several tables landed in one output, and ends with a summary line.
 */
#include "cli/run_report.h"

#include <cstdio>
#include <map>

#include "cli/messages.h"
#include "conversion/output_file.h"
#include "util/shown_text.h"

namespace corvane::cli {

namespace {

// "1 table", "2 tables".
std::string counted(std::uint64_t n, std::string_view noun) {
    // Only exactly 1 takes the singular: counted(0, "table") gives "0 tables".
    return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

}  // namespace

std::string withoutTableName(const std::string& reason, const std::string& path) {
    const std::string name = conversion::GetFileName(path) + ": ";
    // For path "data/orders.dbf", "orders.dbf: bad header" becomes "bad header"; a reason without
    // that prefix comes back whole.
    return reason.compare(0, name.size(), name) == 0 ? reason.substr(name.size()) : reason;
}

std::string tableLines(const std::string& table, const conversion::ConversionResult& r, const RunReport& report) {
    std::string lines;
    if (!report.quiet || report.strict)
        for (const auto& w : r.warnings) lines += warningLine(table + ": " + withoutTableName(w, table));
    if (r.status == conversion::ConversionStatus::Converted) {
        const std::string output = r.outputPath == conversion::kStandardOutputPath ? "standard output" : r.outputPath;
        if (report.verbose && !report.quiet)
            lines += util::shownText("converted: " + table + " -> " + output + ": " + counted(r.records, "record") + ", " +
                                     r.codePage) +
                     "\n";
    } else if (r.status != conversion::ConversionStatus::Cancelled) {
        // Cancelled tables get no line at all; any other status that is not Converted is an error
        // with its reason.
        lines += errorLine(table + ": " + withoutTableName(r.reason, table));
    }
    return lines;
}

int reportRun(const CollectedInputs& inputs, const std::vector<conversion::ConversionResult>& results,
              const RunReport& report, std::ostream& err) {
    const bool showWarnings = !report.quiet || report.strict;
    for (const auto& problem : inputs.problems) err << errorLine(problem);

    std::size_t converted = 0, failed = 0, warned = 0;
    std::uint64_t records = 0;
    // Keyed by output path, so tables that wrote the same file, or standard output, are grouped in
    // input order.
    std::map<std::string, std::vector<std::string>> writers;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& r = results[i];
        const std::string& table = inputs.tables[i];
        if (!r.warnings.empty()) ++warned;
        // With tablesShown set, each table's lines went out as it finished, and printing them here
        // would repeat them.
        if (!report.tablesShown) err << tableLines(table, r, report);
        if (r.status == conversion::ConversionStatus::Converted) {
            ++converted;
            records += r.records;
            writers[r.outputPath].push_back(table);
        } else if (r.status != conversion::ConversionStatus::Cancelled) {
            ++failed;
        }
    }
    for (const auto& [output, sources] : writers) {
        if (sources.size() < 2 || !showWarnings) continue;
        err << warningLine(std::to_string(sources.size()) + " tables were written to " + output + "; the last one, " +
                           sources.back() + ", is what it holds");
    }
    if (!report.quiet) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", report.seconds);
        // With 3 tables, 2 converted holding 10 records in 1.234 s and 1 failed, this reads
        // "Converted 2 of 3 tables (10 records) in 1.23 s; 1 failed."
        err << "Converted " << converted << " of " << counted(inputs.tables.size(), "table") << " ("
            << counted(records, "record") << ") in " << seconds << " s";
        if (failed) err << "; " << failed << " failed";
        if (warned) err << "; " << warned << " with warnings";
        if (report.interrupted) err << "; interrupted";
        err << ".\n";
    }

    // An interruption wins: 130 even when tables failed. After that, input problems or failed
    // tables give 1, and warnings give 1 only when strict.
    if (report.interrupted) return 130;
    if (failed || !inputs.problems.empty()) return 1;
    return report.strict && warned ? 1 : 0;
}

}  // namespace corvane::cli

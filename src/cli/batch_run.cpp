/*
 * Converts a list of tables on a pool of threads for the command line and reports through shared
 * atomic counters. runBatch groups tables by output path. Each worker, the calling thread among
 * them, claims whole groups from an atomic counter and converts their tables in order through its
 * own CliEnvironment. That environment feeds record counts into the worker's BatchProgress slot
 * and turns a true cancel poll into ConversionCancelled. Only the tableDone callback is
 * serialised, by a mutex.
 */
#include "cli/batch_run.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "conversion/delimiter_text.h"
#include "conversion/path_text.h"
#include "util/utf8_path.h"
#include "cli/sql_output.h"

namespace corvane::cli {

namespace {

// The command line has no window: options are fixed, progress is counted, messages go to the result.
class CliEnvironment final : public conversion::ConversionEnvironment {
public:
    // Holds references only, so the settings, the worker slot and the cancel function must outlive
    // the environment, as runBatch's locals do.
    CliEnvironment(const BatchSettings& settings, BatchProgress::Worker& worker, const std::function<bool()>& cancelled)
        : settings_(settings), worker_(worker), cancelled_(cancelled) {}

    // Returns the options last given to setOptions; runBatch sets them before each table because
    // the output folder can differ from table to table.
    conversion::ConversionOptions conversionOptions() override { return options_; }
    void setOptions(conversion::ConversionOptions options) { options_ = std::move(options); }
    const conversion::TextSettings& textSettings() override { return settings_.text; }
    void tableOpened(std::uint64_t records) override {
        worker_.records.store(0, std::memory_order_relaxed);
        worker_.expected.store(records, std::memory_order_relaxed);
    }
    // Each call counts as one record, and every 4096 calls make one atomic add; the remainder
    // waits for flushRecords, which runBatch calls after every table.
    void setProgressText(std::string_view) override {
        // Counted in batches, so the display's reading costs the record loop nothing.
        if (++pendingRecords_ == 4096) flushRecords();
    }
    // A range reports many records at once, so they are published straight away.
    void setRangeProgressText(std::string_view, std::uint64_t records) override {
        pendingRecords_ += records;
        flushRecords();
    }
    // The exception unwinds the conversion of the current table as soon as the cancel function
    // returns true.
    void pumpEvents() override {
        if (cancelled_ && cancelled_()) throw conversion::ConversionCancelled();
    }
    void showMessage(std::string_view) override {}  // the result's reason says the same

    void flushRecords() {
        worker_.records.fetch_add(pendingRecords_, std::memory_order_relaxed);
        pendingRecords_ = 0;
    }

private:
    const BatchSettings& settings_;
    conversion::ConversionOptions options_;
    BatchProgress::Worker& worker_;
    const std::function<bool()>& cancelled_;
    std::uint64_t pendingRecords_ = 0;
};

}  // namespace

// Example: output folder out and subfolder a/b for this table give out/a/b, cleaned into one path;
// other save locations, an index past the list or an empty entry leave the options as given.
conversion::ConversionOptions OptionsForTable(const BatchSettings& settings, std::size_t table) {
    conversion::ConversionOptions options = settings.options;
    if (options.saveLocation == conversion::SaveLocation::ToFolder && table < settings.subfolders.size() &&
        !settings.subfolders[table].empty())
        options.outputFolder = conversion::CleanPath(options.outputFolder + conversion::kNativeSeparator +
                                                     settings.subfolders[table]);
    return options;
}

std::vector<conversion::ConversionResult> runBatch(const std::vector<std::string>& tables, const BatchSettings& settings,
                                                   BatchProgress& progress, const std::function<bool()>& cancelled) {
    const std::string delimiter = conversion::DelimiterText(settings.options.delimiterChoice, settings.options.otherDelimiter);
    // Group by output path, groups in order of first appearance.
    std::vector<std::vector<std::size_t>> groups;
    std::map<std::string, std::size_t> groupOfPath;
    // Example: three tables whose outputs are out/a.csv, out/b.csv and out/a.csv give the groups
    // {0,2} and {1}; one worker converts a group from start to end, so the two writers of
    // out/a.csv never run at once.
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string out = conversion::OutputPathFor(tables[i], OptionsForTable(settings, i));
        auto [it, added] = groupOfPath.emplace(out, groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(i);
    }

    // One slot per table, written only by the worker that owns the table's group, so the results
    // need no lock.
    std::vector<conversion::ConversionResult> results(tables.size());
    std::atomic<std::size_t> nextGroup{0};
    std::mutex doneMutex;
    auto worker = [&](BatchProgress::Worker& slot) {
        CliEnvironment environment(settings, slot, cancelled);
        // Each worker takes the next unclaimed group until the counter passes the group count; a
        // group is never split between workers.
        for (std::size_t g; (g = nextGroup.fetch_add(1)) < groups.size();) {
            for (std::size_t i : groups[g]) {
                // Once cancelled, every remaining table is marked without being opened; continue
                // skips the progress counters and the tableDone call for it.
                if (cancelled && cancelled()) {
                    results[i].status = conversion::ConversionStatus::Cancelled;
                    results[i].reason = "the conversion was cancelled";
                    continue;
                }
                slot.expected.store(0, std::memory_order_relaxed);
                slot.records.store(0, std::memory_order_relaxed);
                slot.table.store(i, std::memory_order_relaxed);
                const std::string name = conversion::GetFileName(tables[i]);
                conversion::ConversionOptions options = OptionsForTable(settings, i);
                const std::string source =
                    i < settings.readFrom.size() && !settings.readFrom[i].empty() ? settings.readFrom[i] : tables[i];
                std::error_code ec;
                // Only a subfolder changes the output folder, so only then is a folder made; the
                // output folder itself is never created here. On failure only the reason is set
                // and the conversion is skipped.
                if (options.outputFolder != settings.options.outputFolder)
                    std::filesystem::create_directories(util::pathFromUtf8(options.outputFolder), ec);
                if (ec) {
                    results[i].reason = "the folder " + options.outputFolder + " cannot be made: " + ec.message();
                } else {
                    environment.setOptions(std::move(options));
                    results[i] = conversion::CreateCSVFromDBF(source, delimiter, name, settings.options.encloseInQuotes,
                                                              environment);
                    if (settings.options.database != conversion::Database::None)
                        writeSqlBeside(source, settings, results[i]);
                    if (source != tables[i]) {
                        // Named as given, in every report.
                        const std::string shown = conversion::GetFileName(source) + ": ";
                        // A reason for a source read in place of the named table starts with that
                        // file's name and ": "; the prefix is dropped so the report shows only the
                        // table as given.
                        if (results[i].reason.compare(0, shown.size(), shown) == 0) results[i].reason.erase(0, shown.size());
                    }
                }
                // Publishes the records counted since the last 4096 batch, so the slot's total is
                // complete before it goes idle.
                environment.flushRecords();
                if (i < progress.tableBytes.size()) progress.bytesDone.fetch_add(progress.tableBytes[i]);
                slot.table.store(BatchProgress::kIdle, std::memory_order_relaxed);
                progress.tablesDone.fetch_add(1, std::memory_order_relaxed);
                if (settings.tableDone) {
                    const std::lock_guard lock(doneMutex);
                    settings.tableDone(i, results[i]);
                }
            }
        }
    };
    // The pool never exceeds the group count or kMaxJobs, the size of progress.workers. With no
    // tables min gives 0 and the clamp still runs one worker; jobs 8 and 3 groups give 3 threads.
    const unsigned threads =
        std::clamp<unsigned>(std::min<unsigned>(settings.jobs, static_cast<unsigned>(groups.size())), 1u, kMaxJobs);
    std::vector<std::thread> pool;
    // Slots 1 onward go to new threads, while the calling thread works slot 0 itself and then
    // waits for the rest.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker, std::ref(progress.workers[t]));
    worker(progress.workers[0]);
    for (auto& t : pool) t.join();
    return results;
}

}  // namespace corvane::cli

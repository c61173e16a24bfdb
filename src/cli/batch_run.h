#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conversion/create_csv.h"

namespace corvane::cli {

inline constexpr unsigned kMaxJobs = 64;

struct BatchSettings {
    conversion::ConversionOptions options;  // the one place that says the delimiter and quoting
    conversion::TextSettings text;
    unsigned jobs = 1;
    // Per table, when writing into a folder: its folder below the output folder, made when missing
    // ("" or none: the output folder itself). So a tree converted into a folder keeps its shape.
    std::vector<std::string> subfolders;
    // Per table, when the source is read from another file than the one named (standard input's
    // copy): that file. Empty or none: the table itself.
    std::vector<std::string> readFrom;
    // Called as soon as a table is done (on the thread that converted it, one call at a time).
    std::function<void(std::size_t, const conversion::ConversionResult&)> tableDone;
};

// The options one table is converted with: the output folder follows its subfolder.
conversion::ConversionOptions OptionsForTable(const BatchSettings& settings, std::size_t table);

// Counters the progress display reads while the run goes on.
struct BatchProgress {
    static constexpr std::size_t kIdle = static_cast<std::size_t>(-1);
    // The table one worker converts now, with its records written so far and the records its file holds.
    struct Worker {
        std::atomic<std::size_t> table{kIdle};
        std::atomic<std::uint64_t> records{0};
        std::atomic<std::uint64_t> expected{0};
    };

    std::atomic<std::uint64_t> tablesDone{0};
    std::array<Worker, kMaxJobs> workers;
    // Each table's file size, set before the run when the display weighs tables by it, and the sizes
    // of the tables finished.
    std::vector<std::uint64_t> tableBytes;
    std::atomic<std::uint64_t> bytesDone{0};
};

// Converts every table, `jobs` at a time. Tables that land on one output path are converted one
// after the other in their given order, so the last one wins as in a sequential run. Results come
// back in the order of `tables`. `cancelled` is polled once per record.
std::vector<conversion::ConversionResult> runBatch(const std::vector<std::string>& tables, const BatchSettings& settings,
                                                   BatchProgress& progress, const std::function<bool()>& cancelled);

}  // namespace corvane::cli

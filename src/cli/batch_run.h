#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conversion/create_csv.h"

namespace corvane::cli {

struct BatchSettings {
    conversion::ConversionOptions options;
    std::string delimiter;
    conversion::TextSettings text;
    unsigned jobs = 1;
};

// Counters the progress display reads while the run goes on.
struct BatchProgress {
    std::atomic<std::uint64_t> tablesDone{0};
    std::atomic<std::uint64_t> records{0};
};

// Converts every table, `jobs` at a time. Tables that land on one output path are converted one
// after the other in their given order, so the last one wins as in a sequential run. Results come
// back in the order of `tables`. `cancelled` is polled once per record.
std::vector<conversion::ConversionResult> runBatch(const std::vector<std::string>& tables, const BatchSettings& settings,
                                                   BatchProgress& progress, const std::function<bool()>& cancelled);

}  // namespace corvane::cli

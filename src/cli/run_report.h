#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/input_collection.h"
#include "conversion/create_csv.h"

namespace corvane::cli {

struct RunReport {
    bool quiet = false;        // errors only
    bool verbose = false;      // a line for every converted table
    bool strict = false;       // warnings fail the run, and are shown even when quiet
    bool interrupted = false;
    double seconds = 0.0;
};

// Writes what became of the run to `err`: errors, warnings, converted tables and the summary line.
// Returns the exit status: 0 all converted, 1 something failed (or had warnings, when strict), 130
// interrupted.
int reportRun(const CollectedInputs& inputs, const std::vector<conversion::ConversionResult>& results,
              const RunReport& report, std::ostream& err);

// "orders.dbf: memo file orders.fpt is missing" -> "memo file orders.fpt is missing" when the
// line already names the table by its full path.
std::string withoutTableName(const std::string& reason, const std::string& path);

}  // namespace corvane::cli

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
    bool tablesShown = false;  // each table's lines went out when it was done (tableLines)
};

// The lines about one finished table: its warnings, with -v the line that names its output, or why it
// failed. Empty when there is nothing to say.
std::string tableLines(const std::string& table, const conversion::ConversionResult& result, const RunReport& report);

// Writes what became of the run to `err`: errors, warnings, converted tables (unless shown already)
// and the summary line.
// Returns the exit status: 0 all converted, 1 something failed (or had warnings, when strict), 130
// interrupted.
int reportRun(const CollectedInputs& inputs, const std::vector<conversion::ConversionResult>& results,
              const RunReport& report, std::ostream& err);

// "orders.dbf: memo file orders.fpt is missing" -> "memo file orders.fpt is missing" when the
// line already names the table by its full path.
std::string withoutTableName(const std::string& reason, const std::string& path);

}  // namespace corvane::cli

#pragma once

#include <string>
#include <vector>

#include "conversion/conversion_options.h"

namespace corvane::cli {

struct CliOptions {
    std::vector<std::string> inputs;   // files and folders, in argument order
    conversion::ConversionOptions conversion;  // the delimiter and quoting too, as the window holds them
    std::string extension = "dbf";
    bool recursive = false;
    std::string sourceEncoding;        // empty: each table's own code page
    std::string localeName;            // empty: the system's
    unsigned jobs = 1;
    bool quiet = false;
    bool verbose = false;               // one line per converted table: records and code page
    bool info = false;                  // describe the tables instead of converting them
    bool json = false;                  // the description as one JSON document per table
    bool strict = false;                // a table with warnings fails the run
    bool salvage = false;               // unreadable memos become empty cells with a warning
    conversion::Database sqlInfo = conversion::Database::None;  // --info --sql: the CREATE TABLE only
};

// The outcome of reading the command line: run with `options`, or stop with `exitCode` after
// `output` (help or version text on stdout, a usage error on stderr).
struct ParseOutcome {
    bool run = false;
    CliOptions options;
    int exitCode = 0;
    std::string output;
    bool toStderr = false;
};

ParseOutcome parseCommandLine(int argc, const char* const* argv);

}  // namespace corvane::cli

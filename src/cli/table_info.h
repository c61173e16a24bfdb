#pragma once

#include <ostream>
#include <string>

#include "cli/input_collection.h"
#include "dbf/table_reader.h"

namespace corvane::cli {

// A table's structure as --info prints it: version, code page and its source, record counts (the
// deleted ones too, which takes reading its records), last update, lengths, memo file, database
// container, warnings and every field. `path` names the table as the user gave it.
std::string describeTableAsText(const std::string& path, dbf::TableReader& table);
// The same as one JSON document on one line.
std::string describeTableAsJson(const std::string& path, dbf::TableReader& table);

// --info: every table described on `out` (a blank line between texts; JSON one line each), one error
// line on `err` for each that cannot be opened. A missing database container or memo file is
// described, not an error. Returns the exit status: 1 when something could not be described, `out`
// could not be written or, with `strict`, a table has warnings; 0 otherwise.
int describeTables(const CollectedInputs& inputs, dbf::ReadOptions readOptions, bool json, bool strict,
                   std::ostream& out, std::ostream& err);

// The name of a table's version byte ("dBASE III with memo"); "unknown" for a byte no writer uses.
std::string versionName(std::uint8_t version);

}  // namespace corvane::cli

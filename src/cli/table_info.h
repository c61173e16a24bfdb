#pragma once

#include <string>

#include "dbf/table_reader.h"

namespace corvane::cli {

// A table's structure as --info prints it: version, code page and its source, record counts, lengths,
// memo file, database container, warnings and every field. `path` names the table as the user gave it.
std::string describeTableAsText(const std::string& path, const dbf::TableReader& table);
// The same as one JSON document on one line.
std::string describeTableAsJson(const std::string& path, const dbf::TableReader& table);

// The name of a table's version byte ("dBASE III with memo"); "unknown" for a byte no writer uses.
std::string versionName(std::uint8_t version);

}  // namespace corvane::cli

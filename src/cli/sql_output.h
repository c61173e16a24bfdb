#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/batch_run.h"
#include "cli/input_collection.h"
#include "cli/sql_schema.h"

// --for postgresql|sqlite: the SQL that goes with each CSV, as a file beside it or, with -o -, on
// standard output around the data.
namespace corvane::cli {

// Writes NAME.sql beside the CSV of the converted `result` of `tablePath`, taking over the schema's
// warnings. When it cannot be written the result fails with the reason.
void writeSqlBeside(const std::string& tablePath, const BatchSettings& settings, conversion::ConversionResult& result);

// Converts the one table of `tables` onto `out` as SQL for settings.options.database: PostgreSQL gets
// CREATE TABLE and COPY FROM STDIN with the CSV lines in one transaction, rolled back when the table
// fails half-way; SQLite gets CREATE TABLE and one INSERT per record in one transaction, written once
// the whole table has converted (into a temporary folder, removed afterwards).
std::vector<conversion::ConversionResult> runSqlToStandardOutput(const std::vector<std::string>& tables,
                                                                 const BatchSettings& settings, BatchProgress& progress,
                                                                 const std::function<bool()>& cancelled,
                                                                 std::FILE* out);

// SQLite's INSERT statements for the CSV lines `csv` (the header line first) of `schema`: a field
// without quotes is NULL, text quoted with ' doubled, numbers as they are, logical values 1 and 0,
// bytes X'..'. Reads and writes in pieces, whatever the length of a value.
void writeSqliteInserts(std::FILE* csv, const SqlSchema& schema, std::FILE* out);

// --info --sql: the CREATE TABLE of every table on `out`, an error line on `err` for each that cannot
// be opened; names with their control characters written out when `out` is a terminal. Returns 1 when
// any could not, else 0.
int describeTablesAsSql(const CollectedInputs& inputs, const dbf::ReadOptions& readOptions,
                        conversion::Database database, const std::vector<std::string>& fieldNames, bool quiet,
                        bool toTerminal, std::ostream& out, std::ostream& err);

}  // namespace corvane::cli

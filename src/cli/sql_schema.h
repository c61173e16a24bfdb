#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_options.h"
#include "conversion/sql_columns.h"
#include "dbf/table_reader.h"

// The CREATE TABLE and the load statements that go with a table's CSV, for PostgreSQL (psql) and
// SQLite (sqlite3). Names come from the table and its file: they are only ever written inside the
// dialect's quotes, with the quote doubled, so no name ends a statement or starts another.
namespace corvane::cli {

struct SqlSchema {
    std::string table;                          // the table's name: its file's base name
    std::vector<std::string> columnNames;       // one per column written, unique in the dialect
    std::vector<conversion::SqlColumn> columns;
    std::vector<std::string> warnings;          // names that had to change
};

// The schema of `columns` (indexes into `table`'s fields) of the table `tableName`, in `database`.
SqlSchema sqlSchemaOf(const dbf::TableReader& table, const std::vector<std::size_t>& columns,
                      const std::string& tableName, conversion::Database database);

// "name" with every " doubled (and NUL bytes, which no database takes in a name, dropped).
std::string quotedIdentifier(std::string_view name);
// 'text' with every ' doubled.
std::string quotedLiteral(std::string_view text);
std::string sqlTypeName(const conversion::SqlColumn& column, conversion::Database database);
// CREATE TABLE "name" (...);
std::string createTableStatement(const SqlSchema& schema, conversion::Database database);

// The .sql file that creates the table and loads `csvFileName` from the folder the database's shell
// runs in. Throws std::invalid_argument when a name holds a control character, which the shells'
// one-line load commands cannot carry.
std::string sqlFileText(const SqlSchema& schema, conversion::Database database, std::string_view csvFileName);

// For PostgreSQL on standard output: the table, then COPY from the lines that follow.
std::string copyFromStandardInput(const SqlSchema& schema);

}  // namespace corvane::cli

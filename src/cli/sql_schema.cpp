#include "cli/sql_schema.h"

#include <set>

#include "util/ascii_text.h"
#include "util/utf8.h"

namespace corvane::cli {

namespace {

using conversion::Database;
using conversion::SqlType;

// PostgreSQL keeps the first 63 bytes of a name; longer names would meet after it cut them.
constexpr std::size_t kPostgreSqlNameBytes = 63;

// The first `bytes` bytes of `name` or fewer, never ending inside a character.
std::string cutAt(std::string name, std::size_t bytes) {
    if (name.size() <= bytes) return name;
    std::size_t end = bytes;
    while (end > 0 && util::isUtf8Continuation(static_cast<unsigned char>(name[end]))) --end;
    name.resize(end);
    return name;
}

std::string cutName(std::string name, Database database) {
    std::erase(name, '\0');
    return database == Database::PostgreSql ? cutAt(std::move(name), kPostgreSqlNameBytes) : name;
}

bool hasControlCharacter(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// A shell argument of sqlite3's dot commands: in double quotes, where a backslash escapes.
std::string sqliteArgument(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// sqlite3 reads a file name that starts with | as a command to run, and psql expands a leading ~ to
// a home folder: such a name is given as ./NAME.
std::string loadedFileName(std::string_view name) {
    if (!name.empty() && (name.front() == '|' || name.front() == '~')) return "./" + std::string(name);
    return std::string(name);
}

}  // namespace

std::string quotedIdentifier(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '\0') continue;
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string quotedLiteral(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

SqlSchema sqlSchemaOf(const dbf::TableReader& table, const std::vector<std::size_t>& columns,
                      const std::string& tableName, Database database) {
    SqlSchema schema;
    schema.table = cutName(tableName, database);
    if (schema.table.empty()) schema.table = "table";
    // Both databases compare quoted names as written, but SQLite ignores ASCII letter case.
    std::set<std::string> taken;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const dbf::Field& field = table.fields()[columns[k]];
        schema.columns.push_back(conversion::sqlColumnOf(field, table.version()));
        std::string name = cutName(field.name, database);
        if (name.empty()) name = "column_" + std::to_string(k + 1);
        if (!taken.insert(util::asciiLower(name)).second) {
            std::string unique;
            for (int n = 2;; ++n) {
                const std::string suffix = "_" + std::to_string(n);
                unique = (database == Database::PostgreSql ? cutAt(name, kPostgreSqlNameBytes - suffix.size()) : name) +
                         suffix;
                if (taken.insert(util::asciiLower(unique)).second) break;
            }
            schema.warnings.push_back("field " + field.name + " repeats a column name; its column is called " + unique);
            name = unique;
        }
        schema.columnNames.push_back(name);
    }
    return schema;
}

std::string sqlTypeName(const conversion::SqlColumn& column, Database database) {
    const bool pg = database == Database::PostgreSql;
    switch (column.type) {
    case SqlType::Text: return pg ? "text" : "TEXT";
    case SqlType::Integer: return pg ? "integer" : "INTEGER";
    case SqlType::BigInt: return pg ? "bigint" : "INTEGER";
    case SqlType::Numeric: {
        std::string name = pg ? "numeric(" : "NUMERIC(";
        name += std::to_string(column.precision);
        if (column.scale != 0) name += "," + std::to_string(column.scale);
        return name + ")";
    }
    case SqlType::Double: return pg ? "double precision" : "REAL";
    case SqlType::Date: return pg ? "date" : "DATE";
    case SqlType::Timestamp: return pg ? "timestamp" : "TIMESTAMP";
    case SqlType::Boolean: return pg ? "boolean" : "BOOLEAN";
    case SqlType::Bytes: return pg ? "bytea" : "BLOB";
    }
    return "text";
}

std::string createTableStatement(const SqlSchema& schema, Database database) {
    std::string sql = "CREATE TABLE " + quotedIdentifier(schema.table) + " (\n";
    for (std::size_t k = 0; k < schema.columns.size(); ++k) {
        sql += "    " + quotedIdentifier(schema.columnNames[k]) + " " + sqlTypeName(schema.columns[k], database);
        if (schema.columns[k].notNull) sql += " NOT NULL";
        sql += k + 1 < schema.columns.size() ? ",\n" : "\n";
    }
    return sql + ");\n";
}

std::string sqlFileText(const SqlSchema& schema, Database database, std::string_view csvFileName) {
    if (hasControlCharacter(csvFileName) || hasControlCharacter(schema.table))
        throw std::invalid_argument("the file name holds a control character, which the load command cannot name");
    if (database == Database::PostgreSql) {
        return "-- Run with psql in the folder of the CSV file: psql -f FILE.sql\n"
               "SET client_encoding = 'UTF8';\n" +
               createTableStatement(schema, database) + "\\copy " + quotedIdentifier(schema.table) + " FROM " +
               quotedLiteral(loadedFileName(csvFileName)) + " WITH (FORMAT csv, HEADER)\n";
    }
    // sqlite3's CSV import has no null: every empty field comes in as ''. Typed columns turn that
    // back into NULL (a text column cannot tell a null from an empty text and keeps ''), and
    // logical values into 1 and 0.
    std::string sql = "-- Run with sqlite3 in the folder of the CSV file: sqlite3 DATABASE < FILE.sql\n" +
                      createTableStatement(schema, database) + ".import --csv --skip 1 " +
                      sqliteArgument(loadedFileName(csvFileName)) + " " + sqliteArgument(schema.table) + "\n";
    std::string sets;
    for (std::size_t k = 0; k < schema.columns.size(); ++k) {
        const std::string name = quotedIdentifier(schema.columnNames[k]);
        if (schema.columns[k].type == SqlType::Text || schema.columns[k].notNull) continue;
        sets += sets.empty() ? "UPDATE " + quotedIdentifier(schema.table) + " SET\n    " : ",\n    ";
        if (schema.columns[k].type == SqlType::Boolean) {
            sets += name + " = CASE " + name + " WHEN 'True' THEN 1 WHEN 'False' THEN 0 END";
        } else {
            sets += name + " = NULLIF(" + name + ", '')";
        }
    }
    if (!sets.empty()) sql += sets + ";\n";
    return sql;
}

std::string copyFromStandardInput(const SqlSchema& schema) {
    return "SET client_encoding = 'UTF8';\n" + createTableStatement(schema, Database::PostgreSql) + "COPY " +
           quotedIdentifier(schema.table) + " FROM STDIN WITH (FORMAT csv, HEADER);\n";
}

}  // namespace corvane::cli

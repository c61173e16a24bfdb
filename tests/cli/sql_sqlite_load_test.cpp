// Loads tables converted with --for sqlite into SQLite with the sqlite3 program, through the .sql file
// beside the CSV and through the INSERT statements of -o -, and compares what the database holds with
// what each table holds.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "cli/program_run.h"
#include "cli/sql_load_expectations.h"

using namespace corvane::testing;
using namespace corvane::testing::sql;
namespace dbf = corvane::dbf;
namespace fs = std::filesystem;

namespace {


// A command's exit status and what it printed, standard error included.
RunResult shell(const std::string& command) {
    return runShell(command + " 2>&1");
}

// The type SQLite declares for a column the issue names in PostgreSQL's words.
std::string sqliteTypeOf(const std::string& postgresqlType) {
    if (postgresqlType == "text") return "TEXT";
    if (postgresqlType == "integer" || postgresqlType == "bigint") return "INTEGER";
    if (postgresqlType == "numeric") return "NUMERIC";
    if (postgresqlType == "double precision") return "REAL";
    if (postgresqlType == "date") return "DATE";
    if (postgresqlType == "boolean") return "BOOLEAN";
    if (postgresqlType == "bytea") return "BLOB";
    return "TIMESTAMP";
}

// A cell as the comparison reads it: text without blanks and line breaks, numbers as the double they are.
std::string comparable(const std::string& type, const std::string& cell) {
    if (cell == kNull) return cell;
    if (type == "TEXT") return folded(cell);
    if (type == "INTEGER" || type == "NUMERIC" || type == "REAL") return roundTrip(std::strtod(cell.c_str(), nullptr));
    return cell;
}

// What SQLite should hold for a cell of `field` holding `e`; `imported`: loaded by sqlite3's CSV
// import, which reads a null of a text column as an empty text and binary values as their hex text.
std::string held(const Expected& e, const dbf::Field& field, bool imported) {
    switch (e.kind) {
    case dbf::ValueKind::Null: return imported && (field.type == 'C' || field.type == 'V' || (field.type == 'M' && (field.flags & 4) == 0)) ? "" : kNull;
    case dbf::ValueKind::Text: return field.type == 'C' || field.type == 'V' || field.type == 'M' ? e.text : kNull;
    case dbf::ValueKind::Number: {
        const auto decimal = canonicalDecimal(e.text);
        if (!decimal || (field.decimals == 0 && field.length <= 18 && decimal->find('.') != std::string::npos))
            return kNull;
        return *decimal;
    }
    case dbf::ValueKind::Integer: return std::to_string(e.integer);
    case dbf::ValueKind::Currency: return roundTrip(static_cast<double>(e.integer) / 10000.0);
    case dbf::ValueKind::Double: return std::isfinite(e.real) ? roundTrip(e.real) : kNull;
    case dbf::ValueKind::Date:
    case dbf::ValueKind::DateTime: return e.text;
    case dbf::ValueKind::Logical: return e.logical ? "1" : "0";
    case dbf::ValueKind::Bytes: return imported ? e.text : "X" + e.text;
    }
    return {};
}

std::string joined(const std::vector<std::string>& row) {
    std::string line;
    for (const auto& cell : row) line += (line.empty() ? "" : " | ") + cell;
    return line;
}

RunResult sqlite(const fs::path& database, const std::string& statement) {
    RunResult r = shell("sqlite3 -batch -bail -separator " + shellQuoted(std::string(1, kFieldEnd)) + " -newline " +
                    shellQuoted(std::string(1, kRowEnd)) + " " + shellQuoted(database.string()) + " " +
                    shellQuoted(statement));
    return r;
}

// The table as the database holds it, compared with `table`.
void compare(const fs::path& database, const ExpectedTable& table, bool imported) {
    const RunResult types = sqlite(database, "SELECT name, type FROM pragma_table_info(" + quotedText(table.name) + ")");
    ASSERT_EQ(types.exitCode, 0) << types.out;
    const auto typeRows = rowsOf(types.out);
    ASSERT_EQ(typeRows.size(), table.fields.size()) << types.out;
    std::string select;
    std::vector<std::string> kinds;
    for (std::size_t k = 0; k < table.fields.size(); ++k) {
        const std::string declared = typeRows[k][1].substr(0, typeRows[k][1].find('('));
        kinds.push_back(declared);
        EXPECT_EQ(declared, sqliteTypeOf(postgresqlTypeOf(table.fields[k], table.version))) << "field " << table.fields[k].name;
        const std::string c = quotedName(typeRows[k][0]);
        select += std::string(k ? ", " : "") + "CASE WHEN " + c + " IS NULL THEN '" + kNull + "' WHEN typeof(" + c +
                  ") = 'blob' THEN 'X' || hex(" + c + ") WHEN typeof(" + c + ") = 'real' THEN quote(" + c +
                  ") ELSE CAST(" + c + " AS TEXT) END";
    }
    const RunResult data = sqlite(database, "SELECT " + select + " FROM " + quotedName(table.name));
    ASSERT_EQ(data.exitCode, 0) << data.out;
    const auto rows = rowsOf(data.out);
    ASSERT_EQ(rows.size(), table.rows.size());
    std::vector<std::string> got, want;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), table.fields.size()) << "row " << r;
        std::vector<std::string> gotRow, wantRow;
        for (std::size_t k = 0; k < table.fields.size(); ++k) {
            gotRow.push_back(comparable(kinds[k], rows[r][k]));
            wantRow.push_back(comparable(kinds[k], held(table.rows[r][k], table.fields[k], imported)));
        }
        got.push_back(joined(gotRow));
        want.push_back(joined(wantRow));
    }
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST(SqliteLoad, EveryTableLoadsWithTypedColumnsAndTheTablesValues) {
    if (shell("sqlite3 -version").exitCode != 0) GTEST_SKIP() << "the sqlite3 program is not installed (scripts/install-deps installs it)";
    TempDir dir;
    writeEveryTypeTable(dir / "every_type.dbf");
    for (const fs::path& path : tablesToLoad({dir / "every_type.dbf", writeOddNamesTable(dir.path())})) {
        SCOPED_TRACE(path.string());
        const ExpectedTable table = expectedTable(path);
        // The .sql file beside the CSV, read by sqlite3 in that folder.
        TempDir out;
        const RunResult converted = run({"--for", "sqlite", "-q", "-o", out.path().string(), path.string()}, out);
        ASSERT_EQ(converted.exitCode, 0) << converted.err;
        const RunResult imported = shell("cd " + shellQuoted(out.path().string()) + " && sqlite3 -bail imported.db < " +
                                     shellQuoted(table.name + ".sql"));
        ASSERT_EQ(imported.exitCode, 0) << imported.out;
        ASSERT_EQ(imported.out, "");
        compare(out / "imported.db", table, true);
        // INSERT statements from standard output: corvane-convert --for sqlite -o - TABLE | sqlite3
        const RunResult piped = shell("LC_ALL=C " + shellQuoted(CORVANE_CONVERT_EXE) + " -q --for sqlite -o - " +
                                  shellQuoted(path.string()) + " | sqlite3 -bail " + shellQuoted((out / "piped.db").string()));
        ASSERT_EQ(piped.exitCode, 0) << piped.out;
        ASSERT_EQ(piped.out, "");
        compare(out / "piped.db", table, false);
    }
}

}  // namespace

// Loads tables converted with --for postgresql into a PostgreSQL server of its own (a throwaway
// cluster in a temporary folder, on a Unix socket there, run as an ordinary user and stopped at the
// end) and compares what the server holds with what each table holds.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <glob.h>
#include <map>
#include <sstream>
#include <unistd.h>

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

// A cluster for the whole test program.
class Server {
public:
    static Server& instance() {
        static Server server;
        return server;
    }
    bool running() const { return running_; }
    const std::string& whyNot() const { return whyNot_; }
    // psql connected to the cluster, as the command line's prefix.
    std::string psql() const {
        return "PGHOST=" + shellQuoted(dir_.string()) + " PGPORT=5499 PGUSER=postgres PGDATABASE=postgres " +
               shellQuoted(bin_ + "/psql") + " -X -q -v ON_ERROR_STOP=1";
    }

private:
    Server() {
        glob_t found{};
        if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) != 0 || found.gl_pathc == 0) {
            whyNot_ = "no PostgreSQL server is installed (/usr/lib/postgresql/*/bin/initdb; scripts/install-deps installs it)";
            globfree(&found);
            return;
        }
        bin_ = fs::path(found.gl_pathv[found.gl_pathc - 1]).parent_path().string();
        globfree(&found);
        char pattern[] = "/tmp/corvane-pg-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            whyNot_ = "no temporary folder";
            return;
        }
        dir_ = pattern;
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        // The server refuses to run as root: then it runs as nobody.
        if (geteuid() == 0) {
            asUser_ = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
            if (chown(dir_.c_str(), 65534, 65534) != 0) {
                whyNot_ = "the cluster's folder cannot be given to nobody";
                return;
            }
        }
        const std::string data = shellQuoted((dir_ / "data").string());
        const RunResult init = shell(asUser_ + shellQuoted(bin_ + "/initdb") + " -D " + data +
                                 " -A trust -U postgres -E UTF8 --locale=C --no-sync");
        if (init.exitCode != 0) {
            whyNot_ = "initdb failed: " + init.out;
            return;
        }
        const RunResult start = shell(asUser_ + shellQuoted(bin_ + "/pg_ctl") + " -D " + data + " -l " +
                                  shellQuoted((dir_ / "server.log").string()) + " -w -o " +
                                  shellQuoted("-k " + dir_.string() + " -c listen_addresses= -p 5499 -F") + " start");
        if (start.exitCode != 0) {
            whyNot_ = "the server did not start: " + start.out + readFile(dir_ / "server.log");
            return;
        }
        running_ = true;
    }
    ~Server() {
        if (running_)
            shell(asUser_ + shellQuoted(bin_ + "/pg_ctl") + " -D " + shellQuoted((dir_ / "data").string()) +
                  " -m immediate -w stop");
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    std::string bin_;
    fs::path dir_;
    std::string asUser_;
    bool running_ = false;
    std::string whyNot_;
};

// A cell of a column of type `type` as the comparison reads it, the server's text or the table's value:
// text without blanks and line breaks, numbers in their shortest decimal form, doubles to every digit.
std::string comparable(const std::string& type, const std::string& cell) {
    if (cell == kNull) return cell;
    if (type == "text") return folded(cell);
    if (type == "numeric" || type == "integer" || type == "bigint") return canonicalDecimal(cell).value_or(cell);
    if (type == "double precision") return roundTrip(std::strtod(cell.c_str(), nullptr));
    return cell;
}

// What the server should show for a cell of `field` holding `e`: NULL for a value its column cannot hold.
std::string shown(const Expected& e, const dbf::Field& field) {
    switch (e.kind) {
    case dbf::ValueKind::Null: return kNull;
    case dbf::ValueKind::Text: return field.type == 'C' || field.type == 'V' || field.type == 'M' ? e.text : kNull;
    case dbf::ValueKind::Number: {
        const auto decimal = canonicalDecimal(e.text);
        if (!decimal || (field.decimals == 0 && field.length <= 18 && decimal->find('.') != std::string::npos))
            return kNull;
        return *decimal;
    }
    case dbf::ValueKind::Integer: return std::to_string(e.integer);
    case dbf::ValueKind::Currency: {
        const std::int64_t whole = e.integer / 10000, part = std::llabs(e.integer % 10000);
        char b[48];
        std::snprintf(b, sizeof b, "%s%lld.%04lld", e.integer < 0 && whole == 0 ? "-" : "", static_cast<long long>(whole),
                      static_cast<long long>(part));
        return *canonicalDecimal(b);
    }
    case dbf::ValueKind::Double: return std::isfinite(e.real) ? roundTrip(e.real) : kNull;
    case dbf::ValueKind::Date:
    case dbf::ValueKind::DateTime: return e.text;
    case dbf::ValueKind::Logical: return e.logical ? "t" : "f";
    case dbf::ValueKind::Bytes: {
        std::string lower = "\\x" + e.text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }
    }
    return {};
}

std::string joined(const std::vector<std::string>& row) {
    std::string line;
    for (const auto& cell : row) line += (line.empty() ? "" : " | ") + cell;
    return line;
}

class PostgreSqlLoad : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Server::instance().running()) GTEST_SKIP() << "PostgreSQL could not be started: " << Server::instance().whyNot();
    }
    RunResult sql(const std::string& statement) const {
        RunResult r = shell(Server::instance().psql() + " -At -F " + shellQuoted(std::string(1, kFieldEnd)) + " -R " +
                     shellQuoted(std::string(1, kRowEnd)) + " -P " + shellQuoted(std::string("null=") + kNull) + " -c " +
                     shellQuoted(statement));
        if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
        return r;
    }

    // The table as the server holds it, compared cell by cell with `table`.
    void compare(const ExpectedTable& table) const {
        const RunResult types = sql("SELECT data_type FROM information_schema.columns WHERE table_name = " + quotedText(table.name) +
                                " ORDER BY ordinal_position");
        ASSERT_EQ(types.exitCode, 0) << types.out;
        const auto typeRows = rowsOf(types.out);
        ASSERT_EQ(typeRows.size(), table.fields.size()) << types.out;
        for (std::size_t k = 0; k < table.fields.size(); ++k)
            EXPECT_EQ(typeRows[k][0], postgresqlTypeOf(table.fields[k], table.version)) << "field " << table.fields[k].name;
        // Rows in any order: the server may put a later row on an earlier page.
        const RunResult data = sql("SELECT * FROM " + quotedName(table.name));
        ASSERT_EQ(data.exitCode, 0) << data.out;
        const auto rows = data.out.empty() ? std::vector<std::vector<std::string>>{} : rowsOf(data.out);
        ASSERT_EQ(rows.size(), table.rows.size());
        std::vector<std::string> got, want;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), table.fields.size()) << "row " << r;
            std::vector<std::string> gotRow, wantRow;
            for (std::size_t k = 0; k < table.fields.size(); ++k) {
                const std::string& type = typeRows[k][0];
                gotRow.push_back(comparable(type, rows[r][k]));
                wantRow.push_back(comparable(type, shown(table.rows[r][k], table.fields[k])));
            }
            got.push_back(joined(gotRow));
            want.push_back(joined(wantRow));
        }
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
};

TEST_F(PostgreSqlLoad, EveryTableLoadsWithTypedColumnsAndTheTablesValues) {
    TempDir dir;
    writeEveryTypeTable(dir / "every_type.dbf");
    for (const fs::path& path : tablesToLoad({dir / "every_type.dbf", writeOddNamesTable(dir.path())})) {
        SCOPED_TRACE(path.string());
        const ExpectedTable table = expectedTable(path);
        ASSERT_EQ(sql("DROP TABLE IF EXISTS " + quotedName(table.name)).exitCode, 0);
        // The .sql file beside the CSV, run by psql in that folder.
        TempDir out;
        const RunResult converted = run({"--for", "postgresql", "-q", "-o", out.path().string(), path.string()}, out);
        ASSERT_EQ(converted.exitCode, 0) << converted.err;
        const RunResult loaded = shell("cd " + shellQuoted(out.path().string()) + " && " + Server::instance().psql() +
                                   " -f " + shellQuoted(table.name + ".sql"));
        ASSERT_EQ(loaded.exitCode, 0) << loaded.out;
        compare(table);
        // The same through a pipe: corvane-convert --for postgresql -o - TABLE | psql
        ASSERT_EQ(sql("DROP TABLE " + quotedName(table.name)).exitCode, 0);
        const RunResult piped = shell("LC_ALL=C " + shellQuoted(CORVANE_CONVERT_EXE) + " -q --for postgresql -o - " +
                                  shellQuoted(path.string()) + " | " + Server::instance().psql());
        ASSERT_EQ(piped.exitCode, 0) << piped.out;
        compare(table);
    }
}

}  // namespace

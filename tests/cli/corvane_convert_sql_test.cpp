// --for postgresql|sqlite and --info --sql as a script meets them: the CSV's bytes, the SQL beside it
// and on standard output, warnings and usage errors. The load tests put the same into real databases.
#include <gtest/gtest.h>

#include "cli/program_run.h"

namespace corvane::testing {
namespace {

// A Visual FoxPro table: a value of every kind the CSV shows differently for a database, a record of
// nulls, one of values no typed column takes, and a deleted one.
std::filesystem::path writeSmallTable(const std::filesystem::path& folder) {
    // The table is always stock.dbf, so the CREATE TABLE names "stock" and the outputs are
    // stock.csv and stock.sql beside it.
    const auto path = folder / "stock.dbf";
    TableBuilder b(0x30);
    // "Price" repeats "PRICE" apart from case, so the SQL calls it Price_2 while the CSV header
    // keeps Price. _NullFlags becomes no column in any expected output, and its byte at 1 in the
    // second record turns that record's NAME into NULL.
    b.memoStyle(MemoStyle::Fpt)
        .field("NAME", 'C', 4, 0, 2)
        .field("PRICE", 'N', 6, 2)
        .field("QTY", 'I', 4)
        .field("SINCE", 'D', 8)
        .field("OK", 'L', 1)
        .field("LOGO", 'G', 4)
        .field("Price", 'C', 1)
        .field("_NullFlags", '0', 1, 0, 5);
    // The two memo bytes come out as \x01AB in the PostgreSQL CSV and as X'01AB' in SQLite's
    // INSERT.
    const std::string logo = b.memo(std::string("\x01\xAB", 2));
    // Every column takes these values. The apostrophe in a'b is doubled only in SQLite's literal,
    // and the leading space of " 12.50" is dropped. The empty one-character Price still comes out
    // as a quoted space.
    b.record({"a'b", " 12.50", le32(3), "20240229", "T", logo, "", std::string(1, '\0')});
    // Empty typed fields and the "?" logical become NULL, but QTY keeps 0 because its column is
    // NOT NULL. With the flag byte at 1 the empty NAME is NULL here, while record 3's empty NAME,
    // flags 0, comes out as four spaces.
    b.record({"", "", le32(0), "", "?", "", "", std::string(1, '\x01')});
    // "******" is no number and 2023-02-29 is no real date, so both become NULL and each raises a
    // warning naming record 3.
    b.record({"", "******", le32(1), "20230229", "F", "", "x", std::string(1, '\0')});
    // The deleted record appears in no output, and --for refuses --include-deleted.
    b.record({"gone", "1", le32(9), "", "T", "", "", std::string(1, '\0')}, true);
    b.write(path);
    return path;
}

// Only QTY is NOT NULL. PRICE, 6 wide with 2 decimals, becomes numeric(5,2).
const std::string kCreatePostgreSql = "CREATE TABLE \"stock\" (\n"
                                      "    \"NAME\" text,\n"
                                      "    \"PRICE\" numeric(5,2),\n"
                                      "    \"QTY\" integer NOT NULL,\n"
                                      "    \"SINCE\" date,\n"
                                      "    \"OK\" boolean,\n"
                                      "    \"LOGO\" bytea,\n"
                                      "    \"Price_2\" text\n"
                                      ");\n";

// These are the same columns as for PostgreSQL, in SQLite's type names.
const std::string kCreateSqlite = "CREATE TABLE \"stock\" (\n"
                                  "    \"NAME\" TEXT,\n"
                                  "    \"PRICE\" NUMERIC(5,2),\n"
                                  "    \"QTY\" INTEGER NOT NULL,\n"
                                  "    \"SINCE\" DATE,\n"
                                  "    \"OK\" BOOLEAN,\n"
                                  "    \"LOGO\" BLOB,\n"
                                  "    \"Price_2\" TEXT\n"
                                  ");\n";

// The ? stands for the table's path; hasLine puts it in.
const std::string kRenamed = "corvane-convert: warning: ?: field Price repeats a column name; its column is called Price_2";

bool hasLine(const RunResult& r, const std::string& line, const std::string& table) {
    // Every "?" is replaced, so an expected line may hold a question mark only where the path
    // goes.
    const std::string want = std::regex_replace(line, std::regex("\\?"), table);
    // A line counts only when it equals a whole standard-error line, not when it merely contains
    // the text.
    for (const auto& l : r.errLines())
        if (l == want) return true;
    return false;
}

// --info --sql writes the CREATE TABLE to standard output with nothing before or after it, and
// still warns of the renamed column.
TEST(ForDatabase, InfoSqlPrintsTheCreateTableAlone) {
    TempDir dir;
    const auto table = writeSmallTable(dir.path()).string();
    const struct {
        const char* database;
        std::string create;
    } cases[] = {{"postgresql", kCreatePostgreSql}, {"sqlite", kCreateSqlite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        const RunResult r = run({"--info", "--sql", c.database, table}, dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.create);
        EXPECT_TRUE(hasLine(r, kRenamed, table)) << r.err;
    }
}

// Under a German locale the CSV still has "12.50" because --for fixes the number form, which is
// why --locale is refused alongside it.
TEST(ForDatabase, PostgreSqlCsvTellsNullsFromTextAndRefusedValuesBecomeNull) {
    TempDir dir;
    const auto table = writeSmallTable(dir.path()).string();
    const RunResult r = run({"--for", "postgresql", table}, dir, "de_DE.UTF-8");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Text and typed values are quoted and NULL is left empty and unquoted. So ",," is NULL while
    // "    " is NAME's four spaces, and the header keeps the name Price.
    EXPECT_EQ(readFile(dir / "stock.csv"),
              "\"NAME\",\"PRICE\",\"QTY\",\"SINCE\",\"OK\",\"LOGO\",\"Price\"\r\n"
              "\"a'b \",\"12.50\",\"3\",\"2024-02-29\",\"True\",\"\\x01AB\",\" \"\r\n"
              ",,\"0\",,,,\" \"\r\n"
              "\"    \",,\"1\",,\"False\",,\"x\"\r\n");
    // The script loads the CSV through psql's \copy, with a path relative to the folder it is run
    // in.
    EXPECT_EQ(readFile(dir / "stock.sql"), "-- Run with psql in the folder of the CSV file: psql -f FILE.sql\n"
                                           "SET client_encoding = 'UTF8';\n" +
                                               kCreatePostgreSql +
                                               "\\copy \"stock\" FROM 'stock.csv' WITH (FORMAT csv, HEADER)\n");
    // Each warning gives a count and the record of the first refused value.
    for (const char* line :
         {"corvane-convert: warning: ?: field PRICE: 1 value that a number column cannot hold was written as NULL "
          "(the first in record 3)",
          "corvane-convert: warning: ?: field SINCE: 1 value that a date column cannot hold was written as NULL "
          "(the first in record 3)"})
        EXPECT_TRUE(hasLine(r, line, table)) << r.err;
    EXPECT_TRUE(hasLine(r, kRenamed, table)) << r.err;
}

// With -o - nothing is written to disk. PostgreSQL gets the CSV inline after COPY FROM STDIN,
// ended by \. and CR LF. SQLite gets one INSERT per record, with 1/0 for logicals, X'' blobs and
// NULL literals.
TEST(ForDatabase, StandardOutputCarriesTheSqlAndTheData) {
    TempDir dir;
    const auto table = writeSmallTable(dir.path()).string();
    const struct {
        const char* database;
        std::string out;
    } cases[] = {
        {"postgresql", "BEGIN;\nSET client_encoding = 'UTF8';\n" + kCreatePostgreSql +
                           "COPY \"stock\" FROM STDIN WITH (FORMAT csv, HEADER);\n"
                           "\"NAME\",\"PRICE\",\"QTY\",\"SINCE\",\"OK\",\"LOGO\",\"Price\"\r\n"
                           "\"a'b \",\"12.50\",\"3\",\"2024-02-29\",\"True\",\"\\x01AB\",\" \"\r\n"
                           ",,\"0\",,,,\" \"\r\n"
                           "\"    \",,\"1\",,\"False\",,\"x\"\r\n"
                           "\\.\r\nCOMMIT;\n"},
        {"sqlite", "BEGIN;\n" + kCreateSqlite +
                       "INSERT INTO \"stock\" VALUES('a''b ', 12.50, 3, '2024-02-29', 1, X'01AB', ' ');\n"
                       "INSERT INTO \"stock\" VALUES(NULL, NULL, 0, NULL, NULL, NULL, ' ');\n"
                       "INSERT INTO \"stock\" VALUES('    ', NULL, 1, NULL, 0, NULL, 'x');\n"
                       "COMMIT;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        const RunResult r = run({"--for", c.database, "-o", "-", table}, dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(hasLine(r, kRenamed, table)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "stock.csv"));
    }
}

// Empty CSV fields arrive from .import as empty strings, so the UPDATE turns empty PRICE, SINCE
// and LOGO back to NULL. It maps True/False to 1/0 and anything else, such as record 2's empty OK,
// to NULL through the CASE without ELSE. The text columns and the NOT NULL QTY stay as imported.
TEST(ForDatabase, SqliteFileImportsTheCsvAndSetsEmptyTypedFieldsToNull) {
    TempDir dir;
    const auto table = writeSmallTable(dir.path()).string();
    const RunResult r = run({"--for", "sqlite", "-q", table}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "stock.sql"), "-- Run with sqlite3 in the folder of the CSV file: sqlite3 DATABASE < FILE.sql\n" +
                                               kCreateSqlite +
                                               ".import --csv --skip 1 \"stock.csv\" \"stock\"\n"
                                               "UPDATE \"stock\" SET\n"
                                               "    \"PRICE\" = NULLIF(\"PRICE\", ''),\n"
                                               "    \"SINCE\" = NULLIF(\"SINCE\", ''),\n"
                                               "    \"OK\" = CASE \"OK\" WHEN 'True' THEN 1 WHEN 'False' THEN 0 END,\n"
                                               "    \"LOGO\" = NULLIF(\"LOGO\", '');\n");
}

// The newline in the file name cannot be written into the load line, so the table fails with exit
// 1 and no .sql is left.
TEST(ForDatabase, AFileNameTheLoadCommandCannotCarryFailsTheTable) {
    TempDir dir;
    TableBuilder(0x03).field("A", 'C', 1).record({"x"}).write(dir / "a\nb.dbf");
    const RunResult r = run({"--for", "sqlite", (dir / "a\nb.dbf").string()}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("holds a control character"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "a\nb.sql"));
}

// Piped, the field name's escape and bell bytes pass through unchanged; on a terminal they are
// written out as \x1B and \x07.
TEST(ForDatabase, InfoSqlWritesControlCharactersOutOnlyOnATerminal) {
    TempDir dir;
    const auto table = dir / "t.dbf";
    TableBuilder(0x03).field("A\x1B]0;x\x07", 'C', 1).record({"x"}).write(table);
    const RunResult piped = run({"--info", "--sql", "postgresql", table.string()}, dir);
    EXPECT_EQ(piped.out, "CREATE TABLE \"t\" (\n    \"A\x1B]0;x\x07\" text\n);\n");
    // script(1) gives the program a terminal; it writes line ends as CR LF.
    const std::string command = "LC_ALL=C script -qec " +
                                shellQuoted(shellQuoted(CORVANE_CONVERT_EXE) + " --info --sql postgresql " +
                                            shellQuoted(table.string())) +
                                " /dev/null";
    const std::string onTerminal = runShell(command).out;
    EXPECT_EQ(onTerminal, "CREATE TABLE \"t\" (\r\n    \"A\\x1B]0;x\\x07\" text\r\n);\r\n");
}

// Every case is a usage error: exit 2, exactly this one message line, and no CSV written.
TEST(ForDatabase, UsageErrors) {
    TempDir dir;
    const auto table = writeSmallTable(dir.path()).string();
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--for", "postgresql", "-d", "tab"}, "corvane-convert: error: --for sets the CSV's form itself; leave out --delimiter"},
        {{"--for", "sqlite", "--no-quote"}, "corvane-convert: error: --for sets the CSV's form itself; leave out --quote"},
        {{"--for", "sqlite", "--locale", "de_DE"}, "corvane-convert: error: --for sets the CSV's form itself; leave out --locale"},
        {{"--for", "postgresql", "--no-header"}, "corvane-convert: error: --for sets the CSV's form itself; leave out --no-header"},
        {{"--for", "sqlite", "--include-deleted"},
         "corvane-convert: error: --for sets the CSV's form itself; leave out --include-deleted"},
        {{"--for", "postgresql", "--line-ending", "lf"},
         "corvane-convert: error: --for sets the CSV's form itself; leave out --line-ending"},
        {{"--for", "sqlite", "--info"}, "corvane-convert: error: --for converts; --info --sql sqlite prints the CREATE TABLE"},
        {{"--sql", "sqlite"}, "corvane-convert: error: --sql goes with --info, without --json"},
        {{"--for", "mysql"}, "corvane-convert: error: --for: mysql not in {postgresql,sqlite} (see --help)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The table path comes last, after the options under test.
        auto args = c.args;
        args.push_back(table);
        const RunResult r = run(args, dir);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "stock.csv"));
    }
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// A binary memo longer than any number goes into SQLite's INSERT whole, as a blob literal.
TEST(ForDatabase, SqliteInsertsCarryALongBinaryMemoWhole) {
    TempDir dir;
    TableBuilder b(0x30);
    b.memoStyle(MemoStyle::Fpt).field("PIC", 'G', 4);
    std::string bytes;
    // 7 shares no factor with 256, so i*7 % 256 runs through all 256 byte values in every 256
    // steps (i = 37 gives 259 % 256 = 3). The 5000 bytes therefore hold every value, zero and the
    // quote byte included.
    for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
    b.record({b.memo(bytes, 2)});
    b.write(dir / "pic.dbf");
    const RunResult r = run({"--for", "sqlite", "-q", "-o", "-", (dir / "pic.dbf").string()}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The hex is upper case, high nibble first, so 0xAB becomes "AB", as in X'01AB' above.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        hex += kHex[static_cast<unsigned char>(c) >> 4];
        hex += kHex[static_cast<unsigned char>(c) & 15];
    }
    // On failure only the first 400 characters of the output are shown.
    EXPECT_NE(r.out.find("VALUES(X'" + hex + "');"), std::string::npos) << r.out.substr(0, 400);
}

}  // namespace
}  // namespace corvane::testing

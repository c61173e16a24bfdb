// corvane-convert as a script sees it: what reaches standard output and standard error, and the exit
// status, for standard-output conversion, column choice, trimming, --quiet, --strict and usage errors.
#include <gtest/gtest.h>

#include "cli/program_run.h"

namespace corvane::testing {
namespace {

using Lines = std::vector<std::string>;

class Pipeline : public ::testing::Test {
protected:
    Pipeline() {
        TableBuilder t(0x03);
        t.languageDriver(0x03);  // cp1252
        t.field("NAME", 'C', 8).field("QTY", 'N', 5, 1).field("NOTE", 'C', 12);
        t.record({"alpha", "  2.5", "  left pad  "});
        // 0xE9 is é in cp1252, which is how "café" comes out under -e utf-8.
        t.record({"caf\xE9", "   10", ""});
        t.record({"gamma", "", "x"});
        t.write(dir / "t.dbf");

        // A date that is no real day: converted, with a warning.
        TableBuilder odd(0x03);
        odd.field("DAY", 'D', 8);
        odd.record({"20231345"});
        odd.write(dir / "odd.dbf");
    }

    std::string p(std::string_view name) const { return (dir / name).string(); }

    TempDir dir;
};

struct Case {
    // Each case describes one run: its arguments, the exit status it must end with, the exact
    // standard output, and standard error split into lines.
    std::vector<std::string> args;  // "{dir}/" is replaced by the test folder
    int exitCode;
    std::string out;
    Lines err;  // "{dir}/" replaced as well
};

// Every "{dir}/" becomes the folder and a slash. The search starts again from the beginning after
// each replacement.
std::string expand(std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find("{dir}/")) != std::string::npos;) text.replace(at, 6, folder + "/");
    return text;
}

// The arguments are shown unexpanded in failure messages, so each case can be recognised by how it
// is written in the table.
void check(const std::vector<Case>& cases, const TempDir& dir) {
    const std::string folder = dir.path().string();
    for (const Case& c : cases) {
        std::vector<std::string> args;
        std::string shown;
        for (const auto& a : c.args) {
            args.push_back(expand(a, folder));
            shown += a + " ";
        }
        Lines err;
        for (const auto& line : c.err) err.push_back(expand(line, folder));
        const RunResult r = run(args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(r.errLines(), err) << shown;
    }
}

// The CSV header row: every name quoted, the row ended by CRLF.
const std::string kHeader = "\"NAME\",\"QTY\",\"NOTE\"\r\n";

TEST_F(Pipeline, StandardOutputCarriesTheCsvAndNothingElse) {
    // Without --trim, character values keep their padding to the field width ("alpha" becomes 8
    // characters). With --trim, only trailing blanks go, and "  left pad" keeps its leading ones.
    // --fields matches names in any case and orders the columns as given.
    check({
              {{"-o", "-", "{dir}/t.dbf", "--locale", "C", "-e", "utf-8"},
               0,
               kHeader + "\"alpha   \",\"2.5\",\"  left pad  \"\r\n\"café    \",\"10\",\"            \"\r\n"
                         "\"gamma   \",\"\",\"x           \"\r\n",
               {"Converted 1 of 1 table (3 records) in T s."}},
              {{"-o", "-", "{dir}/t.dbf", "-q", "--trim", "--fields", "note, name", "--limit", "2", "-e", "utf-8"},
               0,
               "\"NOTE\",\"NAME\"\r\n\"  left pad\",\"alpha\"\r\n\"\",\"café\"\r\n",
               {}},
              // The table's own code page as output: the stored bytes are trimmed as they are.
              {{"-o", "-", "{dir}/t.dbf", "-q", "--trim", "--fields", "NAME", "--no-quote", "--limit", "2", "-e", "windows"},
               0,
               "NAME\r\nalpha\r\ncaf\xE9\r\n",
               {}},
              {{"-o", "-", "{dir}/t.dbf", "--limit", "0", "--fields", "qty", "-v"},
               0,
               "\"QTY\"\r\n",
               {"converted: {dir}/t.dbf -> standard output: 0 records, cp1252 (language driver 0x03)",
                "Converted 1 of 1 table (0 records) in T s."}},
              {{"-o", "-", "{dir}/t.dbf", "{dir}/odd.dbf"},
               2,
               "",
               {"corvane-convert: error: -o - writes one table to standard output, and 2 tables were given"}},
          },
          dir);
}

TEST_F(Pipeline, QuietLeavesErrorsAndStrictFailsOnWarnings) {
    // The warning names the field and the first record it affects.
    const std::string warning =
        "corvane-convert: warning: {dir}/odd.dbf: field DAY: 1 value(s) are not real dates and were written as stored "
        "(first: record 1)";
    const std::string missing = "corvane-convert: error: {dir}/none.dbf: the file does not exist or is not a file";
    // With --strict the warning still shows under -q and the status is 1. A missing table gives
    // status 1 while the other table is still converted quietly.
    check({
              {{"{dir}/odd.dbf"}, 0, "", {warning, "Converted 1 of 1 table (1 record) in T s; 1 with warnings."}},
              {{"{dir}/odd.dbf", "-q"}, 0, "", {}},
              {{"{dir}/odd.dbf", "{dir}/t.dbf", "--strict"},
               1,
               "",
               {warning, "Converted 2 of 2 tables (4 records) in T s; 1 with warnings."}},
              {{"{dir}/odd.dbf", "--strict", "-q"}, 1, "", {warning}},
              {{"{dir}/t.dbf", "--strict", "-q"}, 0, "", {}},
              {{"{dir}/none.dbf", "{dir}/t.dbf", "-q"}, 1, "", {missing}},
          },
          dir);
}

TEST_F(Pipeline, UsageErrorsSayWhatIsWrongInOneLineAndWriteNothing) {
    const std::string fields = "NAME, QTY, NOTE";
    // Every usage error exits with 2 and writes exactly one line to standard error.
    check({
              {{"{dir}/t.dbf", "-d", ""}, 2, "", {"corvane-convert: error: --delimiter: the delimiter cannot be empty"}},
              {{"{dir}/t.dbf", "--fields", "name,price"},
               2,
               "",
               {"corvane-convert: error: --fields: {dir}/t.dbf: the table has no field price; its fields are " + fields}},
              {{"{dir}/t.dbf", "--fields", "name,,qty"},
               2,
               "",
               {"corvane-convert: error: --fields: a field name is missing in \"name,,qty\""}},
              {{"{dir}/t.dbf", "--fields", ""}, 2, "", {"corvane-convert: error: --fields: a field name is missing in \"\""}},
              {{"{dir}/t.dbf", "--limit", "-1"}, 2, "", {"corvane-convert: error: --limit: \"-1\" is not a number of records"}},
              {{"{dir}/t.dbf", "--json"}, 2, "", {"corvane-convert: error: --json goes with --info"}},
              {{"{dir}/t.dbf", "--bogus"},
               2,
               "",
               {"corvane-convert: error: The following argument was not expected: --bogus (see --help)"}},
          },
          dir);
    // No usage error gets as far as writing a CSV.
    EXPECT_FALSE(std::filesystem::exists(dir / "t.csv"));
}

TEST_F(Pipeline, AnUnknownLocaleIsRefusedWithTheKnownOnes) {
    // Unknown names, whether the language or the region is wrong, are refused with the list of
    // known locales.
    for (const char* name : {"xx_YY", "de_XX"}) {
        const RunResult r = run({p("t.dbf"), "--locale", name}, dir);
        EXPECT_EQ(r.exitCode, 2) << name;
        const Lines lines = r.errLines();
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(lines[0].rfind("corvane-convert: error: --locale: unknown locale \"" + std::string(name) +
                                     "\"; known locales: C, en_US, ",
                                 0),
                  0u)
            << lines[0];
        EXPECT_NE(lines[0].find(", de_DE, "), std::string::npos);
    }
    // These spellings are accepted: with a codeset suffix, a bare language, C, and lower-case
    // regions.
    for (const char* name : {"de_DE.UTF-8", "de", "C", "pt_br"}) {
        const RunResult r = run({p("t.dbf"), "--locale", name, "-q"}, dir);
        EXPECT_EQ(r.exitCode, 0) << name << r.err;
    }
    // t.csv exists once the accepted runs have converted the table.
    EXPECT_TRUE(std::filesystem::exists(dir / "t.csv"));
}

TEST_F(Pipeline, HelpShowsOptionsWithoutTypeNotation) {
    const RunResult r = run({"--help"}, dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    for (const char* option : {"-o, --out DIR", "--quote, --no-quote ", "--trim", "--fields A,B,...", "--limit N",
                               "--info", "--json", "--strict", "Exit status:"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    // The help must show no type notation such as braces, '=', "TEXT:" or "UINT".
    for (const char* artefact : {"{", "}", "=", "TEXT:", "UINT"}) EXPECT_EQ(r.out.find(artefact), std::string::npos) << artefact;
}

}  // namespace
}  // namespace corvane::testing

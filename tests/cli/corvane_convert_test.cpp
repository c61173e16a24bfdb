// Runs the real corvane-convert program and checks its files, messages and exit status.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/program_run.h"
#include "support/encoded_text.h"

namespace corvane::testing {
namespace {

// Each table has one record. NAME, 8 wide, pads its value with spaces, and QTY's "  2.5" comes out
// trimmed to 2.5.
void writeTable(const std::filesystem::path& path, const std::string& value) {
    TableBuilder t(0x03);
    t.field("NAME", 'C', 8).field("QTY", 'N', 5, 1);
    t.record({value, "  2.5"});
    t.write(path);
}

class CorvaneConvert : public ::testing::Test {
protected:
    TempDir dir;
    // p makes a path inside the test's temporary folder.
    std::string p(std::string_view name) const { return (dir / name).string(); }
};

TEST_F(CorvaneConvert, ConvertsFilesIntoTheOutputFolder) {
    // --out needs an existing folder; UsageErrorsExitWithTwo shows that a missing one is refused.
    std::filesystem::create_directories(dir / "out");
    writeTable(dir / "a.dbf", "alpha");
    writeTable(dir / "b.dbf", "beta");
    const auto r = run({p("a.dbf"), p("b.dbf"), "--out", p("out"), "--locale", "C"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "out/a.csv"), "\"NAME\",\"QTY\"\r\n\"alpha   \",\"2.5\"\r\n");
    EXPECT_EQ(readFile(dir / "out/b.csv"), "\"NAME\",\"QTY\"\r\n\"beta    \",\"2.5\"\r\n");
    // Nothing goes to standard output. The summary is the only standard-error line, compared with
    // its time written as T.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.errLines(), std::vector<std::string>{"Converted 2 of 2 tables (2 records) in T s."});
}

// Without quoting, the semicolon inside x;y would split the field, so it becomes a space; with a
// tab delimiter it stays. --locale de_DE writes 2,5. A delimiter may be several characters, as " |
// " is.
TEST_F(CorvaneConvert, DelimiterQuotingLocaleAndEncodingOptions) {
    writeTable(dir / "t.dbf", "x;y");
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{"--delimiter", "semicolon", "--no-quote", "--locale", "de_DE"}, "NAME;QTY\r\nx y     ;2,5\r\n"},
        {{"-d", "tab", "--no-quote"}, "NAME\tQTY\r\nx;y     \t2.5\r\n"},
        {{"-d", " | "}, "\"NAME\" | \"QTY\"\r\n\"x;y     \" | \"2.5\"\r\n"},
        {{"--encoding", "utf-8-bom"}, "\xEF\xBB\xBF\"NAME\",\"QTY\"\r\n\"x;y     \",\"2.5\"\r\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{p("t.dbf")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = run(args, dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Each case has at least two options, so options[1] labels a failure.
        EXPECT_EQ(readFile(dir / "t.csv"), c.expected) << c.options[1];
    }
}

// The language driver names cp1252 but the bytes are cp866. -s wins, and --verbose reports the
// choice as the user's.
TEST_F(CorvaneConvert, SourceEncodingOverridesTheTable) {
    TableBuilder t(0x03);
    t.languageDriver(0x03);  // claims cp1252, holds cp866
    t.field("NAME", 'C', 3);
    t.record({"\x8F\xE0\xA8"});  // "При" in cp866
    t.write(dir / "dos.dbf");
    const auto r = run({p("dos.dbf"), "--source-encoding", "cp866", "--encoding", "utf-8", "--verbose"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "dos.csv"), "\"NAME\"\r\n\"При\"\r\n");
    EXPECT_EQ(r.errLines(), (std::vector<std::string>{
                                "converted: " + p("dos.dbf") + " -> " + p("dos.csv") + ": 1 record, cp866 (chosen by the user)",
                                "Converted 1 of 1 table (1 record) in T s."}));
}

// With no page named, the page is guessed from the Cyrillic text. The padding counts source bytes,
// so Москва's 6 one-byte letters get 10 spaces to fill the 16.
TEST_F(CorvaneConvert, TextShowsTheCodePageOfATableThatNamesNone) {
    TableBuilder t(0x03);  // language driver 0, no .cpg
    t.field("CITY", 'C', 16);
    for (const char* city : {"Москва", "Новосибирск", "Екатеринбург", "Нижний Новгород"})
        t.record({encodedText(city, "CP866")});
    t.write(dir / "dos.dbf");
    const auto r = run({p("dos.dbf"), "--encoding", "utf-8", "-v"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "dos.csv"), "\"CITY\"\r\n\"Москва          \"\r\n\"Новосибирск     \"\r\n"
                                         "\"Екатеринбург    \"\r\n\"Нижний Новгород \"\r\n");
    EXPECT_EQ(r.errLines(), (std::vector<std::string>{
                                "converted: " + p("dos.dbf") + " -> " + p("dos.csv") + ": 4 records, cp866 (guessed from the text)",
                                "Converted 1 of 1 table (4 records) in T s."}));
}

// A folder alone converts the .dbf files directly in it, matching the extension regardless of case
// (TWO.DBF), and leaves sub/ alone.
TEST_F(CorvaneConvert, FoldersWithExtensionAndRecursion) {
    std::filesystem::create_directories(dir / "in/sub");
    writeTable(dir / "in/one.dbf", "1");
    writeTable(dir / "in/TWO.DBF", "2");
    writeTable(dir / "in/sub/three.dbf", "3");
    writeTable(dir / "in/sub/four.tab", "4");

    auto r = run({p("in")}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "in/one.csv"));
    EXPECT_TRUE(std::filesystem::exists(dir / "in/TWO.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "in/sub/three.csv"));

    // --recursive descends into sub/, and --ext .tab takes .tab files only, so three.dbf is still
    // skipped.
    r = run({p("in"), "--recursive", "--ext", ".tab"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "in/sub/four.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "in/sub/three.csv"));
}

// Three of the four inputs are broken: a memo table without its .fpt, a file that is no table, and
// a path that does not exist. Each gets its own error line, good.dbf still converts, and the exit
// status is 1.
TEST_F(CorvaneConvert, AFailedTableGetsOneLineAndTheOthersStillConvert) {
    writeTable(dir / "good.dbf", "ok");
    TableBuilder memo(0x30);
    memo.field("NOTE", 'M', 4);
    memo.record({memo.memo("text")});
    memo.write(dir / "orders.dbf");
    std::filesystem::remove(dir / "orders.fpt");
    {
        std::ofstream junk(dir / "junk.dbf");
        junk << "this is not a table";
    }
    const auto r = run({p("orders.dbf"), p("good.dbf"), p("junk.dbf"), p("missing.dbf")}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "good.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "orders.csv"));
    EXPECT_NE(r.err.find("error: " + p("orders.dbf") + ": memo file orders.fpt is missing\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("error: " + p("junk.dbf") + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("error: " + p("missing.dbf") + ": "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Converted 1 of 4 tables"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("3 failed"), std::string::npos) << r.err;
}

// "System" is the locale's character set (UTF-8 for the plain C locale), "Windows" the page of its
// language; what a page cannot hold becomes "?" with a warning that says how many.
TEST_F(CorvaneConvert, EncodingChoicesAndTheWarningForLostCharacters) {
    TableBuilder t(0x03);
    t.languageDriver(0xC9);
    t.field("NAME", 'C', 6);
    t.record({"\xCF\xF0\xE8\xE2\xE5\xF2"});  // "Привет" in cp1251
    t.write(dir / "ru.dbf");
    const std::string utf8 = "\"NAME\"\r\n\"Привет\"\r\n";
    const std::string lost = "\"NAME\"\r\n\"??????\"\r\n";
    const std::vector<std::string> clean = {"Converted 1 of 1 table (1 record) in T s."};
    // The warning counts the six lost letters, and the summary adds the table with warnings.
    const std::vector<std::string> warning = {
        "corvane-convert: warning: " + p("ru.dbf") +
            ": 6 characters could not be written in cp1252 and became \"?\"; UTF-8 keeps them",
        "Converted 1 of 1 table (1 record) in T s; 1 with warnings."};
    // With --locale ru_RU, windows means cp1251, the table's own page, so the bytes pass unchanged
    // and nothing is lost. Under C.UTF-8, ANSI gives the same UTF-8 as system.
    struct Case {
        std::string locale;
        std::vector<std::string> options;
        std::string expected;
        std::vector<std::string> err;
    } cases[] = {
        {"C.UTF-8", {}, utf8, clean},
        {"C.UTF-8", {"-e", "system"}, utf8, clean},
        {"C.UTF-8", {"--encoding", "ANSI"}, utf8, clean},
        {"C.UTF-8", {"-e", "windows"}, lost, warning},
        {"C.UTF-8", {"-e", "windows", "--locale", "ru_RU"}, "\"NAME\"\r\n\"\xCF\xF0\xE8\xE2\xE5\xF2\"\r\n", clean},
        {"C", {}, utf8, clean},  // no locale set (cron, containers): UTF-8, nothing lost
        {"POSIX", {}, utf8, clean},
        {"C", {"-e", "windows"}, lost, warning},
        {"C", {"-e", "utf-8"}, utf8, clean},
        {"C", {"-e", "utf-8-bom"}, "\xEF\xBB\xBF" + utf8, clean},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{p("ru.dbf")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = run(args, dir, c.locale);
        // The label is the locale plus the option's value, since options come in pairs.
        const std::string label = c.locale + (c.options.empty() ? "" : " " + c.options[1]);
        EXPECT_EQ(r.exitCode, 0) << label << ": " << r.err;
        EXPECT_EQ(readFile(dir / "ru.csv"), c.expected) << label;
        EXPECT_EQ(r.errLines(), c.err) << label;
    }
}

// A table named .csv would be its own output: refused with a reason, the table untouched.
TEST_F(CorvaneConvert, ATableIsNeverReplacedByItsOwnCsv) {
    std::filesystem::create_directories(dir / "in");
    writeTable(dir / "in/t.csv", "keep");
    // The table's bytes are read before any run so that the runs can be shown to leave them
    // unchanged.
    const std::string table = readFile(dir / "in/t.csv");
    // The table is refused both when named directly and when found in a folder through --ext csv.
    const std::vector<std::string> cases[] = {{p("in/t.csv")}, {p("in"), "--ext", "csv"}};
    for (const auto& args : cases) {
        const auto r = run(args, dir);
        EXPECT_EQ(r.exitCode, 1) << args.back();
        EXPECT_EQ(r.errLines(), (std::vector<std::string>{"corvane-convert: error: " + p("in/t.csv") + ": the output " +
                                                              p("in/t.csv") + " would replace the table itself",
                                                          "Converted 0 of 1 table (0 records) in T s; 1 failed."}))
            << args.back();
        EXPECT_EQ(readFile(dir / "in/t.csv"), table) << args.back();
    }
}

// Memos that cannot be read become empty strings, with one warning counting both.
TEST_F(CorvaneConvert, SalvageConvertsATableWhoseMemoFileIsMissing) {
    TableBuilder memo(0x30);
    memo.field("ID", 'C', 1).field("NOTE", 'M', 4);
    memo.record({"a", memo.memo("text")}).record({"b", memo.memo("more")});
    memo.write(dir / "orders.dbf");
    std::filesystem::remove(dir / "orders.fpt");

    const auto r = run({"--salvage", "--locale", "C", p("orders.dbf")}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "orders.csv"), "\"ID\",\"NOTE\"\r\n\"a\",\"\"\r\n\"b\",\"\"\r\n");
    EXPECT_NE(r.err.find("2 memo(s) of field NOTE could not be read"), std::string::npos) << r.err;
}

TEST_F(CorvaneConvert, UsageErrorsExitWithTwo) {
    writeTable(dir / "t.dbf", "x");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {p("t.dbf"), "--bogus"},
        {p("t.dbf"), "--encoding", "latin9"},
        {p("t.dbf"), "--source-encoding", "nonsense"},
        {p("t.dbf"), "--out", p("no-such-folder")},
        {p("t.dbf"), "--jobs", "0"},
    };
    for (const auto& args : cases) {
        const auto r = run(args, dir);
        EXPECT_EQ(r.exitCode, 2) << (args.size() > 1 ? args[1] : "no arguments");
        EXPECT_NE(r.err, "");
    }
    // No case reaches conversion, so t.csv never appears.
    EXPECT_FALSE(std::filesystem::exists(dir / "t.csv"));
}

// Six pairs of tables share the names t0..t5 and go to one folder with two jobs. Whichever job
// finishes first, each CSV holds the y table, the later one on the command line, and a message
// reports the clash.
TEST_F(CorvaneConvert, ParallelJobsKeepTheLaterOfTwoTablesWithOneOutput) {
    std::filesystem::create_directories(dir / "x");
    std::filesystem::create_directories(dir / "y");
    std::filesystem::create_directories(dir / "out");
    std::vector<std::string> args{"--jobs", "2", "--out", p("out")};
    for (int i = 0; i < 6; ++i) {
        writeTable(dir / ("x/t" + std::to_string(i) + ".dbf"), "x" + std::to_string(i));
        writeTable(dir / ("y/t" + std::to_string(i) + ".dbf"), "y" + std::to_string(i));
    }
    for (int i = 0; i < 6; ++i) args.push_back(p("x/t" + std::to_string(i) + ".dbf"));
    for (int i = 0; i < 6; ++i) args.push_back(p("y/t" + std::to_string(i) + ".dbf"));
    const auto r = run(args, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (int i = 0; i < 6; ++i) {
        const std::string value = "y" + std::to_string(i);
        EXPECT_EQ(readFile(dir / ("out/t" + std::to_string(i) + ".csv")),
                  "\"NAME\",\"QTY\"\r\n\"" + value + std::string(8 - value.size(), ' ') + "\",\"2.5\"\r\n");
    }
    // The clash message is checked for t0 only.
    EXPECT_NE(r.err.find("2 tables were written to " + p("out/t0.csv")), std::string::npos) << r.err;
}

}  // namespace
}  // namespace corvane::testing

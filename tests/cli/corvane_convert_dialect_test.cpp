// The CSV a pipeline, a spreadsheet or a database asks for: quoting modes, line ends and the header
// line, deleted records, a named output file, a table on standard input, folder trees mirrored, and
// the refusals and warnings that keep values from changing silently.
#include <gtest/gtest.h>

#include "cli/program_run.h"

namespace corvane::testing {
namespace {

class Dialect : public ::testing::Test {
protected:
    Dialect() {
        TableBuilder t(0x83);
        t.languageDriver(0x03);
        t.field("ID", 'N', 3).field("NAME", 'C', 6).field("NOTE", 'M', 10);
        t.record({"  1", "a,b", t.memo("Domestic Life\r\nWeddings")});
        t.record({"  2", "say \"x", t.memo("")});
        t.record({"  3", "gone", t.memo("")}, true);
        t.write(dir / "t.dbf");
        TableBuilder plain(0x03);
        plain.field("AMOUNT", 'N', 6, 2).field("CODE", 'C', 1);
        plain.record({"318.40", "A"});
        plain.record({"  2.50", "B"}, true);
        plain.write(dir / "plain.dbf");
    }
    std::string p(std::string_view name) const { return (dir / name).string(); }
    TempDir dir;
};

TEST_F(Dialect, QuotingModesLineEndsAndTheHeader) {
    struct Case {
        std::vector<std::string> options;
        std::string csv;
    } cases[] = {
        {{}, "\"ID\",\"NAME\",\"NOTE\"\r\n\"1\",\"a,b   \",\"Domestic Life Weddings\"\r\n\"2\",\"say \"\"x\",\"\"\r\n"},
        {{"--quote", "all", "--line-ending", "lf"},
         "\"ID\",\"NAME\",\"NOTE\"\n\"1\",\"a,b   \",\"Domestic Life Weddings\"\n\"2\",\"say \"\"x\",\"\"\n"},
        {{"--quote", "needed", "--trim"}, "ID,NAME,NOTE\r\n1,\"a,b\",\"Domestic Life Weddings\"\r\n2,\"say \"\"x\",\r\n"},
        {{"--quote=needed", "--trim", "--line-ending", "lf", "--no-header"},
         "1,\"a,b\",\"Domestic Life Weddings\"\n2,\"say \"\"x\",\n"},
        {{"--quote", "none", "--trim", "-q"}, "ID,NAME,NOTE\r\n1,a b,Domestic Life Weddings\r\n2,say \"x,\r\n"},
        {{"--no-quote", "--trim", "--no-header", "--line-ending", "lf", "-q"}, "1,a b,Domestic Life Weddings\n2,say \"x,\n"},
        {{"--quote", "needed", "--trim", "--keep-line-breaks"},
         "ID,NAME,NOTE\r\n1,\"a,b\",\"Domestic Life\r\nWeddings\"\r\n2,\"say \"\"x\",\r\n"},
        {{"--quote", "needed", "--trim", "--include-deleted", "--no-header", "--fields", "id"},
         "1,False\r\n2,False\r\n3,True\r\n"},
        {{"--trim", "--include-deleted", "--fields", "name"},
         "\"NAME\",\"_DELETED\"\r\n\"a,b\",\"False\"\r\n\"say \"\"x\",\"False\"\r\n\"gone\",\"True\"\r\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-o", "-", "-e", "utf-8", p("t.dbf")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = run(args, dir);
        EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(c.options) << r.err;
        EXPECT_EQ(r.out, c.csv) << ::testing::PrintToString(c.options);
    }
}

TEST_F(Dialect, KeepingLineBreaksNeedsQuotes) {
    const RunResult r = run({"--no-quote", "--keep-line-breaks", p("t.dbf")}, dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--keep-line-breaks needs quotes"), std::string::npos) << r.err;
}

TEST_F(Dialect, ADelimiterBlankedWithoutQuotesIsCountedAndWarned) {
    const RunResult r = run({"-o", "-", "--no-quote", "--locale", "de_DE", "--strict", p("plain.dbf")}, dir);
    EXPECT_EQ(r.out, "AMOUNT,CODE\r\n318 40,A\r\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("warning: " + p("plain.dbf") + ": field AMOUNT: 1 value holds the delimiter, which became a "
                         "blank without quotes (first in record 1); quoting keeps it"),
              std::string::npos)
        << r.err;
}

TEST_F(Dialect, ADelimiterTheOutputCannotHoldIsRefusedBeforeTheRun) {
    const RunResult r = run({"-d", "│", "-e", "windows", p("plain.dbf")}, dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot be written in cp1252"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "plain.csv"));
}

TEST_F(Dialect, OneTableIntoANamedFile) {
    RunResult r = run({"-q", "-o", p("Orders.CSV"), "--no-header", p("plain.dbf")}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "Orders.CSV"), "\"318.40\",\"A\"\r\n");
    r = run({"-o", p("both.csv"), p("plain.dbf"), p("t.dbf")}, dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "both.csv"));
}

// The program with its standard input from `file`.
RunResult runWithInput(const std::vector<std::string>& args, const std::filesystem::path& file, const TempDir& dir) {
    std::vector<std::string> all = args;
    std::string command;
    for (const auto& a : all) command += " " + shellQuoted(a);
    const auto errFile = dir / "stderr.txt";
    const std::string line = "LC_ALL=C " + shellQuoted(CORVANE_CONVERT_EXE) + command + " <" +
                             shellQuoted(file.string()) + " 2>" + shellQuoted(errFile.string());
    RunResult r = runShell(line);
    r.err = readFile(errFile);
    return r;
}

TEST_F(Dialect, ATableOnStandardInput) {
    for (const char* name : {"-", "/dev/stdin"}) {
        const RunResult r = runWithInput({"-q", name}, dir / "plain.dbf", dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "\"AMOUNT\",\"CODE\"\r\n\"318.40\",\"A\"\r\n") << name;
    }
    // Its memo file cannot come along: refused, or empty memos with --salvage.
    RunResult r = runWithInput({"-"}, dir / "t.dbf", dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("memo file cannot come with it"), std::string::npos) << r.err;
    r = runWithInput({"-", "--salvage", "-q", "--fields", "id,note"}, dir / "t.dbf", dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\"ID\",\"NOTE\"\r\n\"1\",\"\"\r\n\"2\",\"\"\r\n");
}

TEST_F(Dialect, AFolderTreeIsMirroredInOrderWithoutTrashOrTemporaryCopies) {
    namespace fs = std::filesystem;
    for (const char* folder : {"in/a", "in/B/deep", "in/c", "in/.Trash-1000", "out"}) fs::create_directories(dir / folder);
    for (const char* table : {"in/a/x.dbf", "in/B/x.dbf", "in/B/deep/Y.DBF", "in/c/~x.dbf", "in/c/.x.dbf", "in/top.dbf"})
        fs::copy_file(dir / "plain.dbf", dir / table);
    fs::create_directory_symlink(dir / "in", dir / "in/c/loop");  // leads back up: walked once
    const RunResult r = run({"-r", "-v", "-o", p("out"), p("in")}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out"))
        if (entry.is_regular_file()) written.push_back(fs::relative(entry.path(), dir / "out").string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"B/deep/Y.csv", "B/x.csv", "a/x.csv", "top.csv"}));
    // Each table named as soon as it is done, in the walk's order: a folder's tables, then its
    // subfolders' level by level, names ignoring case.
    const auto lines = r.errLines();
    ASSERT_EQ(lines.size(), 5u) << r.err;
    EXPECT_NE(lines[0].find("in/top.dbf"), std::string::npos);
    EXPECT_NE(lines[1].find("in/a/x.dbf"), std::string::npos);
    EXPECT_NE(lines[2].find("in/B/x.dbf"), std::string::npos);
    EXPECT_NE(lines[3].find("in/B/deep/Y.DBF"), std::string::npos);
}

}  // namespace
}  // namespace corvane::testing

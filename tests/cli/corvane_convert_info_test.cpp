// corvane-convert --info: a table's structure on standard output, as text or as JSON, without converting.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "cli/program_run.h"

namespace corvane::testing {
namespace {

// Accepts exactly one JSON value followed by a line end, as RFC 8259 writes it.
class JsonChecker {
public:
    explicit JsonChecker(std::string_view text) : s_(text) {}
    bool valid() {
        const bool ok = value();
        // valid() starts reading from wherever i_ stands and never resets it, so each checker can
        // judge its text once. After one value it needs exactly one byte left, a '\n': "{}\n"
        // passes with i_ at 2 of 3, while "{} \n" and "{}\n\n" fail.
        return ok && i_ + 1 == s_.size() && s_[i_] == '\n';
    }

private:
    // Skips the four whitespace characters JSON allows between tokens, and no others.
    void blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    // i_ never passes s_.size(), so at the end substr yields an empty view, which matches no
    // nonempty word and leaves i_ unchanged.
    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }
    bool string() {
        if (!literal("\"")) return false;
        while (i_ < s_.size() && s_[i_] != '"') {
            // The post-increment leaves i_ on the byte after c, where an escape letter would be
            // read.
            const auto c = static_cast<unsigned char>(s_[i_++]);
            if (c < 0x20) return false;
            if (c != '\\') continue;
            // A backslash as the last byte fails here, so the escape letter is never read past the
            // end.
            if (i_ >= s_.size()) return false;
            const char e = s_[i_++];
            if (e == 'u') {
                for (int k = 0; k < 4; ++k, ++i_)
                    if (i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_]))) return false;
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        }
        // If the loop stopped at the end of the text instead of at a quote, this fails and the
        // string counts as unterminated.
        return literal("\"");
    }
    // Only an optional minus and digits: no fraction or exponent, since every number the tests
    // expect is an integer. A leading zero with more digits after it, as in "07", is refused,
    // while "0" passes.
    bool number() {
        const std::size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        // If nothing was consumed (i_ == start), this is false, which is how value() rejects any
        // character it has no case for.
        return i_ > start && !(s_[start] == '0' && i_ - start > 1);
    }
    // Objects and arrays share this after their opening bracket has been consumed. An immediate
    // close gives an empty container, and items must be separated by commas. A trailing comma
    // fails, because the next item() meets the close character.
    template <typename Item>
    bool sequence(char close, Item item) {
        blanks();
        // Builds a one-character view of the parameter `close` so that literal() can compare it.
        if (literal(std::string_view(&close, 1))) return true;
        do {
            blanks();
            if (!item()) return false;
            blanks();
        } while (literal(","));
        return literal(std::string_view(&close, 1));
    }
    // The first character after blanks chooses the kind of value, and anything unlisted falls to
    // number().
    bool value() {
        blanks();
        if (i_ >= s_.size()) return false;
        switch (s_[i_]) {
        case '{':
            ++i_;
            // A member is a string key, optional blanks, a colon, then a value, which skips its
            // own leading blanks.
            return sequence('}', [this] {
                if (!string()) return false;
                blanks();
                return literal(":") && value();
            });
        case '[': ++i_; return sequence(']', [this] { return value(); });
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }

    // A view only: the checked text must outlive the checker, as the locals first and second do in
    // the tests.
    std::string_view s_;
    // The read position, which only ever grows.
    std::size_t i_ = 0;
};

// Each test gets a fresh TempDir holding shop.dbf and plain.dbf, built before the test body runs.
class Info : public ::testing::Test {
protected:
    Info() {
        // Visual FoxPro: a nullable field whose name needs escaping in JSON, a varchar, a memo; the
        // header claims two records more than the file holds.
        TableBuilder vfp(0x30);
        vfp.languageDriver(0x03)
            .field("ID", 'I', 4)
            .field("NA\"ME\\", 'C', 10, 0, 0x02)
            .field("NOTE", 'V', 10)
            .field("MEMO", 'M', 4)
            .field("_NullFlags", '0', 1, 0, 0x05);
        // Values follow field order, and the last is the single null-flags byte, set to zero.
        vfp.record({le32(1), "Ann", "hi", vfp.memo("text"), std::string(1, '\0')});
        // The header claims 3 records while only one is written, which produces the expected
        // header-count warning.
        vfp.recordCount(3);
        vfp.write(dir / "shop.dbf");

        TableBuilder plain(0x03);
        plain.field("CITY", 'C', 20).field("PRICE", 'N', 8, 2);
        plain.record({"Oslo", "   12.50"});
        plain.write(dir / "plain.dbf");
    }
    // Full path of a file in the test folder, as the program is given it and prints it back.
    std::string p(std::string_view name) const { return (dir / name).string(); }

    TempDir dir;
};

TEST_F(Info, TextDescribesEveryPart) {
    const RunResult r = run({p("shop.dbf"), p("plain.dbf"), "--info"}, dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // The lengths follow from the fields. For shop, the record is 1 deletion byte + 4+10+10+4+1 =
    // 30, and the header is 32 + 5×32 + 1 terminator + 263 backlink bytes = 456. For plain, the
    // record is 1+20+8 = 29 and the header is 32 + 2×32 + 1 = 97. plain sets no language driver,
    // so its byte reads 0x00.
    EXPECT_EQ(r.out, p("shop.dbf") + "\n"
                     "  version        0x30 Visual FoxPro\n"
                     "  code page      cp1252 (language driver 0x03)\n"
                     "  records        3 in the header, 1 in the file, 0 deleted\n"
                     "  last update    2024-01-05\n"
                     "  header length  456 bytes\n"
                     "  record length  30 bytes\n"
                     "  memo file      shop.fpt\n"
                     "  database       none\n"
                     "  warning        the header counts 3 records but the file holds 1 complete ones; those were read\n"
                     "  fields         4\n"
                     "    name    type  length  decimals  flags\n"
                     "    ID      I          4         0\n"
                     "    NA\"ME\\  C         10         0  nullable\n"
                     "    NOTE    V         10         0  varlength\n"
                     "    MEMO    M          4         0\n"
                     "\n" +
                         p("plain.dbf") + "\n"
                     "  version        0x03 dBASE III or later, FoxBASE, FoxPro, without memo\n"
                     "  code page      cp1252 (Windows code page of your language; language driver 0x00 names none)\n"
                     "  records        1 in the header, 1 in the file, 0 deleted\n"
                     "  last update    2024-01-05\n"
                     "  header length  97 bytes\n"
                     "  record length  29 bytes\n"
                     "  memo file      none\n"
                     "  database       none\n"
                     "  fields         2\n"
                     "    name   type  length  decimals  flags\n"
                     "    CITY   C         20         0\n"
                     "    PRICE  N          8         2\n");
    // --info only describes: no CSV appears beside the table.
    EXPECT_FALSE(std::filesystem::exists(dir / "shop.csv"));
}

TEST_F(Info, JsonIsOneValidDocumentPerTable) {
    const RunResult r = run({p("shop.dbf"), p("plain.dbf"), "--info", "--json", "--strict"}, dir);
    // --strict turns the header-count warning into exit status 1, while the description is still
    // written in full.
    EXPECT_EQ(r.exitCode, 1);  // the header's count is a warning
    EXPECT_EQ(r.err, "");
    // Each table is one line of JSON, so the split falls after the first '\n', and second keeps
    // its own line end as valid() requires.
    const std::size_t split = r.out.find('\n') + 1;
    const std::string first = r.out.substr(0, split), second = r.out.substr(split);
    EXPECT_TRUE(JsonChecker(first).valid()) << first;
    EXPECT_TRUE(JsonChecker(second).valid()) << second;
    EXPECT_EQ(first,
              "{\"path\":\"" + p("shop.dbf") +
                  "\",\"version\":48,\"versionName\":\"Visual FoxPro\",\"codePage\":\"cp1252\","
                  "\"codePageSource\":\"language driver 0x03\",\"headerRecords\":3,\"fileRecords\":1,"
                  "\"deletedRecords\":0,\"lastUpdate\":\"2024-01-05\","
                  "\"headerLength\":456,\"recordLength\":30,\"memoFile\":\"shop.fpt\",\"memoMissing\":false,"
                  "\"database\":null,\"databaseMissing\":false,\"longNamesFromDatabase\":false,\"warnings\":[\"the header counts 3 records but "
                  "the file holds 1 complete ones; those were read\"],\"fields\":["
                  "{\"name\":\"ID\",\"type\":\"I\",\"length\":4,\"decimals\":0,\"nullable\":false,\"varLength\":false},"
                  "{\"name\":\"NA\\\"ME\\\\\",\"type\":\"C\",\"length\":10,\"decimals\":0,\"nullable\":true,\"varLength\":false},"
                  "{\"name\":\"NOTE\",\"type\":\"V\",\"length\":10,\"decimals\":0,\"nullable\":false,\"varLength\":true},"
                  "{\"name\":\"MEMO\",\"type\":\"M\",\"length\":4,\"decimals\":0,\"nullable\":false,\"varLength\":false}]}\n");
    EXPECT_NE(second.find("\"memoFile\":null"), std::string::npos) << second;
}

TEST_F(Info, AMissingContainerIsDescribedAndAFileThatIsNoTableIsAnError) {
    TableBuilder linked(0x30);
    // 0xE9 alone is not valid UTF-8, so the JSON is expected to carry U+FFFD in its place.
    linked.backlink("caf\xE9.dbc").field("ID", 'I', 4);  // stored bytes, not UTF-8
    linked.write(dir / "linked.dbf");
    {
        std::ofstream junk(dir / "junk.dbf");
        junk << "this is not a table";
    }
    // junk.dbf sits between two good tables, so the run reports one error, goes on to plain.dbf
    // and ends with status 1. Standard output then holds only two JSON lines.
    const RunResult r = run({p("linked.dbf"), p("junk.dbf"), p("plain.dbf"), "--info", "--json"}, dir);
    EXPECT_EQ(r.exitCode, 1);
    const auto lines = r.errLines();
    ASSERT_EQ(lines.size(), 1u) << r.err;
    // rfind(prefix, 0) == 0 is a starts-with test: only the error's beginning is fixed.
    EXPECT_EQ(lines[0].rfind("corvane-convert: error: " + p("junk.dbf") + ": ", 0), 0u) << lines[0];
    const std::size_t split = r.out.find('\n') + 1;
    const std::string first = r.out.substr(0, split), second = r.out.substr(split);
    EXPECT_TRUE(JsonChecker(first).valid()) << first;
    EXPECT_TRUE(JsonChecker(second).valid()) << second;
    EXPECT_NE(first.find("\"database\":\"caf\\uFFFD.dbc\",\"databaseMissing\":true,\"longNamesFromDatabase\":false"),
              std::string::npos)
        << first;
    EXPECT_NE(second.find("\"path\":\"" + p("plain.dbf") + "\""), std::string::npos) << second;
}

TEST_F(Info, AMissingMemoFileIsDescribed) {
    TableBuilder notes(0x83);
    notes.field("NOTE", 'M', 10).record({"         1"});
    notes.write(dir / "notes.dbf");
    // The builder wrote notes.dbt beside the table, and removing it makes the memo file missing.
    std::filesystem::remove(dir / "notes.dbt");
    const RunResult r = run({p("notes.dbf"), "--info"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("  memo file      notes.dbt (missing)\n"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "notes.csv"));
    // Without --salvage nothing is left empty: converting would fail, and the warning says so.
    EXPECT_NE(r.out.find("  warning        memo file notes.dbt is missing; converting fails without --salvage, which "
                         "leaves memo fields empty\n"),
              std::string::npos)
        << r.out;
    // --salvage changes only the warning's wording; both runs exit with 0.
    const RunResult salvaged = run({p("notes.dbf"), "--info", "--salvage"}, dir);
    EXPECT_EQ(salvaged.exitCode, 0) << salvaged.err;
    EXPECT_NE(salvaged.out.find("  warning        memo file notes.dbt is missing; memo fields were left empty\n"),
              std::string::npos)
        << salvaged.out;
}

TEST_F(Info, CountsDeletedRecordsAndLeavesOutPaddingPastTheCount) {
    TableBuilder people(0x03);
    people.field("NAME", 'C', 6);
    // The second argument true marks a record deleted, so two of the four are counted as deleted.
    people.record({"Ann"}).record({"Bo"}, true).record({"Cy"}).record({"Di"}, true);
    people.write(dir / "people.dbf");

    // dBASE II: nine records, then the end mark and the remains of old records up to a block's end.
    TableBuilder old(0x02);
    old.field("NAME", 'C', 6);
    for (int i = 0; i < 9; ++i) old.record({"N" + std::to_string(i)});
    // With no end mark from the builder, the test appends its own 0x1A and the leftover bytes
    // after it. The header count of 9 must keep those bytes out of the record count.
    old.endMarker(false);
    std::string bytes = old.tableBytes() + "\x1A" + std::string(20, ' ') + "\x1A\x1A";
    std::ofstream(dir / "old.dbf", std::ios::binary) << bytes;

    const RunResult r = run({p("people.dbf"), p("old.dbf"), "--info"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("  records        4 in the header, 4 in the file, 2 deleted\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  records        9 in the header, 9 in the file, 0 deleted\n"
                         "  last update    1984-01-05\n"),
              std::string::npos)
        << r.out;
    const RunResult json = run({p("people.dbf"), "--info", "--json"}, dir);
    EXPECT_NE(json.out.find("\"fileRecords\":4,\"deletedRecords\":2,\"lastUpdate\":\"2024-01-05\""), std::string::npos)
        << json.out;
}

TEST_F(Info, AHeaderWithoutADateSaysNone) {
    std::string bytes = TableBuilder(0x03).field("A", 'C', 1).record({"x"}).tableBytes();
    // Bytes 1 to 3 of a dBASE header hold the last update as year, month and day, so zeroing them
    // leaves the table with no date.
    bytes[1] = bytes[2] = bytes[3] = '\0';
    std::ofstream(dir / "undated.dbf", std::ios::binary) << bytes;
    const RunResult r = run({p("undated.dbf"), "--info"}, dir);
    EXPECT_NE(r.out.find("  last update    none\n"), std::string::npos) << r.out;
    const RunResult json = run({p("undated.dbf"), "--info", "--json"}, dir);
    EXPECT_NE(json.out.find("\"lastUpdate\":null"), std::string::npos) << json.out;
}

TEST_F(Info, AnOutputThatCannotBeWrittenFailsTheRun) {
    // Writing to /dev/full fails with "no space left", so the program's standard output cannot be
    // written.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const auto errFile = dir / "stderr.txt";
    // run() is not used here, because this command redirects standard output itself, to /dev/full,
    // and keeps standard error in a file.
    const std::string command = "LC_ALL=C " + shellQuoted(CORVANE_CONVERT_EXE) + " --info " + shellQuoted(p("plain.dbf")) +
                                " >/dev/full 2>" + shellQuoted(errFile.string());
    const int status = std::system(command.c_str());
    // WIFEXITED makes sure the program ended by exiting, not by a signal, before its status is
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(errFile), "corvane-convert: error: the description could not be written to standard output\n");
}

}  // namespace
}  // namespace corvane::testing

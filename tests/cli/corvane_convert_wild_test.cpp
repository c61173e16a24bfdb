// Tables as other programs write them, converted by the real corvane-convert: Harbour's field types,
// .cpg spellings and -s names, UTF-8 under a single-byte label, a table without its database container.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/program_run.h"

namespace corvane::testing {
namespace {

class Wild : public ::testing::Test {
protected:
    TempDir dir;
    std::string p(std::string_view name) const { return (dir / name).string(); }
};

TEST_F(Wild, HarbourTypesBecomeDatesTimesAndNumbers) {
    TableBuilder t(0x03);
    t.field("STAMP", '@', 8).field("CHANGED", '=', 8).field("VERSION", '^', 8).field("SMALL", 'I', 2);
    t.field("PRICE", 'I', 4, 2).field("DAY", 'D', 3).field("AT", 'T', 4);
    // 45296000 ms is 45296 s = 12*3600 + 34*60 + 56, hence 12:34:56. PRICE's 123456 with 2
    // decimals reads as 1234.56, and SMALL's two bytes hold -3. DAY keeps the low 3 bytes of the
    // day number, and AT's 3600000 ms is one hour.
    t.record({std::string("\xA8\x87\x25\x00\x00\x00\x00\x00", 8), dateTimeCell(julianDay(2024, 2, 29), 45296000), le64(17),
              le16(static_cast<std::uint16_t>(-3)), le32(123456), le32(static_cast<std::uint32_t>(julianDay(1999, 12, 31))).substr(0, 3),
              le32(3600000)});
    t.write(dir / "harbour.dbf");
    const auto r = run({p("harbour.dbf"), "--locale", "C"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "harbour.csv"),
              "\"STAMP\",\"CHANGED\",\"VERSION\",\"SMALL\",\"PRICE\",\"DAY\",\"AT\"\r\n"
              "\"2021-12-11 00:00:00\",\"2024-02-29 12:34:56\",\"17\",\"-3\",\"1234.56\",\"1999-12-31\",\"01:00:00\"\r\n");
    EXPECT_EQ(r.errLines(), std::vector<std::string>{"Converted 1 of 1 table (1 record) in T s."});
}

TEST_F(Wild, CpgSpellingsAndTheSameNamesForSourceEncoding) {
    TableBuilder t(0x03);
    t.field("NAME", 'C', 6).record({"\xF0\xD2\xC9\xD7\xC5\xD4"});  // "Привет" in KOI8-R
    t.write(dir / "t.dbf");
    // All three spellings, one with a trailing newline, name the same page, reported as cp20866
    // from the .cpg file.
    for (const char* spelling : {"koi8r", "KOI8-R", "koi8_r\n"}) {
        SCOPED_TRACE(spelling);
        // The stream is a temporary that closes at the end of the statement, so the .cpg is
        // complete before the run and is replaced on each pass.
        std::ofstream(dir / "t.cpg") << spelling;
        const auto r = run({p("t.dbf"), "--encoding", "utf-8", "-v"}, dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readFile(dir / "t.csv"), "\"NAME\"\r\n\"Привет\"\r\n");
        EXPECT_EQ(r.errLines().at(0), "converted: " + p("t.dbf") + " -> " + p("t.csv") + ": 1 record, cp20866 (.cpg file)");
    }
    std::filesystem::remove(dir / "t.cpg");
    // With no .cpg, -s accepts the same koi8r spelling.
    const auto r = run({p("t.dbf"), "--encoding", "utf-8", "-s", "koi8r"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "t.csv"), "\"NAME\"\r\n\"Привет\"\r\n");
}

TEST_F(Wild, Utf8UnderACp1252LabelIsReadAsUtf8WithAWarning) {
    TableBuilder t(0x03);
    t.languageDriver(0x03).field("CITY", 'C', 10).field("AGE", 'C', 8);
    // The literals are UTF-8 in the source, under a driver that names cp1252.
    t.record({"CÓRDOBA", "12 años"}).record({"Neuquén", "3°"});
    t.write(dir / "t.dbf");
    const auto r = run({p("t.dbf"), "--encoding", "utf-8", "-v"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Padding counts bytes. CÓRDOBA is 8 bytes, its Ó taking two, so 2 spaces fill CITY's 10; 3°
    // takes 3, so AGE gets 5.
    EXPECT_EQ(readFile(dir / "t.csv"), "\"CITY\",\"AGE\"\r\n\"CÓRDOBA  \",\"12 años\"\r\n\"Neuquén  \",\"3°     \"\r\n");
    const auto lines = r.errLines();
    // The three lines are the warning, the converted line and the summary.
    ASSERT_EQ(lines.size(), 3u) << r.err;
    EXPECT_NE(lines[0].find("the language driver 0x03 says cp1252, but the text is UTF-8 and was read so; -s cp1252 reads it as cp1252"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "converted: " + p("t.dbf") + " -> " + p("t.csv") +
                            ": 2 records, UTF-8 (the text is UTF-8; the language driver 0x03 says cp1252)");

    const auto forced = run({p("t.dbf"), "--encoding", "utf-8", "-s", "cp1252"}, dir);
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    // Forced to cp1252, each two-byte letter turns into two characters (Ó into Ã“), and the
    // padding stays as it was.
    EXPECT_EQ(readFile(dir / "t.csv"), "\"CITY\",\"AGE\"\r\n\"CÃ“RDOBA  \",\"12 aÃ±os\"\r\n\"NeuquÃ©n  \",\"3Â°     \"\r\n");
}

TEST_F(Wild, SalvageConvertsATableWhoseContainerIsMissing) {
    TableBuilder t(0x30);
    // The backlink names shop.dbc, which is never written.
    t.backlink("shop.dbc").field("ORDER_ID", 'I', 4).field("CUSTOMER_N", 'C', 4);
    t.record({le32(7), "Ann"});
    t.write(dir / "orders.dbf");

    // Without --salvage the table fails with exit 1, the message points to --salvage, and no CSV
    // is written.
    const auto refused = run({p("orders.dbf")}, dir);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("--salvage converts it with its short field names"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "orders.csv"));

    // With --salvage the short names stand as the headers, with a warning that names the missing
    // container.
    const auto salvaged = run({p("orders.dbf"), "--salvage", "--locale", "C"}, dir);
    EXPECT_EQ(salvaged.exitCode, 0) << salvaged.err;
    EXPECT_EQ(readFile(dir / "orders.csv"), "\"ORDER_ID\",\"CUSTOMER_N\"\r\n\"7\",\"Ann \"\r\n");
    EXPECT_NE(salvaged.err.find("the database container shop.dbc is missing; the table was read with its short field names"),
              std::string::npos)
        << salvaged.err;
}

}  // namespace
}  // namespace corvane::testing

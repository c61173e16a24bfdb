/*
 * Runs CreateCSVFromDBF end to end. Each test builds a small table with TableBuilder in a
 * temporary folder and converts it through the CreateCsv fixture. A FakeEnvironment supplies the
 * options, code pages, locale and cancel point, and records messages, progress texts and pumps.
 * The test then reads the CSV back and checks its exact bytes together with the result's status,
 * records, reason and warnings. filesInDir counts folder entries before and after a run, to prove
 * that a failed, cancelled or refused conversion leaves no temporary or extra file.
 */
#include "conversion/create_csv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "conversion/fake_environment.h"
#include "conversion/unwritable_folder.h"
#include "support/table_builder.h"
#include "util/utf8_path.h"

namespace corvane::conversion {
namespace {

using conversion::OutputEncoding;
using conversion::SaveLocation;
using testing::FakeEnvironment;
using testing::MemoStyle;
using testing::TableBuilder;
using testing::TempDir;

// Each test gets its own TempDir and FakeEnvironment.
class CreateCsv : public ::testing::Test {
protected:
    TempDir dir;
    FakeEnvironment env;

    void SetUp() override {
        // Defaults to writing beside the source, so csv(name) finds the output in dir unless a
        // test changes the location.
        env.options.saveLocation = SaveLocation::BesideSource;
    }
    std::string path(std::string_view name) const { return util::pathToUtf8(dir / name); }
    // Passes GetFileName(source) as the display name that appears in progress texts. By default
    // the delimiter is a comma and quoting is on.
    ConversionResult convert(const std::string& source, std::string_view delimiter = ",", bool quotes = true) {
        return CreateCSVFromDBF(source, delimiter, GetFileName(source), quotes, env);
    }
    std::string csv(std::string_view name) const { return testing::readFile(dir / name); }
    bool exists(std::string_view name) const { return std::filesystem::exists(dir / name); }
    // directory_iterator is not recursive, so a subfolder counts as one entry and files inside it
    // are not counted.
    std::size_t filesInDir() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
    }
};

// A small dBASE III table: every common type, a deleted record, trailing blanks.
std::string writeOrders(const std::string& path) {
    // The second record is passed true, which the tests show marks it deleted: it never reaches
    // the CSV, so result.records is 2. The third record has a blank date and a '?' logical, and
    // both come out empty.
    TableBuilder t(0x03);
    t.field("NAME", 'C', 6).field("AMOUNT", 'N', 7, 2).field("DAY", 'D', 8).field("PAID", 'L', 1);
    t.record({"abc", "  12.50", "20240105", "T"});
    t.record({"gone", "   1.00", "20240106", "F"}, true);
    t.record({"x,y", "  -3.25", "        ", "?"});
    t.write(path);
    return path;
}

// Character fields keep their trailing blanks to the field width ("abc" in width 6 becomes "abc
// "). Numbers lose their leading blanks, 20240105 is written as "1/5/2024" in the default locale,
// and T becomes True. Every line ends in CRLF.
TEST_F(CreateCsv, WritesHeaderAndRecordsWithQuotesAndCrLf) {
    const auto result = convert(writeOrders(path("orders.dbf")));
    EXPECT_EQ(result.status, ConversionStatus::Converted);
    EXPECT_EQ(result.records, 2u);
    EXPECT_EQ(result.outputPath, path("orders.csv"));
    EXPECT_EQ(csv("orders.csv"),
              "\"NAME\",\"AMOUNT\",\"DAY\",\"PAID\"\r\n"
              "\"abc   \",\"12.50\",\"1/5/2024\",\"True\"\r\n"
              "\"x,y   \",\"-3.25\",\"\",\"\"\r\n");
    EXPECT_TRUE(env.messages.empty());
}

// Without quotes, a delimiter character inside a value becomes a space: "x,y" turns into "x y"
// with ",", and "1/5/2024" turns into "1 5 2024" with "/". With ", " the value "x,y" is kept, so
// only a whole multi-character delimiter is replaced. An empty delimiter runs fields together, and
// the last line ends at "-3.25" because its date and logical are empty.
TEST_F(CreateCsv, DelimiterRulesWithoutQuotes) {
    writeOrders(path("orders.dbf"));
    struct Case {
        const char* delimiter;
        const char* expected;
    } cases[] = {
        {",", "NAME,AMOUNT,DAY,PAID\r\nabc   ,12.50,1/5/2024,True\r\nx y   ,-3.25,,\r\n"},
        {", ", "NAME, AMOUNT, DAY, PAID\r\nabc   , 12.50, 1/5/2024, True\r\nx,y   , -3.25, , \r\n"},
        {";", "NAME;AMOUNT;DAY;PAID\r\nabc   ;12.50;1/5/2024;True\r\nx,y   ;-3.25;;\r\n"},
        {"", "NAMEAMOUNTDAYPAID\r\nabc   12.501/5/2024True\r\nx,y   -3.25\r\n"},
        {"/", "NAME/AMOUNT/DAY/PAID\r\nabc   /12.50/1 5 2024/True\r\nx,y   /-3.25//\r\n"},
    };
    for (const auto& c : cases) {
        // The same source is converted again for each case, and each run replaces the orders.csv
        // of the one before.
        convert(path("orders.dbf"), c.delimiter, false);
        EXPECT_EQ(csv("orders.csv"), c.expected) << "delimiter [" << c.delimiter << "]";
    }
}

// A table with fields and no records still converts. It yields the header line alone and a record
// count of 0.
TEST_F(CreateCsv, TableWithoutRecordsGivesTheHeaderLineAlone) {
    TableBuilder t(0x03);
    t.field("A", 'C', 3).field("B", 'N', 4);
    t.write(dir / "empty.dbf");
    const auto result = convert(path("empty.dbf"));
    EXPECT_EQ(result.status, ConversionStatus::Converted);
    EXPECT_EQ(result.records, 0u);
    EXPECT_EQ(csv("empty.csv"), "\"A\",\"B\"\r\n");
}

// Version 0x83 with a memo field. With quotes, a '"' in a value is doubled, tabs stay, and CRLF,
// CR and LF each become one space. Without quotes and with a tab delimiter, tabs in values become
// spaces and quotes stay single.
TEST_F(CreateCsv, QuotesInsideAFieldAreDoubledAndLineBreaksNeverMergeWords) {
    TableBuilder t(0x83);
    t.field("TEXT", 'C', 5).field("NOTE", 'M', 10);
    const std::string memo1 = t.memo("one\r\ntwo\rthree\nfour");
    const std::string memo2 = t.memo("say \"hi\"\ttab");
    t.record({"a\"b", memo1});
    t.record({"x\ty", memo2});
    t.write(dir / "memo.dbf");

    convert(path("memo.dbf"));
    EXPECT_EQ(csv("memo.csv"),
              "\"TEXT\",\"NOTE\"\r\n"
              "\"a\"\"b  \",\"one two three four\"\r\n"
              "\"x\ty  \",\"say \"\"hi\"\"\ttab\"\r\n");

    convert(path("memo.dbf"), "\t", false);
    EXPECT_EQ(csv("memo.csv"),
              "TEXT\tNOTE\r\n"
              "a\"b  \tone two three four\r\n"
              "x y  \tsay \"hi\" tab\r\n");
}

TEST_F(CreateCsv, OutputPathFollowsTheSaveLocation) {
    std::filesystem::create_directory(dir / "out");
    std::filesystem::create_directory(dir / "src");
    writeOrders(path("src/ORDERS.DBF"));
    writeOrders(path("src/a.b.dbf"));

    env.options.saveLocation = SaveLocation::ToFolder;
    // The output folder gives the same path with or without a trailing separator. Only the last
    // extension is swapped, and .DBF in upper case is swapped too: ORDERS.DBF becomes ORDERS.csv
    // and a.b.dbf becomes a.b.csv.
    for (const std::string& folder : {path("out"), path("out") + "/"}) {
        env.options.outputFolder = folder;
        EXPECT_EQ(convert(path("src/ORDERS.DBF")).outputPath, path("out/ORDERS.csv")) << folder;
    }
    EXPECT_TRUE(exists("out/ORDERS.csv"));
    env.options.saveLocation = SaveLocation::BesideSource;
    EXPECT_EQ(convert(path("src/a.b.dbf")).outputPath, path("src/a.b.csv"));
    EXPECT_TRUE(exists("src/a.b.csv"));

    // With no save location the conversion fails with an empty outputPath. A missing folder fails
    // with a reason. Neither case shows a message.
    env.options.saveLocation = SaveLocation::None;
    const auto none = convert(path("src/a.b.dbf"));
    EXPECT_EQ(none.status, ConversionStatus::Failed);
    EXPECT_EQ(none.outputPath, "");

    env.options.saveLocation = SaveLocation::ToFolder;
    env.options.outputFolder = path("missing");
    const auto missing = convert(path("src/a.b.dbf"));
    EXPECT_EQ(missing.status, ConversionStatus::Failed);
    EXPECT_NE(missing.reason.find("does not exist"), std::string::npos) << missing.reason;
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(CreateCsv, OutputPathTextMatchesTheWindowsExamples) {
    conversion::ConversionOptions o;
    o.saveLocation = SaveLocation::ToFolder;
    for (const char* folder : {R"(C:\out\)", R"(C:\out)"}) {
        o.outputFolder = folder;
        // The third argument chooses '\\' as the separator, so Windows-style paths can be checked
        // on any host. A UNC path and a file at a drive root keep their prefixes.
        EXPECT_EQ(OutputPathFor(R"(C:\data\ORDERS.DBF)", o, '\\'), R"(C:\out\ORDERS.csv)");
    }
    o.saveLocation = SaveLocation::BesideSource;
    EXPECT_EQ(OutputPathFor(R"(\\srv\share\t.dbf)", o, '\\'), R"(\\srv\share\t.csv)");
    EXPECT_EQ(OutputPathFor(R"(C:\t.dbf)", o, '\\'), R"(C:\t.csv)");
}

TEST_F(CreateCsv, ReplacesAnExistingOutputEvenWhenReadOnly) {
    writeOrders(path("orders.dbf"));
    {
        std::ofstream old(dir / "orders.csv");
        old << "old content";
    }
    // Leaves the old CSV read-only for owner and group. The conversion still replaces it, as the
    // new header shows.
    std::filesystem::permissions(dir / "orders.csv", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_EQ(convert(path("orders.dbf")).status, ConversionStatus::Converted);
    EXPECT_EQ(csv("orders.csv").substr(0, 8), "\"NAME\",\"");
}

// The folder stops taking new names during a long run, so the final move fails: the table fails
// with a reason, and the CSV from before is still there, byte for byte, with nothing beside it.
TEST_F(CreateCsv, AFailingFinalMoveKeepsTheOldCsvByteForByte) {
    writeOrders(path("orders.dbf"));
    // The explicit length of 11 keeps the embedded NUL and the bytes after it as part of the old
    // file's content.
    const std::string old("old\r\n\"csv\"\0\xFF", 11);
    std::ofstream(dir / "orders.csv", std::ios::binary) << old;
    std::optional<testing::UnwritableFolder> unwritable;
    // The first pump fires only after the conversion has begun, so the folder turns unwritable
    // between writing the new content and moving it into place.
    env.onPump = [&] {
        if (!unwritable) unwritable.emplace(dir.path());
    };
    const auto result = convert(path("orders.dbf"));
    // If UnwritableFolder could not take effect on this system, the test skips instead of
    // reporting a false result.
    if (!unwritable->active()) GTEST_SKIP() << "the folder cannot be made unwritable here";
    EXPECT_EQ(result.status, ConversionStatus::Failed);
    EXPECT_NE(result.reason.find("cannot be replaced ("), std::string::npos) << result.reason;
    EXPECT_EQ(csv("orders.csv"), old);
    // Two entries remain: orders.dbf and orders.csv. No temporary file is left beside them.
    EXPECT_EQ(filesInDir(), 2u);
}

// A table whose output would be the table itself, under its own name, a symbolic link or a hard
// link, fails and stays as it was.
TEST_F(CreateCsv, ATargetThatIsItsOwnSourceIsRefused) {
    std::filesystem::create_directories(dir / "out");
    // A table named t.csv collides with its own output when the CSV is written beside it.
    writeOrders(path("t.csv"));
    writeOrders(path("a.dbf"));
    writeOrders(path("b.dbf"));
    // out/a.csv is a symbolic link and out/b.csv a hard link to a source table, so writing to
    // either would overwrite the table.
    std::filesystem::create_symlink(dir / "a.dbf", dir / "out/a.csv");
    std::filesystem::create_hard_link(dir / "b.dbf", dir / "out/b.csv");
    // writeOrders writes the same bytes every time, so one copy serves to compare all three
    // sources and both links.
    const std::string table = csv("a.dbf");
    struct Case {
        const char* source;
        SaveLocation location;
    } cases[] = {{"t.csv", SaveLocation::BesideSource}, {"a.dbf", SaveLocation::ToFolder}, {"b.dbf", SaveLocation::ToFolder}};
    env.options.outputFolder = path("out");
    const std::size_t before = filesInDir();
    for (const auto& c : cases) {
        env.options.saveLocation = c.location;
        const auto result = convert(path(c.source));
        EXPECT_EQ(result.status, ConversionStatus::Failed) << c.source;
        EXPECT_NE(result.reason.find("would replace the table itself"), std::string::npos) << result.reason;
        EXPECT_EQ(csv(c.source), table) << c.source;
    }
    EXPECT_EQ(csv("out/a.csv"), table);
    EXPECT_EQ(csv("out/b.csv"), table);
    EXPECT_EQ(filesInDir(), before);
}

// The temporary file's name is never longer than the output's, so the longest names still convert.
TEST_F(CreateCsv, OutputNamesUpToTheLongestAllowedAreWritten) {
    // The stem is the length minus 4, so the ".dbf" and ".csv" names are 250 and 255 characters
    // long (stems of 246 and 251).
    for (std::size_t length : {250u, 255u}) {
        const std::string stem(length - 4, 'n');
        writeOrders(path(stem + ".dbf"));
        const auto result = convert(path(stem + ".dbf"));
        EXPECT_EQ(result.status, ConversionStatus::Converted) << length << ": " << result.reason;
        EXPECT_EQ(csv(stem + ".csv").substr(0, 8), "\"NAME\",\"") << length;
    }
}

TEST_F(CreateCsv, NullValueIsAnEmptyFieldAndTheFileGoesOn) {
    TableBuilder t(0x30);
    // The last field is _NullFlags. Going by the output, N uses bit 0 and S uses bit 1: 0x03
    // empties both, 0x02 empties only S, and the file goes on after a null record.
    t.field("N", 'I', 4, 0, 0x02).field("S", 'C', 2, 0, 0x02).field("_NullFlags", '0', 1, 0, 0x05);
    t.record({testing::le32(7), "ab", std::string(1, '\0')});
    t.record({testing::le32(0), "  ", std::string(1, '\x03')});
    t.record({testing::le32(9), "cd", std::string(1, '\x02')});
    t.write(dir / "nulls.dbf");
    const auto result = convert(path("nulls.dbf"));
    EXPECT_EQ(result.status, ConversionStatus::Converted);
    EXPECT_EQ(csv("nulls.csv"), "\"N\",\"S\"\r\n\"7\",\"ab\"\r\n\"\",\"\"\r\n\"9\",\"\"\r\n");
}

TEST_F(CreateCsv, FailureLeavesNoPartialFileAndKeepsThePreviousOutput) {
    {
        std::ofstream old(dir / "broken.csv", std::ios::binary);
        old << "previous";
    }
    TableBuilder t(0x83);
    t.field("NOTE", 'M', 10);
    t.record({t.memo("fine")});
    // A memo pointer past the end of the memo file makes the second record fail after the first
    // record has already been read. The result still reports 0 records, and the reason names the
    // table and the cause.
    t.record({"       999"});  // past the end of the memo file
    t.write(dir / "broken.dbf");
    const std::size_t before = filesInDir();

    const auto result = convert(path("broken.dbf"));
    EXPECT_EQ(result.status, ConversionStatus::Failed);
    EXPECT_EQ(result.records, 0u);
    EXPECT_NE(result.reason.find("broken.dbf"), std::string::npos) << result.reason;
    EXPECT_NE(result.reason.find("past the end"), std::string::npos) << result.reason;
    EXPECT_EQ(csv("broken.csv"), "previous");
    EXPECT_EQ(filesInDir(), before);  // no temporary file left behind
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(CreateCsv, MissingDatabaseContainerShowsItsMessageOnceAndWritesNothing) {
    TableBuilder t(0x30);
    // The back-link names a container file that the folder does not hold.
    t.field("ID", 'I', 4).backlink("..\\data\\sales.dbc");
    t.record({testing::le32(1)});
    t.write(dir / "orders.dbf");
    const auto result = convert(path("orders.dbf"));
    // The status is ContainerMissing, distinct from Failed, and it shows exactly one message box
    // text. No CSV is created.
    EXPECT_EQ(result.status, ConversionStatus::ContainerMissing);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0], "Your DBF file is a part of a DBC database. Please include the DBC file in the same folder.");
    EXPECT_FALSE(exists("orders.csv"));
}

TEST_F(CreateCsv, ProgressTextPerRecordAndOnePumpPerRecordPlusOneAtTheEnd) {
    writeOrders(path("orders.dbf"));
    CreateCSVFromDBF(path("orders.dbf"), ",", "orders.dbf", true, env);
    // Progress is counted over the two records that are written, numbered from 1. Pumps are one
    // per record plus one at the end, 2 + 1 = 3.
    EXPECT_EQ(env.progressTexts, (std::vector<std::string>{"Processing: orders.dbf (1)", "Processing: orders.dbf (2)"}));
    EXPECT_EQ(env.pumps, 3);
}

TEST_F(CreateCsv, CancellingMidTableRemovesTheUnfinishedFile) {
    writeOrders(path("orders.dbf"));
    const std::size_t before = filesInDir();
    // Cancelling after the second pump stops the run before its final pump. The result is
    // Cancelled and the folder holds only what it held before.
    env.cancelAfterPumps = 2;
    const auto result = convert(path("orders.dbf"));
    EXPECT_EQ(result.status, ConversionStatus::Cancelled);
    EXPECT_EQ(filesInDir(), before);
}

// System writes the locale's character set, Windows the page of the user's language; whatever the
// page cannot hold becomes "?", counted in a warning.
TEST_F(CreateCsv, OutputEncodingsAndTheCountOfLostCharacters) {
    TableBuilder t(0x03);
    // Driver byte 0xC9 maps to 1251 by the LanguageDriverBytes table.
    t.languageDriver(0xC9);  // cp1251
    t.field("NAME", 'C', 8).field("NOTE", 'C', 2);
    t.record({"\xCF\xF0\xE8\xE2\xE5\xF2 \x80", "?\xB9"});  // "Привет Ђ", "?№"
    t.record({"\xC4\xE0", "  "});                                  // "Да"
    t.write(dir / "ru.dbf");
    const std::string cyrillic = "\"NAME\",\"NOTE\"\r\n\"\xCF\xF0\xE8\xE2\xE5\xF2 \x80\",\"?\xB9\"\r\n\"\xC4\xE0      \",\"  \"\r\n";
    const std::string utf8 = "\"NAME\",\"NOTE\"\r\n\"Привет Ђ\",\"?№\"\r\n\"Да      \",\"  \"\r\n";
    const std::string lost = "\"NAME\",\"NOTE\"\r\n\"?????? ?\",\"??\"\r\n\"??      \",\"  \"\r\n";
    // Ten characters are lost: 6 for "Привет", 1 for "Ђ", 1 for "№" and 2 for "Да". The literal
    // '?' stored in NOTE is not counted. The second row's name is padded to width 8.
    const std::string tenLost = "10 characters could not be written in cp1252 and became \"?\"; UTF-8 keeps them";
    struct Case {
        OutputEncoding encoding;
        int system, windows;
        std::string expected;
        std::string warning;  // empty: none
    } cases[] = {
        {OutputEncoding::System, 65001, 1252, utf8, ""},
        {OutputEncoding::System, 1251, 1252, cyrillic, ""},
        {OutputEncoding::System, 1252, 1251, lost, tenLost},
        {OutputEncoding::Windows, 65001, 1251, cyrillic, ""},
        {OutputEncoding::Windows, 65001, 1252, lost, tenLost},
        {OutputEncoding::Utf8, 1252, 1252, utf8, ""},
        {OutputEncoding::Utf8WithBom, 1252, 1252, "\xEF\xBB\xBF" + utf8, ""},
    };
    for (const auto& c : cases) {
        env.options.encoding = c.encoding;
        env.text.systemCodePage = c.system;
        env.text.windowsCodePage = c.windows;
        const auto result = convert(path("ru.dbf"));
        const std::string label = std::to_string(static_cast<int>(c.encoding)) + " " + std::to_string(c.system) + " " +
                                  std::to_string(c.windows);
        EXPECT_EQ(csv("ru.csv"), c.expected) << label;
        EXPECT_EQ(result.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
            << label;
    }
}

// Bytes the table's code page cannot decode are counted per field, whether the reader decodes them
// or the line is made from the stored bytes; kept as stored in a line of the table's own page.
TEST_F(CreateCsv, BytesTheCodePageCannotDecodeAreCountedPerField) {
    TableBuilder t(0x03);
    t.field("A", 'C', 3).field("B", 'C', 2);
    t.record({"a\xAA", "ok"}).record({"\xD2", "\xFF"}).record({"ok", "ok"});
    t.write(dir / "gr.dbf");
    const std::string tail = "); another source code page may read them";
    // Field A has undecodable bytes in records 1 and 2, giving 2 values with the first in record
    // 1. Field B has them only in record 2. Record numbers are counted from 1.
    const std::vector<std::string> counted = {
        "field A: 2 value(s) hold bytes that cp1253 cannot decode, written as U+FFFD (first: record 1" + tail,
        "field B: 1 value(s) hold bytes that cp1253 cannot decode, written as U+FFFD (first: record 2" + tail};
    struct Case {
        OutputEncoding encoding;
        int system;
        std::string delimiter;
        std::string expected;
        std::vector<std::string> warnings;
    } cases[] = {
        {OutputEncoding::Utf8, 1252, ";", "A;B\r\na\uFFFD;ok\r\n\uFFFD;\uFFFD\r\nok;ok\r\n", counted},
        {OutputEncoding::Utf8, 1252, "||", "A||B\r\na\uFFFD||ok\r\n\uFFFD||\uFFFD\r\nok||ok\r\n", counted},
        {OutputEncoding::System, 1253, ";", "A;B\r\na\xAA;ok\r\n\xD2;\xFF\r\nok;ok\r\n", {}},
    };
    // Forces the source page to 1253 whatever the table's driver byte says. Trimming drops the
    // padding, so "a\xAA" in width 3 comes out as "a" and one U+FFFD.
    env.text.sourceCodePageOverride = 1253;
    env.options.trimTrailingBlanks = true;
    for (const auto& c : cases) {
        env.options.encoding = c.encoding;
        env.text.systemCodePage = c.system;
        const auto result = convert(path("gr.dbf"), c.delimiter, false);
        EXPECT_EQ(csv("gr.csv"), c.expected) << c.delimiter << " " << c.system;
        EXPECT_EQ(result.warnings, c.warnings) << c.delimiter << " " << c.system;
    }
}

TEST_F(CreateCsv, AFieldNameIsCountedLikeAValue) {
    TableBuilder t(0x03);
    t.languageDriver(0x03);
    // Under driver 0x03 (1252) the name's first byte is a letter that 1251 cannot hold. It becomes
    // "?" and is counted in the warning, and the singular form reads "1 character ... keeps it".
    t.field("\xC9TE", 'C', 1);  // "ÉTE"
    t.record({"a"});
    t.write(dir / "one.dbf");
    env.options.encoding = OutputEncoding::System;
    env.text.systemCodePage = 1251;
    const auto result = convert(path("one.dbf"));
    EXPECT_EQ(csv("one.csv"), "\"?TE\"\r\n\"a\"\r\n");
    EXPECT_EQ(result.warnings,
              std::vector<std::string>{"1 character could not be written in cp1251 and became \"?\"; UTF-8 keeps it"});
}

TEST_F(CreateCsv, NulBytesAreDroppedWhateverTheOutputPage) {
    TableBuilder t(0x03);
    t.languageDriver(0x03);
    t.field("A", 'C', 4).field("B", 'C', 3);
    // In field A, the four stored bytes become three after the NUL is dropped and are not padded
    // back to the field width. Field B's two NULs leave only "c".
    t.record({std::string("a\0b\xE9", 4), std::string("\0\0c", 3)});
    t.write(dir / "nul.dbf");
    // 1252 output reads the stored bytes straight through; UTF-8 output decodes them.
    env.text.systemCodePage = 1252;
    for (auto encoding : {OutputEncoding::System, OutputEncoding::Utf8}) {
        env.options.encoding = encoding;
        convert(path("nul.dbf"), ";", false);
        EXPECT_EQ(csv("nul.csv"), encoding == OutputEncoding::System ? "A;B\r\nab\xE9;c\r\n" : "A;B\r\nabé;c\r\n");
    }
}

// The Y cell of 125000 comes out as "12.5", so it carries four implied decimals: 125000 / 10000 =
// 12.5. The T cell is January 5, 2024 at 13:05:09, formatted per locale.
TEST_F(CreateCsv, ValuesFollowTheLocaleAndTheDelimiterRule) {
    TableBuilder t(0x30);
    t.field("AMOUNT", 'N', 7, 2).field("PRICE", 'Y', 8).field("WHEN", 'T', 8).field("DAY", 'D', 8);
    t.field("ID", 'I', 4).field("PAID", 'L', 1);
    t.record({"  12.50", testing::currencyCell(125000),
              testing::dateTimeCell(testing::julianDay(2024, 1, 5), (13 * 3600 + 5 * 60 + 9) * 1000), "20240105",
              testing::le32(1207), "T"});
    t.write(dir / "values.dbf");
    // Dates, integers and logical values obey the delimiter rule like any text, also where they
    // are written in place.
    struct Case {
        const char* locale;
        const char* delimiter;
        bool quotes;
        const char* line;
    } cases[] = {
        {"en_US", ";", false, "12.50;12.5;1/5/2024 1:05:09 PM;1/5/2024;1207;True"},
        {"de_DE", ";", false, "12,50;12,5;05.01.2024 13:05:09;05.01.2024;1207;True"},
        {"C", ";", false, "12.50;12.5;2024-01-05 13:05:09;2024-01-05;1207;True"},
        {"C", ",", true, "\"12.50\",\"12.5\",\"2024-01-05 13:05:09\",\"2024-01-05\",\"1207\",\"True\""},
        {"C", "-", false, "12.50-12.5-2024 01 05 13:05:09-2024 01 05-1207-True"},
        {"de_DE", ".", false, "12,50.12,5.05 01 2024 13:05:09.05 01 2024.1207.True"},
        {"C", "0", false, "12.5 012.502 24- 1- 5 13: 5: 902 24- 1- 5012 70True"},
        {"C", "e", false, "12.50e12.5e2024-01-05 13:05:09e2024-01-05e1207eTru "},
        {"C", ":", false, "12.50:12.5:2024-01-05 13 05 09:2024-01-05:1207:True"},
    };
    for (const auto& c : cases) {
        // The locale is replaced for each case before converting, and the output file is rewritten
        // each time.
        env.text.locale = TextLocale::fromName(c.locale);
        convert(path("values.dbf"), c.delimiter, c.quotes);
        std::string header;
        for (const char* name : {"AMOUNT", "PRICE", "WHEN", "DAY", "ID", "PAID"})
            header += (header.empty() ? "" : c.delimiter) + (c.quotes ? "\"" + std::string(name) + "\"" : name);
        EXPECT_EQ(csv("values.csv"), header + "\r\n" + c.line + "\r\n") << c.locale << " [" << c.delimiter << "]";
    }
}

}  // namespace
}  // namespace corvane::conversion

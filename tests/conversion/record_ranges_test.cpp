#include "conversion/record_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "conversion/busy_cores.h"
#include "conversion/create_csv.h"
#include "conversion/fake_environment.h"
#include "support/table_builder.h"
#include "util/ascii_text.h"
#include "util/utf8_path.h"

namespace corvane::conversion {
namespace {

using testing::FakeEnvironment;
using testing::MemoStyle;
using testing::TableBuilder;
using testing::TempDir;

// Tables here are small: ranges are forced on them, down to one record each.
class RecordRanges : public ::testing::Test {
protected:
    TempDir dir;
    RangeSplitting saved = rangeSplitting();

    void TearDown() override { rangeSplitting() = saved; }

    static void split(std::uint64_t rangeBytes) { rangeSplitting() = RangeSplitting{0, rangeBytes, false}; }
    static void onePass() { rangeSplitting().minimumTableBytes = std::numeric_limits<std::uint64_t>::max(); }

    struct Outcome {
        ConversionResult result;
        std::string bytes;
        std::vector<std::string> progress;
        std::size_t filesLeft = 0;  // in the output folder
    };
    Outcome convert(const std::filesystem::path& table, FakeEnvironment& env, std::string_view delimiter, bool quotes) {
        TempDir out;
        env.options.saveLocation = SaveLocation::ToFolder;
        env.options.outputFolder = util::pathToUtf8(out.path());
        env.progressTexts.clear();
        Outcome o;
        const std::string source = util::pathToUtf8(table);
        o.result = CreateCSVFromDBF(source, delimiter, GetFileName(source), quotes, env);
        if (std::filesystem::exists(o.result.outputPath)) o.bytes = testing::readFile(util::pathFromUtf8(o.result.outputPath));
        o.progress = env.progressTexts;
        o.filesLeft = static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(out.path()), {}));
        return o;
    }
};

void writeAwkwardTable(const std::filesystem::path& path) {
    TableBuilder b(0x83);
    b.memoStyle(MemoStyle::DbtIII).field("NAME", 'C', 6).field("DAY", 'D', 8).field("NOTE", 'M', 10);
    b.record({"a\"b", "20240105", b.memo("first, \"memo\"\r\nline")});
    b.record({"b;c", "20240230", ""});
    b.record({"gone", "20240107", b.memo("gone")}, true);
    b.record({"d||e", "NotADate", b.memo("fourth")});
    b.record({"e\r\nf", "20240109", ""});
    b.record({"f", "20241301", b.memo("sixth")});
    b.record({"g", "        ", ""});
    b.record({"h", "20240112", b.memo("past the count")});
    b.record({"i", "20240113", "       999"});  // past the memo file's end: fails, or is salvaged
    b.deletedFlagByte(3, 'X').recordCount(7);
    b.write(path);
}

TEST_F(RecordRanges, EveryTableConvertsToTheSameBytesInRangesAsInOnePass) {
    std::vector<std::filesystem::path> tables{dir / "awkward.dbf"};
    writeAwkwardTable(tables[0]);
    if (auto corpus = testing::corpusDir()) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(*corpus))
            if (util::asciiLower(util::pathToUtf8(entry.path().extension())) == ".dbf") tables.push_back(entry.path());
    }
    struct Options {
        const char* delimiter;
        bool quotes;
        OutputEncoding encoding;
        const char* locale;
        bool trim = false;
        std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
        bool salvage = false;
    };
    const Options optionSets[] = {
        {",", true, OutputEncoding::Windows, "en_US"},
        {";", false, OutputEncoding::Utf8, "de_DE"},
        {"\t", true, OutputEncoding::Utf8WithBom, "C", true},
        {"||", false, OutputEncoding::Windows, "ru_RU"},
        {",", true, OutputEncoding::System, "en_US", true, 5},  // the limit falls inside the ranges
        {",", false, OutputEncoding::Utf8, "C", false, 1},
        {";", true, OutputEncoding::Utf8, "en_US", false, std::numeric_limits<std::uint64_t>::max(), true},
    };
    for (const auto& table : tables) {
        for (const Options& o : optionSets) {
            SCOPED_TRACE(util::pathToUtf8(table) + " [" + o.delimiter + "]");
            FakeEnvironment env;
            env.options.encoding = o.encoding;
            env.options.trimTrailingBlanks = o.trim;
            env.options.recordLimit = o.limit;
            env.text.salvage = o.salvage;
            if (table == tables[0]) env.options.fieldNames = {"note", "NAME"};  // chosen and reordered
            env.text.locale = TextLocale::fromName(o.locale);
            onePass();
            const Outcome whole = convert(table, env, o.delimiter, o.quotes);
            for (std::uint64_t rangeBytes : {1, 300}) {
                split(rangeBytes);
                const Outcome ranged = convert(table, env, o.delimiter, o.quotes);
                EXPECT_EQ(ranged.result.status, whole.result.status);
                EXPECT_EQ(ranged.result.records, whole.result.records);
                EXPECT_EQ(ranged.result.reason, whole.result.reason);
                EXPECT_EQ(ranged.result.warnings, whole.result.warnings);
                EXPECT_EQ(ranged.bytes, whole.bytes);
            }
        }
    }
}

TEST_F(RecordRanges, ProgressNamesTheLastRecordOfEachRangeUpToTheTotal) {
    TableBuilder t(0x03);
    t.field("N", 'N', 3);
    for (int i = 1; i <= 12; ++i) t.record({std::to_string(i)}, i == 5);
    t.write(dir / "numbers.dbf");
    FakeEnvironment env;
    split(1);  // one record a range: the same texts as one pass
    const Outcome single = convert(dir / "numbers.dbf", env, ",", true);
    onePass();
    EXPECT_EQ(single.progress, convert(dir / "numbers.dbf", env, ",", true).progress);
    EXPECT_EQ(single.progress.size(), 11u);

    split(40);  // a few records a range: fewer texts, rising, ending at the last record
    const Outcome ranged = convert(dir / "numbers.dbf", env, ",", true);
    EXPECT_GT(ranged.progress.size(), 1u);
    EXPECT_LT(ranged.progress.size(), single.progress.size());
    EXPECT_TRUE(std::is_sorted(ranged.progress.begin(), ranged.progress.end(), [](const auto& a, const auto& b) {
        return a.size() < b.size() || (a.size() == b.size() && a < b);
    }));
    EXPECT_EQ(ranged.progress.back(), "Processing: numbers.dbf (11)");
}

TEST_F(RecordRanges, ABrokenMemoInALaterRangeFailsTheTableAndLeavesNoFile) {
    TableBuilder t(0x83);
    t.field("NOTE", 'M', 10);
    for (int i = 0; i < 20; ++i) t.record({t.memo("fine")});
    t.record({"       999"});  // past the end of the memo file
    for (int i = 0; i < 20; ++i) t.record({t.memo("fine")});
    t.write(dir / "broken.dbf");
    FakeEnvironment env;
    onePass();
    const Outcome whole = convert(dir / "broken.dbf", env, ",", true);
    split(1);
    const Outcome ranged = convert(dir / "broken.dbf", env, ",", true);
    EXPECT_EQ(ranged.result.status, ConversionStatus::Failed);
    EXPECT_EQ(ranged.result.reason, whole.result.reason);
    EXPECT_EQ(ranged.filesLeft, 0u);
}

TEST_F(RecordRanges, CancellingBetweenRangesRemovesTheUnfinishedFile) {
    writeAwkwardTable(dir / "awkward.dbf");
    FakeEnvironment env;
    env.cancelAfterPumps = 3;
    split(1);
    const Outcome ranged = convert(dir / "awkward.dbf", env, ",", true);
    EXPECT_EQ(ranged.result.status, ConversionStatus::Cancelled);
    EXPECT_EQ(ranged.result.records, 0u);
    EXPECT_EQ(ranged.filesLeft, 0u);
}

TEST_F(RecordRanges, ATableStartedOnBusyCoresTakesACoreFreedLaterAndWritesTheSameBytes) {
    writeAwkwardTable(dir / "awkward.dbf");
    FakeEnvironment env;
    onePass();
    const Outcome whole = convert(dir / "awkward.dbf", env, ",", true);

    // Every core converts another table when this one starts; those end after its second range.
    rangeSplitting() = RangeSplitting{0, 1, true};
    std::vector<std::unique_ptr<BusyCore>> busy;
    while (idleCores() > 0) busy.push_back(std::make_unique<BusyCore>());
    EXPECT_FALSE(coresOverbooked());
    EXPECT_EQ(shouldSplitIntoRanges(*dbf::TableReader::open(dir / "awkward.dbf")), coreCount() > 1);
    int pumps = 0;
    env.onPump = [&] {
        if (++pumps == 2) busy.clear();
    };
    const Outcome ranged = convert(dir / "awkward.dbf", env, ",", true);
    EXPECT_EQ(ranged.result.status, whole.result.status);
    EXPECT_EQ(ranged.result.records, whole.result.records);
    EXPECT_EQ(ranged.result.reason, whole.result.reason);
    EXPECT_EQ(ranged.result.warnings, whole.result.warnings);
    EXPECT_EQ(ranged.bytes, whole.bytes);
    EXPECT_EQ(idleCores(), coreCount());  // the helpers' cores are given back
}

}  // namespace
}  // namespace corvane::conversion

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "conversion/create_csv.h"
#include "conversion/fake_environment.h"
#include "conversion/record_ranges.h"
#include "support/table_builder.h"
#include "util/utf8_path.h"

namespace corvane::conversion {
namespace {

using testing::FakeEnvironment;
using testing::MemoStyle;
using testing::TableBuilder;
using testing::TempDir;

// A memo of thirteen-byte units: over two megabytes, so it goes into the line in pieces whose ends
// fall on every byte of the unit, between the two bars of "||" and between CR and LF among them.
constexpr std::string_view kUnit = "ab\"c||d\r\ne f ";
constexpr std::size_t kUnits = 170'000;

std::string repeated(std::string_view unit, std::size_t times) {
    std::string s;
    s.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += unit;
    return s;
}

class LongMemo : public ::testing::Test {
protected:
    TempDir dir;
    FakeEnvironment env;
    RangeSplitting saved = rangeSplitting();

    void TearDown() override { rangeSplitting() = saved; }

    // With `day`, a first field of dates whose long-memo record holds one that is no real day.
    std::string writeTable(std::uint8_t version, MemoStyle style, std::string_view before = "", bool day = false) {
        const bool vfp = version == 0x30;
        TableBuilder b(version);
        b.memoStyle(style);
        if (day) b.field("DAY", 'D', 8);
        b.field("ID", 'C', 2).field("NOTE", 'M', vfp ? 4 : 10).field("TAIL", 'C', 3);
        const auto cells = [&](std::vector<std::string> row, const char* date) {
            if (day) row.insert(row.begin(), date);
            return row;
        };
        b.record(cells({"1", b.memo("short"), "x"}, "20240105"));
        b.record(cells({"2", b.memo(std::string(before) + repeated(kUnit, kUnits) + "   "), "y"}, "20241399"));
        b.record(cells({"3", b.memo("last"), "z"}, "20240107"));
        const auto path = dir / "t.dbf";
        b.write(path);
        return util::pathToUtf8(path);
    }
    std::vector<std::string> warnings;
    std::string convert(const std::string& source, std::string_view delimiter, bool quotes, bool trim) {
        env.options.saveLocation = SaveLocation::BesideSource;
        env.options.trimTrailingBlanks = trim;
        const ConversionResult result = CreateCSVFromDBF(source, delimiter, "t.dbf", quotes, env);
        EXPECT_EQ(result.status, ConversionStatus::Converted) << result.reason;
        EXPECT_EQ(result.records, 3u);
        warnings = result.warnings;
        return testing::readFile(dir / "t.csv");
    }
};

TEST_F(LongMemo, GoesIntoTheLineAsTheFieldRuleWritesAnyText) {
    struct Case {
        const char* delimiter;
        bool quotes;
        bool trim;
        std::string unit;  // the unit as the line holds it: its line break one blank between words
        const char* end;   // after the last unit
    } cases[] = {
        {",", true, false, "ab\"\"c||d e f ", "   "},
        {",", true, true, "ab\"\"c||d e f ", ""},
        {"||", false, false, "ab\"c d e f ", "   "},
        {"||", false, true, "ab\"c d e f ", ""},
        {",", false, false, "ab\"c||d e f ", "   "},
    };
    const std::string source = writeTable(0x30, MemoStyle::Fpt);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.delimiter) + (c.quotes ? " quoted" : "") + (c.trim ? " trimmed" : ""));
        const std::string q = c.quotes ? "\"" : "";
        const std::string d = c.delimiter;
        const auto line = [&](const char* id, const std::string& note, const char* tail) {
            return q + id + (c.trim ? "" : " ") + q + d + q + note + q + d + q + tail + (c.trim ? "" : "  ") + q + "\r\n";
        };
        std::string note = repeated(c.unit, kUnits) + c.end;
        if (c.trim) note.pop_back();  // the last unit's blank is trailing too
        const std::string expected = q + "ID" + q + d + q + "NOTE" + q + d + q + "TAIL" + q + "\r\n" +
                                     line("1", "short", "x") + line("2", note, "y") + line("3", "last", "z");
        const std::string csv = convert(source, c.delimiter, c.quotes, c.trim);
        EXPECT_EQ(csv.size(), expected.size());
        EXPECT_TRUE(csv == expected) << "first difference at byte "
                                     << std::mismatch(csv.begin(), csv.end(), expected.begin(), expected.end()).first -
                                            csv.begin();
    }
}

TEST_F(LongMemo, EventsArePumpedWhileItIsWritten) {
    const std::string source = writeTable(0x83, MemoStyle::DbtIII);
    convert(source, ",", true, false);
    // One pump per record at least, and more while the long memo goes out piece by piece.
    EXPECT_GE(env.pumps, 3 + 10);
}

TEST_F(LongMemo, TablesCutIntoRangesWriteItOnTheWritingThreadInOrder) {
    // Read as UTF-8, the memo's quote and bars are fine but a lone 0xE9 is not: counted once, however
    // the table is cut.
    env.text.sourceCodePageOverride = 65001;
    for (const auto& [version, style] : {std::pair{std::uint8_t{0x30}, MemoStyle::Fpt}, {std::uint8_t{0x8B}, MemoStyle::DbtIV}}) {
        SCOPED_TRACE(static_cast<int>(version));
        const std::string source = writeTable(version, style, "\xE9", true);
        rangeSplitting().minimumTableBytes = std::numeric_limits<std::uint64_t>::max();
        const std::string onePass = convert(source, ";", true, false);
        const std::vector<std::string> onePassWarnings = warnings;
        ASSERT_GE(onePassWarnings.size(), 2u);
        EXPECT_NE(onePassWarnings[0].find("field DAY: 1 value(s) are not real dates"), std::string::npos)
            << onePassWarnings[0];
        EXPECT_NE(onePassWarnings[1].find("field NOTE: 1 value(s) hold bytes that UTF-8 cannot decode"), std::string::npos)
            << onePassWarnings[1];
        for (const std::uint64_t rangeBytes : {1u, 40u, 4096u}) {
            rangeSplitting() = RangeSplitting{0, rangeBytes, false};
            EXPECT_TRUE(convert(source, ";", true, false) == onePass) << "range bytes " << rangeBytes;
            EXPECT_EQ(warnings, onePassWarnings) << "range bytes " << rangeBytes;
        }
    }
}

}  // namespace
}  // namespace corvane::conversion

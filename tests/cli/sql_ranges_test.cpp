// A table written for a database in ranges of records on several threads gives the same bytes and
// counts its refused values once, also where a range leaves a record with a long memo to the writer.
#include <gtest/gtest.h>

#include <limits>

#include "conversion/create_csv.h"
#include "conversion/fake_environment.h"
#include "conversion/record_ranges.h"
#include "support/table_builder.h"
#include "util/utf8_path.h"

namespace corvane::conversion {
namespace {

using testing::MemoStyle;
using testing::TableBuilder;
using testing::TempDir;

struct Outcome {
    std::string bytes;
    std::vector<std::string> warnings;
};

Outcome convert(const std::filesystem::path& table, Database database) {
    TempDir out;
    testing::FakeEnvironment env;
    env.text.locale = TextLocale::fromName("C");
    env.options.saveLocation = SaveLocation::ToFolder;
    env.options.outputFolder = util::pathToUtf8(out.path());
    env.options.encoding = OutputEncoding::Utf8;
    env.options.database = database;
    const std::string source = util::pathToUtf8(table);
    const ConversionResult result = CreateCSVFromDBF(source, ",", GetFileName(source), true, env);
    EXPECT_EQ(result.status, ConversionStatus::Converted) << result.reason;
    return {testing::readFile(util::pathFromUtf8(result.outputPath)), result.warnings};
}

// The warnings about values written as NULL (the reader's own findings are another matter).
std::vector<std::string> nullWarnings(const Outcome& outcome) {
    std::vector<std::string> found;
    for (const auto& w : outcome.warnings)
        if (w.find("written as NULL") != std::string::npos) found.push_back(w);
    return found;
}

TEST(SqlRanges, RefusedValuesAreCountedOnceWhateverTheRanges) {
    TempDir dir;
    TableBuilder b(0x83);
    b.memoStyle(MemoStyle::DbtIII).field("DAY", 'D', 8).field("NOTE", 'M', 10);
    b.record({"20240230", ""});
    b.record({"20241301", b.memo(std::string(300 * 1024, 'x'))});  // a long memo after a refused date
    b.record({"20240105", ""});
    b.record({"NotADate", b.memo("short")});
    b.write(dir / "days.dbf");

    const RangeSplitting saved = rangeSplitting();
    for (const Database database : {Database::PostgreSql, Database::Sqlite}) {
        rangeSplitting().minimumTableBytes = std::numeric_limits<std::uint64_t>::max();
        const Outcome onePass = convert(dir / "days.dbf", database);
        rangeSplitting() = RangeSplitting{0, 1, false};  // a range per record, a helper thread always
        const Outcome ranges = convert(dir / "days.dbf", database);
        rangeSplitting() = saved;
        EXPECT_EQ(ranges.bytes, onePass.bytes);
        const std::vector<std::string> refused{
            "field DAY: 3 values that a date column cannot hold were written as NULL (the first in record 1)"};
        EXPECT_EQ(nullWarnings(onePass), refused);
        EXPECT_EQ(nullWarnings(ranges), refused);
    }
}

}  // namespace
}  // namespace corvane::conversion

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dbf/table_reader.h"
#include "support/table_builder.h"
#include "support/value_description.h"

namespace corvane::dbf {
namespace {

using testing::MemoStyle;
using testing::TableBuilder;
using testing::TempDir;

// Each record as its position and values, so two readings compare as a whole.
using Rows = std::vector<std::string>;

void readInto(TableReader& reader, Rows& rows) {
    while (reader.next()) {
        std::string row = std::to_string(reader.recordPosition());
        for (std::size_t i = 0; i < reader.fields().size(); ++i) row += " | " + testing::describeValue(reader.value(i));
        rows.push_back(row);
    }
}

// Deleted records, odd flag bytes, dates that are no dates, memos, and two records the header does
// not count: everything a range boundary could lose or count twice.
void writeAwkwardTable(const std::filesystem::path& path) {
    TableBuilder b(0x83);
    b.memoStyle(MemoStyle::DbtIII).field("NAME", 'C', 4).field("DAY", 'D', 8).field("NOTE", 'M', 10);
    b.record({"a", "20240105", b.memo("first memo")});
    b.record({"b", "20240230", ""});                      // not a real day
    b.record({"c", "20240107", b.memo("gone")}, true);
    b.record({"d", "NotADate", b.memo("fourth")});
    b.record({"e", "20240109", ""});
    b.record({"f", "20241301", b.memo("sixth")});        // not a real day
    b.record({"g", "        ", ""});
    b.record({"h", "20240112", b.memo("eighth, past the count")});
    b.record({"j", "20240114", "       999"});             // past the memo file's end
    b.record({"i", "20240113", "       998"});
    b.deletedFlagByte(4, 'X').deletedFlagByte(6, '#').recordCount(7);
    b.record({"k", "20240115", "       997"});
    b.write(path);
}

TEST(TableReaderRanges, TwoReadersTakingRangesInTurnReadWhatOnePassReads) {
    TempDir dir;
    writeAwkwardTable(dir / "t.dbf");
    ReadOptions options;
    options.salvage = true;  // memos past the memo file's end are left empty and counted
    auto whole = TableReader::open(dir / "t.dbf", options);
    Rows expected;
    readInto(*whole, expected);
    ASSERT_EQ(expected.size(), 10u);  // record 3 deleted; records 8 to 11 follow the header's count of 7

    for (std::uint64_t size = 1; size <= 8; ++size) {
        SCOPED_TRACE("range size " + std::to_string(size));
        auto first = TableReader::open(dir / "t.dbf", options);
        auto second = first->openAnother();
        ASSERT_EQ(first->recordSlots(), 7u);
        Rows rows;
        std::size_t turn = 0;
        for (std::uint64_t begin = 0; begin < first->recordSlots(); begin += size, ++turn) {
            TableReader& reader = turn % 2 ? *second : *first;
            // The last range goes on past the header's count.
            const bool last = begin + size >= first->recordSlots();
            reader.readRange(begin, last ? UINT64_MAX : begin + size);
            readInto(reader, rows);
        }
        first->addFindingsOf(*second);
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(first->warnings(), whole->warnings());
    }
}

TEST(TableReaderRanges, AnotherReaderKeepsCodePageNamesAndStoredText) {
    TempDir dir;
    // cp866 by its language driver: "Имя" as name and value.
    const std::string name = "\x88\xAC\xEF";
    TableBuilder(0x03).languageDriver(0x65).field(name, 'C', 3).record({name}).write(dir / "t.dbf");
    auto reader = TableReader::open(dir / "t.dbf");
    reader->deliverStoredText(true);
    auto other = reader->openAnother();
    EXPECT_EQ(other->codePage(), reader->codePage());
    EXPECT_EQ(other->fields()[0].name, "Имя");
    ASSERT_TRUE(other->next());
    EXPECT_EQ(testing::describeValue(other->value(0)), "text:" + name);
}

}  // namespace
}  // namespace corvane::dbf

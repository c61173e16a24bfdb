/*
 * Checks that findings of two readers merged with TableFindings::add give the same warnings in
 * either order: counts are summed, and the first record with its reason comes from whichever side
 * holds the lower record number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/table_findings.h"

namespace corvane::dbf {
namespace {

TEST(TableFindings, TwoReadersFindingsAddUpAndTheEarlierRecordIsTheFirstWithItsReason) {
    const std::vector<Field> fields{Field{"NOTE", 'M', 10}};
    const std::vector<FieldPlan> plans{FieldPlan{Decoding::MemoText, 1, 10}};
    TableFindings late, early;
    late.fields.resize(1);
    early.fields.resize(1);
    // Odd flags at records 40, 5 and 6 make three in all; the warning takes record 5's byte as the
    // first.
    late.noteOddFlag(40, '#');
    late.fields[0].memoLost.note(30, "memo block 9 lies past the end of t.dbt");
    late.fields[0].memoUnended.note(31);
    early.noteOddFlag(5, 'X');
    early.noteOddFlag(6, '#');
    // Three lost memos in all; record 7's reason wins over record 30's because it is earlier, and
    // record 8's reason is not shown.
    early.fields[0].memoLost.note(7, "memo pointer \"x\" is not a block number");
    early.fields[0].memoLost.note(8, "another reason");

    TableFindings whole = late;
    whole.add(early);
    const std::vector<std::string> expected{
        "3 record(s) carry the unusual deleted-flag byte 0x58 (first: record 5); they were converted",
        "field NOTE: 1 memo(s) have no end mark and were read to the end of the memo file (first: record 31)",
        "3 memo(s) of field NOTE could not be read and were left empty (first: record 7, memo pointer \"x\" is not a "
        "block number)",
    };
    EXPECT_EQ(whole.warnings({}, fields, plans, 50, "1252"), expected);

    // The same whichever reader's findings are taken over.
    TableFindings other = early;
    other.add(late);
    EXPECT_EQ(other.warnings({}, fields, plans, 50, "1252"), expected);
}

}  // namespace
}  // namespace corvane::dbf

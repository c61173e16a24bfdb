#pragma once

#include <cstdint>
#include <functional>

#include "conversion/output_file.h"
#include "conversion/record_lines.h"
#include "dbf/table_reader.h"

namespace corvane::conversion {

// When and how a big table is cut into ranges of records; tests turn these down to cut small tables.
struct RangeSplitting {
    std::uint64_t minimumTableBytes = 8 << 20;  // smaller tables are converted in one pass
    // Lines per range, in bytes: a little over what the output file writes at once, so each range
    // goes out in one write without being copied.
    std::uint64_t rangeBytes = 5 << 18;
    bool onlyOnIdleCores = true;                // false: take a helper even when every core is busy
};
RangeSplitting& rangeSplitting();

// True when `table` is big enough to share between cores and there is more than one core.
bool shouldSplitIntoRanges(const dbf::TableReader& table);

// Writes the lines of `table`'s records to `out`, `recordLimit` records at most: the records are cut
// into ranges that the calling thread and helpers (one per idle core, from the start or from when
// another conversion frees a core) format, each with a reader of its own, and the calling thread
// writes the ranges in order, so the file is the same bytes one pass writes. After each range of records written, `rangeWritten(records so far, records in the range)`
// runs on the calling thread (progress, events; it may throw to stop). What the helpers' readers
// found is added to `table`'s warnings. Records with a long memo are written by the calling thread,
// `betweenPieces` called between the memo's pieces. Returns the number of records written. Throws
// what a range's reading or the writing throws.
std::uint64_t writeRecordsInRanges(dbf::TableReader& table, RecordLines& lines, OutputFile& out, std::uint64_t recordLimit,
                                   const std::function<void(std::uint64_t, std::uint64_t)>& rangeWritten,
                                   const PieceBreak& betweenPieces);

}  // namespace corvane::conversion

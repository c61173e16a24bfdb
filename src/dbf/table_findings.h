#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/field_decoding.h"
#include "dbf/table_reader.h"

// What reading a table's records found that did not stop it, counted per field, and the warnings
// that tell it. Readers of one table on several threads each count their own; the counts then add up.
namespace corvane::dbf {

// Values changed on the way, and the record of the first of them (1-based; 0 while there are none).
struct Tally {
    std::uint64_t values = 0;
    std::uint32_t first = 0;
    // One more, in `record`; the first one seen stays the first.
    void note(std::uint32_t record) {
        if (values++ == 0) first = record;
    }
    // `more` of them, the first in `record`; of two first ones the earlier record is the first.
    void add(std::uint64_t more, std::uint32_t record) {
        if (more == 0) return;
        if (values == 0 || record < first) first = record;
        values += more;
    }
};

// A tally whose first value carries the reason it was changed.
struct ReasonedTally {
    Tally tally;
    std::string firstReason;
    void note(std::uint32_t record, const std::string& reason) {
        if (tally.values == 0) firstReason = reason;
        tally.note(record);
    }
};

struct FieldFindings {
    Tally unreadable;       // not real dates (written as stored) or unreadable values (as hexadecimal)
    Tally undecodable;      // held bytes the code page cannot decode, written as U+FFFD
    Tally overlong;         // varchar length bytes beyond the field, written whole
    Tally memoUnended;      // dBASE III memos without their end mark
    ReasonedTally memoLost; // salvaged: left empty
    ReasonedTally memoCut;  // salvaged: cut short while being read
    Tally memoImpossible;   // a stated length below the block header, read as it stands
};

struct TableFindings {
    std::vector<FieldFindings> fields;  // one per visible field
    std::uint64_t extraRecords = 0;     // records past the header's count
    Tally oddFlags;                     // records whose deleted flag is neither ' ' nor '*'
    std::uint8_t firstOddFlag = 0;

    void noteOddFlag(std::uint32_t record, std::uint8_t flag) {
        if (oddFlags.values == 0) firstOddFlag = flag;
        oddFlags.note(record);
    }
    // Takes over what another reader of the same table found, as if this one had read its records too.
    void add(const TableFindings& other);
    // The warnings for these findings, after `notes`. `headerRecords` is the header's record count,
    // `codePageName` the name of the code page the text was read in.
    std::vector<std::string> warnings(const std::vector<std::string>& notes, const std::vector<Field>& fields,
                                      const std::vector<FieldPlan>& plans, std::uint32_t headerRecords,
                                      const std::string& codePageName) const;
};

}  // namespace corvane::dbf

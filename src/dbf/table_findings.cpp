/*
 * Merges what separate readers of one table counted and turns the totals into warning text. add()
 * folds another TableFindings into this one, field by field: counts sum, and each tally keeps the
 * earlier record as its first. The odd flag byte and a reasoned tally's reason follow whichever
 * side saw the earlier first record. warnings() copies the given notes, then appends one sentence
 * per non-zero tally: the table-wide ones first, then the per-field ones in three passes. Fields,
 * plans and fieldList are indexed by the same position, so they must line up one to one.
 */
#include "dbf/table_findings.h"

#include <cstdio>

namespace corvane::dbf {

namespace {

// The reason is chosen before tally.add() runs, because add() moves `first`; compared afterwards,
// theirs would never look earlier. Example: mine has first 12 with reason A and theirs has first 5
// with reason B, so the reason becomes B, then first becomes 5 and the counts sum.
void addReasoned(ReasonedTally& mine, const ReasonedTally& theirs) {
    // An empty tally has first 0, which would win the comparison. The values checks keep an empty
    // side from taking or giving the reason.
    if (theirs.tally.values && (mine.tally.values == 0 || theirs.tally.first < mine.tally.first))
        mine.firstReason = theirs.firstReason;
    mine.tally.add(theirs.tally.values, theirs.tally.first);
}

}  // namespace

void TableFindings::add(const TableFindings& other) {
    // Counts add up; of two first occurrences the earlier record is the first.
    extraRecords += other.extraRecords;
    // The same order as addReasoned(): the flag byte is taken before oddFlags.add() changes
    // `first`.
    if (other.oddFlags.values && (oddFlags.values == 0 || other.oddFlags.first < oddFlags.first))
        firstOddFlag = other.firstOddFlag;
    oddFlags.add(other.oddFlags.values, other.oddFlags.first);
    // other.fields is indexed with this side's count, so both must hold one entry per visible
    // field of the same table.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        FieldFindings& mine = fields[i];
        const FieldFindings& theirs = other.fields[i];
        mine.unreadable.add(theirs.unreadable.values, theirs.unreadable.first);
        mine.undecodable.add(theirs.undecodable.values, theirs.undecodable.first);
        mine.overlong.add(theirs.overlong.values, theirs.overlong.first);
        mine.memoUnended.add(theirs.memoUnended.values, theirs.memoUnended.first);
        addReasoned(mine.memoLost, theirs.memoLost);
        addReasoned(mine.memoCut, theirs.memoCut);
        mine.memoImpossible.add(theirs.memoImpossible.values, theirs.memoImpossible.first);
    }
}

std::vector<std::string> TableFindings::warnings(const std::vector<std::string>& notes, const std::vector<Field>& fieldList,
                                                 const std::vector<FieldPlan>& plans, std::uint32_t headerRecords,
                                                 const std::string& codePageName) const {
    std::vector<std::string> out = notes;
    // This opens "(first: record N". Each caller closes the parenthesis, some after adding a
    // reason.
    const auto first = [](const Tally& t) { return " (first: record " + std::to_string(t.first); };
    if (extraRecords) {
        out.push_back("the header counts " + std::to_string(headerRecords) + " records but " +
                      std::to_string(extraRecords) + " more follow; they were read too");
    }
    if (oddFlags.values) {
        out.push_back(std::to_string(oddFlags.values) + " record(s) carry the unusual deleted-flag byte " +
                      hexByte(firstOddFlag) + first(oddFlags) + "); they were converted");
    }
    for (std::size_t i = 0; i < fieldList.size(); ++i) {
        const Tally& t = fields[i].unreadable;
        if (!t.values) continue;
        // The unreadable tally covers two outcomes; the field's decoding plan picks the message
        // that fits.
        const bool date = plans[i].decoding == Decoding::Date;
        out.push_back("field " + fieldList[i].name + ": " + std::to_string(t.values) +
                      (date ? " value(s) are not real dates and were written as stored"
                            : " value(s) could not be read and were written as hexadecimal") +
                      first(t) + ")");
    }
    // This second pass keeps code-page and length-byte messages after every unreadable-value
    // message.
    for (std::size_t i = 0; i < fieldList.size(); ++i) {
        const std::string field = "field " + fieldList[i].name + ": ";
        if (const Tally& t = fields[i].undecodable; t.values) {
            out.push_back(field + std::to_string(t.values) + " value(s) hold bytes that " + codePageName +
                          " cannot decode, written as U+FFFD" + first(t) + "); another source code page may read them");
        }
        if (const Tally& t = fields[i].overlong; t.values) {
            out.push_back(field + std::to_string(t.values) + " value(s) have a length byte beyond the field's " +
                          std::to_string(fieldList[i].length - 1) + " bytes and were written whole" + first(t) + ")");
        }
    }
    // Memo messages come last, in this order per field: unended, lost, cut short, impossible
    // length.
    for (std::size_t i = 0; i < fieldList.size(); ++i) {
        const FieldFindings& f = fields[i];
        const std::string& name = fieldList[i].name;
        if (f.memoUnended.values) {
            out.push_back("field " + name + ": " + std::to_string(f.memoUnended.values) +
                          " memo(s) have no end mark and were read to the end of the memo file" + first(f.memoUnended) + ")");
        }
        // A lost memo's reason is appended only when one was recorded. Without a reason, the
        // sentence ends right after the record number.
        if (const ReasonedTally& lost = f.memoLost; lost.tally.values) {
            out.push_back(std::to_string(lost.tally.values) + " memo(s) of field " + name +
                          " could not be read and were left empty" + first(lost.tally) +
                          (lost.firstReason.empty() ? "" : ", " + lost.firstReason) + ")");
        }
        if (const ReasonedTally& cut = f.memoCut; cut.tally.values) {
            out.push_back(std::to_string(cut.tally.values) + " memo(s) of field " + name +
                          " could not be read to their end and were cut short" + first(cut.tally) + ", " +
                          cut.firstReason + ")");
        }
        if (f.memoImpossible.values) {
            out.push_back("field " + name + ": " + std::to_string(f.memoImpossible.values) +
                          " memo(s) state a length shorter than their block header; they were read with "
                          "that length as the length of their text" + first(f.memoImpossible) + ")");
        }
    }
    return out;
}

}  // namespace corvane::dbf

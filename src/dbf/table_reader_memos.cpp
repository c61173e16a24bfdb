#include "dbf/table_reader_impl.h"

#include <algorithm>

#include "dbf/sidecar_files.h"
#include "util/ascii_text.h"
#include "util/utf8_path.h"

namespace corvane::dbf {

void DbfTableReader::openMemo() {
    const bool needsMemo = std::any_of(plans_.begin(), plans_.end(), [](const FieldPlan& p) {
        return p.decoding == Decoding::MemoText || p.decoding == Decoding::MemoBytes;
    });
    if (!needsMemo) return;
    const std::string stem = util::pathToUtf8(path_.stem());
    const std::string tableExt = util::asciiLower(util::pathToUtf8(path_.extension()));
    const bool fox = header_.family == TableFamily::VisualFoxPro || header_.family == TableFamily::FoxPro;
    std::string expected;
    if (fox && tableExt == ".dbc") {
        expected = ".dct";
    } else if (fox && tableExt.size() == 4 && tableExt.back() == 'x') {
        expected = tableExt.substr(0, 3) + "t";  // FoxPro's forms, classes, reports: .scx -> .sct
    } else {
        expected = fox ? ".fpt" : ".dbt";
    }
    auto found = findFileIgnoringCase(path_.parent_path(), stem + expected);
    if (!found && (expected == ".fpt" || expected == ".dbt"))
        found = findFileIgnoringCase(path_.parent_path(), stem + (expected == ".fpt" ? ".dbt" : ".fpt"));
    memoName_ = found ? displayName(*found) : stem + expected;
    memoMissing_ = !found;
    if (!found) {
        // A FIFO or device under the memo's name is named as such, never opened (a FIFO would block).
        const auto other = findNonRegularFileIgnoringCase(path_.parent_path(), stem + expected);
        if (other) {
            memoName_ = displayName(*other);
            memoNotRegular_ = true;
        }
        const std::string reason =
            "memo file " + (other ? displayName(*other) + " is not a regular file" : stem + expected + " is missing");
        if (!options_.salvage && !options_.describeOnly) fail(reason);
        notes_.push_back(reason + (options_.salvage ? "; memo fields were left empty"
                                                    : "; converting fails without --salvage, which leaves memo fields empty"));
        return;
    }
    const std::string foundExt = util::asciiLower(util::pathToUtf8(found->extension()));
    try {
        memo_.emplace(*found, foundExt == ".dbt" ? MemoFile::Kind::Dbt : MemoFile::Kind::Fpt, displayName(*found));
    } catch (const TableError& e) {
        if (!options_.salvage && !options_.describeOnly) fail(e.what());
        notes_.push_back(std::string(e.what()) + (options_.salvage ? "; memo fields were left empty"
                                                                   : "; converting fails without --salvage, which leaves memo fields empty"));
    }
}

Value DbfTableReader::memoValue(const FieldPlan& plan, const unsigned char* cell, std::size_t fieldIndex) {
    Value v;
    memoField_ = kNoMemo;
    memoUndecodable_ = false;
    memoImpossible_ = false;
    memoCarry_.clear();  // what a memo left part-way kept of a split character is no part of this one
    const MemoPointer pointer = parseMemoPointer(cell, plan.length);
    if (pointer.kind == MemoPointer::Kind::Damaged) {
        memoFailed(fieldIndex, "memo pointer \"" + std::string(pointer.stored) + "\" is not a block number", false);
        return v;
    }
    if (pointer.kind == MemoPointer::Kind::None) return v;
    FieldFindings& found = findings_.fields[fieldIndex];
    if (!memo_) {  // missing, salvaged
        found.memoLost.tally.note(position_);
        return v;
    }
    std::string_view stored;
    MemoFile::End end;
    const std::uint64_t impossibleBefore = memo_->impossibleLengths();
    try {
        end = memo_->read(pointer.block, stored);
    } catch (const TableError& e) {
        memoFailed(fieldIndex, e.what(), false);
        return v;
    }
    memoImpossible_ = memo_->impossibleLengths() != impossibleBefore;
    v.continues = end == MemoFile::End::More;
    if (v.continues) memoField_ = fieldIndex;
    v.kind = plan.decoding == Decoding::MemoBytes ? ValueKind::Bytes : ValueKind::Text;
    v.text = memoPiece(fieldIndex, stored, !v.continues);
    if (!v.continues) memoDone(fieldIndex, end);
    return v;
}

// What a memo showed is counted once it has been read to its end: a long memo that a range leaves
// part-way, to be read again by another reader, is counted by that reader alone.
void DbfTableReader::memoDone(std::size_t fieldIndex, MemoFile::End end) {
    FieldFindings& found = findings_.fields[fieldIndex];
    if (memoImpossible_) found.memoImpossible.note(position_);
    if (end == MemoFile::End::EndOfFile) found.memoUnended.note(position_);
    if (memoUndecodable_) found.undecodable.add(1, position_);
}

bool DbfTableReader::hasLongMemo() {
    if (!memo_ || current_ == nullptr) return false;
    for (const FieldPlan& plan : plans_) {
        if (plan.decoding != Decoding::MemoText && plan.decoding != Decoding::MemoBytes) continue;
        if (plan.nullBit >= 0 &&
            (current_[nullFlagsOffset_ + static_cast<unsigned>(plan.nullBit) / 8] & (1u << (plan.nullBit % 8))) != 0)
            continue;
        const MemoPointer pointer = parseMemoPointer(current_ + plan.offset, plan.length);
        if (pointer.kind == MemoPointer::Kind::Block && memo_->isLong(pointer.block)) return true;
    }
    return false;
}

bool DbfTableReader::nextPiece(std::string_view& piece) {
    piece = {};
    if (memoField_ == kNoMemo) return false;
    const std::size_t fieldIndex = memoField_;
    std::string_view stored;
    MemoFile::End end;
    try {
        end = memo_->nextPiece(stored);
    } catch (const TableError& e) {
        memoField_ = kNoMemo;
        memoDone(fieldIndex, MemoFile::End::Marked);
        memoFailed(fieldIndex, e.what(), true);
        return false;
    }
    if (end != MemoFile::End::More) memoField_ = kNoMemo;
    piece = memoPiece(fieldIndex, stored, memoField_ == kNoMemo);
    if (memoField_ == kNoMemo) memoDone(fieldIndex, end);
    return true;
}

// A memo's text or bytes as the reader hands them out. Decoded text of a long memo keeps a character
// that the end of a piece splits for the next piece.
std::string_view DbfTableReader::memoPiece(std::size_t fieldIndex, std::string_view stored, bool last) {
    if (plans_[fieldIndex].decoding == Decoding::MemoBytes || storedText_) return stored;
    stored = memoCarry_.join(stored, last, codePage_);
    // A memo counts once, however many of its pieces hold such bytes.
    scratch_.clear();
    if (decoder_->decode(stored, scratch_) != 0) memoUndecodable_ = true;
    return scratch_;
}

// A memo that cannot be read fails the table, naming the record and field; salvaged, it is left
// empty (or, when it fails part way, cut short) and counted.
void DbfTableReader::memoFailed(std::size_t fieldIndex, const std::string& why, bool cutShort) {
    if (!options_.salvage)
        fail(why + " (field " + fields_[fieldIndex].name + ", record " + std::to_string(position_) + ")");
    FieldFindings& found = findings_.fields[fieldIndex];
    (cutShort ? found.memoCut : found.memoLost).note(position_, why);
}

}  // namespace corvane::dbf

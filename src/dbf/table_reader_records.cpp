#include "dbf/table_reader_impl.h"

#include <cstdio>

// The hot path: next() and value() run for every record and every cell.
namespace corvane::dbf {

namespace {

constexpr std::size_t kReadChunkBytes = 256 << 10;  // stays in the core's cache while its records are formatted

}  // namespace

const unsigned char* DbfTableReader::recordAt(std::uint64_t index) {
    if (index < bufferFirst_ || index >= bufferFirst_ + bufferCount_) {
        const std::uint64_t perChunk = std::max<std::uint64_t>(1, kReadChunkBytes / header_.recordLength);
        const std::uint64_t count = std::min(perChunk, std::min(availableRecords_, rangeEnd_) - index);
        // The buffer grows once to a chunk and is never cleared: every byte used is read first.
        const auto bytes = static_cast<std::size_t>(count * header_.recordLength);
        if (buffer_.size() < bytes) buffer_.resize(bytes);
        const std::uint64_t offset = header_.headerLength + index * header_.recordLength;
        const std::size_t got = util::seekTo(file_.get(), offset) ? std::fread(buffer_.data(), 1, bytes, file_.get()) : 0;
        bufferFirst_ = index;
        bufferCount_ = got / header_.recordLength;
        if (bufferCount_ == 0) fail("the file cannot be read at record " + std::to_string(index + 1));
    }
    return buffer_.data() + (index - bufferFirst_) * header_.recordLength;
}

bool DbfTableReader::next() {
    memoField_ = kNoMemo;
    for (;;) {
        current_ = nullptr;
        if (nextIndex_ >= availableRecords_ || nextIndex_ >= rangeEnd_) return false;
        const unsigned char* rec = recordAt(nextIndex_);
        const unsigned char flag = rec[0];
        if (nextIndex_ >= header_.recordCount) {
            // Past the header's count: go on only while the bytes still look like records, since a
            // writer may have died before updating the count but padding and garbage follow too.
            if (flag != ' ' && flag != '*') return false;
            ++findings_.extraRecords;
        }
        ++nextIndex_;
        position_ = static_cast<std::uint32_t>(nextIndex_);
        if (flag == '*' && !options_.includeDeleted) continue;
        if (flag != ' ') findings_.noteOddFlag(position_, flag);
        current_ = rec;
        return true;
    }
}

void DbfTableReader::readRange(std::uint64_t first, std::uint64_t end) {
    current_ = nullptr;
    nextIndex_ = first;
    rangeEnd_ = end;
}

Value DbfTableReader::textValue(const unsigned char* p, std::size_t n) {
    Value v;
    v.kind = ValueKind::Text;
    const std::string_view stored(reinterpret_cast<const char*>(p), n);
    if (storedText_) {
        v.text = stored;  // straight from the record buffer
        return v;
    }
    scratch_.clear();
    if (decoder_->decode(stored, scratch_) != 0) findings_.fields[valueField_].undecodable.add(1, position_);
    v.text = scratch_;
    return v;
}

// A value the reader cannot make sense of: a date as stored (trimmed), anything else as its bytes.
Value DbfTableReader::unreadable(std::size_t fieldIndex, const unsigned char* p, std::size_t n, bool asText) {
    findings_.fields[fieldIndex].unreadable.note(position_);
    if (!asText) {
        Value v;
        v.kind = ValueKind::Bytes;
        v.text = std::string_view(reinterpret_cast<const char*>(p), n);
        return v;
    }
    const CellSpan span = trimmedSpan(p, static_cast<std::uint32_t>(n));
    return textValue(p + span.begin, span.end - span.begin);
}

std::optional<StoredPlace> DbfTableReader::storedTextPlace(std::size_t index) const {
    const FieldPlan& plan = plans_[index];
    if (!storedText_ || plan.decoding != Decoding::Text || plan.nullBit >= 0) return std::nullopt;
    return StoredPlace{plan.offset, plan.length};
}

Value DbfTableReader::value(std::size_t index) {
    const FieldPlan& plan = plans_[index];
    const unsigned char* p = current_ + plan.offset;
    valueField_ = index;
    Value v;
    const auto bitSet = [this](int bit) {
        return (current_[nullFlagsOffset_ + static_cast<unsigned>(bit) / 8] & (1u << (bit % 8))) != 0;
    };
    if (plan.nullBit >= 0 && bitSet(plan.nullBit)) return v;
    switch (plan.decoding) {
    case Decoding::Text:
        return textValue(p, plan.length);
    case Decoding::VarText:
    case Decoding::VarBytes: {
        bool overlong = false;
        const std::uint32_t n = varLength(p, plan.length, plan.varLengthBit >= 0 && bitSet(plan.varLengthBit), overlong);
        if (overlong) findings_.fields[index].overlong.add(1, position_);
        if (plan.decoding == Decoding::VarText) return textValue(p, n);
        v.kind = ValueKind::Bytes;
        v.text = std::string_view(reinterpret_cast<const char*>(p), n);
        return v;
    }
    case Decoding::Number: {
        const NumberCell cell = numberCell(p, plan.length);
        const auto* digits = p + cell.span.begin;
        const std::size_t n = cell.span.end - cell.span.begin;
        if (cell.form == NumberForm::Blank) return v;
        if (cell.form == NumberForm::Other) return textValue(digits, n);
        v.kind = ValueKind::Number;  // a view into the record, no copy
        v.text = std::string_view(reinterpret_cast<const char*>(digits), n);
        return v;
    }
    case Decoding::IntLe:
        decodeIntLe(p, v);
        return v;
    case Decoding::IntBeSorted:
        decodeIntBeSorted(p, v);
        return v;
    case Decoding::IntLeSized:
        decodeIntLeSized(p, plan.length, v);
        return v;
    case Decoding::IntLeScaled: {
        // A number's text, written in the reader's own few bytes: no allocation per value.
        const std::size_t n = scaledIntegerText(loadLeSigned(p, plan.length), plan.decimals, numberText_);
        v.kind = ValueKind::Number;
        v.text = std::string_view(numberText_, n);
        return v;
    }
    case Decoding::RowVersion:
        decodeRowVersion(p, v);
        return v;
    case Decoding::DateBinary:
        if (!decodeDateBinary(p, plan.length, v)) return unreadable(index, p, plan.length, false);
        return v;
    case Decoding::TimeOfDay:
        if (!timeOfDayText(p, numberText_)) return unreadable(index, p, 4, false);
        v.kind = ValueKind::Text;  // ASCII: the same bytes in every code page a table is read in
        v.text = std::string_view(numberText_, 8);
        return v;
    case Decoding::Currency:
        decodeCurrency(p, v);
        return v;
    case Decoding::DoubleLe:
        decodeDoubleLe(p, v);
        return v;
    case Decoding::DoubleBeSorted:
        decodeDoubleBeSorted(p, v);
        return v;
    case Decoding::Date:
        if (!decodeDate(p, v)) return unreadable(index, p, 8, true);
        return v;
    case Decoding::DateTime:
        if (!decodeDateTime(p, v)) return unreadable(index, p, 8, false);
        return v;
    case Decoding::Timestamp7:
        if (!decodeTimestamp7(p, v)) return unreadable(index, p, 8, false);
        return v;
    case Decoding::Logical:
        decodeLogical(p, plan.length, v);
        return v;
    case Decoding::MemoText:
    case Decoding::MemoBytes:
        return memoValue(plan, p, index);
    case Decoding::RawBytes:
        v.kind = ValueKind::Bytes;
        v.text = std::string_view(reinterpret_cast<const char*>(p), plan.length);
        return v;
    }
    return v;
}

}  // namespace corvane::dbf

#include "dbf/memo_access.h"

#include <algorithm>

#include "codepage/code_page_ids.h"
#include "dbf/byte_order.h"
#include "dbf/field_decoding.h"
#include "util/utf8.h"

namespace corvane::dbf {

MemoPointer parseMemoPointer(const unsigned char* cell, std::uint32_t length) {
    MemoPointer pointer;
    if (length == 4) {
        pointer.block = loadLe32(cell);
        if (pointer.block != 0) pointer.kind = MemoPointer::Kind::Block;
        return pointer;
    }
    std::uint64_t number = 0;
    bool digits = false;
    for (std::uint32_t i = 0; i < length; ++i) {
        const unsigned char c = cell[i];
        if (c >= '0' && c <= '9' && number <= 0xFFFFFFFFull) {
            number = number * 10 + (c - '0');
            digits = true;
        } else if (c != ' ' && c != 0) {
            number = UINT64_MAX;
            break;
        }
    }
    if (number > 0xFFFFFFFFull) {
        // Never the pointer's bytes as data: a damaged pointer, like one past the file's end.
        const CellSpan span = trimmedSpan(cell, length);
        pointer.kind = MemoPointer::Kind::Damaged;
        pointer.stored = std::string_view(reinterpret_cast<const char*>(cell) + span.begin, span.end - span.begin);
        return pointer;
    }
    if (!digits || number == 0) return pointer;
    pointer.kind = MemoPointer::Kind::Block;
    pointer.block = static_cast<std::uint32_t>(number);
    return pointer;
}

std::size_t wholeCharacters(int codePage, std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (codePage == codepage::kUtf8CodePage) {
        // The last character that starts within the last four bytes, when it needs more than are left.
        for (std::size_t back = 1; back <= std::min<std::size_t>(4, n); ++back) {
            const unsigned char c = p[n - back];
            if (util::isUtf8Continuation(c)) continue;
            const std::size_t length = std::max<std::size_t>(1, util::utf8LengthFromLead(c));
            return length > back ? n - back : n;
        }
        return n;
    }
    if (!codepage::isMultiByteCodePage(codePage)) return n;
    // Double-byte pages: a lead byte takes the byte after it.
    const auto isLead = [codePage](unsigned char c) {
        if (codePage == 932) return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        return c >= 0x81 && c <= 0xFE;
    };
    std::size_t i = 0;
    while (i < n) {
        if (!isLead(p[i])) {
            ++i;
        } else if (i + 1 < n) {
            i += 2;
        } else {
            break;
        }
    }
    return i;
}

std::string_view SplitCharacterCarry::join(std::string_view stored, bool last, int codePage) {
    const bool split = !last || !carry_.empty();
    if (!split || (codePage != codepage::kUtf8CodePage && !codepage::isMultiByteCodePage(codePage))) return stored;
    joined_.assign(carry_);
    joined_.append(stored);
    const std::size_t whole = last ? joined_.size() : wholeCharacters(codePage, joined_);
    carry_.assign(joined_, whole);
    return std::string_view(joined_).substr(0, whole);
}

}  // namespace corvane::dbf

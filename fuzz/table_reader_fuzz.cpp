// libFuzzer target: any bytes as a table, its memo file and the files beside it (see fuzz_input.h) must
// be read or refused with a TableError -- never a crash, a hang or an out-of-bounds read. Long memos
// are read to their end piece by piece; with the ranges flag a second reader reads the records in
// two ranges, as the conversion's helpers do.
#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/text_locale.h"
#include "conversion/value_text.h"
#include "dbf/table_reader.h"
#include "fuzz_input.h"

namespace {

// Text read per reader at most: many records may point into one long memo, and a reader rightly
// gives its text again for each of them.
constexpr std::size_t kMostTextBytes = 16 << 20;

void readRecords(corvane::dbf::TableReader& reader, int most) {
    static const corvane::conversion::TextLocale locale = corvane::conversion::TextLocale::fromName("de_DE");
    std::string text;
    std::size_t textBytes = 0;
    for (int records = 0; records < most && textBytes < kMostTextBytes && reader.next(); ++records) {
        for (std::size_t i = 0; i < reader.fields().size() && textBytes < kMostTextBytes; ++i) {
            text.clear();
            const auto value = reader.value(i);
            corvane::conversion::appendValueText(value, locale, text);
            textBytes += text.size();
            std::string_view piece;
            if (value.continues)
                while (reader.nextPiece(piece)) textBytes += piece.size();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto files = corvane::fuzz::writeTableFiles(data, size);
    try {
        auto reader = corvane::dbf::TableReader::open(files.table);
        if (files.flags & corvane::fuzz::kSplitRanges) {
            auto other = reader->openAnother();
            const std::uint64_t slots = reader->recordSlots();
            reader->readRange(0, slots / 2);
            other->readRange(slots / 2, slots + 1);
            readRecords(*other, 10000);
            reader->addFindingsOf(*other);
        }
        readRecords(*reader, 10000);
        (void)reader->warnings();
    } catch (const corvane::dbf::TableError&) {
    }
    return 0;
}

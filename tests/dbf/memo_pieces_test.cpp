/*
 * Checks how TableReader hands out memos too large for one value: the first Value carries the
 * opening text with continues set, and nextPiece yields the rest until it returns false. Each test
 * builds a table with TableBuilder in a TempDir, opens it with ReadOptions and compares the joined
 * pieces, the warnings or the error text with what was written. The reader must drop a memo left
 * part way, deliver stored and binary memos byte for byte, and reject pointers that are no block
 * number. It must also stop re-reading the same memo without bound and accept a dBASE IV length
 * shorter than its header, with salvage turning the failures into warnings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dbf/table_reader.h"
#include "support/table_builder.h"
#include "support/value_description.h"

namespace corvane::dbf {
namespace {

using testing::MemoStyle;
using testing::TableBuilder;
using testing::TempDir;

// Only the version bytes 0x30, 0x31 and 0x32 count as Visual FoxPro here; those tables get 4-byte
// memo fields below, all others 10-byte ones.
bool isVisualFoxPro(std::uint8_t version) {
    return version == 0x30 || version == 0x31 || version == 0x32;
}

// One version byte paired with the memo file layout its tables are built with.
struct Style {
    std::uint8_t version;
    MemoStyle memo;
};
// One pairing per MemoStyle, so every piece test runs against each memo layout.
constexpr Style kStyles[] = {{0x83, MemoStyle::DbtIII}, {0x8B, MemoStyle::DbtIV}, {0x30, MemoStyle::Fpt}};

// Replaces the file with the bytes as given; binary mode keeps line ends untranslated.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Concatenates unit times, reserving the full size first; times 0 gives an empty string.
std::string repeated(std::string_view unit, std::size_t times) {
    std::string s;
    s.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += unit;
    return s;
}

// Every page is stored in every style with a memo just under 700,000 stored bytes, which must come
// back as at least four pieces, none above 512 KiB, joining to the UTF-8 text of the same
// repetitions.
TEST(MemoPieces, ALongMemoComesInBoundedPiecesThatAddUpToItsText) {
    // Units of odd lengths, so the ends of pieces fall inside characters of two and three bytes.
    struct Page {
        // Language driver byte written into the table header.
        std::uint8_t languageDriver;
        // Passed as ReadOptions::codePageOverride; 0 leaves the code page to the table.
        int override;
        // Bytes as stored in the memo for one repetition.
        std::string storedUnit;
        // Text the reader must deliver for one storedUnit.
        std::string utf8Unit;
    } pages[] = {
        {0x03, 0, "caf\xE9 na\xEFve ", "caf\xC3\xA9 na\xC3\xAFve "},
        {0x03, 65001, "\xE2\x82\xAC\xC3\xA9x", "\xE2\x82\xAC\xC3\xA9x"},
        {0x13, 0, "\x90\xE7\x97" "t\x8C\xA7" "a", "\xE5\x8D\x83\xE8\x91\x89\xE7\x9C\x8C" "a"},
    };
    for (const Style& style : kStyles) {
        for (const Page& page : pages) {
            // The trace gives version, driver and override as decimal numbers, so a failure tells
            // which of the nine pairings broke.
            SCOPED_TRACE(std::to_string(style.version) + " / " + std::to_string(page.languageDriver) + " / " +
                         std::to_string(page.override));
            TempDir dir;
            const bool vfp = isVisualFoxPro(style.version);
            TableBuilder b(style.version);
            b.languageDriver(page.languageDriver).memoStyle(style.memo).field("ID", 'C', 2).field("NOTE", 'M', vfp ? 4 : 10);
            // Integer division keeps the memo at or just under 700,000 stored bytes; a unit of 11
            // bytes repeats 63,636 times, 699,996 bytes.
            const std::size_t times = 700'000 / page.storedUnit.size();
            // A short second memo lets the test see the reader return to whole values after the
            // long one.
            b.record({"1", b.memo(repeated(page.storedUnit, times))}).record({"2", b.memo("short")});
            b.write(dir / "t.dbf");

            ReadOptions options;
            options.codePageOverride = page.override;
            auto reader = TableReader::open(dir / "t.dbf", options);
            ASSERT_TRUE(reader->next());
            const Value first = reader->value(1);
            // continues marks that more pieces follow; without it the loop below would be checking
            // a memo given whole.
            ASSERT_TRUE(first.continues);
            std::string text(first.text);
            // The first value's text counts as piece one, so pieces counts every part of the memo.
            std::size_t pieces = 1, largest = first.text.size();
            // nextPiece fills piece and returns true while text remains; the loop ends at its
            // first false.
            for (std::string_view piece; reader->nextPiece(piece); ++pieces) {
                text += piece;
                largest = std::max(largest, piece.size());
            }
            // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of about
            // 700,000 bytes.
            EXPECT_TRUE(text == repeated(page.utf8Unit, times)) << "the pieces differ from the memo";
            EXPECT_GE(pieces, 4u);
            EXPECT_LE(largest, 512u * 1024);
            // The ID field of the same record must read unharmed after the long memo; its two-byte
            // width shows as the trailing blank.
            EXPECT_EQ(testing::describeValue(*reader, 0), "text:1 ");
            ASSERT_TRUE(reader->next());
            EXPECT_EQ(testing::describeValue(*reader, 1), "text:short");
            // Piece ends falling inside characters must not raise any warning.
            EXPECT_TRUE(reader->warnings().empty());
        }
    }
}

// Record 1's memo is left after its first piece; the next next() must let neither the unread rest
// nor the split character reach record 2.
TEST(MemoPieces, AMemoLeftPartWayLeavesNothingToTheNextOne) {
    // A long UTF-8 memo whose first piece ends inside a character, read no further.
    TempDir dir;
    TableBuilder b(0x30);
    b.memoStyle(MemoStyle::Fpt).field("NOTE", 'M', 4);
    // The leading single byte sets the three-byte units off by one from the memo's start.
    b.record({b.memo("x" + repeated("\xE2\x82\xAC", 100'000))}).record({b.memo("plain")});
    b.write(dir / "t.dbf");
    ReadOptions options;
    options.codePageOverride = 65001;
    auto reader = TableReader::open(dir / "t.dbf", options);
    ASSERT_TRUE(reader->next());
    // Only the first piece is taken; nextPiece is not called before moving on.
    ASSERT_TRUE(reader->value(0).continues);
    ASSERT_TRUE(reader->next());
    EXPECT_EQ(testing::describeValue(*reader, 0), "text:plain");
}

// With deliverStoredText(true) a text memo and a binary one both come back byte for byte in
// pieces, no code page applied.
TEST(MemoPieces, StoredTextAndBinaryMemosComeAsStored) {
    TempDir dir;
    TableBuilder b(0x30);
    b.memoStyle(MemoStyle::Fpt).field("NOTE", 'M', 4).field("PIC", 'G', 4);
    std::string bytes;
    // 300,000 bytes in which byte i is i * 7 mod 256; as 7 and 256 share no factor, every byte
    // value occurs.
    for (int i = 0; i < 300'000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
    // The second argument is the block type the builder writes for the picture field's memo.
    b.record({b.memo(bytes), b.memo(bytes, 2)});
    b.write(dir / "t.dbf");
    auto reader = TableReader::open(dir / "t.dbf");
    reader->deliverStoredText(true);
    ASSERT_TRUE(reader->next());
    // Field 0 must stay Text and field 1 Bytes; each is joined from its pieces and compared with
    // what was written.
    for (std::size_t field : {0u, 1u}) {
        const Value first = reader->value(field);
        EXPECT_EQ(first.kind, field == 0 ? ValueKind::Text : ValueKind::Bytes);
        std::string all(first.text);
        for (std::string_view piece; reader->nextPiece(piece);) all += piece;
        EXPECT_TRUE(all == bytes) << "field " << field;
    }
}

// Each bad pointer goes into record 2's NOTE field, widened to 11 when the pointer has 11
// characters; a plain read throws naming field and record, a salvage read gives null with one
// summing warning.
TEST(MemoPieces, PointersThatAreNoBlockNumberFailNamingRecordAndFieldOrStayEmptyWhenSalvaged) {
    for (const std::string pointer : {"      12ab", "        -5", "12345678901"}) {
        SCOPED_TRACE(pointer);
        TempDir dir;
        TableBuilder b(0x83);
        b.memoStyle(MemoStyle::DbtIII).field("ID", 'C', 1).field("NOTE", 'M', pointer.size() > 10 ? 11 : 10);
        b.record({"a", b.memo("fine")}).record({"b", pointer});
        b.write(dir / "t.dbf");
        auto reader = TableReader::open(dir / "t.dbf");
        ASSERT_TRUE(reader->next());
        // Record 1 holds a good memo, so the failure belongs to record 2 and not to the memo file.
        EXPECT_EQ(testing::describeValue(*reader, 1), "text:fine");
        ASSERT_TRUE(reader->next());
        // value(1) must throw TableError; reaching ADD_FAILURE means it returned.
        try {
            reader->value(1);
            ADD_FAILURE() << "no error";
        } catch (const TableError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("is not a block number (field NOTE, record 2)"), std::string::npos) << what;
        }

        ReadOptions salvage;
        salvage.salvage = true;
        auto salvaged = TableReader::open(dir / "t.dbf", salvage);
        // Under salvage both next() calls succeed; the bad pointer does not stop the record.
        ASSERT_TRUE(salvaged->next() && salvaged->next());
        EXPECT_EQ(testing::describeValue(*salvaged, 1), "null");
        // Exactly one warning, counting the lost memo and naming record 2 as the first.
        ASSERT_EQ(salvaged->warnings().size(), 1u);
        EXPECT_NE(salvaged->warnings()[0].find("1 memo(s) of field NOTE could not be read and were left empty (first: "
                                               "record 2"),
                  std::string::npos)
            << salvaged->warnings()[0];
    }
}

TEST(MemoPieces, ALongMemoReadOverAndOverFailsInsteadOfReadingWithoutEnd) {
    // Every record points at the same long memo: reading stops once far more than the memo file
    // has been read, instead of costing the memo's length per record without bound.
    TempDir dir;
    TableBuilder b(0x30);
    b.memoStyle(MemoStyle::Fpt).field("NOTE", 'M', 4);
    // One 1 MiB memo written once; its pointer is reused by all 200 records, about 200 MiB if each
    // were read whole.
    const std::string pointer = b.memo(std::string(1 << 20, 'x'));
    for (int i = 0; i < 200; ++i) b.record({pointer});
    b.write(dir / "t.dbf");
    // Counts the records whose NOTE came back as the whole memo; each comparison adds 1 or 0.
    const auto readAll = [](TableReader& reader) {
        std::uint64_t whole = 0;
        while (reader.next()) whole += testing::describeValue(reader, 0) == "text:" + std::string(1 << 20, 'x');
        return whole;
    };
    auto reader = TableReader::open(dir / "t.dbf");
    try {
        // Without salvage the reader must throw before all 200 records are read.
        readAll(*reader);
        ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find("t.fpt is read over and over: its memo pointers repeat or overlap (field "
                                             "NOTE, record "),
                  std::string::npos)
            << e.what();
    }
    ReadOptions salvage;
    salvage.salvage = true;
    auto salvaged = TableReader::open(dir / "t.dbf", salvage);
    // Under salvage the records past the limit come back cut short instead of failing.
    const std::uint64_t whole = readAll(*salvaged);
    // Between 60 and 199 whole reads: the limit lets many full reads through yet stops before all
    // 200.
    EXPECT_GE(whole, 60u);
    EXPECT_LT(whole, 200u);
    ASSERT_EQ(salvaged->warnings().size(), 1u);
    // The warning counts exactly the records not read in full, 200 minus whole.
    EXPECT_NE(salvaged->warnings()[0].find(std::to_string(200 - whole) + " memo(s) of field NOTE could not be read to "
                                           "their end and were cut short"),
              std::string::npos)
        << salvaged->warnings()[0];
}

TEST(MemoPieces, ADbaseIvLengthShorterThanItsBlockHeaderIsReadAsTheTextLengthWithAWarning) {
    TempDir dir;
    TableBuilder b(0x8B);
    b.memoStyle(MemoStyle::DbtIV).field("NOTE", 'M', 10);
    b.record({b.memo("first")}).record({b.memo("second")});
    b.write(dir / "t.dbf");
    // memoBytes gives the memo file as built; it is patched and written back over t.dbt.
    std::string memo = b.memoBytes();
    // The second memo's block says 6 bytes in all, its text without the 8-byte header.
    const std::size_t second = memo.find("second");
    // second - 4 is the first of the four bytes before the text; the stored length, 8 + 6 = 14,
    // becomes 6.
    memo[second - 4] = 6;
    writeBytes(dir / "t.dbt", memo);
    auto reader = TableReader::open(dir / "t.dbf");
    ASSERT_TRUE(reader->next());
    EXPECT_EQ(testing::describeValue(*reader, 0), "text:first");
    ASSERT_TRUE(reader->next());
    // Record 2 still reads whole: the stated 6 is taken as the text's length, not as header plus
    // text.
    EXPECT_EQ(testing::describeValue(*reader, 0), "text:second");
    ASSERT_EQ(reader->warnings().size(), 1u);
    // The whole warning is compared, so its count, wording and first record must match exactly.
    EXPECT_EQ(reader->warnings()[0], "field NOTE: 1 memo(s) state a length shorter than their block header; they were "
                                     "read with that length as the length of their text (first: record 2)");
}

}  // namespace
}  // namespace corvane::dbf

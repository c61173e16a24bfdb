/*
 * Checks TableReader::open, next, value and warnings against tables that TableBuilder writes into
 * a TempDir, most of them unusual or damaged on purpose. The groups cover tables that cannot be
 * opened, Visual FoxPro database containers, headers that contradict themselves, memo and code
 * page side files, records, field descriptors, values stored in the record and values kept in the
 * memo file. readAll and show turn every value into describeValue text, so whole tables compare as
 * rows of strings. Failures are checked through the TableError message, which must name the file,
 * field or record, and salvage runs through the warnings they leave.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "dbf/table_reader.h"
#include "dbf/value.h"
#include "support/table_builder.h"
#include "support/value_description.h"

namespace corvane::dbf {
namespace {

using testing::currencyCell;
using testing::dateTimeCell;
using testing::dbase7DoubleCell;
using testing::dbase7IntCell;
using testing::dbase7TimestampCell;
using testing::doubleCell;
using testing::julianDay;
using testing::le32;
using testing::MemoStyle;
using testing::TableBuilder;
using testing::TempDir;

using Rows = std::vector<std::vector<std::string>>;

// Renders one Value as describeValue text such as "text:abc" or "null".
std::string show(const Value& v) {
    return testing::describeValue(v);
}

// Reads every remaining record from the reader's current position, one string per visible field; a
// table without records gives empty Rows.
Rows readAll(TableReader& reader) {
    Rows rows;
    while (reader.next()) {
        auto& row = rows.emplace_back();
        for (std::size_t i = 0; i < reader.fields().size(); ++i) row.push_back(testing::describeValue(reader, i));
    }
    return rows;
}

// Field names as the reader reports them, after long names from a container and code page
// decoding.
std::vector<std::string> fieldNames(const TableReader& reader) {
    std::vector<std::string> names;
    for (const Field& f : reader.fields()) names.push_back(f.name);
    return names;
}

// Writes with an explicit size, so bytes after an embedded NUL are kept.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns the TableError that open throws, or nullopt when open succeeds; other exception types
// are not caught and end the test.
std::optional<TableError> openFailure(const std::filesystem::path& path, const ReadOptions& options = {}) {
    try {
        TableReader::open(path, options);
    } catch (const TableError& e) {
        return e;
    }
    return std::nullopt;
}

// Names each parameterised case after its name member, which must hold only letters, digits and
// underscores for gtest to accept it.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& test) {
    return test.param.name;
}

// Substring test; error and warning texts are matched by fragments.
bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// Versions 0x30 to 0x32 count as Visual FoxPro; their memo fields are built 4 bytes wide, the
// others 10.
bool isVisualFoxPro(std::uint8_t version) { return version >= 0x30 && version <= 0x32; }
// Only 0x04 and 0x8C count as dBASE 7 here; tableOf gives those versions a driver name.
bool isDbase7(std::uint8_t version) { return version == 0x04 || version == 0x8C; }

// Tables of every version get a language that decodes plain ASCII without complaint.
TableBuilder tableOf(std::uint8_t version) {
    TableBuilder b(version);
    // Other versions keep the builder's default language.
    if (isDbase7(version)) b.driverName("DBWINUS0");
    return b;
}

// ---------------------------------------------------------------------------------------------
// Tables that cannot be opened

TEST(TableReaderOpen, UnreadableTablesThrowNamingTheFile) {
    // Every case must fail to open with a message that contains the file's own name.
    TempDir dir;
    // Three fields of 10, 10 and 3 bytes and one record; the cut case below keeps only the first
    // 50 bytes, which end inside the first field descriptor.
    auto small = tableOf(0x03).field("NAME", 'C', 10).field("CITY", 'C', 10).field("AGE", 'N', 3);
    small.record({"Ann", "Oslo", " 31"});
    const std::size_t smallSize = small.tableBytes().size();
    // A Visual FoxPro table kept to its first 200 bytes, which end inside the backlink area after
    // its single descriptor.
    auto vfp = tableOf(0x30).field("NAME", 'C', 10);

    struct Case {
        std::string file;
        std::optional<std::string> bytes;  // nullopt: no file at all
    };
    // Two version bytes the reader rejects, two cut headers, a 6-byte file and an empty one.
    const Case cases[] = {
        {"missing.dbf", std::nullopt},
        {"version99.dbf", tableOf(0x99).field("NAME", 'C', 10).record({"x"}).tableBytes()},
        {"version01.dbf", tableOf(0x01).field("NAME", 'C', 10).record({"x"}).tableBytes()},
        {"cut_in_fields.dbf", small.truncateBy(smallSize - 50).tableBytes()},
        {"cut_in_backlink.dbf", vfp.truncateBy(vfp.tableBytes().size() - 200).tableBytes()},
        {"tiny.dbf", std::string("\x03\x7C\x01\x05\x00\x00", 6)},
        {"empty.dbf", std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cases without bytes leave no file, so open meets a missing path.
        if (c.bytes) writeBytes(dir / c.file, *c.bytes);
        auto error = openFailure(dir / c.file);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(contains(error->what(), c.file)) << error->what();
    }
}

// With the memo file absent, open fails naming the memo file by version: .fpt for 0x30, 0x31, 0x32
// and 0xF5, .dbt for the other five.
TEST(TableReaderOpen, MissingMemoFileIsNamedByVersion) {
    struct Case {
        std::uint8_t version;
        const char* expected;
    };
    const Case cases[] = {
        {0x30, "orders.dbf: memo file orders.fpt is missing"},
        {0x31, "orders.dbf: memo file orders.fpt is missing"},
        {0x32, "orders.dbf: memo file orders.fpt is missing"},
        {0xF5, "orders.dbf: memo file orders.fpt is missing"},
        {0x83, "orders.dbf: memo file orders.dbt is missing"},
        {0x8B, "orders.dbf: memo file orders.dbt is missing"},
        {0xCB, "orders.dbf: memo file orders.dbt is missing"},
        {0x8C, "orders.dbf: memo file orders.dbt is missing"},
        {0xFB, "orders.dbf: memo file orders.dbt is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        TempDir dir;
        auto b = tableOf(c.version).field("ID", 'C', 3).field("NOTE", 'M', isVisualFoxPro(c.version) ? 4 : 10);
        // Record 1 gets no memo; the failure comes from the missing file, at open.
        b.record({"1"});
        writeBytes(dir / "orders.dbf", b.tableBytes());  // the table alone
        auto error = openFailure(dir / "orders.dbf");
        ASSERT_TRUE(error.has_value());
        // The whole message is compared, so the table name prefix and the wording must match
        // exactly.
        EXPECT_EQ(std::string(error->what()), c.expected);
    }
}

// A pointer to block 99, beyond the memo file, fails neither open nor next; only value throws when
// it reads it.
TEST(TableReaderOpen, MemoPointerPastTheMemoFileThrowsFromValue) {
    struct Case {
        std::uint8_t version;
        MemoStyle style;
    };
    const Case cases[] = {
        {0x83, MemoStyle::DbtIII}, {0x8B, MemoStyle::DbtIV}, {0xF5, MemoStyle::Fpt}, {0x30, MemoStyle::Fpt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        TempDir dir;
        const bool vfp = isVisualFoxPro(c.version);
        auto b = tableOf(c.version).memoStyle(c.style).field("NOTE", 'M', vfp ? 4 : 10);
        b.record({b.memo("a memo that exists")});
        // Visual FoxPro tables get the pointer as 4 binary bytes, the others as 10 right-aligned
        // digits.
        b.record({vfp ? le32(99) : std::string("        99")});
        b.write(dir / "t.dbf");

        auto reader = TableReader::open(dir / "t.dbf");
        ASSERT_TRUE(reader->next());
        // Record 1 reads first, showing the memo file itself is usable.
        EXPECT_EQ(show(reader->value(0)), "text:a memo that exists");
        ASSERT_TRUE(reader->next());
        EXPECT_THROW(reader->value(0), TableError);
    }
}

// Three ways a memo pointer lands inside the memo file's header: an .fpt header giving block size
// 0, and pointers 2 and 3 with 64-byte blocks.
TEST(TableReaderOpen, MemoPointerIntoTheMemoHeaderNamesRecordAndField) {
    struct Case {
        const char* name;
        std::uint8_t version;
        MemoStyle style;
        int blockSize;
        bool zeroFptBlockSize;  // the .fpt header says block size 0
        std::string pointer;    // empty: the memo as written
    };
    const Case cases[] = {
        {"fpt block size 0", 0x30, MemoStyle::Fpt, 64, true, ""},
        {"fpt pointer 2", 0xF5, MemoStyle::Fpt, 64, false, "         2"},
        {"dbt pointer 3 of 64-byte blocks", 0x8B, MemoStyle::DbtIV, 64, false, "         3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const bool vfp = isVisualFoxPro(c.version);
        // The second argument of memoStyle sets the block size, 64 in every case here.
        auto b = tableOf(c.version).memoStyle(c.style, c.blockSize).field("ID", 'C', 1).field("NOTE", 'M', vfp ? 4 : 10);
        b.record({"a", b.memo("fine")});
        b.record({"b", c.pointer.empty() ? b.memo("second") : c.pointer});
        b.write(dir / "t.dbf");
        // Bytes 6 and 7 of the .fpt header are zeroed for the block size of 0, so even record 1's
        // pointer lands in the header and it fails first.
        if (c.zeroFptBlockSize) {
            std::string memo = b.memoBytes();
            memo[6] = memo[7] = '\0';
            writeBytes(dir / "t.fpt", memo);
        }
        auto reader = TableReader::open(dir / "t.dbf");
        try {
            // readAll must throw at the first bad memo: record 1 for the zeroed block size, record
            // 2 for the bad pointers.
            readAll(*reader);
            ADD_FAILURE() << "no error";
        } catch (const TableError& e) {
            EXPECT_TRUE(contains(e.what(), "inside the header") && contains(e.what(), "field NOTE") &&
                        contains(e.what(), c.zeroFptBlockSize ? "record 1" : "record 2"))
                << e.what();
        }
    }
}

// Records 2 and 3 both point at block 2, which holds text with no end mark; both read to the end
// of the file, and one warning counts the two.
TEST(TableReaderMemoDamage, DbaseIIIMemoWithoutEndMarkRunsToTheEndOfTheFileWithAWarning) {
    TempDir dir;
    auto b = tableOf(0x83).memoStyle(MemoStyle::DbtIII).field("NOTE", 'M', 10);
    b.record({b.memo("ended")}).record({"         2"}).record({"         2"});
    b.write(dir / "t.dbf");
    std::string memo = b.memoBytes();  // header block, then "ended" in block 1
    // Cut to 1024 bytes so the text appended below starts at byte 1024, where pointer 2 reaches
    // with 512-byte blocks.
    memo.resize(1024);
    writeBytes(dir / "t.dbt", memo + "no end mark, " + std::string(600, 'x'));

    auto reader = TableReader::open(dir / "t.dbf");
    const std::string tail = "text:no end mark, " + std::string(600, 'x');
    // Both records must give the same tail, so reading one to the end leaves nothing wrong for the
    // next.
    EXPECT_EQ(readAll(*reader), (Rows{{"text:ended"}, {tail}, {tail}}));
    ASSERT_EQ(reader->warnings().size(), 1u);
    // The warning names the field, counts both memos and gives record 2 as the first.
    EXPECT_TRUE(contains(reader->warnings()[0], "NOTE: 2 memo(s) have no end mark") &&
                contains(reader->warnings()[0], "record 2"))
        << reader->warnings()[0];
}

// Under salvage a pointer past the memo file (999, 9999) or into its header (1) reads as null and
// is counted per field, while good memos still read.
TEST(TableReaderMemoDamage, SalvageLeavesUnreadableMemosEmptyCountedPerField) {
    TempDir dir;
    auto b = tableOf(0xF5).field("ID", 'C', 1).field("NOTE", 'M', 10).field("MORE", 'M', 10);
    b.record({"a", b.memo("kept"), ""});
    b.record({"b", "       999", "         1"});  // past the end; inside the header
    b.record({"c", "      9999", b.memo("also kept")});
    b.write(dir / "t.dbf");
    ReadOptions salvage;
    salvage.salvage = true;

    auto reader = TableReader::open(dir / "t.dbf", salvage);
    // ID is 1 byte wide, so its values show as single letters.
    EXPECT_EQ(readAll(*reader), (Rows{{"text:a", "text:kept", "null"},
                                      {"text:b", "null", "null"},
                                      {"text:c", "null", "text:also kept"}}));
    // Two warnings in field order: NOTE lost two memos, MORE one.
    ASSERT_EQ(reader->warnings().size(), 2u);
    EXPECT_TRUE(contains(reader->warnings()[0], "2 memo(s) of field NOTE could not be read") &&
                contains(reader->warnings()[0], "first: record 2"))
        << reader->warnings()[0];
    EXPECT_TRUE(contains(reader->warnings()[1], "1 memo(s) of field MORE")) << reader->warnings()[1];

    // Without its memo file the table converts too, every memo empty.
    std::filesystem::remove(dir / "t.fpt");
    reader = TableReader::open(dir / "t.dbf", salvage);
    EXPECT_EQ(readAll(*reader), (Rows{{"text:a", "null", "null"}, {"text:b", "null", "null"}, {"text:c", "null", "null"}}));
    // The first warning names the missing file; the next counts all three NOTE memos as lost.
    EXPECT_TRUE(contains(reader->warnings()[0], "memo file t.fpt is missing")) << reader->warnings()[0];
    EXPECT_TRUE(contains(reader->warnings()[1], "3 memo(s) of field NOTE")) << reader->warnings()[1];
    EXPECT_TRUE(openFailure(dir / "t.dbf").has_value());  // never without being asked
}

// ---------------------------------------------------------------------------------------------
// Database containers

// A .dbc as Visual FoxPro keeps it: a table of objects, each Field row a child of its Table row.
struct ContainerTable {
    // Table name as the container's Table row holds it.
    std::string name;
    // One Field row per name, in this order, each a child of the table's row.
    std::vector<std::string> longFieldNames;
    std::string fileName = {};  // the path property; empty: name + ".dbf"
};

// Writes a Visual FoxPro table at dbcPath with two Database rows, then per table a Table row
// carrying its path property and one Field row per long name.
void writeContainer(const std::filesystem::path& dbcPath, const std::vector<ContainerTable>& tables) {
    // The container's columns; rows below fill only the first five.
    auto b = tableOf(0x30)
                 .field("OBJECTID", 'I', 4, 0, 4)
                 .field("PARENTID", 'I', 4, 0, 4)
                 .field("OBJECTTYPE", 'C', 10)
                 .field("OBJECTNAME", 'C', 128)
                 .field("PROPERTY", 'M', 4, 0, 4)
                 .field("CODE", 'M', 4, 0, 4)
                 .field("RIINFO", 'C', 6)
                 .field("USER", 'M', 4)
                 .memoExtension(dbcPath.extension() == ".DBC" ? ".DCT" : ".dct");
    // Ids 1 and 2 are the Database rows, both with parent 1; tables and fields take ids from 3 on.
    b.record({le32(1), le32(1), "Database", "Database"});
    b.record({le32(2), le32(1), "Database", "TransactionLog"});
    std::uint32_t nextId = 3;
    for (const ContainerTable& t : tables) {
        // The table's own id becomes the parent of its field rows.
        const std::uint32_t tableId = nextId++;
        // The table's path property: total length, a 1, property id 1, NUL-ended text.
        std::string path = t.fileName.empty() ? t.name + ".dbf" : t.fileName;
        // For "orders.dbf" the length is 4 + 2 + 1 + 10 + 1 = 18: the length itself, the 1, the
        // id, the text and its NUL.
        std::string property = le32(static_cast<std::uint32_t>(4 + 2 + 1 + path.size() + 1)) +
                               std::string("\x01\x00\x01", 3) + path + std::string(1, '\0');
        // The path property goes into the PROPERTY memo of the Table row.
        b.record({le32(tableId), le32(1), "Table", t.name, b.memo(property)});
        // Field rows get fresh ids and point at their table's id.
        for (const std::string& field : t.longFieldNames) b.record({le32(nextId++), le32(tableId), "Field", field});
    }
    b.write(dbcPath);
}

// A backlink to a shop.dbc that does not exist fails with kGenericFailureNumber and a message
// naming the .dbc and suggesting --salvage.
TEST(TableReaderContainer, MissingContainerFailsWithTheGenericNumber) {
    TempDir dir;
    auto b = tableOf(0x30).backlink("shop.dbc").field("ORDER_ID", 'I', 4);
    b.record({le32(1)});
    b.write(dir / "orders.dbf");

    auto error = openFailure(dir / "orders.dbf");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number(), kGenericFailureNumber);
    EXPECT_TRUE(contains(error->what(), "Cannot open file")) << error->what();
    EXPECT_TRUE(contains(error->what(), ".dbc")) << error->what();
    EXPECT_TRUE(contains(error->what(), "--salvage converts it with its short field names")) << error->what();
}

// Under salvage a missing container leaves the short descriptor names, one warning quoting the
// backlink as stored, and layout().containerMissing set.
TEST(TableReaderContainer, SalvageReadsATableWithoutItsContainerByItsShortNames) {
    TempDir dir;
    auto b = tableOf(0x30).backlink("..\\data\\shop.dbc").field("ORDER_ID", 'I', 4).field("CUSTOMER_N", 'C', 5);
    b.record({le32(1), "Ann"});
    b.write(dir / "orders.dbf");

    ReadOptions salvage;
    salvage.salvage = true;
    auto reader = TableReader::open(dir / "orders.dbf", salvage);
    EXPECT_EQ(fieldNames(*reader), (std::vector<std::string>{"ORDER_ID", "CUSTOMER_N"}));
    // CUSTOMER_N is 5 wide, so "Ann" keeps two trailing blanks.
    EXPECT_EQ(readAll(*reader), (Rows{{"int:1", "text:Ann  "}}));
    EXPECT_EQ(reader->warnings(), (std::vector<std::string>{"the database container ..\\data\\shop.dbc is missing; the table "
                                                            "was read with its short field names"}));
    EXPECT_TRUE(reader->layout().containerMissing);
}

TEST(TableReaderContainer, ContainerSuppliesLongFieldNames) {
    // Visual FoxPro writes the backlink in lower case whatever the files are called.
    for (const char* dbcFile : {"shop.dbc", "SHOP.DBC"}) {
        // The backlink is lower case while the container's file may be upper case; both must be
        // found.
        SCOPED_TRACE(dbcFile);
        TempDir dir;
        writeContainer(dir / dbcFile, {
                                          {"customers", {"customer_id", "customer_name"}},
                                          {"orders", {"order_id", "customer_name", "delivery_date"}},
                                      });
        // orders' three visible fields take the container's names in order; _NullFlags is hidden
        // from fields().
        auto b = tableOf(0x30)
                     .backlink("shop.dbc")
                     .field("ORDER_ID", 'I', 4)
                     .field("CUSTOMER_N", 'C', 20, 0, 2)
                     .field("DELIVERY_D", 'D', 8)
                     .field("_NullFlags", '0', 1, 0, 5);
        // A _NullFlags byte of 0: no field is null.
        b.record({le32(7), "Ann", "20240105", std::string(1, '\0')});
        b.write(dir / "orders.dbf");

        auto reader = TableReader::open(dir / "orders.dbf");
        EXPECT_EQ(fieldNames(*reader), (std::vector<std::string>{"order_id", "customer_name", "delivery_date"}));
        // The 20-byte CUSTOMER_N keeps its 17 trailing blanks.
        EXPECT_EQ(readAll(*reader), (Rows{{"int:7", "text:Ann" + std::string(17, ' '), "date:2024-01-05"}}));
    }
}

TEST(TableReaderContainer, TableFoundByTheFilePathItsContainerKeeps) {
    // The container calls the table order_items; its file is "Order Items.dbf".
    TempDir dir;
    // order_items' path carries a folder and other letter case; the table is matched by file name,
    // without a warning.
    writeContainer(dir / "shop.dbc", {
                                         {"orders", {"order_id"}},
                                         {"order_items", {"order_id", "item_number"}, "data\\order items.dbf"},
                                     });
    auto b = tableOf(0x30).backlink("shop.dbc").field("ORDER_ID", 'I', 4).field("ITEM_NUMBE", 'I', 4);
    b.record({le32(7), le32(2)});
    b.write(dir / "Order Items.dbf");

    auto reader = TableReader::open(dir / "Order Items.dbf");
    EXPECT_EQ(fieldNames(*reader), (std::vector<std::string>{"order_id", "item_number"}));
    EXPECT_TRUE(reader->warnings().empty());
}

TEST(TableReaderContainer, ATableNamedAsItsOwnOrAnotherTablesContainerKeepsItsShortNames) {
    // Damaged or crafted headers: a table that names itself, and two tables that name each other.
    TempDir dir;
    // self.dbf names itself and a.dbf and b.dbf name each other, so no backlink reaches a real
    // container.
    for (const auto& [file, link] : {std::pair{"self.dbf", "self.dbf"}, {"a.dbf", "b.dbf"}, {"b.dbf", "a.dbf"}}) {
        auto b = tableOf(0x30).backlink(link).field("ORDER_ID", 'I', 4);
        b.record({le32(7)});
        b.write(dir / file);
    }
    // Only self.dbf and a.dbf are opened; each keeps ORDER_ID with one warning.
    for (const char* file : {"self.dbf", "a.dbf"}) {
        SCOPED_TRACE(file);
        auto reader = TableReader::open(dir / file);
        EXPECT_EQ(fieldNames(*reader), (std::vector<std::string>{"ORDER_ID"}));
        EXPECT_EQ(readAll(*reader), (Rows{{"int:7"}}));
        ASSERT_EQ(reader->warnings().size(), 1u);
        EXPECT_TRUE(contains(reader->warnings()[0], "does not describe this table; short field names kept"))
            << reader->warnings()[0];
    }
}

// A backlink area of 263 blanks names no container, so the table opens as free, without error.
TEST(TableReaderContainer, BlankBacklinkAreaIsAFreeTable) {
    TempDir dir;
    auto b = tableOf(0x30).backlink(std::string(263, ' ')).field("NAME", 'C', 3);
    b.record({"abc"});
    b.write(dir / "t.dbf");
    auto reader = TableReader::open(dir / "t.dbf");
    EXPECT_EQ(readAll(*reader), (Rows{{"text:abc"}}));
}

// ---------------------------------------------------------------------------------------------
// Headers that contradict themselves or the file

std::string patched(std::string bytes, std::size_t at, std::initializer_list<int> values) {
    for (int v : values) bytes[at++] = static_cast<char>(v);
    return bytes;
}

TEST(TableReaderHeader, ContradictionsFollowTheLayoutTheFileSizeConfirmsOrFail) {
    // NAME C 5, AGE N 3: header 97 bytes, records of 9 bytes, two of them, the end mark.
    auto b = tableOf(0x03).field("NAME", 'C', 5).field("AGE", 'N', 3);
    b.record({"Ann", " 31"}).record({"Bob", " 42"});
    const std::string good = b.tableBytes();
    std::string noTerminator = good;  // descriptors fill the header, records follow at once
    // Byte 96 is the descriptor terminator; removing it and giving a header length of 96 puts
    // records right after the descriptors.
    noTerminator.erase(96, 1);
    noTerminator = patched(noTerminator, 8, {96, 0});
    std::string zeroAfterTerminator = good;
    // An extra NUL after the terminator, with the header length raised to 98 to cover it.
    zeroAfterTerminator.insert(97, 1, '\0');
    zeroAfterTerminator = patched(zeroAfterTerminator, 8, {98, 0});

    struct Case {
        const char* name;
        std::string bytes;
        const char* problem;  // in the failure or the warning; nullptr: neither
        bool fails = false;
    };
    // Byte 4 is the record count's low byte and bytes 8 and 10 start the header and record
    // lengths, 16 bits each, low byte first; 48 and 80 are the width bytes of the descriptors at
    // 32 and 64.
    const Case cases[] = {
        {"as written", good, nullptr},
        {"record length one short", patched(good, 10, {8, 0}), "record length of 8"},
        {"record length 65535", patched(good, 10, {0xFF, 0xFF}), "record length of 65535"},
        {"record length 65535, count wrong too", patched(patched(good, 10, {0xFF, 0xFF}), 4, {5}),
         "record length of 65535", true},
        {"record length one short, size confirms nothing", patched(good, 10, {8, 0}) + "xyz", "confirms neither", true},
        {"header length inside the descriptors", patched(good, 8, {65, 0}), "ends inside the field descriptors", true},
        {"header length inside the first descriptor", patched(good, 8, {40, 0}), "ends inside the field descriptors", true},
        {"fields of width 0", patched(patched(good, 48, {0}), 80, {0}), "width of 0", true},
        {"odd flag and offset bytes in descriptors", patched(patched(good, 44, {0xFF, 0xFF, 0xFF, 0xFF}), 50, {0xFF, 0x7F}),
         nullptr},
        {"no terminator", noTerminator, nullptr},
        {"0x00 after the terminator", zeroAfterTerminator, nullptr},
        {"data after the end mark", good + "garbage after the end mark", nullptr},
        {"header length one short", patched(good, 8, {96, 0}), "header length of 96 bytes"},
        {"header length seven long", patched(good, 8, {104, 0}), "header length of 104 bytes"},
        {"header length seven long, size and count fit nothing", patched(patched(good, 8, {104, 0}), 4, {5}) + "xy",
         "no other header length fits", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir / "t.dbf", c.bytes);
        // A failing case needs only the file name and the problem in the message.
        if (c.fails) {
            auto error = openFailure(dir / "t.dbf");
            ASSERT_TRUE(error.has_value());
            EXPECT_TRUE(contains(error->what(), "t.dbf") && contains(error->what(), c.problem)) << error->what();
            continue;
        }
        // All other cases must read both records exactly as written, with one warning holding the
        // problem or none.
        auto reader = TableReader::open(dir / "t.dbf");
        EXPECT_EQ(fieldNames(*reader), (std::vector<std::string>{"NAME", "AGE"}));
        EXPECT_EQ(readAll(*reader), (Rows{{"text:Ann  ", "number:31"}, {"text:Bob  ", "number:42"}}));
        if (c.problem) {
            ASSERT_EQ(reader->warnings().size(), 1u);
            EXPECT_TRUE(contains(reader->warnings()[0], c.problem)) << reader->warnings()[0];
        } else {
            EXPECT_EQ(reader->warnings(), std::vector<std::string>{});
        }
    }
}

// Records start where the descriptors (and Visual FoxPro's backlink area) end, whatever the
// header length says, when the deleted flags there show it; many records, so the flags are sampled.
TEST(TableReaderHeader, HeaderLengthAFewBytesOffReadsTheRecordsWhereTheyStart) {
    // For three versions, 100 records with every tenth from the fourth deleted; the header length
    // is shifted by -1 and by 7.
    for (const std::uint8_t version : {std::uint8_t{0x03}, std::uint8_t{0x30}, std::uint8_t{0x04}}) {
        auto b = tableOf(version).field("NAME", 'C', 5).field("AGE", 'N', 3);
        Rows expected;
        for (int i = 0; i < 100; ++i) {
            const std::string age = std::to_string(100 + i);
            // Records 4, 14, 24 and so on are deleted and left out of expected; NAME is 4
            // characters in a 5-byte field, hence the trailing blank.
            b.record({"N" + age, age}, i % 10 == 3);
            if (i % 10 != 3) expected.push_back({"text:N" + age + " ", "number:" + age});
        }
        const std::string good = b.tableBytes();
        // Header length from bytes 8 and 9, low byte first.
        const int length = static_cast<unsigned char>(good[8]) | static_cast<unsigned char>(good[9]) << 8;
        for (const int delta : {-1, 7}) {
            SCOPED_TRACE(std::to_string(version) + " " + std::to_string(delta));
            TempDir dir;
            // A length of 97 is patched to 96 or 104; the records must still be found where they
            // start.
            writeBytes(dir / "t.dbf", patched(good, 8, {(length + delta) & 0xFF, (length + delta) >> 8}));
            auto reader = TableReader::open(dir / "t.dbf");
            EXPECT_EQ(readAll(*reader), expected);
            // layout() reports the length the records were read from, not the patched one.
            EXPECT_EQ(reader->layout().headerLength, static_cast<std::uint32_t>(length));
            // The warning gives both the stated and the found length, word for word.
            EXPECT_EQ(reader->warnings(),
                      std::vector<std::string>{"the header gives a header length of " + std::to_string(length + delta) +
                                               " bytes, but the field descriptors and the records' deleted flags show "
                                               "a header of " +
                                               std::to_string(length) + " bytes; the records were read from there"});
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Side files: memo names and code pages

TEST(TableReaderSideFiles, MemoFileNameMatchesWhateverItsCase) {
    struct Case {
        std::uint8_t version;
        const char* extension;
    };
    const Case cases[] = {{0x30, ".FPT"}, {0xF5, ".Fpt"}, {0x83, ".DBT"}, {0x8B, ".dBt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        TempDir dir;
        // The memo extension is written in mixed case; the reader must find the file by name
        // without regard to case.
        auto b = tableOf(c.version).memoExtension(c.extension).field("NOTES", 'M', isVisualFoxPro(c.version) ? 4 : 10);
        b.record({b.memo("called back")});
        b.write(dir / "calls.dbf");
        auto reader = TableReader::open(dir / "calls.dbf");
        EXPECT_EQ(readAll(*reader), (Rows{{"text:called back"}}));
    }
}

struct CodePageCase {
    const char* name;
    std::uint8_t languageDriver;
    // ReadOptions::ansiCodePage; the Driver0Ansi cases show it used for driver byte 0.
    int ansiCodePage;
    // ReadOptions::codePageOverride; 0 leaves the choice to the .cpg file and the driver.
    int codePageOverride;
    const char* cpgFile;  // nullptr: none
    // Contents of the .cpg file, trailing line ends included.
    const char* cpgText;
    // What codePage() must report.
    int expectedCodePage;
    const char* expectedText;  // the bytes E0 E1 decoded
};
// A case is shown by its name, not as the bytes of the object.
void PrintTo(const CodePageCase& c, std::ostream* os) {
    *os << c.name;
}

class TableReaderCodePage : public ::testing::TestWithParam<CodePageCase> {};

// The same two stored bytes serve as field name, character value and memo, so all three go through
// the one chosen code page.
TEST_P(TableReaderCodePage, DecodesNamesTextAndMemos) {
    const CodePageCase& c = GetParam();
    TempDir dir;
    // The .cpg is written before the table, under the spelling the case gives.
    if (c.cpgFile) writeBytes(dir / c.cpgFile, c.cpgText);
    auto b = tableOf(0x30).languageDriver(c.languageDriver).field("\xE0\xE1", 'C', 2).field("NOTE", 'M', 4);
    b.record({"\xE0\xE1", b.memo("\xE0\xE1")});
    b.write(dir / "data.dbf");

    ReadOptions options;
    options.ansiCodePage = c.ansiCodePage;
    options.codePageOverride = c.codePageOverride;
    auto reader = TableReader::open(dir / "data.dbf", options);
    EXPECT_EQ(reader->codePage(), c.expectedCodePage);
    EXPECT_EQ(reader->fields().at(0).name, c.expectedText);
    const std::string text = std::string("text:") + c.expectedText;
    EXPECT_EQ(readAll(*reader), (Rows{{text, text}}));
}

// A .cpg saying 1251 against driver 0x65 is followed with a warning; 866, which agrees with that
// driver, gives none.
TEST(TableReaderCodePageWarning, SaysWhichOfDisagreeingCpgAndDriverWasFollowed) {
    for (const char* cpg : {"1251", "866"}) {
        TempDir dir;
        writeBytes(dir / "data.cpg", cpg);
        tableOf(0x03).languageDriver(0x65).field("NAME", 'C', 2).record({"ab"}).write(dir / "data.dbf");
        auto reader = TableReader::open(dir / "data.dbf");
        if (std::string(cpg) == "1251") {
            EXPECT_EQ(reader->warnings(), std::vector<std::string>{"the .cpg file says cp1251 and the language driver "
                                                                   "0x65 says cp866; the text was read as cp1251"});
        } else {
            EXPECT_TRUE(reader->warnings().empty());
        }
    }
}

// The cases show the order: override over .cpg over driver byte, and ansiCodePage only when the
// driver byte is 0; .cpg text is matched in any case, as a number or a name, with trailing line
// ends ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableReaderCodePage,
    ::testing::Values(
        CodePageCase{"Driver0xC9", 0xC9, 1252, 0, nullptr, "", 1251, "аб"},
        CodePageCase{"Driver0x26", 0x26, 1252, 0, nullptr, "", 866, "рс"},
        CodePageCase{"Driver0x65", 0x65, 1252, 0, nullptr, "", 866, "рс"},
        CodePageCase{"Driver0Ansi1252", 0x00, 1252, 0, nullptr, "", 1252, "àá"},
        CodePageCase{"Driver0Ansi1251", 0x00, 1251, 0, nullptr, "", 1251, "аб"},
        CodePageCase{"CpgWinsOverDriver", 0x65, 1252, 0, "data.cpg", "1251", 1251, "аб"},
        CodePageCase{"CpgStemAnyCase", 0x65, 1252, 0, "DATA.CPG", "1251\n", 1251, "аб"},
        CodePageCase{"OverrideWinsOverAll", 0xC9, 1252, 866, "data.cpg", "1252", 866, "рс"},
        CodePageCase{"CpgSpelledKoi8r", 0x03, 1252, 0, "data.cpg", "koi8r\r\n", 20866, "ЮА"},
        CodePageCase{"CpgSpelledLatin2", 0x03, 1252, 0, "data.cpg", "latin2", 28592, "ŕá"}),
    caseName<CodePageCase>);

// ---------------------------------------------------------------------------------------------
// Records

TEST(TableReaderRecords, DeletedRecordsAreSkippedButCounted) {
    // B and D are deleted and skipped, but recordPosition still counts them, so positions run 1,
    // 3, 5; skipping warns of nothing.
    TempDir dir;
    auto b = tableOf(0x03).field("NAME", 'C', 1);
    b.record({"A"}).record({"B"}, true).record({"C"}).record({"D"}, true).record({"E"});
    b.write(dir / "t.dbf");

    auto reader = TableReader::open(dir / "t.dbf");
    std::vector<std::pair<std::uint32_t, std::string>> seen;
    while (reader->next()) seen.emplace_back(reader->recordPosition(), show(reader->value(0)));
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::string>>{{1, "text:A"}, {3, "text:C"}, {5, "text:E"}}));
    EXPECT_TRUE(reader->warnings().empty());
}

TEST(TableReaderRecords, OddDeletedFlagDeliversTheRecordWithAWarning) {
    // Each odd flag byte on one record still delivers all three records, with a warning.
    for (char flag : {'\0', 'X', '#'}) {
        SCOPED_TRACE(static_cast<int>(flag));
        TempDir dir;
        auto b = tableOf(0x03).field("NAME", 'C', 1);
        b.record({"A"}).record({"B"}).record({"C"}).deletedFlagByte(1, flag);
        b.write(dir / "t.dbf");

        auto reader = TableReader::open(dir / "t.dbf");
        EXPECT_EQ(readAll(*reader), (Rows{{"text:A"}, {"text:B"}, {"text:C"}}));
        EXPECT_FALSE(reader->warnings().empty());
    }
}

TEST(TableReaderRecords, RecordCountAgainstTheRecordsPresent) {
    struct Case {
        const char* name;
        // Count written into the header; nullopt keeps the true count of 3.
        std::optional<std::uint32_t> headerCount;
        // Bytes cut from the end of the file.
        std::size_t truncateBy;
        // Whether the end mark byte is written.
        bool endMarker;
        Rows expected;
        std::optional<bool> warns;  // nullopt: not checked
    };
    // Records are 3 bytes: cutting 2 without the mark leaves a partial last record, cutting 3 with
    // it removes the mark and the same 2 bytes, and either way only two records come back.
    const Case cases[] = {
        {"count matches", std::nullopt, 0, true, {{"text:AA"}, {"text:BB"}, {"text:CC"}}, false},
        {"no end marker", std::nullopt, 0, false, {{"text:AA"}, {"text:BB"}, {"text:CC"}}, false},
        {"count too large", 5, 0, true, {{"text:AA"}, {"text:BB"}, {"text:CC"}}, true},
        {"last record cut", std::nullopt, 2, false, {{"text:AA"}, {"text:BB"}}, true},
        {"last record cut, marker gone", std::nullopt, 3, true, {{"text:AA"}, {"text:BB"}}, true},
        // Records that follow the count are read while they look like records (a writer that died
        // before updating the count); the corpus table dbase_02 shows the count kept when 0x1A follows.
        {"count too small", 2, 0, true, {{"text:AA"}, {"text:BB"}, {"text:CC"}}, true},
        {"count zero", 0, 0, true, {{"text:AA"}, {"text:BB"}, {"text:CC"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto b = tableOf(0x03).field("NAME", 'C', 2);
        b.record({"AA"}).record({"BB"}).record({"CC"}).endMarker(c.endMarker).truncateBy(c.truncateBy);
        if (c.headerCount) b.recordCount(*c.headerCount);
        b.write(dir / "t.dbf");

        auto reader = TableReader::open(dir / "t.dbf");
        EXPECT_EQ(readAll(*reader), c.expected);
        if (c.warns) {
            // Only cases with warns set check whether warnings were left.
            EXPECT_EQ(!reader->warnings().empty(), *c.warns);
        }
    }
}

// A table with only a header: next() is false at once, yet the fields are reported.
TEST(TableReaderRecords, TableWithoutRecords) {
    TempDir dir;
    tableOf(0x03).field("NAME", 'C', 2).write(dir / "t.dbf");
    auto reader = TableReader::open(dir / "t.dbf");
    EXPECT_FALSE(reader->next());
    EXPECT_EQ(fieldNames(*reader), std::vector<std::string>{"NAME"});
}

// ---------------------------------------------------------------------------------------------
// Fields

TEST(TableReaderFields, VisibleFieldsWithTheirLayout) {
    // fields() lists every descriptor but _NullFlags with type, length, decimals and flags as
    // written; TITLE shows a character length beyond 255.
    TempDir dir;
    auto b = tableOf(0x30)
                 .field("ID", 'I', 4)
                 .field("TITLE", 'C', 300)
                 .field("PRICE", 'N', 10, 2)
                 .field("NOTE", 'V', 20, 0, 2)
                 .field("_NullFlags", '0', 1, 0, 5);
    b.write(dir / "t.dbf");
    auto reader = TableReader::open(dir / "t.dbf");

    const auto& fields = reader->fields();
    ASSERT_EQ(fieldNames(*reader), (std::vector<std::string>{"ID", "TITLE", "PRICE", "NOTE"}));
    const std::vector<std::tuple<char, std::uint32_t, int, int>> expected = {
        {'I', 4, 0, 0}, {'C', 300, 0, 0}, {'N', 10, 2, 0}, {'V', 20, 0, 2}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(std::make_tuple(fields[i].type, fields[i].length, int{fields[i].decimals}, int{fields[i].flags}),
                  expected[i]);
    }
}

// A name ends at its first NUL; otherwise every stored character is kept, 11 here and 32 for
// version 0x04.
TEST(TableReaderFields, NamesAsStored) {
    struct Case {
        std::uint8_t version;
        std::string stored;
        std::string expected;
    };
    const Case cases[] = {
        {0x03, std::string("AB\0XYZ", 6), "AB"},  // garbage after the NUL
        {0x30, std::string("CODE\0\x01\x02", 7), "CODE"},
        {0x03, "ELEVENCHARS", "ELEVENCHARS"},
        {0x02, "EMP:NMBR", "EMP:NMBR"},
        {0x04, "Customer name, 32 characters ok!", "Customer name, 32 characters ok!"},
        {0x04, std::string("Length CM\0junk", 14), "Length CM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TempDir dir;
        auto b = tableOf(c.version).field(c.stored, 'C', 3);
        b.record({"abc"});
        b.write(dir / "t.dbf");
        auto reader = TableReader::open(dir / "t.dbf");
        EXPECT_EQ(fieldNames(*reader), std::vector<std::string>{c.expected});
        EXPECT_EQ(readAll(*reader), (Rows{{"text:abc"}}));
    }
}

// ---------------------------------------------------------------------------------------------
// Values stored in the record

struct ValueCase {
    const char* name;
    std::uint8_t version;
    char type;
    // Field width in the descriptor.
    int length;
    int decimals;
    // Cell as written; shorter cells are filled to the width, with blanks as
    // CharKeepsTrailingBlanks shows.
    std::string cell;
    std::string expected;
    // Whether the value must leave a warning.
    bool warns = false;
    // Descriptor flags; 2 makes the field nullable in these tests.
    std::uint8_t flags = 0;
};
// A case is shown by its name, not as the bytes of the object.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class TableReaderValue : public ::testing::TestWithParam<ValueCase> {};

// One record of one field per case: one value exactly, and a warning only where warns says so.
TEST_P(TableReaderValue, ReadsAsStored) {
    const ValueCase& c = GetParam();
    TempDir dir;
    auto b = tableOf(c.version).field("FIELD", c.type, c.length, c.decimals, c.flags);
    b.record({c.cell});
    b.write(dir / "t.dbf");

    auto reader = TableReader::open(dir / "t.dbf");
    ASSERT_TRUE(reader->next());
    EXPECT_EQ(show(reader->value(0)), c.expected);
    EXPECT_FALSE(reader->next());
    EXPECT_EQ(!reader->warnings().empty(), c.warns);
}

// Builds a string from byte values, each cast to char, so 0xFF stays one byte.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Day number of a calendar date from the builder's julianDay, for the datetime and Harbour date
// cells.
std::int32_t jd(int y, int m, int d) { return julianDay(y, m, d); }

// Numbers keep their stored characters once blanks and NULs at the ends go; an inner blank, NUL or
// high byte makes them text. Binary datetimes round to whole seconds and carry into the next day:
// 86,399,600 ms on 2023-12-31 gives 2024-01-01 0. Dates that are no real day come back as text
// with a warning, blank and all-zero cells as null. Logicals take T, t, Y, y as true, F, f, N, n
// as false, anything else as null.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableReaderValue,
    ::testing::Values(
        // Character
        ValueCase{"CharKeepsTrailingBlanks", 0x03, 'C', 6, 0, "abc", "text:abc   "},
        ValueCase{"CharDropsNul", 0x03, 'C', 6, 0, std::string("a\0b\0c ", 6), "text:abc "},
        ValueCase{"CharLongerThan255", 0x30, 'C', 300, 0, std::string(299, 'x') + "y",
                  "text:" + std::string(299, 'x') + "y"},
        ValueCase{"CharDbase2", 0x02, 'C', 10, 0, "Smith", "text:Smith     "},
        ValueCase{"CharDbase7", 0x04, 'C', 4, 0, "Fish", "text:Fish"},
        ValueCase{"CharNullableWithoutNullFlags", 0x30, 'C', 3, 0, "abc", "text:abc", false, 2},
        // Numeric
        ValueCase{"NumberBlanksRemoved", 0x03, 'N', 7, 2, "  12.50", "number:12.50"},
        ValueCase{"NumberNegative", 0x03, 'N', 6, 1, "  -3.2", "number:-3.2"},
        ValueCase{"NumberNulPadded", 0x03, 'N', 6, 0, std::string("  12\0\0", 6), "number:12"},
        ValueCase{"NumberAllBlank", 0x03, 'N', 7, 2, "", "null"},
        ValueCase{"NumberAllNul", 0x03, 'N', 5, 0, std::string(5, '\0'), "null"},
        ValueCase{"NumberOverflowKept", 0x03, 'N', 5, 0, "*****", "number:*****"},
        ValueCase{"NumberCommaKept", 0x03, 'N', 5, 1, "  1,5", "number:1,5"},
        ValueCase{"NumberDbase2", 0x02, 'N', 8, 3, "   6.000", "number:6.000"},
        ValueCase{"NumberDbase7", 0x04, 'N', 20, 4, "            100.0000", "number:100.0000"},
        ValueCase{"NumberThousandsCommaKept", 0x03, 'N', 10, 2, "  1,200.00", "number:1,200.00"},
        ValueCase{"NumberLonePoint", 0x03, 'N', 5, 0, "    .", "number:."},
        ValueCase{"NumberPointWithoutFraction", 0x03, 'N', 6, 0, " 1234.", "number:1234."},
        ValueCase{"NumberExponentKept", 0x03, 'N', 8, 0, "  1.5E+3", "number:1.5E+3"},
        ValueCase{"NumberBlankInsideNeverJoined", 0x03, 'N', 10, 2, "  12 34.00", "text:12 34.00"},
        // Beyond eight digits, where the digits are looked at a word at a time.
        ValueCase{"NumberLong", 0x03, 'N', 20, 2, "   -1234567890123.45", "number:-1234567890123.45"},
        ValueCase{"NumberLongBlankInside", 0x03, 'N', 20, 2, "   12345678901 23.45", "text:12345678901 23.45"},
        ValueCase{"NumberLongNulInside", 0x03, 'N', 12, 0, std::string("123456789\0" "12", 12), "text:12345678912"},
        ValueCase{"NumberLongHighByteInside", 0x03, 'N', 12, 0, " 1234567890\xB2", "text:1234567890\xC2\xB2"},
        ValueCase{"Float", 0x03, 'F', 20, 18, "1.234567890123460000", "number:1.234567890123460000"},
        ValueCase{"FloatBlank", 0x03, 'F', 20, 18, "", "null"},
        // Binary numbers
        ValueCase{"VfpInteger", 0x30, 'I', 4, 0, le32(static_cast<std::uint32_t>(-5)), "int:-5"},
        ValueCase{"VfpIntegerMax", 0x30, 'I', 4, 0, le32(0x7FFFFFFF), "int:2147483647"},
        ValueCase{"Dbase7Integer", 0x04, 'I', 4, 0, dbase7IntCell(-5), "int:-5"},
        ValueCase{"Dbase7IntegerMin", 0x04, 'I', 4, 0, dbase7IntCell(std::numeric_limits<std::int32_t>::min()),
                  "int:-2147483648"},
        ValueCase{"Dbase7Autoincrement", 0x04, '+', 4, 0, dbase7IntCell(10), "int:10"},
        ValueCase{"Currency", 0x30, 'Y', 8, 4, currencyCell(123456), "currency:123456"},
        ValueCase{"CurrencyNegative", 0x30, 'Y', 8, 4, currencyCell(-1), "currency:-1"},
        ValueCase{"VfpDouble", 0x30, 'B', 8, 2, doubleCell(-2.5), "double:-2.5"},
        ValueCase{"Dbase7DoubleNegative", 0x04, 'O', 8, 0, dbase7DoubleCell(-2.5), "double:-2.5"},
        ValueCase{"Dbase7DoublePositive", 0x04, 'O', 8, 0, dbase7DoubleCell(1234.125), "double:1234.125"},
        ValueCase{"Dbase7DoubleZero", 0x04, 'O', 8, 0, dbase7DoubleCell(0.0), "double:0"},
        // Dates
        ValueCase{"Date", 0x03, 'D', 8, 0, "20240105", "date:2024-01-05"},
        ValueCase{"DateLeapDay", 0x03, 'D', 8, 0, "20240229", "date:2024-02-29"},
        ValueCase{"DateFirstYear", 0x03, 'D', 8, 0, "00010101", "date:0001-01-01"},
        ValueCase{"DateBlank", 0x03, 'D', 8, 0, "", "null"},
        ValueCase{"DateZeros", 0x03, 'D', 8, 0, "00000000", "null"},
        ValueCase{"DateBadMonth", 0x03, 'D', 8, 0, "20241345", "text:20241345", true},
        ValueCase{"DateNotLeap", 0x03, 'D', 8, 0, "20230229", "text:20230229", true},
        ValueCase{"DatePunctuation", 0x03, 'D', 8, 0, "  -  -  ", "text:-  -", true},
        ValueCase{"DateShort", 0x03, 'D', 8, 0, "2024010 ", "text:2024010", true},
        // Date and time
        ValueCase{"DateTime", 0x30, 'T', 8, 0, dateTimeCell(jd(2024, 1, 5), 45296000),
                  "datetime:2024-01-05 45296000"},
        ValueCase{"DateTimeRoundsUp", 0x30, 'T', 8, 0, dateTimeCell(jd(2024, 1, 5), 45296789),
                  "datetime:2024-01-05 45297000"},
        ValueCase{"DateTimeRoundsDown", 0x30, 'T', 8, 0, dateTimeCell(jd(2024, 1, 5), 45296499),
                  "datetime:2024-01-05 45296000"},
        ValueCase{"DateTimeCarriesIntoNextDay", 0x30, 'T', 8, 0, dateTimeCell(jd(2023, 12, 31), 86399600),
                  "datetime:2024-01-01 0"},
        ValueCase{"DateTimeOneMillisecondShort", 0x30, 'T', 8, 0, dateTimeCell(jd(2024, 1, 5), 45295999),
                  "datetime:2024-01-05 45296000"},
        ValueCase{"DateTimeDayZero", 0x30, 'T', 8, 0, dateTimeCell(0, 0), "null"},
        ValueCase{"Dbase7Timestamp", 0x04, '@', 8, 0, dbase7TimestampCell(2024, 1, 5, 12, 34, 56),
                  "datetime:2024-01-05 45296000"},
        ValueCase{"Dbase7TimestampFirstDay", 0x04, '@', 8, 0, dbase7TimestampCell(1, 1, 1, 0, 0, 1),
                  "datetime:0001-01-01 1000"},
        // A plain big-endian double, as most writers store it.
        ValueCase{"Dbase7TimestampPlain1900", 0x04, '@', 8, 0, bytes({0x42, 0xCB, 0x40, 0x62, 0xAA, 0x88, 0, 0}),
                  "datetime:1900-01-01 0"},
        ValueCase{"Dbase7TimestampPlain2020", 0x04, '@', 8, 0, bytes({0x42, 0xCC, 0xF9, 0xBD, 0xCA, 0xA9, 0xD0, 0}),
                  "datetime:2020-02-20 73220000"},
        // Harbour and xHarbour types in dBASE III and FoxPro 2 style tables
        ValueCase{"HarbourTimestamp", 0x03, '@', 8, 0, bytes({0xA8, 0x87, 0x25, 0, 0, 0, 0, 0}), "datetime:2021-12-11 0"},
        ValueCase{"HarbourTimestampFoxPro", 0xF5, '@', 8, 0, dateTimeCell(jd(2021, 12, 11), 45296000),
                  "datetime:2021-12-11 45296000"},
        ValueCase{"HarbourTimestampEmpty", 0x03, '@', 8, 0, std::string(8, '\0'), "null"},
        ValueCase{"HarbourModificationTime", 0x03, '=', 8, 0, dateTimeCell(jd(2024, 2, 29), 3600000),
                  "datetime:2024-02-29 3600000"},
        ValueCase{"HarbourRowVersion", 0x03, '^', 8, 0, testing::le64(5000000000ull), "int:5000000000"},
        ValueCase{"HarbourAutoincrement", 0x03, '+', 4, 0, le32(7), "int:7"},
        ValueCase{"HarbourInteger1", 0x03, 'I', 1, 0, bytes({0xFE}), "int:-2"},
        ValueCase{"HarbourInteger2", 0x03, 'I', 2, 0, testing::le16(300), "int:300"},
        ValueCase{"HarbourInteger3", 0x03, 'I', 3, 0, bytes({0x00, 0x00, 0x80}), "int:-8388608"},
        ValueCase{"HarbourInteger8", 0x03, 'I', 8, 0, testing::le64(static_cast<std::uint64_t>(-5000000000ll)),
                  "int:-5000000000"},
        ValueCase{"HarbourIntegerScaled", 0x03, 'I', 4, 2, le32(static_cast<std::uint32_t>(-1250)), "number:-12.50"},
        ValueCase{"HarbourIntegerScaledBelowOne", 0x03, 'I', 2, 3, testing::le16(5), "number:0.005"},
        ValueCase{"HarbourDate3", 0x03, 'D', 3, 0, le32(static_cast<std::uint32_t>(jd(2021, 12, 11))).substr(0, 3),
                  "date:2021-12-11"},
        ValueCase{"HarbourDate4", 0x03, 'D', 4, 0, le32(static_cast<std::uint32_t>(jd(1999, 12, 31))), "date:1999-12-31"},
        ValueCase{"HarbourDateEmpty", 0x03, 'D', 4, 0, std::string(4, '\0'), "null"},
        ValueCase{"HarbourDateBeforeYearOne", 0x03, 'D', 4, 0, le32(5), "bytes:" + le32(5), true},
        ValueCase{"HarbourTime", 0x03, 'T', 4, 0, le32(45296400), "text:12:34:56"},
        ValueCase{"HarbourTimeMidnight", 0x03, 'T', 4, 0, le32(0), "text:00:00:00"},
        ValueCase{"HarbourTimeBeyondADay", 0x03, 'T', 4, 0, le32(86400000), "bytes:" + le32(86400000), true},
        ValueCase{"HarbourDateTime", 0x03, 'T', 8, 0, dateTimeCell(jd(2021, 12, 11), 0), "datetime:2021-12-11 0"},
        ValueCase{"HarbourDouble", 0x03, 'B', 8, 2, doubleCell(-2.5), "double:-2.5"},
        // Logical
        ValueCase{"LogicalUpperT", 0x03, 'L', 1, 0, "T", "logical:T"},
        ValueCase{"LogicalLowerT", 0x03, 'L', 1, 0, "t", "logical:T"},
        ValueCase{"LogicalUpperY", 0x03, 'L', 1, 0, "Y", "logical:T"},
        ValueCase{"LogicalLowerY", 0x03, 'L', 1, 0, "y", "logical:T"},
        ValueCase{"LogicalUpperF", 0x03, 'L', 1, 0, "F", "logical:F"},
        ValueCase{"LogicalLowerF", 0x03, 'L', 1, 0, "f", "logical:F"},
        ValueCase{"LogicalUpperN", 0x03, 'L', 1, 0, "N", "logical:F"},
        ValueCase{"LogicalLowerN", 0x03, 'L', 1, 0, "n", "logical:F"},
        ValueCase{"LogicalUnknown", 0x03, 'L', 1, 0, "?", "null"},
        ValueCase{"LogicalBlank", 0x03, 'L', 1, 0, " ", "null"},
        ValueCase{"LogicalDbase7", 0x04, 'L', 1, 0, "T", "logical:T"},
        ValueCase{"LogicalWide", 0x03, 'L', 3, 0, "T", "logical:T"},
        ValueCase{"LogicalWideLeadingBlank", 0x03, 'L', 2, 0, " n", "logical:F"},
        ValueCase{"LogicalWideBlank", 0x03, 'L', 2, 0, "", "null"},
        // Anything else
        ValueCase{"UnknownTypeRawBytes", 0x03, 'X', 3, 0, std::string("a\0b", 3), std::string("bytes:a\0b", 9), true},
        // No _NullFlags, so no bit says the last byte is a length: the whole field, with a warning.
        ValueCase{"VarbinaryWithoutNullFlags", 0x32, 'Q', 4, 0, bytes({1, 0, 0xFF, 2}),
                  "bytes:" + bytes({1, 0, 0xFF, 2}), true},
        ValueCase{"VarcharWithoutNullFlags", 0x32, 'V', 5, 0, std::string("hi \0\x02", 5), "text:hi \x02", true}),
    caseName<ValueCase>);

// With stored text on, a number that is no number comes back as its stored bytes, and the next
// field still reads.
TEST(TableReaderValues, OddNumbersComeAsStoredTextInTheTablesOwnBytesToo) {
    // Found by fuzzing: in stored-bytes mode the value pointed into a freed copy.
    TempDir dir;
    auto b = tableOf(0x03).languageDriver(0x03).field("AMOUNT", 'N', 8, 1).field("NEXT", 'C', 2);
    b.record({" 1\xB2 5.0", "ok"});
    b.write(dir / "t.dbf");
    auto reader = TableReader::open(dir / "t.dbf");
    reader->deliverStoredText(true);
    ASSERT_TRUE(reader->next());
    const Value amount = reader->value(0);
    // The leading blank goes, the inner blank and the stored high byte stay.
    EXPECT_EQ(show(amount), "text:1\xB2 5.0");
    EXPECT_EQ(show(reader->value(1)), "text:ok");
}

// An unknown type comes back as raw bytes in every record, with a warning naming both the field
// and the type.
TEST(TableReaderValues, UnknownTypeWarningNamesFieldAndType) {
    TempDir dir;
    auto b = tableOf(0x03).field("GADGET", 'X', 2).field("OTHER", 'C', 1);
    b.record({"ab", "c"}).record({"de", "f"});
    b.write(dir / "t.dbf");
    auto reader = TableReader::open(dir / "t.dbf");
    EXPECT_EQ(readAll(*reader), (Rows{{"bytes:ab", "text:c"}, {"bytes:de", "text:f"}}));
    ASSERT_FALSE(reader->warnings().empty());
    const std::string& warning = reader->warnings().front();
    EXPECT_TRUE(contains(warning, "GADGET") && contains(warning, "X")) << warning;
}

TEST(TableReaderValues, StoredTextPlacesGiveTheBytesTheValueHas) {
    // Only text that is always just its stored bytes may be taken from the record directly: not
    // before stored text is asked for, not a field that may be null, not numbers or varchar.
    TempDir dir;
    auto b = tableOf(0x32)
                 .languageDriver(0x03)
                 .field("A", 'C', 3, 0, 2)
                 .field("B", 'C', 4)
                 .field("N", 'N', 3)
                 .field("V", 'V', 5)
                 .field("_NullFlags", '0', 1, 0, 5);
    // Record 1: B holds a high byte, a blank and a NUL, all kept as stored.
    b.record({"abc", std::string("d\xE9 \0", 4), " 42", "hello", bytes({0x00})});
    b.record({"xyz", "wxyz", "  1", std::string("ab\0\0\x02", 5), bytes({0x01})});
    b.write(dir / "t.dbf");
    auto reader = TableReader::open(dir / "t.dbf");
    // Before deliverStoredText(true) no field has a stored place.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(reader->storedTextPlace(i)) << i;
    reader->deliverStoredText(true);
    // A is nullable, N numeric and V varchar, so none of them has a place even then.
    for (const std::size_t i : {0, 2, 3}) EXPECT_FALSE(reader->storedTextPlace(i)) << i;
    const std::optional<StoredPlace> place = reader->storedTextPlace(1);
    ASSERT_TRUE(place);
    // B starts at offset 4, after the flag byte and A's 3 bytes.
    EXPECT_EQ(place->offset, 4u);
    EXPECT_EQ(place->length, 4u);
    for (const std::string_view expected : {std::string_view("d\xE9 \0", 4), std::string_view("wxyz")}) {
        ASSERT_TRUE(reader->next());
        // currentRecord points at the raw record, so offset and length address B's bytes within
        // it.
        const std::string_view stored(reinterpret_cast<const char*>(reader->currentRecord()) + place->offset,
                                      place->length);
        EXPECT_EQ(stored, expected);
        // value(1) must give the same bytes, NUL included.
        EXPECT_EQ(reader->value(1).text, expected);
    }
}

// Bits in _NullFlags go to fields in order, least significant first; varchar and varbinary take
// their length bit before their null bit.
TEST(TableReaderValues, NullFlagsBitsInFieldOrder) {
    TempDir dir;
    auto b = tableOf(0x32)
                 .field("A", 'C', 3, 0, 2)
                 .field("B", 'V', 5)
                 .field("C", 'V', 5, 0, 2)
                 .field("D", 'I', 4)
                 .field("E", 'Q', 4, 0, 2)
                 .field("G", 'N', 3, 0, 2)
                 .field("H", 'L', 1, 0, 2)
                 .field("I", 'D', 8, 0, 2)
                 .field("_NullFlags", '0', 2, 0, 5);
    // Nothing null; C and E short (bits 2 and 4).
    b.record({"abc", "hello", std::string("hi\0\0\x02", 5), le32(7), bytes({1, 2, 0, 2}), " 42", "T", "20240105",
              bytes({0x14, 0x00})});
    // Every null bit set (0, 3, 5, 6, 7, 8), values stored anyway; B short (bit 1).
    b.record({"xyz", std::string("ab\0\0\x02", 5), "hello", le32(0), bytes({9, 9, 9, 9}), "  1", "F", "20240105",
              bytes({0xEB, 0x01})});
    // Nothing short: varchar and varbinary take the whole field.
    b.record({"abc", "abcde", "hi  \x02", le32(1), bytes({1, 2, 3, 4}), "  0", "F", "",
              bytes({0x00, 0x00})});
    b.write(dir / "t.dbf");

    auto reader = TableReader::open(dir / "t.dbf");
    const std::vector<std::pair<int, int>> expectedBits = {{0, -1}, {-1, 1}, {3, 2}, {-1, -1},
                                                           {5, 4},  {6, -1}, {7, -1}, {8, -1}};
    ASSERT_EQ(reader->fields().size(), expectedBits.size());
    for (std::size_t i = 0; i < expectedBits.size(); ++i) {
        SCOPED_TRACE(reader->fields()[i].name);
        EXPECT_EQ(std::make_pair(reader->fields()[i].nullBit, reader->fields()[i].varLengthBit), expectedBits[i]);
    }
    // A short varchar or varbinary ends at the count in its last byte; otherwise the whole field,
    // that byte included, is the value, as C shows in record 3.
    EXPECT_EQ(readAll(*reader),
              (Rows{
                  {"text:abc", "text:hello", "text:hi", "int:7", "bytes:" + bytes({1, 2}), "number:42", "logical:T",
                   "date:2024-01-05"},
                  {"null", "text:ab", "null", "int:0", "null", "null", "null", "null"},
                  {"text:abc", "text:abcde", "text:hi  \x02", "int:1", "bytes:" + bytes({1, 2, 3, 4}), "number:0",
                   "logical:F", "null"},
              }));
}

// Nothing is changed without a word: bytes the code page cannot decode and varchar length bytes
// beyond their field are written as well as they can be and counted per field.
TEST(TableReaderValues, ChangedValuesAreCountedPerFieldInAWarning) {
    struct Case {
        const char* name;
        // Builder kept per case and written inside the loop.
        TableBuilder table;
        const char* cpg;  // nullptr: no .cpg file
        int codePage;     // override; 0: none
        Rows expected;
        // Warnings expected once any .cpg disagreement warning is removed.
        std::vector<std::string> warnings;
    };
    // Two character fields, A of 4 bytes and B of 3, with the given version and driver.
    auto twoFields = [](std::uint8_t version, std::uint8_t driver) {
        return tableOf(version).languageDriver(driver).field("A", 'C', 4).field("B", 'C', 3);
    };
    // U+FFFD in UTF-8, written for each undecodable byte.
    const std::string fffd = "\xEF\xBF\xBD";
    const char* tail = "); another source code page may read them";
    // Counts are per field and name the first record: record 1 and record 3 make two for A, record
    // 3 one for B; a length byte of 9 in V's 4 data bytes gives the whole field.
    Case cases[] = {
        {"cp1253 holes", twoFields(0x03, 0).record({"a\xAA", "ok"}).record({"ok", "ok"}).record({"\xAA\xD2", "\xFF"}),
         nullptr, 1253,
         Rows{{"text:a" + fffd + "  ", "text:ok "}, {"text:ok  ", "text:ok "}, {"text:" + fffd + fffd + "  ", "text:" + fffd + "  "}},
         {"field A: 2 value(s) hold bytes that cp1253 cannot decode, written as U+FFFD (first: record 1" + std::string(tail),
          "field B: 1 value(s) hold bytes that cp1253 cannot decode, written as U+FFFD (first: record 3" + std::string(tail)}},
        {"UTF-8 .cpg over cp850", twoFields(0x03, 0x02).record({"Caf\x82", "ok"}), "UTF-8", 0,
         Rows{{"text:Caf" + fffd, "text:ok "}},
         {"field A: 1 value(s) hold bytes that UTF-8 cannot decode, written as U+FFFD (first: record 1" + std::string(tail)}},
        {"invalid Shift-JIS", twoFields(0x03, 0x13).record({"ok", "ok"}).record({"\x82\xA0", "x\x82"}), nullptr, 0,
         Rows{{"text:ok  ", "text:ok "}, {"text:\u3042  ", "text:x" + fffd + " "}},
         {"field B: 1 value(s) hold bytes that cp932 cannot decode, written as U+FFFD (first: record 2" + std::string(tail)}},
        {"varchar length byte beyond the field",
         tableOf(0x32).field("V", 'V', 5).field("Q", 'Q', 4).field("_NullFlags", '0', 1, 0, 5)
             .record({std::string("ab\0\0\x02", 5), bytes({1, 2, 3, 3}), bytes({0x03})})
             .record({std::string("abcd\x09", 5), bytes({1, 2, 3, 0xFF}), bytes({0x03})}),
         nullptr, 0,
         Rows{{"text:ab", "bytes:" + bytes({1, 2, 3})}, {"text:abcd", "bytes:" + bytes({1, 2, 3})}},
         {"field V: 1 value(s) have a length byte beyond the field's 4 bytes and were written whole (first: record 2)",
          "field Q: 1 value(s) have a length byte beyond the field's 3 bytes and were written whole (first: record 2)"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.table.write(dir / "t.dbf");
        if (c.cpg) writeBytes(dir / "t.cpg", c.cpg);
        ReadOptions options;
        options.codePageOverride = c.codePage;
        auto reader = TableReader::open(dir / "t.dbf", options);
        EXPECT_EQ(readAll(*reader), c.expected);
        std::vector<std::string> warnings = reader->warnings();
        // The UTF-8 .cpg case may also warn that the .cpg and driver disagree; that warning is
        // left out of the comparison.
        std::erase_if(warnings, [](const std::string& w) { return contains(w, ".cpg file says"); });
        EXPECT_EQ(warnings, c.warnings);
    }
}


// ---------------------------------------------------------------------------------------------
// Values kept in the memo file

struct MemoCase {
    const char* name;
    std::uint8_t version;
    MemoStyle style;
    // Block size passed to memoStyle along with the style.
    int blockSize;
    char type;
    // Descriptor flags; 4 on VfpBinaryMemo makes an M field come back as bytes.
    std::uint8_t flags;
    std::string content;
    // Block type passed to memo() for .fpt memos: 1 for text, 2 or 0 for the binary cases.
    std::uint32_t fptType;
    std::string expected;
};
// A case is shown by its name, not as the bytes of the object.
void PrintTo(const MemoCase& c, std::ostream* os) {
    *os << c.name;
}

class TableReaderMemo : public ::testing::TestWithParam<MemoCase> {};

// One record with the case's memo, one with a blank pointer, one with a zero pointer; the last two
// read as null without a warning.
TEST_P(TableReaderMemo, ReadsContentAndBlankPointers) {
    const MemoCase& c = GetParam();
    TempDir dir;
    const bool vfp = isVisualFoxPro(c.version);
    auto b = tableOf(c.version).memoStyle(c.style, c.blockSize).field("NOTE", c.type, vfp ? 4 : 10, 0, c.flags);
    // Written but pointed at by no record; it moves the case's memo off the first data block.
    b.memo("an earlier memo, so the one read is not the first block");
    b.record({b.memo(c.content, c.fptType)});
    b.record({""});                                                // blank pointer
    b.record({vfp ? le32(0) : std::string("0000000000")});         // zero pointer
    b.write(dir / "t.dbf");

    auto reader = TableReader::open(dir / "t.dbf");
    EXPECT_EQ(readAll(*reader), (Rows{{c.expected}, {"null"}, {"null"}}));
    EXPECT_TRUE(reader->warnings().empty());
}

// A single 0x1A byte ends a DbtIII memo, as Dbt3EndsAtSingleEof drops "def", while DbtIV memos are
// read by length, so the 0x1A inside Dbt4BinaryB stays; the spanning cases cross block edges of 1,
// 64, 512 and 1024 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableReaderMemo,
    ::testing::Values(
        MemoCase{"Dbt3Text", 0x83, MemoStyle::DbtIII, 0, 'M', 0, "line one\r\nline two", 1,
                 "text:line one\r\nline two"},
        MemoCase{"Dbt3EndsAtSingleEof", 0x83, MemoStyle::DbtIII, 0, 'M', 0, "abc\x1A" "def", 1, "text:abc"},
        MemoCase{"Dbt3SpansBlocks", 0x83, MemoStyle::DbtIII, 0, 'M', 0, std::string(700, 'a') + "z", 1,
                 "text:" + std::string(700, 'a') + "z"},
        MemoCase{"Dbt4ByLength", 0x8B, MemoStyle::DbtIV, 0, 'M', 0, "First memo\r\n", 1, "text:First memo\r\n"},
        MemoCase{"Dbt4Blocks1024", 0x8B, MemoStyle::DbtIV, 1024, 'M', 0, std::string(1500, 'b') + "end", 1,
                 "text:" + std::string(1500, 'b') + "end"},
        MemoCase{"Dbt4Blocks64", 0x8B, MemoStyle::DbtIV, 64, 'M', 0, std::string(100, 'c'), 1,
                 "text:" + std::string(100, 'c')},
        MemoCase{"Dbt4BinaryB", 0x8B, MemoStyle::DbtIV, 0, 'B', 0, bytes({0, 1, 0x1A, 0xFF}), 1,
                 "bytes:" + bytes({0, 1, 0x1A, 0xFF})},
        MemoCase{"Dbt4General", 0xCB, MemoStyle::DbtIV, 0, 'G', 0, bytes({0x01, 0x05, 0x00}), 1,
                 "bytes:" + bytes({0x01, 0x05, 0x00})},
        MemoCase{"Dbase7Memo", 0x8C, MemoStyle::DbtIV, 0, 'M', 0, "seven seas", 1, "text:seven seas"},
        MemoCase{"Fox2Text", 0xF5, MemoStyle::Fpt, 0, 'M', 0, "fox memo", 1, "text:fox memo"},
        MemoCase{"Fox2General", 0xF5, MemoStyle::Fpt, 0, 'G', 0, bytes({0x10, 0, 0x20}), 2,
                 "bytes:" + bytes({0x10, 0, 0x20})},
        MemoCase{"VfpText", 0x30, MemoStyle::Fpt, 0, 'M', 0, "visual memo", 1, "text:visual memo"},
        MemoCase{"VfpSpansSmallBlocks", 0x30, MemoStyle::Fpt, 0, 'M', 0, std::string(200, 'd'), 1,
                 "text:" + std::string(200, 'd')},
        MemoCase{"VfpBlocks512", 0x31, MemoStyle::Fpt, 512, 'M', 0, std::string(600, 'e'), 1,
                 "text:" + std::string(600, 'e')},
        MemoCase{"VfpBlocks1", 0x30, MemoStyle::Fpt, 1, 'M', 0, "tiny blocks", 1, "text:tiny blocks"},
        MemoCase{"VfpBinaryMemo", 0x30, MemoStyle::Fpt, 0, 'M', 4, bytes({0, 0xFF, 'a'}), 1,
                 "bytes:" + bytes({0, 0xFF, 'a'})},
        MemoCase{"VfpGeneral", 0x30, MemoStyle::Fpt, 0, 'G', 0, bytes({'O', 'L', 'E', 0}), 2,
                 "bytes:" + bytes({'O', 'L', 'E', 0})},
        MemoCase{"VfpPicture", 0x30, MemoStyle::Fpt, 0, 'P', 0, bytes({0x89, 'P', 'N', 'G'}), 0,
                 "bytes:" + bytes({0x89, 'P', 'N', 'G'})},
        MemoCase{"VfpBlob", 0x32, MemoStyle::Fpt, 0, 'W', 0, bytes({1, 2, 3}), 2, "bytes:" + bytes({1, 2, 3})}),
    caseName<MemoCase>);

TEST(TableReaderMemoFile, ManyMemosAcrossTheReadAheadAndOneBiggerThanIt) {
    // Memos are served from a read-ahead window of the memo file: memos that straddle its edges,
    // two memo fields per record, and one memo too big for the window, in every memo style.
    struct Case {
        std::uint8_t version;
        MemoStyle style;
    } cases[] = {{0x83, MemoStyle::DbtIII}, {0x8B, MemoStyle::DbtIV}, {0x30, MemoStyle::Fpt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        TempDir dir;
        const bool vfp = isVisualFoxPro(c.version);
        auto b = tableOf(c.version).memoStyle(c.style).field("A", 'M', vfp ? 4 : 10).field("B", 'M', vfp ? 4 : 10);
        Rows expected;
        for (int i = 0; i < 1500; ++i) {
            // Sizes run from 1 to 900 bytes as i * 97 mod 900 + 1, except record 700's
            // 300,000-byte memo; i = 10 gives 970 mod 900 + 1 = 71.
            const std::size_t size = i == 700 ? 300'000 : static_cast<std::size_t>(i * 97 % 900 + 1);
            // Each A memo repeats one letter, cycling a to z by record, and each B memo names its
            // record, so a memo served from the wrong place shows.
            const std::string a(size, static_cast<char>('a' + i % 26)), second = "memo " + std::to_string(i);
            b.record({b.memo(a), b.memo(second)});
            expected.push_back({"text:" + a, "text:" + second});
        }
        b.write(dir / "t.dbf");
        auto reader = TableReader::open(dir / "t.dbf");
        // All 1,500 rows must match and nothing may warn.
        EXPECT_EQ(readAll(*reader), expected);
        EXPECT_TRUE(reader->warnings().empty());
    }
}

// Harbour writes memo pointers as 4-byte little-endian block numbers into dBASE III and FoxPro 2
// tables too.
TEST(TableReaderMemos, HarbourBinaryPointersInOrdinaryTables) {
    // A 4-byte memo field in a 0x83 and a 0xF5 table, pointers written in binary.
    for (const auto& [version, style] : {std::pair{std::uint8_t{0x83}, MemoStyle::DbtIII}, std::pair{std::uint8_t{0xF5}, MemoStyle::Fpt}}) {
        SCOPED_TRACE(static_cast<int>(version));
        TempDir dir;
        auto b = tableOf(version).memoStyle(style).field("NOTE", 'M', 4);
        b.memo("an earlier memo");
        // memo() returns the pointer as decimal digits; stoul turns them into the block number
        // written in binary below.
        const std::string digits = b.memo("Harbour's memo");
        b.record({le32(static_cast<std::uint32_t>(std::stoul(digits)))});
        // A binary pointer of 0 reads as null.
        b.record({le32(0)});
        b.write(dir / "t.dbf");

        auto reader = TableReader::open(dir / "t.dbf");
        EXPECT_EQ(readAll(*reader), (Rows{{"text:Harbour's memo"}, {"null"}}));
        EXPECT_TRUE(reader->warnings().empty());
    }
}

}  // namespace
}  // namespace corvane::dbf

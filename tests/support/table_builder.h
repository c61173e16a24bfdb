#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writes small xBase tables for tests, byte by byte as the formats lay them out, so every type and
// edge case can be shown in a readable test. Cells are given in their stored form; helpers below
// produce the binary forms.
namespace corvane::testing {

enum class MemoStyle {
    None,
    DbtIII,  // 512-byte blocks, text ended by 0x1A 0x1A, block 0 is the header
    DbtIV,   // block size in the little-endian header, blocks FF FF 08 00 + length
    Fpt,     // big-endian header and typed blocks
};

class TableBuilder {
public:
    explicit TableBuilder(std::uint8_t version);

    TableBuilder& languageDriver(std::uint8_t ldid);
    TableBuilder& field(std::string name, char type, int length, int decimals = 0, std::uint8_t flags = 0);
    TableBuilder& backlink(std::string dbcPath);       // Visual FoxPro 263-byte area
    TableBuilder& driverName(std::string name);        // dBASE 7 language driver name
    TableBuilder& memoStyle(MemoStyle style, int blockSize = 0);  // 0: the style's usual size
    TableBuilder& memoExtension(std::string ext);      // default ".dbt" or ".fpt" by style

    // One record. A cell shorter than its field is padded: with blanks for C N F D L and
    // 10-digit memo pointers, with NUL bytes for the binary types. A longer cell is an error.
    TableBuilder& record(std::vector<std::string> cells, bool deleted = false);
    TableBuilder& deletedFlagByte(std::size_t recordIndex, char flag);  // any byte as the flag

    // Appends a memo block and returns the pointer cell for a memo field of this table
    // (10 ASCII digits right-aligned, or 4-byte little-endian for Visual FoxPro).
    std::string memo(std::string_view bytes, std::uint32_t fptBlockType = 1);

    TableBuilder& recordCount(std::uint32_t count);  // header count other than the real one
    TableBuilder& endMarker(bool present);           // 0x1A after the records, default true
    TableBuilder& truncateBy(std::size_t bytes);     // drop bytes from the end of the table

    std::string tableBytes() const;
    std::string memoBytes() const;
    // Writes the table and, when it has memo fields, the memo file beside it (same stem).
    void write(const std::filesystem::path& tablePath) const;

private:
    struct FieldDef {
        std::string name;
        char type;
        int length;
        int decimals;
        std::uint8_t flags;
    };

    bool isVisualFoxPro() const;
    bool isDbase7() const;
    bool hasMemoFields() const;
    MemoStyle effectiveMemoStyle() const;
    int effectiveBlockSize() const;
    std::size_t memoHeaderBlocks() const;
    bool padsWithBlanks(char type) const;

    std::uint8_t version_;
    std::uint8_t languageDriver_ = 0;
    std::vector<FieldDef> fields_;
    std::string backlink_;
    std::string driverName_;
    std::optional<MemoStyle> memoStyle_;
    int blockSize_ = 0;
    std::string memoExtension_;
    std::vector<std::string> records_;  // each with its deleted flag first
    std::string memoBlocks_;            // everything after the memo header, whole blocks
    std::optional<std::uint32_t> recordCount_;
    bool endMarker_ = true;
    std::size_t truncateBy_ = 0;
};

// Stored forms of binary cells.
std::string le16(std::uint16_t v);
std::string le32(std::uint32_t v);
std::string be32(std::uint32_t v);
std::string le64(std::uint64_t v);
std::string currencyCell(std::int64_t tenThousandths);           // Y
std::string doubleCell(double v);                                // B (Visual FoxPro)
std::string dateTimeCell(std::int32_t julianDay, std::int32_t ms);  // T
std::int32_t julianDay(int year, int month, int day);
std::string dbase7IntCell(std::int32_t v);                       // dBASE 7 I and +
std::string dbase7DoubleCell(double v);                          // dBASE 7 O
std::string dbase7TimestampCell(int year, int month, int day, int h, int m, int s);  // dBASE 7 @

// The shared corpus folder, or nullopt when it is not there (tests then skip).
std::optional<std::filesystem::path> corpusDir();

// A fresh temporary folder removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);

}  // namespace corvane::testing

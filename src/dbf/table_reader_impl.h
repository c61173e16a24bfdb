#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codepage/text_decoder.h"
#include "dbf/field_decoding.h"
#include "dbf/memo_access.h"
#include "dbf/memo_file.h"
#include "dbf/table_findings.h"
#include "dbf/table_header.h"
#include "dbf/table_reader.h"
#include "util/c_file.h"

// The reader of one .dbf table, shared by its source files: opening (table_reader.cpp), records and
// values (table_reader_records.cpp), memos (table_reader_memos.cpp).
namespace corvane::dbf {

class DbfTableReader final : public TableReader {
public:
    // Opens the table: header and layout, code page, field plans, memo file, a guessed code page,
    // long names from the database container (never for a container itself).
    DbfTableReader(const std::filesystem::path& tablePath, const ReadOptions& options, bool isContainer);

    const std::vector<Field>& fields() const override { return fields_; }
    bool next() override;
    Value value(std::size_t index) override;
    bool nextPiece(std::string_view& piece) override;
    bool hasLongMemo() override;
    std::uint32_t recordPosition() const override { return position_; }
    std::optional<StoredPlace> storedTextPlace(std::size_t index) const override;
    const unsigned char* currentRecord() const override { return current_; }
    void deliverStoredText(bool stored) override { storedText_ = stored; }
    std::uint8_t version() const override { return header_.version; }
    int codePage() const override { return codePage_; }
    const std::string& codePageSource() const override { return codePageSource_; }
    const std::vector<std::string>& warnings() const override;
    TableLayout layout() const override;
    std::unique_ptr<TableReader> openAnother() const override;
    std::uint64_t recordSlots() const override { return std::min<std::uint64_t>(header_.recordCount, availableRecords_); }
    void readRange(std::uint64_t first, std::uint64_t end) override;
    void addFindingsOf(const TableReader& other) override;
    void addUndecodable(std::size_t index, std::uint64_t values, std::uint32_t firstRecord) override;

private:
    // Opening, in this order.
    void openFile();
    void readHeader();
    std::uint64_t recordsInFile();
    void chooseCodePage();
    void planFields();
    void openMemo();
    void adoptCodePageOfText();
    void adoptUtf8OverLabel();
    void decodeFieldNamesAgain();
    std::string evidenceText();
    void applyContainerNames();

    const unsigned char* recordAt(std::uint64_t index);
    Value textValue(const unsigned char* p, std::size_t n);
    Value unreadable(std::size_t fieldIndex, const unsigned char* p, std::size_t n, bool asText);
    Value memoValue(const FieldPlan& plan, const unsigned char* cell, std::size_t fieldIndex);
    std::string_view memoPiece(std::size_t fieldIndex, std::string_view stored, bool last);
    void memoDone(std::size_t fieldIndex, MemoFile::End end);
    void memoFailed(std::size_t fieldIndex, const std::string& why, bool cutShort);
    [[noreturn]] void fail(const std::string& why, std::int32_t number = 0) const;

    static constexpr std::size_t kNoMemo = SIZE_MAX;

    std::filesystem::path path_;
    std::string tableName_;
    ReadOptions options_;
    bool isContainer_;
    util::CFile file_;
    std::uint64_t fileSize_ = 0;
    TableHeader header_;

    int codePage_ = 0;
    std::string codePageSource_;
    std::unique_ptr<codepage::TextDecoder> decoder_;
    bool guessCodePage_ = false;     // the table names no code page: its text may tell
    bool utf8MayOverrule_ = false;   // its label names a single-byte page, which UTF-8 text overrules
    std::string unguessedNote_;      // said when the text does not tell either

    std::vector<Field> fields_;
    std::vector<FieldPlan> plans_;
    std::uint32_t nullFlagsOffset_ = 0;  // 0: the table has no _NullFlags field

    // Records: the range next() walks and the chunk of it in memory.
    std::uint64_t availableRecords_ = 0;
    std::uint64_t fileRecords_ = 0;      // what the layout tells: padding past the count left out
    std::uint64_t nextIndex_ = 0;
    std::uint64_t rangeEnd_ = UINT64_MAX;  // next() stops here
    std::uint32_t position_ = 0;
    const unsigned char* current_ = nullptr;
    std::vector<unsigned char> buffer_;
    std::uint64_t bufferFirst_ = 0;
    std::uint64_t bufferCount_ = 0;

    bool storedText_ = false;
    std::string scratch_;
    char numberText_[32] = {};  // a scaled integer or a time of day, as text
    std::size_t valueField_ = 0;  // the field value() reads, for counting what its decoding changed

    // Memos: the file, the field whose long memo nextPiece() goes on with, and its split characters.
    std::optional<MemoFile> memo_;
    std::size_t memoField_ = kNoMemo;
    SplitCharacterCarry memoCarry_;
    bool memoUndecodable_ = false;  // the memo being read holds bytes its code page cannot decode
    bool memoImpossible_ = false;   // and states a length shorter than its block header
    std::string memoName_;
    bool memoMissing_ = false;
    bool memoNotRegular_ = false;

    bool containerMissing_ = false;
    bool longNames_ = false;

    std::vector<std::string> notes_;
    TableFindings findings_;
    mutable std::vector<std::string> warningsText_;
};

}  // namespace corvane::dbf

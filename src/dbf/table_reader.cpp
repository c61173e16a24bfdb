#include "dbf/table_reader.h"
#include "util/ascii_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "dbf/byte_order.h"
#include "codepage/code_page_guess.h"
#include "codepage/code_page_ids.h"
#include "dbf/database_container.h"
#include "dbf/memo_file.h"
#include "dbf/sidecar_files.h"
#include "dbf/table_header.h"
#include "codepage/text_decoder.h"
#include "util/c_file.h"
#include "util/utf8_path.h"

namespace corvane::dbf {

namespace {

constexpr std::size_t kReadChunkBytes = 256 << 10;  // stays in the core's cache while its records are formatted
constexpr std::size_t kEvidenceMemosPerRun = 8;
constexpr std::size_t kHeaderLookBeyond = 4096;
constexpr std::size_t kNoMemo = SIZE_MAX;
constexpr std::int64_t kMillisPerDay = 86'400'000;
constexpr std::int64_t kJulianDayOfYearOne = 1'721'426;  // 0001-01-01, proleptic Gregorian

// How the bytes of one field become a value; fixed per field when the table opens.
enum class Decoding : std::uint8_t {
    Text, VarText, Number, IntLe, IntBeSorted, Currency, DoubleLe, DoubleBeSorted, Date, DateTime,
    Timestamp7, Logical, MemoText, MemoBytes, VarBytes, RawBytes,
};

struct FieldPlan {
    Decoding decoding = Decoding::Text;
    std::uint32_t offset = 0;  // in the record, deleted flag included
    std::uint32_t length = 0;
    int nullBit = -1;
    int varLengthBit = -1;
};

std::string hexByte(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// Gregorian calendar date of a Julian day number.
CalendarDate dateFromJulianDay(std::int64_t jd) {
    const std::int64_t a = jd + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    CalendarDate date;
    date.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    date.month = static_cast<int>(m + 3 - 12 * (m / 10));
    date.year = static_cast<int>(100 * b + d - 4800 + m / 10);
    return date;
}

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool isRealDay(int y, int m, int d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    return d <= kDays[m - 1] + (m == 2 && isLeapYear(y) ? 1 : 0);
}

// dBASE 7 stores doubles so that they sort as bytes: big-endian, the sign bit flipped for
// positive numbers and every bit inverted for negative ones.
double sortedDouble(const unsigned char* p) {
    std::uint64_t raw = loadBe64(p);
    raw = (raw & 0x8000'0000'0000'0000ull) ? (raw ^ 0x8000'0000'0000'0000ull) : ~raw;
    double v;
    std::memcpy(&v, &raw, sizeof v);
    return v;
}

bool isBlank(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != 0) return false;
    return true;
}

bool isBlankOrNul(unsigned char c) { return c == ' ' || c == 0; }

// Whether no byte is a blank, a NUL or above 0x7F: the digits of a plain number. Eight bytes at a
// time: a word has none of them exactly when it has no high bit and neither it nor it with every
// blank turned to NUL has a zero byte.
bool isPlainNumberText(const unsigned char* p, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const auto hasZeroByte = [](std::uint64_t w) { return ((w - kOnes) & ~w & kHigh) != 0; };
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if ((w & kHigh) != 0 || hasZeroByte(w) || hasZeroByte(w ^ (kOnes * ' '))) return false;
    }
    for (; n > 0; ++p, --n)
        if (*p >= 0x80 || isBlankOrNul(*p)) return false;
    return true;
}

bool isAllZeroBytes(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

class DbfTableReader final : public TableReader {
public:
    DbfTableReader(const std::filesystem::path& tablePath, const ReadOptions& options, bool isContainer);

    const std::vector<Field>& fields() const override { return fields_; }
    bool next() override;
    Value value(std::size_t index) override;
    bool nextPiece(std::string_view& piece) override;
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
    void readHeader();
    void chooseCodePage();
    void adoptCodePageOfText();
    std::string evidenceText();
    void planFields();
    void openMemo();
    void applyContainerNames();
    const unsigned char* recordAt(std::uint64_t index);
    Value memoValue(const FieldPlan& plan, const unsigned char* cell, std::size_t fieldIndex);
    std::string_view memoPiece(std::size_t fieldIndex, std::string_view stored, bool last);
    void memoFailed(std::size_t fieldIndex, const std::string& why, bool cutShort);
    Value textValue(const unsigned char* p, std::size_t n);
    Value unreadable(std::size_t fieldIndex, const unsigned char* p, std::size_t n, bool asText);
    [[noreturn]] void fail(const std::string& why, std::int32_t number = 0) const;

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
    std::string unguessedNote_;      // said when the text does not tell either
    std::optional<MemoFile> memo_;

    std::vector<Field> fields_;
    std::vector<FieldPlan> plans_;
    std::uint32_t nullFlagsOffset_ = 0;  // 0: the table has no _NullFlags field
    std::uint32_t nullFlagsLength_ = 0;

    std::uint64_t availableRecords_ = 0;
    std::uint64_t nextIndex_ = 0;
    std::uint64_t rangeEnd_ = UINT64_MAX;  // next() stops here
    std::uint32_t position_ = 0;
    const unsigned char* current_ = nullptr;
    std::vector<unsigned char> buffer_;
    std::uint64_t bufferFirst_ = 0;
    std::uint64_t bufferCount_ = 0;

    bool storedText_ = false;
    std::string scratch_;
    std::size_t memoField_ = kNoMemo;  // the field whose long memo nextPiece() goes on with
    std::string memoCarry_;            // bytes of a character split between two pieces
    std::string memoJoined_;
    bool memoUndecodable_ = false;     // the memo being read was counted as holding undecodable bytes

    std::vector<std::string> notes_;
    std::uint64_t extraRecords_ = 0;
    std::uint64_t oddFlagRecords_ = 0;
    std::uint32_t firstOddFlagPosition_ = 0;
    std::uint8_t firstOddFlag_ = 0;
    struct MemoIssues {
        std::uint64_t unended = 0;  // dBASE III memos without their end mark
        std::uint32_t firstUnended = 0;
        std::uint64_t lost = 0;     // salvaged: left empty
        std::uint32_t firstLost = 0;
        std::string firstLostReason;
        std::uint64_t cut = 0;      // salvaged: cut short while being read
        std::uint32_t firstCut = 0;
        std::string firstCutReason;
        std::uint64_t impossible = 0;  // a stated length below the block header, read as it stands
        std::uint32_t firstImpossible = 0;
    };
    std::vector<MemoIssues> memoIssues_;
    std::vector<std::uint64_t> unreadableCounts_;
    std::vector<std::uint32_t> firstUnreadable_;
    // Values of a field changed on the way, and the first record of them.
    struct Tally {
        std::uint64_t values = 0;
        std::uint32_t first = 0;
        void add(std::uint64_t more, std::uint32_t record) {
            if (more == 0) return;
            if (values == 0 || record < first) first = record;
            values += more;
        }
    };
    std::size_t valueField_ = 0;      // the field value() reads, for counting what its decoding changed
    std::vector<Tally> undecodable_;  // bytes the code page cannot decode became U+FFFD
    std::vector<Tally> overlong_;     // varchar length bytes beyond the field
    mutable std::vector<std::string> warningsText_;

    std::string memoName_;
    bool memoMissing_ = false;
    bool memoNotRegular_ = false;
    bool containerMissing_ = false;
    bool longNames_ = false;
};

DbfTableReader::DbfTableReader(const std::filesystem::path& tablePath, const ReadOptions& options, bool isContainer)
    : path_(tablePath), tableName_(displayName(tablePath)), options_(options), isContainer_(isContainer) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path_, ec)) fail("the file does not exist or is not a file");
    fileSize_ = std::filesystem::file_size(path_, ec);
    if (ec) fail("the file size cannot be read");
    file_ = util::openCFile(path_, "rb");
    if (!file_) fail("the file cannot be opened for reading");

    readHeader();
    chooseCodePage();
    planFields();
    openMemo();
    if (guessCodePage_) adoptCodePageOfText();
    if (!isContainer_) applyContainerNames();
}

void DbfTableReader::fail(const std::string& why, std::int32_t number) const {
    throw TableError(tableName_ + ": " + why, number);
}

void DbfTableReader::readHeader() {
    std::vector<unsigned char> bytes(32);
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file_.get());
    // A little more than the header, to see whether field descriptors run on past its stated end.
    const std::size_t needed = headerBytesNeeded(bytes.data(), got) + kHeaderLookBeyond;
    if (needed > got && got == 32) {
        bytes.resize(needed);
        got += std::fread(bytes.data() + 32, 1, needed - 32, file_.get());
    }
    header_ = parseTableHeader(bytes.data(), got, fileSize_, tableName_);
    chooseHeaderLength(header_, fileSize_, [&](std::uint64_t offset) {
        return util::seekTo(file_.get(), offset) ? std::fgetc(file_.get()) : -1;
    }, tableName_);
    notes_ = header_.notes;

    availableRecords_ = (fileSize_ - header_.headerLength) / header_.recordLength;
    if (header_.recordCount > availableRecords_) {
        notes_.push_back("the header counts " + std::to_string(header_.recordCount) + " records but the file holds " +
                         std::to_string(availableRecords_) + " complete ones; those were read");
    }
}

void DbfTableReader::chooseCodePage() {
    const int ansi = options_.ansiCodePage;
    if (options_.codePageOverride) {
        codePage_ = options_.codePageOverride;
        codePageSource_ = "chosen by the user";
    } else {
        int fromCpg = 0;
        const auto stem = util::pathToUtf8(path_.stem());
        if (auto cpg = findFileIgnoringCase(path_.parent_path(), stem + ".cpg")) {
            const std::string text = readSmallFile(*cpg, 256);
            fromCpg = codepage::codePageFromCpgText(text, ansi);
            if (!fromCpg) notes_.push_back(displayName(*cpg) + " names a code page Corvane does not know; it was ignored");
        }
        int fromDriver = 0;
        std::string driverSource;
        bool namesNone = false;
        if (header_.family == TableFamily::DBase7 && !header_.driverName.empty()) {
            fromDriver = codepage::codePageFromDriverName(header_.driverName, ansi);
            driverSource = "language driver " + header_.driverName;
        }
        if (!fromDriver && header_.family != TableFamily::DBase2) {
            fromDriver = codepage::codePageFromLanguageDriver(header_.languageDriver, ansi);
            namesNone = header_.languageDriver == 0;
            driverSource = namesNone ? "Windows code page of your language; language driver 0x00 names none"
                                     : "language driver " + hexByte(header_.languageDriver);
        }
        if (header_.family == TableFamily::DBase2) {
            fromDriver = ansi;
            driverSource = "Windows code page of your language; dBASE II stores none";
            namesNone = true;
        }
        if (fromCpg) {
            codePage_ = fromCpg;
            codePageSource_ = ".cpg file";
            if (fromDriver && fromDriver != fromCpg && header_.languageDriver != 0) {
                codePageSource_ += " (the " + driverSource + " says " + codepage::codePageDisplayName(fromDriver) + ")";
                notes_.push_back("the .cpg file says " + codepage::codePageDisplayName(fromCpg) + " and the " + driverSource +
                                 " says " + codepage::codePageDisplayName(fromDriver) + "; the text was read as " +
                                 codepage::codePageDisplayName(fromCpg));
            }
        } else if (fromDriver) {
            codePage_ = fromDriver;
            codePageSource_ = driverSource;
            guessCodePage_ = namesNone;
        } else {
            // An unknown driver byte: many tools write UTF-8 and mark it with a byte of their own.
            codePage_ = ansi;
            codePageSource_ = "Windows code page of your language; unknown language driver " +
                              hexByte(header_.languageDriver);
            guessCodePage_ = true;
            unguessedNote_ = "the language driver " + hexByte(header_.languageDriver) + " is unknown; text was read as " +
                             codepage::codePageDisplayName(ansi);
        }
    }
    if (!codepage::isSupportedCodePage(codePage_)) {
        notes_.push_back(codepage::codePageDisplayName(codePage_) + " cannot be decoded here; text was read as " +
                         codepage::codePageDisplayName(options_.ansiCodePage));
        codePageSource_ += ", replaced by the ANSI code page";
        codePage_ = options_.ansiCodePage;
    }
    decoder_ = codepage::TextDecoder::create(codePage_);
}

// A table that names no code page is read in the one its text shows, when the text shows one clearly.
void DbfTableReader::adoptCodePageOfText() {
    const int guessed = codepage::guessCodePage(evidenceText(), codePage_);
    if (guessed == 0 || !codepage::isSupportedCodePage(guessed)) {
        if (!unguessedNote_.empty()) notes_.push_back(unguessedNote_);
        return;
    }
    codePage_ = guessed;
    codePageSource_ = "guessed from the text";
    decoder_ = codepage::TextDecoder::create(codePage_);
    std::size_t i = 0;
    for (const auto& raw : header_.fields) {
        if (raw.type == '0') continue;
        fields_[i].name.clear();
        decoder_->decode(raw.rawName, fields_[i++].name);
    }
}

// Field names, then the character values and text memos of records spread over the file, as stored.
// Memos may lie anywhere in their file, so only a few are read per run of records.
std::string DbfTableReader::evidenceText() {
    codepage::TextEvidence evidence;
    for (const auto& raw : header_.fields) evidence.add(raw.rawName);
    const auto runs = codepage::evidenceRecordRuns(availableRecords_, header_.recordLength);
    const bool storedText = storedText_;
    const auto unreadableCounts = unreadableCounts_;
    const auto firstUnreadable = firstUnreadable_;
    const auto memoIssues = memoIssues_;
    const auto undecodable = undecodable_;
    const auto overlong = overlong_;
    storedText_ = true;
    std::vector<unsigned char> records;
    for (const codepage::RecordRun& run : runs) {
        const std::size_t quota = evidence.size() + evidence.limit() / runs.size();
        records.resize(static_cast<std::size_t>(run.count * header_.recordLength));
        const std::uint64_t offset = header_.headerLength + run.first * header_.recordLength;
        const std::size_t got = util::seekTo(file_.get(), offset) ? std::fread(records.data(), 1, records.size(), file_.get()) : 0;
        std::size_t memos = 0;
        for (std::size_t at = 0; at + header_.recordLength <= got && evidence.size() < quota; at += header_.recordLength) {
            current_ = records.data() + at;
            for (std::size_t i = 0; i < plans_.size(); ++i) {
                const Decoding d = plans_[i].decoding;
                if (d == Decoding::Text || d == Decoding::VarText) {
                    evidence.add(value(i).text);
                } else if (d == Decoding::MemoText && memos < kEvidenceMemosPerRun) {
                    try {
                        const std::string_view memo = value(i).text;
                        memos += !memo.empty();
                        evidence.add(memo);
                    } catch (const TableError&) {
                        // a damaged memo is reported when the records are read
                    }
                }
            }
        }
        if (evidence.full()) break;
    }
    current_ = nullptr;
    storedText_ = storedText;
    unreadableCounts_ = unreadableCounts;
    firstUnreadable_ = firstUnreadable;
    memoIssues_ = memoIssues;
    undecodable_ = undecodable;
    overlong_ = overlong;
    return evidence.text();
}

void DbfTableReader::planFields() {
    const bool vfp = header_.family == TableFamily::VisualFoxPro;
    const bool dbase7 = header_.family == TableFamily::DBase7;
    int nextBit = 0;
    for (const auto& raw : header_.fields) {
        if (raw.type == '0') {  // _NullFlags: bookkeeping, never a value of its own
            nullFlagsOffset_ = raw.offset + 1;
            nullFlagsLength_ = raw.length;
            continue;
        }
        Field field;
        field.type = raw.type;
        field.length = raw.length;
        field.decimals = raw.decimals;
        field.flags = raw.flags;
        field.offset = raw.offset;
        scratch_.clear();
        decoder_->decode(raw.rawName, scratch_);
        field.name = scratch_;

        FieldPlan plan;
        plan.offset = raw.offset + 1;
        plan.length = raw.length;
        auto fixed = [&](Decoding d, std::uint32_t size) { return raw.length == size ? d : Decoding::RawBytes; };
        switch (raw.type) {
        case 'C': plan.decoding = Decoding::Text; break;
        case 'V': plan.decoding = vfp ? Decoding::VarText : Decoding::Text; break;
        case 'N':
        case 'F': plan.decoding = Decoding::Number; break;
        case 'I': plan.decoding = fixed(dbase7 ? Decoding::IntBeSorted : Decoding::IntLe, 4); break;
        case '+': plan.decoding = fixed(dbase7 ? Decoding::IntBeSorted : Decoding::IntLe, 4); break;
        case 'Y': plan.decoding = fixed(Decoding::Currency, 8); break;
        case 'O': plan.decoding = fixed(Decoding::DoubleBeSorted, 8); break;
        case 'B': plan.decoding = vfp ? fixed(Decoding::DoubleLe, 8) : Decoding::MemoBytes; break;
        case 'D': plan.decoding = fixed(Decoding::Date, 8); break;
        case 'T': plan.decoding = fixed(Decoding::DateTime, 8); break;
        case '@': plan.decoding = fixed(Decoding::Timestamp7, 8); break;
        case 'L': plan.decoding = Decoding::Logical; break;
        case 'M': plan.decoding = (vfp && (raw.flags & 0x04)) ? Decoding::MemoBytes : Decoding::MemoText; break;
        case 'G':
        case 'P':
        case 'W': plan.decoding = Decoding::MemoBytes; break;
        case 'Q': plan.decoding = vfp ? Decoding::VarBytes : Decoding::RawBytes; break;
        default: plan.decoding = Decoding::RawBytes; break;
        }
        if (plan.decoding == Decoding::RawBytes) {
            notes_.push_back("field " + field.name + " has type '" + std::string(1, raw.type) + "' of length " +
                             std::to_string(raw.length) + ", which Corvane does not read; its bytes were written as hexadecimal");
        }
        if (vfp) {
            // _NullFlags bits go to fields in order: a varchar/varbinary field's length bit first,
            // then the null bit of a nullable field.
            if (raw.type == 'V' || raw.type == 'Q') plan.varLengthBit = nextBit++;
            if (raw.flags & 0x02) plan.nullBit = nextBit++;
        }
        field.nullBit = plan.nullBit;
        field.varLengthBit = plan.varLengthBit;
        fields_.push_back(std::move(field));
        plans_.push_back(plan);
    }
    if (nullFlagsOffset_ == 0) {
        for (std::size_t i = 0; i < plans_.size(); ++i) {
            // Without _NullFlags no bit says the last byte is a length: the whole field is the value.
            if (plans_[i].varLengthBit >= 0) {
                notes_.push_back("field " + fields_[i].name + " is a variable-length field in a table without _NullFlags; "
                                 "its values were written with all " + std::to_string(plans_[i].length) + " stored bytes");
            }
            plans_[i].nullBit = plans_[i].varLengthBit = -1;
            fields_[i].nullBit = fields_[i].varLengthBit = -1;
        }
    } else if (nextBit > static_cast<int>(nullFlagsLength_ * 8)) {
        fail("the _NullFlags field is too short for the table's nullable fields");
    }
    if (fields_.empty()) fail("the table has no fields");
    unreadableCounts_.assign(fields_.size(), 0);
    memoIssues_.assign(fields_.size(), {});
    firstUnreadable_.assign(fields_.size(), 0);
    undecodable_.assign(fields_.size(), {});
    overlong_.assign(fields_.size(), {});
}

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
        if (!options_.salvage) fail(reason);
        notes_.push_back(reason + "; memo fields were left empty");
        return;
    }
    const std::string foundExt = util::asciiLower(util::pathToUtf8(found->extension()));
    try {
        memo_.emplace(*found, foundExt == ".dbt" ? MemoFile::Kind::Dbt : MemoFile::Kind::Fpt, displayName(*found));
    } catch (const TableError& e) {
        if (!options_.salvage) fail(e.what());
        notes_.push_back(std::string(e.what()) + "; memo fields were left empty");
    }
}

void DbfTableReader::applyContainerNames() {
    if (header_.backlink.empty()) return;
    std::string link = header_.backlink;
    std::replace(link.begin(), link.end(), '\\', '/');
    const auto linkPath = util::pathFromUtf8(link);
    const auto folder = path_.parent_path();
    std::optional<std::filesystem::path> container;
    if (linkPath.is_relative() && link.find(':') == std::string::npos)
        container = findFileIgnoringCase(folder / linkPath.parent_path(), util::pathToUtf8(linkPath.filename()));
    if (!container) container = findFileIgnoringCase(folder, util::pathToUtf8(linkPath.filename()));
    containerMissing_ = !container;
    if (!container && options_.allowMissingContainer) return;
    if (!container) {
        fail("Cannot open file " + header_.backlink + ": the table belongs to a database container (.dbc) that is not there",
             kGenericFailureNumber);
    }
    try {
        auto names = readLongFieldNames(*container, util::pathToUtf8(path_.filename()),
                                        util::pathToUtf8(path_.stem()), options_.ansiCodePage);
        if (!names) {
            notes_.push_back("the database container " + displayName(*container) + " does not describe this table; short field names kept");
            return;
        }
        if (names->size() != fields_.size()) {
            notes_.push_back("the database container " + displayName(*container) + " lists " + std::to_string(names->size()) +
                             " fields for this table, not " + std::to_string(fields_.size()) + "; short field names kept");
            return;
        }
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            // The table keeps the first ten characters of a long name, with digits at the end
            // where two names would otherwise clash (contact_type_id, contact_type -> CONTACT_TY, CONTACT_T2).
            std::string shortName = util::asciiLower(fields_[i].name);
            while (!shortName.empty() && shortName.back() >= '0' && shortName.back() <= '9') shortName.pop_back();
            if (util::asciiLower((*names)[i]).compare(0, shortName.size(), shortName) != 0) {
                notes_.push_back("the database container's field names do not match the table's; short field names kept");
                return;
            }
        }
        for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i].name = (*names)[i];
        longNames_ = true;
    } catch (const TableError& e) {
        notes_.push_back(std::string("the database container could not be read (") + e.what() + "); short field names kept");
    }
}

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
            ++extraRecords_;
        }
        ++nextIndex_;
        position_ = static_cast<std::uint32_t>(nextIndex_);
        if (flag == '*') continue;
        if (flag != ' ') {
            if (oddFlagRecords_++ == 0) {
                firstOddFlagPosition_ = position_;
                firstOddFlag_ = flag;
            }
        }
        current_ = rec;
        return true;
    }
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
    if (decoder_->decode(stored, scratch_) != 0) undecodable_[valueField_].add(1, position_);
    v.text = scratch_;
    return v;
}

Value DbfTableReader::unreadable(std::size_t fieldIndex, const unsigned char* p, std::size_t n, bool asText) {
    if (unreadableCounts_[fieldIndex]++ == 0) firstUnreadable_[fieldIndex] = position_;
    if (!asText) {
        Value v;
        v.kind = ValueKind::Bytes;
        v.text = std::string_view(reinterpret_cast<const char*>(p), n);
        return v;
    }
    std::size_t begin = 0, end = n;
    while (begin < end && (p[begin] == ' ' || p[begin] == 0)) ++begin;
    while (end > begin && (p[end - 1] == ' ' || p[end - 1] == 0)) --end;
    return textValue(p + begin, end - begin);
}

Value DbfTableReader::memoValue(const FieldPlan& plan, const unsigned char* cell, std::size_t fieldIndex) {
    Value v;
    memoField_ = kNoMemo;
    memoUndecodable_ = false;
    std::uint32_t block = 0;
    if (plan.length == 4) {
        block = loadLe32(cell);
    } else {
        std::uint64_t number = 0;
        bool digits = false;
        for (std::uint32_t i = 0; i < plan.length; ++i) {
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
            std::uint32_t begin = 0, last = plan.length;
            while (begin < last && isBlankOrNul(cell[begin])) ++begin;
            while (last > begin && isBlankOrNul(cell[last - 1])) --last;
            memoFailed(fieldIndex,
                       "memo pointer \"" + std::string(reinterpret_cast<const char*>(cell) + begin, last - begin) +
                           "\" is not a block number",
                       false);
            return v;
        }
        if (!digits) return v;
        block = static_cast<std::uint32_t>(number);
    }
    if (block == 0) return v;
    MemoIssues& issues = memoIssues_[fieldIndex];
    if (!memo_) {  // missing, salvaged
        if (issues.lost++ == 0) issues.firstLost = position_;
        return v;
    }
    std::string_view stored;
    MemoFile::End end;
    const std::uint64_t impossibleBefore = memo_->impossibleLengths();
    try {
        end = memo_->read(block, stored);
    } catch (const TableError& e) {
        memoFailed(fieldIndex, e.what(), false);
        return v;
    }
    if (memo_->impossibleLengths() != impossibleBefore && issues.impossible++ == 0) issues.firstImpossible = position_;
    if (end == MemoFile::End::EndOfFile && issues.unended++ == 0) issues.firstUnended = position_;
    v.continues = end == MemoFile::End::More;
    if (v.continues) {
        memoField_ = fieldIndex;
        memoCarry_.clear();
    }
    v.kind = plan.decoding == Decoding::MemoBytes ? ValueKind::Bytes : ValueKind::Text;
    v.text = memoPiece(fieldIndex, stored, !v.continues);
    return v;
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
        memoFailed(fieldIndex, e.what(), true);
        return false;
    }
    if (end != MemoFile::End::More) {
        memoField_ = kNoMemo;
        MemoIssues& issues = memoIssues_[fieldIndex];
        if (end == MemoFile::End::EndOfFile && issues.unended++ == 0) issues.firstUnended = position_;
    }
    piece = memoPiece(fieldIndex, stored, memoField_ == kNoMemo);
    return true;
}

namespace {

// Of `bytes`, which start at a character of `codePage`, the length that ends at one too: a character
// split by the end of a memo's piece waits for the next piece.
std::size_t wholeCharacters(int codePage, std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (codePage == codepage::kUtf8CodePage) {
        // The last character that starts within the last four bytes, when it needs more than are left.
        for (std::size_t back = 1; back <= std::min<std::size_t>(4, n); ++back) {
            const unsigned char c = p[n - back];
            if ((c & 0xC0) == 0x80) continue;
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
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

}  // namespace

// A memo's text or bytes as the reader hands them out. Decoded text of a long memo keeps a character
// that the end of a piece splits for the next piece.
std::string_view DbfTableReader::memoPiece(std::size_t fieldIndex, std::string_view stored, bool last) {
    if (plans_[fieldIndex].decoding == Decoding::MemoBytes || storedText_) return stored;
    const bool split = !last || !memoCarry_.empty();
    if (split && (codePage_ == codepage::kUtf8CodePage || codepage::isMultiByteCodePage(codePage_))) {
        memoJoined_.assign(memoCarry_);
        memoJoined_.append(stored);
        const std::size_t whole = last ? memoJoined_.size() : wholeCharacters(codePage_, memoJoined_);
        memoCarry_.assign(memoJoined_, whole);
        stored = std::string_view(memoJoined_).substr(0, whole);
    }
    // A memo counts once, however many of its pieces hold such bytes.
    scratch_.clear();
    if (decoder_->decode(stored, scratch_) != 0 && !memoUndecodable_) {
        undecodable_[fieldIndex].add(1, position_);
        memoUndecodable_ = true;
    }
    return scratch_;
}

// A memo that cannot be read fails the table, naming the record and field; salvaged, it is left
// empty (or, when it fails part way, cut short) and counted.
void DbfTableReader::memoFailed(std::size_t fieldIndex, const std::string& why, bool cutShort) {
    if (!options_.salvage)
        fail(why + " (field " + fields_[fieldIndex].name + ", record " + std::to_string(position_) + ")");
    MemoIssues& issues = memoIssues_[fieldIndex];
    std::uint64_t& count = cutShort ? issues.cut : issues.lost;
    if (count++ == 0) {
        (cutShort ? issues.firstCut : issues.firstLost) = position_;
        (cutShort ? issues.firstCutReason : issues.firstLostReason) = why;
    }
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
    if (plan.nullBit >= 0) {
        const unsigned char flags = current_[nullFlagsOffset_ + static_cast<unsigned>(plan.nullBit) / 8];
        if (flags & (1u << (plan.nullBit % 8))) return v;
    }
    switch (plan.decoding) {
    case Decoding::Text:
        return textValue(p, plan.length);
    case Decoding::VarText:
    case Decoding::VarBytes: {
        std::size_t n = plan.length;
        if (plan.varLengthBit >= 0) {
            const unsigned char flags = current_[nullFlagsOffset_ + static_cast<unsigned>(plan.varLengthBit) / 8];
            if (flags & (1u << (plan.varLengthBit % 8))) {
                n = p[plan.length - 1];
                if (n > plan.length - 1) {  // damaged: every byte the field can hold is written
                    n = plan.length - 1;
                    overlong_[index].add(1, position_);
                }
            }
        }
        if (plan.decoding == Decoding::VarText) return textValue(p, n);
        v.kind = ValueKind::Bytes;
        v.text = std::string_view(reinterpret_cast<const char*>(p), n);
        return v;
    }
    case Decoding::Number: {
        // Usually right-aligned digits after blanks: a view into the record, no copy.
        std::uint32_t begin = 0, last = plan.length;
        while (begin < last && isBlankOrNul(p[begin])) ++begin;
        if (begin == last) return v;
        while (isBlankOrNul(p[last - 1])) --last;
        if (isPlainNumberText(p + begin, last - begin)) {
            v.kind = ValueKind::Number;
            v.text = std::string_view(reinterpret_cast<const char*>(p + begin), last - begin);
            return v;
        }
        // Not a plain number: written as stored, trimmed, never joined into another number.
        return textValue(p + begin, last - begin);
    }
    case Decoding::IntLe:
        v.kind = ValueKind::Integer;
        v.integer = static_cast<std::int32_t>(loadLe32(p));
        return v;
    case Decoding::IntBeSorted:
        v.kind = ValueKind::Integer;
        v.integer = static_cast<std::int32_t>(loadBe32(p) ^ 0x8000'0000u);
        return v;
    case Decoding::Currency:
        v.kind = ValueKind::Currency;
        v.integer = static_cast<std::int64_t>(loadLe64(p));
        return v;
    case Decoding::DoubleLe: {
        const std::uint64_t raw = loadLe64(p);
        v.kind = ValueKind::Double;
        std::memcpy(&v.real, &raw, sizeof v.real);
        return v;
    }
    case Decoding::DoubleBeSorted:
        if (isAllZeroBytes(p, 8)) return v;
        v.kind = ValueKind::Double;
        v.real = sortedDouble(p);
        return v;
    case Decoding::Date: {
        bool empty = true;
        for (int i = 0; i < 8; ++i) empty = empty && (p[i] == ' ' || p[i] == '0' || p[i] == 0);
        if (empty) return v;
        int parts[8];
        for (int i = 0; i < 8; ++i) {
            if (p[i] < '0' || p[i] > '9') return unreadable(index, p, 8, true);
            parts[i] = p[i] - '0';
        }
        const int y = parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3];
        const int m = parts[4] * 10 + parts[5];
        const int d = parts[6] * 10 + parts[7];
        if (!isRealDay(y, m, d)) return unreadable(index, p, 8, true);
        v.kind = ValueKind::Date;
        v.date = {y, m, d};
        return v;
    }
    case Decoding::DateTime:
    case Decoding::Timestamp7: {
        std::int64_t day = 0;
        std::int64_t ms = 0;
        if (plan.decoding == Decoding::DateTime) {
            if (isBlank(p, 8)) return v;
            day = static_cast<std::int32_t>(loadLe32(p));
            ms = static_cast<std::int32_t>(loadLe32(p + 4));
            if (day == 0) return v;
        } else {
            if (isAllZeroBytes(p, 8)) return v;
            // A plain big-endian double; writers that store it like 'O' set the top bit, and a real
            // date-time is never negative, so the bit is cleared either way.
            const std::uint64_t raw = loadBe64(p) & ~0x8000'0000'0000'0000ull;
            double total;
            std::memcpy(&total, &raw, sizeof total);
            if (total == 0) return v;
            if (!std::isfinite(total) || total < 0 || total > 4.0e14) return unreadable(index, p, 8, false);
            const auto whole = static_cast<std::int64_t>(std::floor(total));
            day = whole / kMillisPerDay + kJulianDayOfYearOne - 1;
            ms = whole % kMillisPerDay;
        }
        ms = (ms + 500) / 1000 * 1000;  // stored times drift by a millisecond; show the second meant
        day += ms >= 0 ? ms / kMillisPerDay : (ms - kMillisPerDay + 1) / kMillisPerDay;
        ms -= (ms >= 0 ? ms / kMillisPerDay : (ms - kMillisPerDay + 1) / kMillisPerDay) * kMillisPerDay;
        const CalendarDate date = dateFromJulianDay(day);
        if (day < kJulianDayOfYearOne || !isRealDay(date.year, date.month, date.day)) return unreadable(index, p, 8, false);
        v.kind = ValueKind::DateTime;
        v.date = date;
        v.milliseconds = static_cast<std::int32_t>(ms);
        return v;
    }
    case Decoding::Logical: {
        // Some writers make logical fields wider than one byte: the first byte that is not blank counts.
        std::uint32_t at = 0;
        while (at + 1 < plan.length && (p[at] == ' ' || p[at] == 0)) ++at;
        switch (p[at]) {
        case 'T': case 't': case 'Y': case 'y':
            v.kind = ValueKind::Logical;
            v.logical = true;
            return v;
        case 'F': case 'f': case 'N': case 'n':
            v.kind = ValueKind::Logical;
            v.logical = false;
            return v;
        default:
            return v;
        }
    }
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

const std::vector<std::string>& DbfTableReader::warnings() const {
    warningsText_ = notes_;
    if (extraRecords_) {
        warningsText_.push_back("the header counts " + std::to_string(header_.recordCount) + " records but " +
                                std::to_string(extraRecords_) + " more follow; they were read too");
    }
    if (oddFlagRecords_) {
        warningsText_.push_back(std::to_string(oddFlagRecords_) + " record(s) carry the unusual deleted-flag byte " +
                                hexByte(firstOddFlag_) + " (first: record " + std::to_string(firstOddFlagPosition_) +
                                "); they were converted");
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (!unreadableCounts_[i]) continue;
        const bool date = plans_[i].decoding == Decoding::Date;
        warningsText_.push_back("field " + fields_[i].name + ": " + std::to_string(unreadableCounts_[i]) +
                                (date ? " value(s) are not real dates and were written as stored"
                                      : " value(s) could not be read and were written as hexadecimal") +
                                " (first: record " + std::to_string(firstUnreadable_[i]) + ")");
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (const Tally& t = undecodable_[i]; t.values) {
            warningsText_.push_back("field " + fields_[i].name + ": " + std::to_string(t.values) + " value(s) hold bytes that " +
                                    codepage::codePageDisplayName(codePage_) + " cannot decode, written as U+FFFD (first: record " +
                                    std::to_string(t.first) + "); another source code page may read them");
        }
        if (const Tally& t = overlong_[i]; t.values) {
            warningsText_.push_back("field " + fields_[i].name + ": " + std::to_string(t.values) +
                                    " value(s) have a length byte beyond the field's " + std::to_string(fields_[i].length - 1) +
                                    " bytes and were written whole (first: record " + std::to_string(t.first) + ")");
        }
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const MemoIssues& m = memoIssues_[i];
        if (m.unended) {
            warningsText_.push_back("field " + fields_[i].name + ": " + std::to_string(m.unended) +
                                    " memo(s) have no end mark and were read to the end of the memo file (first: record " +
                                    std::to_string(m.firstUnended) + ")");
        }
        if (m.lost) {
            warningsText_.push_back(std::to_string(m.lost) + " memo(s) of field " + fields_[i].name +
                                    " could not be read and were left empty (first: record " + std::to_string(m.firstLost) +
                                    (m.firstLostReason.empty() ? "" : ", " + m.firstLostReason) + ")");
        }
        if (m.cut) {
            warningsText_.push_back(std::to_string(m.cut) + " memo(s) of field " + fields_[i].name +
                                    " could not be read to their end and were cut short (first: record " +
                                    std::to_string(m.firstCut) + ", " + m.firstCutReason + ")");
        }
        if (m.impossible) {
            warningsText_.push_back("field " + fields_[i].name + ": " + std::to_string(m.impossible) +
                                    " memo(s) state a length shorter than their block header; they were read with "
                                    "that length as the length of their text (first: record " +
                                    std::to_string(m.firstImpossible) + ")");
        }
    }
    return warningsText_;
}

TableLayout DbfTableReader::layout() const {
    TableLayout layout;
    layout.headerRecords = header_.recordCount;
    layout.fileRecords = availableRecords_;
    layout.headerLength = header_.headerLength;
    layout.recordLength = header_.recordLength;
    layout.memoFile = memoName_;
    layout.memoMissing = memoMissing_;
    layout.memoNotRegular = memoNotRegular_;
    layout.container = header_.backlink;
    layout.containerMissing = containerMissing_;
    layout.longNamesFromContainer = longNames_;
    return layout;
}

std::unique_ptr<TableReader> DbfTableReader::openAnother() const {
    // The code page is taken as settled, so the other reader never guesses it differently, and the
    // container is not read again: the names come from here.
    ReadOptions options = options_;
    options.codePageOverride = codePage_;
    auto other = std::make_unique<DbfTableReader>(path_, options, true);
    other->fields_ = fields_;
    other->storedText_ = storedText_;
    return other;
}

void DbfTableReader::readRange(std::uint64_t first, std::uint64_t end) {
    current_ = nullptr;
    nextIndex_ = first;
    rangeEnd_ = end;
}

void DbfTableReader::addFindingsOf(const TableReader& other) {
    const auto& o = dynamic_cast<const DbfTableReader&>(other);
    // Counts add up; of two first occurrences the earlier record is the first.
    auto earlier = [](std::uint32_t a, std::uint32_t b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); };
    extraRecords_ += o.extraRecords_;
    if (o.oddFlagRecords_ && (oddFlagRecords_ == 0 || o.firstOddFlagPosition_ < firstOddFlagPosition_)) {
        firstOddFlagPosition_ = o.firstOddFlagPosition_;
        firstOddFlag_ = o.firstOddFlag_;
    }
    oddFlagRecords_ += o.oddFlagRecords_;
    for (std::size_t i = 0; i < unreadableCounts_.size(); ++i) {
        unreadableCounts_[i] += o.unreadableCounts_[i];
        firstUnreadable_[i] = earlier(firstUnreadable_[i], o.firstUnreadable_[i]);
        undecodable_[i].add(o.undecodable_[i].values, o.undecodable_[i].first);
        overlong_[i].add(o.overlong_[i].values, o.overlong_[i].first);
    }
    for (std::size_t i = 0; i < memoIssues_.size(); ++i) {
        MemoIssues& mine = memoIssues_[i];
        const MemoIssues& theirs = o.memoIssues_[i];
        mine.unended += theirs.unended;
        mine.firstUnended = earlier(mine.firstUnended, theirs.firstUnended);
        if (theirs.lost && (mine.lost == 0 || theirs.firstLost < mine.firstLost)) {
            mine.firstLost = theirs.firstLost;
            mine.firstLostReason = theirs.firstLostReason;
        }
        mine.lost += theirs.lost;
        if (theirs.cut && (mine.cut == 0 || theirs.firstCut < mine.firstCut)) {
            mine.firstCut = theirs.firstCut;
            mine.firstCutReason = theirs.firstCutReason;
        }
        mine.cut += theirs.cut;
        mine.impossible += theirs.impossible;
        mine.firstImpossible = earlier(mine.firstImpossible, theirs.firstImpossible);
    }
}

void DbfTableReader::addUndecodable(std::size_t index, std::uint64_t values, std::uint32_t firstRecord) {
    undecodable_[index].add(values, firstRecord);
}

}  // namespace

std::unique_ptr<TableReader> TableReader::open(const std::filesystem::path& tablePath, const ReadOptions& options) {
    // A database container is itself a table; reading it never looks for a container of its own.
    const bool isContainer = util::asciiLower(util::pathToUtf8(tablePath.extension())) == ".dbc";
    return std::make_unique<DbfTableReader>(tablePath, options, isContainer);
}

std::unique_ptr<TableReader> TableReader::openContainer(const std::filesystem::path& containerPath,
                                                        const ReadOptions& options) {
    return std::make_unique<DbfTableReader>(containerPath, options, true);
}

}  // namespace corvane::dbf

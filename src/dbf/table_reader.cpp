#include "dbf/table_reader_impl.h"

#include <algorithm>
#include <cstdio>

#include "codepage/code_page_guess.h"
#include "codepage/code_page_ids.h"
#include "dbf/code_page_choice.h"
#include "dbf/database_container.h"
#include "dbf/sidecar_files.h"
#include "util/ascii_text.h"
#include "util/utf8_path.h"

// Opening a table, describing it, and the readers of one table on several threads.
namespace corvane::dbf {

namespace {

constexpr std::size_t kEvidenceMemosPerRun = 8;
constexpr std::size_t kHeaderLookBeyond = 4096;
constexpr std::uint64_t kRecordsLookedAtBeyondCount = 4096;
constexpr std::size_t kUtf8OverLabelCharacters = 3;  // "many": a stray pair of bytes is no evidence

}  // namespace

DbfTableReader::DbfTableReader(const std::filesystem::path& tablePath, const ReadOptions& options, bool isContainer)
    : path_(tablePath), tableName_(displayName(tablePath)), options_(options), isContainer_(isContainer) {
    openFile();
    readHeader();
    chooseCodePage();
    planFields();
    openMemo();
    if (guessCodePage_) adoptCodePageOfText();
    if (utf8MayOverrule_ && !isContainer_) adoptUtf8OverLabel();
    if (!isContainer_) applyContainerNames();
}

void DbfTableReader::fail(const std::string& why, std::int32_t number) const {
    throw TableError(tableName_ + ": " + why, number);
}

void DbfTableReader::openFile() {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path_, ec)) fail("the file does not exist or is not a file");
    fileSize_ = std::filesystem::file_size(path_, ec);
    if (ec) fail("the file size cannot be read");
    file_ = util::openCFile(path_, "rb");
    if (!file_) fail("the file cannot be opened for reading");
}

// The header, where the records start, and how many of them the file holds.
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
    fileRecords_ = recordsInFile();
}

// The records the file holds: the header's count where the file is that long, then, as reading goes
// on past the count, only records whose deleted flag reads right (dBASE II pads its files with the
// end mark and the remains of old records). Past a few thousand such records the rest are taken too.
std::uint64_t DbfTableReader::recordsInFile() {
    std::uint64_t records = std::min<std::uint64_t>(header_.recordCount, availableRecords_);
    const std::uint64_t lookedAt = std::min(availableRecords_, records + kRecordsLookedAtBeyondCount);
    for (; records < lookedAt; ++records) {
        const std::uint64_t offset = header_.headerLength + records * header_.recordLength;
        const int flag = util::seekTo(file_.get(), offset) ? std::fgetc(file_.get()) : -1;
        if (flag != ' ' && flag != '*') return records;
    }
    return records == lookedAt ? availableRecords_ : records;
}

void DbfTableReader::chooseCodePage() {
    CodePageChoice choice = dbf::chooseCodePage(header_, path_, options_);
    codePage_ = choice.codePage;
    codePageSource_ = std::move(choice.source);
    guessCodePage_ = choice.guess;
    utf8MayOverrule_ = choice.utf8MayOverrule;
    unguessedNote_ = std::move(choice.unguessedNote);
    notes_.insert(notes_.end(), choice.notes.begin(), choice.notes.end());
    decoder_ = codepage::TextDecoder::create(codePage_);
}

void DbfTableReader::planFields() {
    FieldPlans planned = dbf::planFields(header_, *decoder_, tableName_);
    fields_ = std::move(planned.fields);
    plans_ = std::move(planned.plans);
    nullFlagsOffset_ = planned.nullFlagsOffset;
    notes_.insert(notes_.end(), planned.notes.begin(), planned.notes.end());
    findings_.fields.assign(fields_.size(), {});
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
    decodeFieldNamesAgain();
}

// UTF-8 beats a single-byte label when the text is UTF-8 beyond doubt, with a warning that names
// the label and how to follow it.
void DbfTableReader::adoptUtf8OverLabel() {
    if (!codepage::isUtf8Evidence(evidenceText(), kUtf8OverLabelCharacters)) return;
    const std::string label = codepage::codePageDisplayName(codePage_);
    notes_.push_back("the " + codePageSource_ + " says " + label + ", but the text is UTF-8 and was read so; -s cp" +
                     std::to_string(codePage_) + " reads it as " + label);
    codePageSource_ = "the text is UTF-8; the " + codePageSource_ + " says " + label;
    codePage_ = codepage::kUtf8CodePage;
    decodeFieldNamesAgain();
}

void DbfTableReader::decodeFieldNamesAgain() {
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
    const TableFindings findings = findings_;  // what reading the evidence finds is found again later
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
    findings_ = findings;
    return evidence.text();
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
    if (!container && options_.salvage) {
        notes_.push_back("the database container " + header_.backlink + " is missing; the table was read with its short field names");
        return;
    }
    if (!container) {
        fail("Cannot open file " + header_.backlink + ": the table belongs to a database container (.dbc) that is not there; "
             "--salvage converts it with its short field names",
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

const std::vector<std::string>& DbfTableReader::warnings() const {
    warningsText_ = findings_.warnings(notes_, fields_, plans_, header_.recordCount, codepage::codePageDisplayName(codePage_));
    return warningsText_;
}

TableLayout DbfTableReader::layout() const {
    TableLayout layout;
    layout.headerRecords = header_.recordCount;
    layout.fileRecords = fileRecords_;
    layout.lastUpdate = header_.lastUpdate;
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

void DbfTableReader::addFindingsOf(const TableReader& other) {
    findings_.add(dynamic_cast<const DbfTableReader&>(other).findings_);
}

void DbfTableReader::addUndecodable(std::size_t index, std::uint64_t values, std::uint32_t firstRecord) {
    findings_.fields[index].undecodable.add(values, firstRecord);
}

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

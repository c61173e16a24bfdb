#include "dbf/table_header.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <utility>
#include <string_view>

#include "dbf/byte_order.h"

namespace corvane::dbf {

namespace {

constexpr std::size_t kDBase2HeaderLength = 521;  // 8 bytes, 32 descriptors of 16, terminator
constexpr std::size_t kBacklinkLength = 263;

[[noreturn]] void fail(const std::string& tableName, const std::string& why) {
    throw TableError(tableName + ": " + why);
}

bool isKnownVersion(std::uint8_t version) {
    switch (version) {
    case 0x02:  // dBASE II
    case 0x03:  // dBASE III/IV/5, FoxBASE, FoxPro without memo
    case 0x83:  // dBASE III with memo
    case 0x8B:  // dBASE IV with memo
    case 0xCB:  // dBASE IV SQL table with memo
    case 0x43:  // dBASE IV SQL system file
    case 0x63:  // dBASE IV SQL table
    case 0x7B:  // dBASE IV with memo
    case 0xFB:  // FoxBASE with memo
    case 0xF5:  // FoxPro 2 with memo
    case 0x04:  // dBASE 7
    case 0x8C:  // dBASE 7 with memo
    case 0x30:  // Visual FoxPro
    case 0x31:  // Visual FoxPro with autoincrement
    case 0x32:  // Visual FoxPro with varchar/varbinary
        return true;
    default:
        return false;
    }
}

std::string nameUpToNul(const unsigned char* p, std::size_t max) {
    std::size_t n = 0;
    while (n < max && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::uint64_t sumOfLengths(const std::vector<RawField>& fields) {
    std::uint64_t sum = 0;
    for (const auto& f : fields) sum += f.length;
    return sum;
}

// A field descriptor as writers make them: a name of printable bytes, a known type letter, a width.
bool looksLikeDescriptor(const unsigned char* d, std::size_t typeAt, std::size_t widthAt) {
    static constexpr std::string_view kTypes = "CNFDLMGPBIYTVQW0+@O=^";
    if (d[0] < 0x21 || d[0] >= 0x7F) return false;
    return kTypes.find(static_cast<char>(d[typeAt])) != std::string_view::npos && d[widthAt] != 0;
}

// Whether the file's size confirms records of `length` bytes: the header's count of them, then at
// most the end mark.
bool sizeConfirms(std::uint64_t length, std::uint32_t recordCount, std::uint64_t dataBytes) {
    const std::uint64_t records = std::uint64_t{recordCount} * length;
    return recordCount > 0 && dataBytes >= records && dataBytes - records <= 1;
}

// Settles the record length when the header's value and the field widths disagree: the layout the
// file size confirms is read, with a note; a table that no layout fits fails.
void chooseRecordLayout(TableHeader& h, std::uint64_t fileSize, const std::string& tableName) {
    const std::uint64_t plain = sumOfLengths(h.fields);
    // Character fields over 255 bytes keep the high byte of their length in the decimal count
    // (FoxPro, Clipper): read it so only when that makes the widths agree with a record length.
    std::uint64_t wide = 0;
    for (const auto& f : h.fields) wide += f.type == 'C' ? f.length + (std::uint32_t{f.decimals} << 8) : f.length;
    auto applyWide = [&] {
        for (auto& f : h.fields) {
            if (f.type == 'C' && f.decimals) {
                f.length += std::uint32_t{f.decimals} << 8;
                f.decimals = 0;
            }
        }
    };
    const std::uint64_t stated = h.recordLength;
    if (plain + 1 == stated) return;
    if (wide + 1 == stated) {
        applyWide();
        return;
    }
    const std::uint64_t dataBytes = fileSize - h.headerLength;
    const bool fieldsFitStated = plain + 1 < stated;
    auto follow = [&](std::uint64_t length) {
        h.notes.push_back("the header gives a record length of " + std::to_string(stated) + " bytes, but the fields and the file size show records of " +
                          std::to_string(length) + " bytes; they were read so");
        h.recordLength = static_cast<std::uint32_t>(length);
    };
    auto keepStated = [&] {
        h.notes.push_back(std::to_string(stated - 1 - plain) + " unused bytes at the end of every record");
    };
    if (fieldsFitStated && sizeConfirms(stated, h.recordCount, dataBytes)) {
        keepStated();
    } else if (sizeConfirms(plain + 1, h.recordCount, dataBytes)) {
        follow(plain + 1);
    } else if (wide != plain && sizeConfirms(wide + 1, h.recordCount, dataBytes)) {
        applyWide();
        follow(wide + 1);
    } else if (fieldsFitStated && (h.recordCount == 0 || dataBytes >= stated)) {
        keepStated();  // the count may be wrong: the records are read as far as the file goes
    } else {
        fail(tableName, "the header gives a record length of " + std::to_string(stated) + " bytes and the fields need " +
                            std::to_string(plain + 1) + "; the file size confirms neither");
    }
}

constexpr std::uint64_t kFlagSamples = 32;
constexpr std::uint32_t kHeaderLengthSlack = 8;  // bytes either side of the stated length tried

bool isDeletedFlag(int byte) { return byte == ' ' || byte == '*'; }

// The date of the last change: a year since 1900, a month and a day. Writers that stored the year's
// last two digits only give years before 1980, when no xBase table was written: those are 2000 on.
CalendarDate lastUpdateDate(std::uint8_t year, std::uint8_t month, std::uint8_t day) {
    int y = 1900 + year;
    if (y < 1980) y += 100;
    if (month < 1 || month > 12 || day < 1 || day > 31) return {};
    const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > days[month - 1]) return {};
    return {y, month, day};
}

// How many of the records sampled over the file, when they start at `headerLength`, have a deleted
// flag that reads right, and how many were sampled. Past the header's count may lie garbage, so
// only counted records are sampled; the first one always is.
std::pair<std::uint64_t, std::uint64_t> flagsReadingRight(const TableHeader& h, std::uint64_t headerLength,
                                                          std::uint64_t fileSize, const FileByteAt& byteAt) {
    if (headerLength >= fileSize) return {0, 0};
    const std::uint64_t records = std::min<std::uint64_t>(h.recordCount, (fileSize - headerLength) / h.recordLength);
    const std::uint64_t samples = std::min(records, kFlagSamples);
    std::uint64_t right = 0;
    for (std::uint64_t k = 0; k < samples; ++k) {
        const std::uint64_t index = samples > 1 ? k * (records - 1) / (samples - 1) : 0;
        right += isDeletedFlag(byteAt(headerLength + index * h.recordLength));
    }
    return {right, samples};
}

// Whether records starting at `headerLength` fill the file: the header's count of them, or else
// whole records, then at most the end mark.
bool sizeFits(const TableHeader& h, std::uint64_t headerLength, std::uint64_t fileSize) {
    if (headerLength >= fileSize) return false;
    const std::uint64_t dataBytes = fileSize - headerLength;
    return sizeConfirms(h.recordLength, h.recordCount, dataBytes) || dataBytes % h.recordLength <= 1;
}

}  // namespace

void chooseHeaderLength(TableHeader& h, std::uint64_t fileSize, const FileByteAt& byteAt, const std::string& tableName) {
    if (h.family == TableFamily::DBase2 || h.recordCount == 0 || h.recordLength == 0) return;
    const std::uint64_t stated = h.headerLength;
    const auto [right, sampled] = flagsReadingRight(h, stated, fileSize, byteAt);
    if (sampled == 0 || 2 * right >= sampled) return;

    // What the descriptors imply: their count, then the terminator's place; Visual FoxPro adds the
    // backlink area. Records never start inside the descriptors.
    const std::uint64_t extra = h.family == TableFamily::VisualFoxPro ? kBacklinkLength : 0;
    const std::uint64_t start = h.family == TableFamily::DBase7 ? 68 : 32;
    const std::uint64_t size = h.family == TableFamily::DBase7 ? 48 : 32;
    std::vector<std::uint64_t> candidates = {start + size * h.fields.size() + 1 + extra};
    if (h.terminated) candidates.push_back(std::uint64_t{h.descriptorsEnd} + 1 + extra);
    const std::size_t implied = candidates.size();
    const bool statedFits = sizeFits(h, stated, fileSize);
    // Without the file size's word for the stated length, a writer's slip of a few bytes is looked
    // for too; the header's record count must then confirm it, as a blank column may pass for flags.
    if (!statedFits) {
        for (std::uint32_t d = 1; d <= kHeaderLengthSlack; ++d) {
            candidates.push_back(stated + d);
            if (stated > d) candidates.push_back(stated - d);
        }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::uint64_t candidate = candidates[i];
        if (candidate == stated || candidate > 0xFFFF || candidate <= h.descriptorsEnd || candidate >= fileSize) continue;
        if (i < implied ? !sizeFits(h, candidate, fileSize)
                        : !sizeConfirms(h.recordLength, h.recordCount, fileSize - candidate))
            continue;
        const auto [good, samples] = flagsReadingRight(h, candidate, fileSize, byteAt);
        if (samples == 0 || good != samples) continue;
        h.notes.push_back("the header gives a header length of " + std::to_string(stated) +
                          " bytes, but the field descriptors and the records' deleted flags show a header of " +
                          std::to_string(candidate) + " bytes; the records were read from there");
        h.headerLength = static_cast<std::uint32_t>(candidate);
        return;
    }
    if (statedFits) return;  // the flags are odd, but the layout is the one the file holds
    fail(tableName, "the header gives a header length of " + std::to_string(stated) + " bytes, but the records there have no deleted flags (" +
                        std::to_string(sampled - right) + " of " + std::to_string(sampled) +
                        " sampled) and no other header length fits the fields and the file size");
}

bool isVisualFoxPro(std::uint8_t version) {
    return familyOf(version) == TableFamily::VisualFoxPro;
}

std::size_t headerBytesNeeded(const unsigned char* bytes, std::size_t available) {
    if (available < 1) return 32;
    if (bytes[0] == 0x02) return kDBase2HeaderLength;
    if (available < 12) return 32;
    return std::max<std::size_t>(32, loadLe16(bytes + 8));
}

TableHeader parseTableHeader(const unsigned char* bytes, std::size_t available, std::uint64_t fileSize,
                             const std::string& tableName) {
    if (available == 0) fail(tableName, "the file is empty");
    TableHeader h;
    h.version = bytes[0];
    if (!isKnownVersion(h.version))
        fail(tableName, "not a dBASE or FoxPro table (unknown version byte " + hexByte(h.version) + ")");
    h.family = familyOf(h.version);

    std::size_t descriptorStart = 32;
    std::size_t descriptorSize = 32;
    std::size_t descriptorsEnd = 0;  // where descriptors may run to at most
    if (h.family == TableFamily::DBase2) {
        if (available < kDBase2HeaderLength) fail(tableName, "the header does not fit the file");
        h.recordCount = loadLe16(bytes + 1);
        h.recordLength = loadLe16(bytes + 6);
        h.lastUpdate = lastUpdateDate(bytes[5], bytes[3], bytes[4]);
        h.headerLength = kDBase2HeaderLength;
        descriptorStart = 8;
        descriptorSize = 16;
        descriptorsEnd = kDBase2HeaderLength - 1;
    } else {
        if (available < 32) fail(tableName, "the header does not fit the file");
        h.recordCount = loadLe32(bytes + 4);
        h.headerLength = loadLe16(bytes + 8);
        h.recordLength = loadLe16(bytes + 10);
        h.languageDriver = bytes[29];
        h.lastUpdate = lastUpdateDate(bytes[1], bytes[2], bytes[3]);
        if (h.family == TableFamily::DBase7) {
            descriptorStart = 68;
            descriptorSize = 48;
            if (available >= 64) h.driverName = nameUpToNul(bytes + 32, 32);
        }
        descriptorsEnd = h.headerLength;
    }
    if (h.headerLength > fileSize || h.headerLength > available || h.headerLength < descriptorStart + 1)
        fail(tableName, "the header does not fit the file (header length " + std::to_string(h.headerLength) +
                            ", file size " + std::to_string(fileSize) + ")");

    // Descriptors run to the 0x0D terminator; a missing terminator ends them at the header's end.
    std::size_t pos = descriptorStart;
    while (pos + descriptorSize <= descriptorsEnd && bytes[pos] != 0x0D && bytes[pos] != 0x00) {
        const unsigned char* d = bytes + pos;
        RawField f;
        if (h.family == TableFamily::DBase2) {
            f.rawName = nameUpToNul(d, 11);
            f.type = static_cast<char>(d[11]);
            f.length = d[12];
            f.decimals = d[15];
        } else if (h.family == TableFamily::DBase7) {
            f.rawName = nameUpToNul(d, 32);
            f.type = static_cast<char>(d[32]);
            f.length = d[33];
            f.decimals = d[34];
        } else {
            f.rawName = nameUpToNul(d, 11);
            f.type = static_cast<char>(d[11]);
            f.length = d[16];
            f.decimals = d[17];
            f.flags = d[18];
        }
        h.fields.push_back(std::move(f));
        pos += descriptorSize;
    }
    h.descriptorsEnd = static_cast<std::uint32_t>(pos);
    h.terminated = pos < available && bytes[pos] == 0x0D;
    if (h.family != TableFamily::DBase2 && (pos >= h.headerLength || bytes[pos] != 0x0D)) {
        // No terminator inside the header: either the writer left it out, or the header length is too
        // small and more descriptors follow, whose bytes would then be read as records.
        const bool dbase7 = h.family == TableFamily::DBase7;
        std::size_t more = pos;
        while (more + descriptorSize <= available && bytes[more] != 0x0D &&
               looksLikeDescriptor(bytes + more, dbase7 ? 32 : 11, dbase7 ? 33 : 16))
            more += descriptorSize;
        if (more > pos && more < available && bytes[more] == 0x0D)
            fail(tableName, "the header length (" + std::to_string(h.headerLength) +
                                ") ends inside the field descriptors, which run to byte " + std::to_string(more + 1));
    }
    if (h.fields.empty()) fail(tableName, "the table has no fields");

    if (h.family == TableFamily::VisualFoxPro && pos < h.headerLength && bytes[pos] == 0x0D) {
        const std::size_t start = pos + 1;
        const std::size_t room = std::min<std::size_t>(kBacklinkLength, h.headerLength - start);
        // Some writers fill an unused backlink area with blanks instead of NUL bytes: a free table too.
        h.backlink = nameUpToNul(bytes + start, room);
        while (!h.backlink.empty() && h.backlink.back() == ' ') h.backlink.pop_back();
    }

    for (const auto& f : h.fields)
        if (f.length == 0) fail(tableName, "field " + f.rawName + " has a width of 0 bytes");
    chooseRecordLayout(h, fileSize, tableName);

    std::uint32_t offset = 0;
    for (auto& f : h.fields) {
        f.offset = offset;
        offset += f.length;
    }
    return h;
}

std::string hexByte(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

TableFamily familyOf(std::uint8_t version) {
    switch (version) {
    case 0x02: return TableFamily::DBase2;
    case 0x04:
    case 0x8C: return TableFamily::DBase7;
    case 0xF5: return TableFamily::FoxPro;
    case 0x30:
    case 0x31:
    case 0x32: return TableFamily::VisualFoxPro;
    default: return TableFamily::DBase;
    }
}

}  // namespace corvane::dbf

#include "dbf/table_header.h"

#include <cstdio>
#include <cstring>

#include "dbf/byte_order.h"

namespace corvane::dbf {

namespace {

constexpr std::size_t kDBase2HeaderLength = 521;  // 8 bytes, 32 descriptors of 16, terminator
constexpr std::size_t kBacklinkLength = 263;

std::string hexByte(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

[[noreturn]] void fail(const std::string& tableName, const std::string& why) {
    throw TableError(tableName + ": " + why);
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

}  // namespace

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
    if (h.recordLength < 1) fail(tableName, "the header gives an impossible record length");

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
    if (h.fields.empty()) fail(tableName, "the table has no fields");

    if (h.family == TableFamily::VisualFoxPro && pos < h.headerLength && bytes[pos] == 0x0D) {
        const std::size_t start = pos + 1;
        const std::size_t room = std::min<std::size_t>(kBacklinkLength, h.headerLength - start);
        h.backlink = nameUpToNul(bytes + start, room);
    }

    // Character fields over 255 bytes keep the high byte of their length in the decimal count
    // (FoxPro, Clipper); read it so only when that makes the lengths add up to the record length.
    const std::uint64_t dataLength = h.recordLength - 1u;
    if (sumOfLengths(h.fields) != dataLength) {
        std::uint64_t wide = 0;
        for (const auto& f : h.fields) wide += f.type == 'C' ? f.length + (std::uint32_t{f.decimals} << 8) : f.length;
        if (wide == dataLength) {
            for (auto& f : h.fields) {
                if (f.type == 'C' && f.decimals) {
                    f.length += std::uint32_t{f.decimals} << 8;
                    f.decimals = 0;
                }
            }
        }
    }
    const std::uint64_t sum = sumOfLengths(h.fields);
    if (sum > dataLength)
        fail(tableName, "the field lengths add up to more than the record length (" + std::to_string(sum + 1) +
                            " > " + std::to_string(h.recordLength) + ")");
    if (sum < dataLength)
        h.notes.push_back(std::to_string(dataLength - sum) + " unused bytes at the end of every record");

    std::uint32_t offset = 0;
    for (auto& f : h.fields) {
        f.offset = offset;
        offset += f.length;
    }
    return h;
}

}  // namespace corvane::dbf

#include "support/table_builder.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace corvane::testing {

namespace {

constexpr char kHeaderEnd = 0x0D;
constexpr char kEndOfFile = 0x1A;
constexpr std::size_t kBacklinkSize = 263;
constexpr std::size_t kDbase2HeaderSize = 521;
constexpr std::size_t kDbase2MaxFields = 32;
constexpr std::size_t kFptHeaderSize = 512;

void put(std::string& out, std::size_t at, std::string_view bytes) {
    if (out.size() < at + bytes.size()) out.resize(at + bytes.size(), '\0');
    out.replace(at, bytes.size(), bytes);
}

std::string be16(std::uint16_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

std::string be64(std::uint64_t v) {
    std::string out(8, '\0');
    for (int i = 7; i >= 0; --i, v >>= 8) out[static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
    return out;
}

std::size_t roundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

// A field name as the descriptor holds it: NUL padded; anything after an embedded NUL is kept
// as given so tests can show garbage there.
std::string nameBytes(const std::string& name, std::size_t width) {
    if (name.size() > width) throw std::invalid_argument("field name too long: " + name);
    std::string out = name;
    out.resize(width, '\0');
    return out;
}

}  // namespace

TableBuilder::TableBuilder(std::uint8_t version) : version_(version) {}

TableBuilder& TableBuilder::languageDriver(std::uint8_t ldid) {
    languageDriver_ = ldid;
    return *this;
}

TableBuilder& TableBuilder::field(std::string name, char type, int length, int decimals, std::uint8_t flags) {
    if (!records_.empty()) throw std::logic_error("fields must come before records");
    if (length < 1 || length > 0xFFFF) throw std::invalid_argument("bad field length");
    // Only character fields may pass 255: their high length byte takes the decimals' place.
    if (length > 255 && (type != 'C' || decimals != 0)) throw std::invalid_argument("length over 255");
    fields_.push_back({std::move(name), type, length, decimals, flags});
    return *this;
}

TableBuilder& TableBuilder::backlink(std::string dbcPath) {
    if (dbcPath.size() > kBacklinkSize) throw std::invalid_argument("backlink too long");
    backlink_ = std::move(dbcPath);
    return *this;
}

TableBuilder& TableBuilder::driverName(std::string name) {
    if (name.size() > 32) throw std::invalid_argument("driver name too long");
    driverName_ = std::move(name);
    return *this;
}

TableBuilder& TableBuilder::memoStyle(MemoStyle style, int blockSize) {
    if (!memoBlocks_.empty()) throw std::logic_error("memo style must be set before memos are added");
    if (style == MemoStyle::DbtIII && blockSize != 0 && blockSize != 512)
        throw std::invalid_argument("dBASE III memo blocks are always 512 bytes");
    if (blockSize < 0 || blockSize > 0xFFFF) throw std::invalid_argument("bad block size");
    memoStyle_ = style;
    blockSize_ = blockSize;
    return *this;
}

TableBuilder& TableBuilder::memoExtension(std::string ext) {
    memoExtension_ = std::move(ext);
    return *this;
}

bool TableBuilder::isVisualFoxPro() const { return version_ == 0x30 || version_ == 0x31 || version_ == 0x32; }

bool TableBuilder::isDbase7() const { return version_ == 0x04 || version_ == 0x8C; }

bool TableBuilder::hasMemoFields() const {
    return std::any_of(fields_.begin(), fields_.end(), [this](const FieldDef& f) {
        return f.type == 'M' || f.type == 'G' || f.type == 'P' || f.type == 'W' ||
               (f.type == 'B' && !isVisualFoxPro());
    });
}

MemoStyle TableBuilder::effectiveMemoStyle() const {
    if (memoStyle_) return *memoStyle_;
    if (isVisualFoxPro() || version_ == 0xF5) return MemoStyle::Fpt;
    if (version_ == 0x83 || version_ == 0xFB || version_ == 0x03 || version_ == 0x02) return MemoStyle::DbtIII;
    return MemoStyle::DbtIV;
}

int TableBuilder::effectiveBlockSize() const {
    if (blockSize_ != 0) return blockSize_;
    return effectiveMemoStyle() == MemoStyle::Fpt ? 64 : 512;
}

// The header takes whole blocks: one block of at least 512 bytes for dBASE, 512 bytes of
// however many blocks for FoxPro.
std::size_t TableBuilder::memoHeaderBlocks() const {
    auto blockSize = static_cast<std::size_t>(effectiveBlockSize());
    return roundUp(kFptHeaderSize, blockSize) / blockSize;
}

bool TableBuilder::padsWithBlanks(char type) const {
    switch (type) {
    case 'C': case 'V': case 'N': case 'F': case 'D': case 'L': return true;
    case 'M': case 'G': case 'P': case 'W': return !isVisualFoxPro();
    case 'B': return !isVisualFoxPro();
    default: return false;
    }
}

TableBuilder& TableBuilder::record(std::vector<std::string> cells, bool deleted) {
    if (cells.size() > fields_.size()) throw std::invalid_argument("more cells than fields");
    std::string rec(1, deleted ? '*' : ' ');
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef& f = fields_[i];
        std::string cell = i < cells.size() ? std::move(cells[i]) : std::string();
        auto length = static_cast<std::size_t>(f.length);
        if (cell.size() > length) throw std::invalid_argument("cell longer than field " + f.name);
        cell.resize(length, padsWithBlanks(f.type) ? ' ' : '\0');
        rec += cell;
    }
    records_.push_back(std::move(rec));
    return *this;
}

TableBuilder& TableBuilder::deletedFlagByte(std::size_t recordIndex, char flag) {
    records_.at(recordIndex)[0] = flag;
    return *this;
}

std::string TableBuilder::memo(std::string_view bytes, std::uint32_t fptBlockType) {
    const MemoStyle style = effectiveMemoStyle();
    if (style == MemoStyle::None) throw std::logic_error("memo() on a table without memo file");
    const auto blockSize = static_cast<std::size_t>(effectiveBlockSize());
    const auto block = static_cast<std::uint32_t>(memoHeaderBlocks() + memoBlocks_.size() / blockSize);

    std::string stored;
    switch (style) {
    case MemoStyle::DbtIII:
        stored.append(bytes).append(2, kEndOfFile);
        break;
    case MemoStyle::DbtIV:
        stored.append("\xFF\xFF\x08\x00", 4).append(le32(static_cast<std::uint32_t>(bytes.size() + 8))).append(bytes);
        break;
    case MemoStyle::Fpt:
        stored.append(be32(fptBlockType)).append(be32(static_cast<std::uint32_t>(bytes.size()))).append(bytes);
        break;
    case MemoStyle::None:
        break;
    }
    stored.resize(roundUp(stored.size(), blockSize), '\0');
    memoBlocks_ += stored;

    if (isVisualFoxPro()) return le32(block);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%10u", static_cast<unsigned>(block));
    return digits;
}

TableBuilder& TableBuilder::recordCount(std::uint32_t count) {
    recordCount_ = count;
    return *this;
}

TableBuilder& TableBuilder::endMarker(bool present) {
    endMarker_ = present;
    return *this;
}

TableBuilder& TableBuilder::truncateBy(std::size_t bytes) {
    truncateBy_ = bytes;
    return *this;
}

std::string TableBuilder::tableBytes() const {
    std::size_t recordLength = 1;
    for (const FieldDef& f : fields_) recordLength += static_cast<std::size_t>(f.length);
    const auto count = recordCount_.value_or(static_cast<std::uint32_t>(records_.size()));

    std::string out;
    if (version_ == 0x02) {
        if (fields_.size() > kDbase2MaxFields) throw std::invalid_argument("dBASE II holds 32 fields");
        out += static_cast<char>(version_);
        out += le16(static_cast<std::uint16_t>(count));
        out += "\x01\x05\x54";  // month, day, year
        out += le16(static_cast<std::uint16_t>(recordLength));
        std::uint16_t address = 1;
        for (const FieldDef& f : fields_) {
            if (f.length > 255) throw std::invalid_argument("dBASE II fields are at most 255 bytes");
            out += nameBytes(f.name, 11);
            out += f.type;
            out += static_cast<char>(f.length);
            out += le16(address);
            out += static_cast<char>(f.decimals);
            address = static_cast<std::uint16_t>(address + f.length);
        }
        out += kHeaderEnd;
        out.resize(kDbase2HeaderSize, '\0');
    } else {
        const bool dbase7 = isDbase7();
        const bool vfp = isVisualFoxPro();
        const std::size_t descriptorSize = dbase7 ? 48 : 32;
        const std::size_t fieldsStart = dbase7 ? 68 : 32;
        const std::size_t headerLength =
            fieldsStart + descriptorSize * fields_.size() + 1 + (vfp ? kBacklinkSize : 0);
        if (headerLength > 0xFFFF || recordLength > 0xFFFF) throw std::invalid_argument("table too wide");

        out.assign(fieldsStart, '\0');
        out[0] = static_cast<char>(version_);
        put(out, 1, "\x7C\x01\x05");  // 2024-01-05
        put(out, 4, le32(count));
        put(out, 8, le16(static_cast<std::uint16_t>(headerLength)));
        put(out, 10, le16(static_cast<std::uint16_t>(recordLength)));
        if (vfp && hasMemoFields()) out[28] = 0x02;
        out[29] = static_cast<char>(languageDriver_);
        if (dbase7) put(out, 32, driverName_);

        std::uint32_t offset = 1;
        for (const FieldDef& f : fields_) {
            std::string d(descriptorSize, '\0');
            const auto lengthLow = static_cast<char>(f.length & 0xFF);
            const auto decimalsOrLengthHigh = static_cast<char>(f.length > 255 ? f.length >> 8 : f.decimals);
            if (dbase7) {
                put(d, 0, nameBytes(f.name, 32));
                d[32] = f.type;
                d[33] = lengthLow;
                d[34] = decimalsOrLengthHigh;
                d[37] = static_cast<char>(f.flags);  // production index flag
            } else {
                put(d, 0, nameBytes(f.name, 11));
                d[11] = f.type;
                if (vfp) put(d, 12, le32(offset));
                d[16] = lengthLow;
                d[17] = decimalsOrLengthHigh;
                d[18] = static_cast<char>(f.flags);
            }
            out += d;
            offset += static_cast<std::uint32_t>(f.length);
        }
        out += kHeaderEnd;
        if (vfp) {
            std::string area = backlink_;
            area.resize(kBacklinkSize, '\0');
            out += area;
        }
    }

    for (const std::string& rec : records_) out += rec;
    if (endMarker_) out += kEndOfFile;
    out.resize(out.size() - std::min(truncateBy_, out.size()));
    return out;
}

std::string TableBuilder::memoBytes() const {
    const MemoStyle style = effectiveMemoStyle();
    if (style == MemoStyle::None) return {};
    const auto blockSize = static_cast<std::size_t>(effectiveBlockSize());
    const std::size_t headerBlocks = memoHeaderBlocks();
    const auto nextFree = static_cast<std::uint32_t>(headerBlocks + memoBlocks_.size() / blockSize);

    std::string header(headerBlocks * blockSize, '\0');
    switch (style) {
    case MemoStyle::DbtIII:
        put(header, 0, le32(nextFree));
        header[16] = 0x03;
        break;
    case MemoStyle::DbtIV:
        put(header, 0, le32(nextFree));
        put(header, 20, le16(static_cast<std::uint16_t>(blockSize)));
        break;
    case MemoStyle::Fpt:
        put(header, 0, be32(nextFree));
        put(header, 6, be16(static_cast<std::uint16_t>(blockSize)));
        break;
    case MemoStyle::None:
        break;
    }
    return header + memoBlocks_;
}

void TableBuilder::write(const std::filesystem::path& tablePath) const {
    auto writeFile = [](const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + path.string());
    };
    writeFile(tablePath, tableBytes());
    if (effectiveMemoStyle() == MemoStyle::None || (!hasMemoFields() && memoBlocks_.empty())) return;
    std::string ext = memoExtension_;
    if (ext.empty()) ext = effectiveMemoStyle() == MemoStyle::Fpt ? ".fpt" : ".dbt";
    auto memoPath = tablePath;
    memoPath.replace_extension(ext);
    writeFile(memoPath, memoBytes());
}

std::string le16(std::uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string le32(std::uint32_t v) {
    std::string out(4, '\0');
    for (std::size_t i = 0; i < 4; ++i, v >>= 8) out[i] = static_cast<char>(v & 0xFF);
    return out;
}

std::string be32(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 8) out[static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
    return out;
}

std::string le64(std::uint64_t v) {
    std::string out(8, '\0');
    for (std::size_t i = 0; i < 8; ++i, v >>= 8) out[i] = static_cast<char>(v & 0xFF);
    return out;
}

std::string currencyCell(std::int64_t tenThousandths) { return le64(static_cast<std::uint64_t>(tenThousandths)); }

std::string doubleCell(double v) { return le64(std::bit_cast<std::uint64_t>(v)); }

std::string dateTimeCell(std::int32_t julianDay, std::int32_t ms) {
    return le32(static_cast<std::uint32_t>(julianDay)) + le32(static_cast<std::uint32_t>(ms));
}

std::int32_t julianDay(int year, int month, int day) {
    const int a = (14 - month) / 12;
    const int y = year + 4800 - a;
    const int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Flipping the sign bit makes the stored bytes sort the way the numbers do.
std::string dbase7IntCell(std::int32_t v) { return be32(static_cast<std::uint32_t>(v) ^ 0x80000000u); }

std::string dbase7DoubleCell(double v) {
    auto bits = std::bit_cast<std::uint64_t>(v);
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    bits = (bits & sign) ? ~bits : bits ^ sign;
    return be64(bits);
}

std::string dbase7TimestampCell(int year, int month, int day, int h, int m, int s) {
    const std::int64_t day1 = julianDay(1, 1, 1) - 1;  // 0001-01-01 is day 1
    const std::int64_t days = julianDay(year, month, day) - day1;
    const std::int64_t ms = days * 86'400'000 + ((h * 60 + m) * 60 + s) * std::int64_t{1000};
    return dbase7DoubleCell(static_cast<double>(ms));
}

}  // namespace corvane::testing

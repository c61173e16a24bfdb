#include "dbf/memo_file.h"

#include <cstring>

#include "dbf/byte_order.h"
#include "dbf/table_reader.h"

namespace corvane::dbf {

namespace {

constexpr std::size_t kDbtChunk = 512;
constexpr unsigned char kDbaseIvBlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};

bool seekTo(std::FILE* f, std::uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

MemoFile::MemoFile(const std::filesystem::path& path, Kind kind, const std::string& memoName)
    : file_(util::openCFile(path, "rb")), kind_(kind), name_(memoName) {
    if (!file_) throw TableError("memo file " + name_ + " cannot be opened");
    std::error_code ec;
    size_ = std::filesystem::file_size(path, ec);
    if (ec) size_ = 0;
    unsigned char header[32] = {};
    const std::size_t got = size_ > 0 ? std::fread(header, 1, sizeof header, file_.get()) : 0;
    if (kind_ == Kind::Fpt) {
        blockSize_ = got >= 8 ? loadBe16(header + 6) : 64;
        // FoxPro's SET BLOCKSIZE TO 0 allocates memos byte by byte.
        if (blockSize_ == 0) blockSize_ = 1;
    } else {
        // dBASE IV and later keep the block size at byte 20; dBASE III files leave it zero.
        const std::uint32_t stated = got >= 22 ? loadLe16(header + 20) : 0;
        blockSize_ = (stated >= 64 && stated % 64 == 0) ? stated : 512;
    }
}

void MemoFile::pastEnd(std::uint32_t block) const {
    throw TableError("memo block " + std::to_string(block) + " lies past the end of memo file " + name_);
}

void MemoFile::readAt(std::uint64_t offset, void* into, std::size_t size) {
    // Memos mostly follow one another through the file: serve them from a read-ahead window so a
    // table of small memos does not cost a seek and a read per memo.
    if (offset < windowStart_ || offset + size > windowStart_ + window_.size()) {
        if (size > kWindowBytes / 2) {
            if (!seekTo(file_.get(), offset) || std::fread(into, 1, size, file_.get()) != size)
                throw TableError("memo file " + name_ + " cannot be read");
            return;
        }
        window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size_ - offset)));
        if (!seekTo(file_.get(), offset) || std::fread(window_.data(), 1, window_.size(), file_.get()) != window_.size()) {
            window_.clear();
            throw TableError("memo file " + name_ + " cannot be read");
        }
        windowStart_ = offset;
        if (offset + size > windowStart_ + window_.size()) throw TableError("memo file " + name_ + " cannot be read");
    }
    std::memcpy(into, window_.data() + (offset - windowStart_), size);
}

void MemoFile::read(std::uint32_t block, std::string& out) {
    out.clear();
    const std::uint64_t offset = std::uint64_t{block} * blockSize_;
    if (offset >= size_) pastEnd(block);
    if (kind_ == Kind::Fpt)
        readFpt(offset, block, out);
    else
        readDbt(offset, block, out);
}

void MemoFile::readFpt(std::uint64_t offset, std::uint32_t block, std::string& out) {
    if (offset + 8 > size_) pastEnd(block);
    unsigned char head[8];
    readAt(offset, head, sizeof head);
    const std::uint32_t length = loadBe32(head + 4);
    if (offset + 8 + length > size_) pastEnd(block);
    out.resize(length);
    if (length) readAt(offset + 8, out.data(), length);
}

void MemoFile::readDbt(std::uint64_t offset, std::uint32_t block, std::string& out) {
    unsigned char head[8] = {};
    const std::size_t headBytes = static_cast<std::size_t>(std::min<std::uint64_t>(8, size_ - offset));
    readAt(offset, head, headBytes);
    if (headBytes == 8 && std::memcmp(head, kDbaseIvBlockMark, 4) == 0) {
        // dBASE IV block: the stored length counts the 8-byte block header.
        std::uint32_t length = loadLe32(head + 4);
        length = length >= 8 ? length - 8 : length;
        if (offset + 8 + length > size_) pastEnd(block);
        out.resize(length);
        if (length) readAt(offset + 8, out.data(), length);
        return;
    }
    // dBASE III block chain: text runs to the first 0x1A (normally a pair) or the end of the file.
    std::uint64_t pos = offset;
    chunk_.resize(kDbtChunk);
    while (pos < size_) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kDbtChunk, size_ - pos));
        readAt(pos, chunk_.data(), n);
        const void* end = std::memchr(chunk_.data(), 0x1A, n);
        if (end) {
            out.append(chunk_.data(), static_cast<const char*>(end) - chunk_.data());
            return;
        }
        out.append(chunk_.data(), n);
        pos += n;
    }
}

}  // namespace corvane::dbf

#include "dbf/memo_file.h"

#include <cstring>

#include "dbf/byte_order.h"
#include "dbf/table_reader.h"

namespace corvane::dbf {

namespace {

// Every memo file keeps its header in the first 512 bytes; no memo starts there.
constexpr std::uint64_t kHeaderBytes = 512;
constexpr char kEndMark = 0x1A;
constexpr unsigned char kDbaseIvBlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};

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

void MemoFile::loadWindow(std::uint64_t offset) {
    window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size_ - offset)));
    if (!util::seekTo(file_.get(), offset) || std::fread(window_.data(), 1, window_.size(), file_.get()) != window_.size()) {
        window_.clear();
        throw TableError("memo file " + name_ + " cannot be read");
    }
    windowStart_ = offset;
}

const char* MemoFile::windowFrom(std::uint64_t offset, std::size_t& available) {
    if (offset < windowStart_ || offset >= windowStart_ + window_.size()) loadWindow(offset);
    available = static_cast<std::size_t>(windowStart_ + window_.size() - offset);
    return window_.data() + (offset - windowStart_);
}

// Memos mostly follow one another through the file: they are served from a read-ahead window, so
// a table of small memos costs neither a seek and a read nor a copy per memo.
bool MemoFile::fitsWindow(std::size_t size) {
    return size <= kWindowBytes / 2;
}

void MemoFile::readAt(std::uint64_t offset, void* into, std::size_t size) {
    if (offset < windowStart_ || offset + size > windowStart_ + window_.size()) {
        if (!fitsWindow(size)) {
            if (!util::seekTo(file_.get(), offset) || std::fread(into, 1, size, file_.get()) != size)
                throw TableError("memo file " + name_ + " cannot be read");
            return;
        }
        loadWindow(offset);
        if (offset + size > windowStart_ + window_.size()) throw TableError("memo file " + name_ + " cannot be read");
    }
    std::memcpy(into, window_.data() + (offset - windowStart_), size);
}

std::string_view MemoFile::bytesAt(std::uint64_t offset, std::size_t size, std::string& spill) {
    if (size == 0) return {};
    if (!fitsWindow(size)) {
        spill.resize(size);
        readAt(offset, spill.data(), size);
        return spill;
    }
    if (offset < windowStart_ || offset + size > windowStart_ + window_.size()) {
        loadWindow(offset);
        if (offset + size > windowStart_ + window_.size()) throw TableError("memo file " + name_ + " cannot be read");
    }
    return {window_.data() + (offset - windowStart_), size};
}

MemoFile::End MemoFile::read(std::uint32_t block, std::string& spill, std::string_view& memo) {
    memo = {};
    const std::uint64_t offset = std::uint64_t{block} * blockSize_;
    if (offset < kHeaderBytes)
        throw TableError("memo block " + std::to_string(block) + " lies inside the header of memo file " + name_);
    if (offset >= size_) pastEnd(block);
    if (kind_ == Kind::Fpt) {
        memo = readFpt(offset, block, spill);
        return End::Marked;
    }
    return readDbt(offset, block, spill, memo);
}

std::string_view MemoFile::readFpt(std::uint64_t offset, std::uint32_t block, std::string& spill) {
    if (offset + 8 > size_) pastEnd(block);
    unsigned char head[8];
    readAt(offset, head, sizeof head);
    const std::uint32_t length = loadBe32(head + 4);
    if (offset + 8 + length > size_) pastEnd(block);
    return bytesAt(offset + 8, length, spill);
}

MemoFile::End MemoFile::readDbt(std::uint64_t offset, std::uint32_t block, std::string& spill, std::string_view& memo) {
    unsigned char head[8] = {};
    const std::size_t headBytes = static_cast<std::size_t>(std::min<std::uint64_t>(8, size_ - offset));
    readAt(offset, head, headBytes);
    if (headBytes == 8 && std::memcmp(head, kDbaseIvBlockMark, 4) == 0) {
        // dBASE IV block: the stored length counts the 8-byte block header.
        std::uint32_t length = loadLe32(head + 4);
        length = length >= 8 ? length - 8 : length;
        if (offset + 8 + length > size_) pastEnd(block);
        memo = bytesAt(offset + 8, length, spill);
        return End::Marked;
    }
    // dBASE III block chain: text runs to the first 0x1A (normally a pair), or to the end of the file.
    const std::uint64_t end = dbaseIIIEnd(offset);
    memo = bytesAt(offset, static_cast<std::size_t>(end - offset), spill);
    return end < size_ ? End::Marked : End::EndOfFile;
}

// Where the dBASE III memo at `offset` ends: its first end mark, or the end of the file. Remembers
// what it searched, so memos that run into stretches searched before cost nothing more.
std::uint64_t MemoFile::dbaseIIIEnd(std::uint64_t offset) {
    if (offset >= markSearchFrom_ && offset <= markAt_) return markAt_;
    if (offset >= noMarkFrom_) return size_;
    std::uint64_t pos = offset;
    while (pos < size_) {
        if (pos >= noMarkFrom_) break;
        if (pos >= markSearchFrom_ && pos <= markAt_) {
            markSearchFrom_ = offset;
            return markAt_;
        }
        // Stop each piece at the next known stretch, so nothing is searched twice.
        std::uint64_t limit = std::min(size_, noMarkFrom_);
        if (markSearchFrom_ > pos) limit = std::min(limit, markSearchFrom_);
        std::size_t n = 0;
        const char* bytes = windowFrom(pos, n);
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, limit - pos));
        if (const void* mark = std::memchr(bytes, kEndMark, n)) {
            markSearchFrom_ = offset;
            markAt_ = pos + static_cast<std::uint64_t>(static_cast<const char*>(mark) - bytes);
            return markAt_;
        }
        pos += n;
    }
    noMarkFrom_ = offset;
    return size_;
}

}  // namespace corvane::dbf

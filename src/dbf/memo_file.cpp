#include "dbf/memo_file.h"

#include <algorithm>
#include <cstring>

#include "dbf/byte_order.h"
#include "dbf/table_reader.h"

namespace corvane::dbf {

namespace {

// Every memo file keeps its header in the first 512 bytes; no memo starts there.
constexpr std::uint64_t kHeaderBytes = 512;
constexpr char kEndMark = 0x1A;
constexpr unsigned char kDbaseIvBlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr std::uint64_t kUpToMark = UINT64_MAX;
// Long memos may overlap a little in a damaged file (a dBASE III memo without its end mark runs into
// the next ones); beyond twice the file and this much, pointers repeat and the reading would never end.
constexpr std::uint64_t kRepeatAllowance = 64ull << 20;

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

void MemoFile::unreadable() const {
    throw TableError("memo file " + name_ + " cannot be read");
}

std::uint64_t MemoFile::loadWindow(std::uint64_t offset) {
    window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size_ - offset)));
    if (!util::seekTo(file_.get(), offset) || std::fread(window_.data(), 1, window_.size(), file_.get()) != window_.size()) {
        window_.clear();
        unreadable();
    }
    windowStart_ = offset;
    return window_.size();
}

// Memos mostly follow one another through the file: they are served from the window, so a table of
// small memos costs neither a seek and a read nor a copy per memo.
std::string_view MemoFile::viewAt(std::uint64_t offset, std::uint64_t most) {
    most = std::min<std::uint64_t>(most, size_ - offset);
    const bool inWindow = offset >= windowStart_ && offset < windowStart_ + window_.size();
    std::uint64_t held = inWindow ? windowStart_ + window_.size() - offset : 0;
    if (held < std::min<std::uint64_t>(most, kPieceBytes)) {
        loadWindow(offset);
        held = window_.size();
    }
    return {window_.data() + (offset - windowStart_), static_cast<std::size_t>(std::min(held, most))};
}

MemoFile::End MemoFile::read(std::uint32_t block, std::string_view& piece) {
    piece = {};
    const std::uint64_t offset = std::uint64_t{block} * blockSize_;
    if (offset < kHeaderBytes)
        throw TableError("memo block " + std::to_string(block) + " lies inside the header of memo file " + name_);
    if (offset >= size_) pastEnd(block);
    if (kind_ == Kind::Dbt) return readDbt(offset, block, piece);
    if (offset + 8 > size_) pastEnd(block);
    const std::string_view head = viewAt(offset, 8);
    if (head.size() != 8) unreadable();
    const std::uint32_t length = loadBe32(reinterpret_cast<const unsigned char*>(head.data()) + 4);
    if (offset + 8 + length > size_) pastEnd(block);
    pieceFrom_ = offset + 8;
    pieceEnd_ = pieceFrom_ + length;
    return takePiece(piece);
}

MemoFile::End MemoFile::readDbt(std::uint64_t offset, std::uint32_t block, std::string_view& piece) {
    const std::string_view view = viewAt(offset, 8);
    const auto* head = reinterpret_cast<const unsigned char*>(view.data());
    pieceFrom_ = offset;
    pieceEnd_ = kUpToMark;
    if (view.size() == 8 && std::memcmp(head, kDbaseIvBlockMark, 4) == 0) {
        // dBASE IV block: the stored length counts the 8-byte block header. A length below it is
        // impossible; the text is read with the length as it stands.
        std::uint32_t length = loadLe32(head + 4);
        if (length < 8) {
            ++impossibleLengths_;
        } else {
            length -= 8;
        }
        if (offset + 8 + length > size_) pastEnd(block);
        pieceFrom_ = offset + 8;
        pieceEnd_ = pieceFrom_ + length;
    }
    // dBASE III block chain: text runs to the first 0x1A (normally a pair), or to the end of the file.
    return takePiece(piece);
}

MemoFile::End MemoFile::takePiece(std::string_view& piece) {
    if (pieceEnd_ == kUpToMark) {
        if (pieceFrom_ >= size_) {
            piece = {};
            return End::EndOfFile;
        }
        piece = viewAt(pieceFrom_, kPieceBytes);
        if (const void* mark = std::memchr(piece.data(), kEndMark, piece.size())) {
            piece = piece.substr(0, static_cast<std::size_t>(static_cast<const char*>(mark) - piece.data()));
            pieceFrom_ = size_;
            pieceEnd_ = 0;
            return End::Marked;
        }
        pieceFrom_ += piece.size();
        return pieceFrom_ < size_ ? End::More : End::EndOfFile;
    }
    piece = pieceFrom_ < pieceEnd_ ? viewAt(pieceFrom_, std::min<std::uint64_t>(kPieceBytes, pieceEnd_ - pieceFrom_))
                                   : std::string_view{};
    pieceFrom_ += piece.size();
    return pieceFrom_ < pieceEnd_ ? End::More : End::Marked;
}

bool MemoFile::isLong(std::uint32_t block) {
    const std::uint64_t offset = std::uint64_t{block} * blockSize_;
    if (offset < kHeaderBytes || offset + 8 > size_) return false;
    const auto* head = reinterpret_cast<const unsigned char*>(viewAt(offset, 8).data());
    if (kind_ == Kind::Fpt) return loadBe32(head + 4) > kPieceBytes;
    if (std::memcmp(head, kDbaseIvBlockMark, 4) == 0) {
        const std::uint32_t length = loadLe32(head + 4);
        return (length < 8 ? length : length - 8) > kPieceBytes;
    }
    // dBASE III: no end mark within a piece, and more of the file after it.
    const std::string_view piece = viewAt(offset, kPieceBytes);
    return std::memchr(piece.data(), kEndMark, piece.size()) == nullptr && offset + piece.size() < size_;
}

MemoFile::End MemoFile::nextPiece(std::string_view& piece) {
    const End end = takePiece(piece);
    piecesRead_ += piece.size();
    if (piecesRead_ > 2 * size_ + kRepeatAllowance)
        throw TableError("memo file " + name_ + " is read over and over: its memo pointers repeat or overlap");
    return end;
}

}  // namespace corvane::dbf

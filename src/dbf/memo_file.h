#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/c_file.h"

namespace corvane::dbf {

// A memo file beside a table: .dbt in the dBASE III style (512-byte blocks, text ended by 0x1A) or the
// dBASE IV style (length-prefixed blocks), or FoxPro's .fpt (big-endian header, typed blocks).
// Blocks are read on demand through a read-ahead window; the file is never loaded whole, and a memo
// longer than a piece is handed out in pieces, so memory stays the window's whatever a memo claims.
class MemoFile {
public:
    enum class Kind { Dbt, Fpt };

    // The most bytes one piece of a memo holds.
    static constexpr std::size_t kPieceBytes = 128 * 1024;

    // Throws TableError naming `memoName` when the file cannot be opened.
    MemoFile(const std::filesystem::path& path, Kind kind, const std::string& memoName);

    // How a memo (or the piece just given) ends: at its end mark or stated length, at the end of the
    // file (a dBASE III memo without its end mark), or not yet: more pieces follow.
    enum class End { Marked, EndOfFile, More };

    // Points `piece` at the memo starting at `block`, or at its first piece when it is longer than
    // kPieceBytes (End::More; nextPiece() gives the rest). Views are valid until the next call.
    // Throws TableError when the pointer lands inside the file's header, the pointer or stored length
    // reaches past its end, or memos are read over and over: more than twice the file's size in
    // pieces over the life of this object (repeated or overlapping pointers of a damaged table).
    End read(std::uint32_t block, std::string_view& piece);
    // Whether the memo at `block` is longer than a piece, without a word about a damaged one (read()
    // gives that when the memo is read).
    bool isLong(std::uint32_t block);
    // The next piece of the memo that read() began; End::More while others follow.
    End nextPiece(std::string_view& piece);

    // Memos whose stored length was impossible (a dBASE IV length below its 8-byte block header):
    // read with the length as it stands.
    std::uint64_t impossibleLengths() const { return impossibleLengths_; }

private:
    End readDbt(std::uint64_t offset, std::uint32_t block, std::string_view& piece);
    std::uint64_t loadWindow(std::uint64_t offset);
    // Up to `most` bytes from `offset` as the window holds them, the window moved there when it holds
    // fewer of them than a piece.
    std::string_view viewAt(std::uint64_t offset, std::uint64_t most);
    // A piece of the memo being read from pieceFrom_ on.
    End takePiece(std::string_view& piece);
    [[noreturn]] void pastEnd(std::uint32_t block) const;
    [[noreturn]] void unreadable() const;

    util::CFile file_;
    Kind kind_;
    std::string name_;
    std::uint64_t size_ = 0;
    std::uint32_t blockSize_ = 512;
    static constexpr std::size_t kWindowBytes = 2 * kPieceBytes;
    std::vector<char> window_;
    std::uint64_t windowStart_ = 0;
    // The memo being read: its next byte, and its end (UINT64_MAX: up to the end mark).
    std::uint64_t pieceFrom_ = 0;
    std::uint64_t pieceEnd_ = 0;
    std::uint64_t piecesRead_ = 0;  // bytes given in pieces of long memos, for the repeat limit
    std::uint64_t impossibleLengths_ = 0;
};

}  // namespace corvane::dbf

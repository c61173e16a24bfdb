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
// Blocks are read on demand; the file is never loaded whole.
class MemoFile {
public:
    enum class Kind { Dbt, Fpt };

    // Throws TableError naming `memoName` when the file cannot be opened.
    MemoFile(const std::filesystem::path& path, Kind kind, const std::string& memoName);

    enum class End { Marked, EndOfFile };

    // Points `memo` at the bytes of the memo starting at `block`: in the read-ahead window, valid
    // until the next read; a memo too big for the window is read into `spill` instead. Throws
    // TableError when the pointer lands inside the file's header or the pointer or stored length
    // reaches past its end. A dBASE III memo without its end mark runs to the end of the file:
    // End::EndOfFile.
    End read(std::uint32_t block, std::string& spill, std::string_view& memo);

private:
    End readDbt(std::uint64_t offset, std::uint32_t block, std::string& spill, std::string_view& memo);
    std::string_view readFpt(std::uint64_t offset, std::uint32_t block, std::string& spill);
    std::uint64_t dbaseIIIEnd(std::uint64_t offset);
    static bool fitsWindow(std::size_t size);
    void readAt(std::uint64_t offset, void* into, std::size_t size);
    // `size` bytes from `offset`: in the window, or read into `spill` when they are too many for it.
    std::string_view bytesAt(std::uint64_t offset, std::size_t size, std::string& spill);
    // The read-ahead window from `offset` on (loaded there when it does not hold it), and how many
    // bytes it holds from there.
    const char* windowFrom(std::uint64_t offset, std::size_t& available);
    void loadWindow(std::uint64_t offset);
    [[noreturn]] void pastEnd(std::uint32_t block) const;

    util::CFile file_;
    Kind kind_;
    std::string name_;
    std::uint64_t size_ = 0;
    std::uint32_t blockSize_ = 512;
    // What earlier searches for a dBASE III end mark found, so that no stretch of the file is searched
    // twice: no mark in [noMarkFrom_, end of file); no mark in [markSearchFrom_, markAt_), one at markAt_.
    std::uint64_t noMarkFrom_ = UINT64_MAX;
    std::uint64_t markSearchFrom_ = UINT64_MAX;
    std::uint64_t markAt_ = 0;
    static constexpr std::size_t kWindowBytes = 256 * 1024;
    std::vector<char> window_;
    std::uint64_t windowStart_ = 0;
};

}  // namespace corvane::dbf

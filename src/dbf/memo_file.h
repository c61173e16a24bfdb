#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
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

    // Replaces `out` with the bytes of the memo starting at `block`. Throws TableError when the
    // pointer or the stored length reaches past the end of the file.
    void read(std::uint32_t block, std::string& out);

private:
    void readDbt(std::uint64_t offset, std::uint32_t block, std::string& out);
    void readFpt(std::uint64_t offset, std::uint32_t block, std::string& out);
    void readAt(std::uint64_t offset, void* into, std::size_t size);
    [[noreturn]] void pastEnd(std::uint32_t block) const;

    util::CFile file_;
    Kind kind_;
    std::string name_;
    std::uint64_t size_ = 0;
    std::uint32_t blockSize_ = 512;
    std::string chunk_;
    static constexpr std::size_t kWindowBytes = 256 * 1024;
    std::vector<char> window_;
    std::uint64_t windowStart_ = 0;
};

}  // namespace corvane::dbf

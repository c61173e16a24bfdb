#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/early_writeback.h"
#include "conversion/output_bytes.h"
#include "util/c_file.h"

namespace corvane::conversion {

// The target that stands for standard output: bytes go through as they come, nothing is moved or removed.
inline constexpr std::string_view kStandardOutputPath = "-";

// A CSV file being written. Bytes go to a temporary file in the target's folder through a large
// buffer; commit() moves it over the target only when everything was written, so a failed or
// cancelled conversion leaves no partial file and the previous output stays as it was. The previous
// output is never removed: the move replaces it in one step, or it stays.
class OutputFile {
public:
    // Throws std::runtime_error with a readable reason when the temporary file cannot be created, or
    // when the target is `source` under any name (same file, links and letter case included).
    OutputFile(std::string targetPath, std::string_view source);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The buffer to append to; flushed by write() when large.
    OutputBytes& buffer() { return buffer_; }
    // Writes the buffer out when it has grown past the flush size. Throws on a write failure.
    void flushIfFull() {
        if (buffer_.size() >= kFlushBytes) flush();
    }
    // Writes everything, closes, and moves the file over the target (replacing a read-only one).
    // Throws std::runtime_error with a readable reason; the target is then as it was.
    void commit();
    // Removes the temporary file; called by the destructor when commit() did not happen.
    void discard() noexcept;

    const std::string& temporaryPath() const { return tempPath_; }

private:
    static constexpr std::size_t kFlushBytes = 1 << 20;
    void flush();

    std::string targetPath_;
    std::string tempPath_;
    util::CFile file_;
    std::unique_ptr<EarlyWriteback> writeback_;
    std::uint64_t flushed_ = 0;  // bytes handed to the file so far
    OutputBytes buffer_;
    bool done_ = false;
    bool toStandardOutput_ = false;
};

}  // namespace corvane::conversion

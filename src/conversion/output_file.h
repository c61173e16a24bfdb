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

// How the file is kept until it takes the target's name.
enum class TemporaryFile {
    Nameless,  // without a name where the file system allows it (nothing is left if the program is killed)
    Hidden,    // under a hidden name beside the target, removed on every catchable termination signal
};

// A CSV file being written. Bytes go through a large buffer to a file in the target's folder that has
// no name yet (or a hidden one where the file system cannot do without); commit() syncs it and only
// then gives it the target's name, so a failed, cancelled or killed conversion leaves no partial file
// and the previous output stays as it was. The previous output is never removed: the new file replaces
// it in one step, or it stays.
//
// Modes: a new CSV is readable by no more people than the table; a replaced one keeps its own mode.
// The file is private (0600) until then, and no mode is ever set through a symbolic link.
class OutputFile {
public:
    // Throws std::runtime_error with a readable reason when the file cannot be created, or when the
    // target is `source` under any name (same file, links and letter case included). Hidden takes the
    // hidden name even where a nameless file would do.
    OutputFile(std::string targetPath, std::string_view source, TemporaryFile temporary = TemporaryFile::Nameless);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The buffer to append to; flushed by write() when large.
    OutputBytes& buffer() { return buffer_; }
    // Writes the buffer out when it has grown past the flush size. Throws on a write failure.
    void flushIfFull() {
        if (buffer_.size() >= kFlushBytes) flush();
    }
    // Writes everything, syncs it, and gives the file the target's name (replacing the earlier file).
    // Throws std::runtime_error with a readable reason; the target is then as it was.
    void commit();
    // Removes the unfinished file; called by the destructor when commit() did not happen.
    void discard() noexcept;

    // The hidden name the file is written under, empty while it has no name.
    const std::string& temporaryPath() const { return tempPath_; }

private:
    static constexpr std::size_t kFlushBytes = 1 << 20;
    void flush();
    void giveName();
    void releaseHiddenName() noexcept;

    std::string targetPath_;
    std::string targetName_;  // the file name in its folder
    std::string tempPath_;
    std::string hiddenName_;  // tempPath_'s file name
    std::string source_;
    int folderFd_ = -1;
    int cleanupTicket_ = -1;
    bool nameless_ = false;
    util::CFile file_;
    std::unique_ptr<EarlyWriteback> writeback_;
    std::uint64_t flushed_ = 0;  // bytes handed to the file so far
    OutputBytes buffer_;
    bool done_ = false;
    bool toStandardOutput_ = false;
};

}  // namespace corvane::conversion

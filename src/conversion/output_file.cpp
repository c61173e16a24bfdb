#include "conversion/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "util/utf8_path.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace corvane::conversion {

namespace {

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

// A hidden name beside the target, never longer than the target's own name (and at most 16 bytes),
// so every output name the platform allows can be written.
std::string temporaryName(std::size_t targetNameLength, std::random_device& random) {
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::size_t length = std::clamp<std::size_t>(targetNameLength, 2, 16);
    std::string name(length, '.');
    for (std::size_t i = 1; i < length; ++i) name[i] = kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

}  // namespace

OutputFile::OutputFile(std::string targetPath, std::string_view source) : targetPath_(std::move(targetPath)) {
    if (targetPath_ == kStandardOutputPath) {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);  // CR LF as written, not doubled
#endif
        toStandardOutput_ = true;
        buffer_.room(kFlushBytes + (64 << 10));
        return;
    }
    if (targetPath_.empty()) throw std::runtime_error("no output path (no save location is chosen)");
    const auto target = util::pathFromUtf8(targetPath_);
    std::error_code ec;
    const auto folder = target.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("the output folder " + util::pathToUtf8(folder) + " does not exist");
    if (std::filesystem::is_directory(target, ec))
        throw std::runtime_error(targetPath_ + " is a folder");
    if (std::filesystem::equivalent(target, util::pathFromUtf8(source), ec))
        throw std::runtime_error("the output " + targetPath_ + " would replace the table itself");

    std::random_device random;
    const std::size_t nameLength = util::pathToUtf8(target.filename()).size();
    int error = 0;
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        tempPath_ = util::pathToUtf8(target.parent_path() / temporaryName(nameLength, random));
        errno = 0;
        file_ = util::openCFile(util::pathFromUtf8(tempPath_), "wbx");  // x: never take over an existing file
        error = errno;
        if (!file_ && error != EEXIST) break;
    }
    if (!file_) throw std::runtime_error(targetPath_ + " cannot be written: " + systemReason(error));
#if !defined(_WIN32)
    writeback_ = std::make_unique<EarlyWriteback>(fileno(file_.get()));
#endif
    buffer_.room(kFlushBytes + (64 << 10));
}

OutputFile::~OutputFile() {
    if (!done_) discard();
}

void OutputFile::flush() {
    std::FILE* const file = toStandardOutput_ ? stdout : file_.get();
    if (!buffer_.empty() && std::fwrite(buffer_.view().data(), 1, buffer_.size(), file) != buffer_.size()) {
        const int error = errno;
        throw std::runtime_error("writing " + targetPath_ + " failed: " + systemReason(error));
    }
    flushed_ += buffer_.size();
    buffer_.clear();
    if (writeback_) writeback_->written(flushed_);
}

void OutputFile::commit() {
    flush();
    if (toStandardOutput_) {
        if (std::fflush(stdout) != 0) {
            const int error = errno;
            throw std::runtime_error("writing to standard output failed: " + systemReason(error));
        }
        done_ = true;
        return;
    }
    writeback_.reset();  // its thread uses the file
    if (std::fclose(file_.release()) != 0) {
        const int error = errno;
        throw std::runtime_error("writing " + targetPath_ + " failed: " + systemReason(error));
    }
    const auto temp = util::pathFromUtf8(tempPath_);
    const auto target = util::pathFromUtf8(targetPath_);
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // Windows will not move a file over a read-only one: lift the mark and try once more. The old
        // file stays where it is until the new one takes its name.
        std::error_code statusError;
        const auto perms = std::filesystem::status(target, statusError).permissions();
        if (!statusError && (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
            std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, statusError);
            ec.clear();
            std::filesystem::rename(temp, target, ec);
        }
    }
    if (ec) {
        std::error_code existsError;
        if (std::filesystem::exists(target, existsError))
            throw std::runtime_error(targetPath_ + " cannot be replaced (" + ec.message() +
                                     "); the earlier file of that name is unchanged");
        throw std::runtime_error(targetPath_ + " cannot be written (" + ec.message() + ")");
    }
    done_ = true;
}

void OutputFile::discard() noexcept {
    done_ = true;
    writeback_.reset();
    file_.reset();
    std::error_code ec;
    if (!tempPath_.empty()) std::filesystem::remove(util::pathFromUtf8(tempPath_), ec);
}

}  // namespace corvane::conversion

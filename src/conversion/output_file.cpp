#include "conversion/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "conversion/file_removal.h"
#include "util/utf8_path.h"

namespace corvane::conversion {

namespace {

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

}  // namespace

OutputFile::OutputFile(std::string targetPath) : targetPath_(std::move(targetPath)) {
    if (targetPath_.empty()) throw std::runtime_error("no output path (no save location is chosen)");
    const auto target = util::pathFromUtf8(targetPath_);
    std::error_code ec;
    const auto folder = target.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("the output folder " + util::pathToUtf8(folder) + " does not exist");
    if (std::filesystem::is_directory(target, ec))
        throw std::runtime_error(targetPath_ + " is a folder");

    std::random_device random;
    int error = 0;
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        tempPath_ = targetPath_ + "." + std::to_string(random() % 1000000) + ".corvane-part";
        errno = 0;
        file_ = util::openCFile(util::pathFromUtf8(tempPath_), "wbx");  // x: never take over an existing file
        error = errno;
        if (!file_ && error != EEXIST) break;
    }
    if (!file_) throw std::runtime_error(targetPath_ + " cannot be written: " + systemReason(error));
    buffer_.reserve(kFlushBytes + (64 << 10));
}

OutputFile::~OutputFile() {
    if (!done_) discard();
}

void OutputFile::flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) {
        const int error = errno;
        throw std::runtime_error("writing " + targetPath_ + " failed: " + systemReason(error));
    }
    buffer_.clear();
}

void OutputFile::commit() {
    flush();
    if (std::fclose(file_.release()) != 0) {
        const int error = errno;
        throw std::runtime_error("writing " + targetPath_ + " failed: " + systemReason(error));
    }
    const auto temp = util::pathFromUtf8(tempPath_);
    const auto target = util::pathFromUtf8(targetPath_);
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // Where a rename cannot replace (a read-only target on some systems), remove it first.
        DeleteFileQuietly(targetPath_);
        ec.clear();
        std::filesystem::rename(temp, target, ec);
    }
    if (ec) throw std::runtime_error(targetPath_ + " cannot be replaced: " + ec.message());
    done_ = true;
}

void OutputFile::discard() noexcept {
    done_ = true;
    file_.reset();
    std::error_code ec;
    if (!tempPath_.empty()) std::filesystem::remove(util::pathFromUtf8(tempPath_), ec);
}

}  // namespace corvane::conversion

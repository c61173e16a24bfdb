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

void OutputFile::writeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return hasPending_ || stopping_; });
        if (!hasPending_) return;
        lock.unlock();
        errno = 0;
        const bool ok = std::fwrite(pending_.data(), 1, pending_.size(), file_.get()) == pending_.size();
        const int error = errno;
        lock.lock();
        if (!ok && writeError_ == 0) writeError_ = error ? error : EIO;
        pending_.clear();
        hasPending_ = false;
        changed_.notify_all();
    }
}

void OutputFile::waitForWriter(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [&] { return !hasPending_; });
    if (writeError_) throw std::runtime_error("writing " + targetPath_ + " failed: " + systemReason(writeError_));
}

void OutputFile::flush() {
    std::unique_lock lock(mutex_);
    waitForWriter(lock);
    if (buffer_.empty()) return;
    if (!writer_.joinable()) writer_ = std::thread([this] { writeLoop(); });
    std::swap(buffer_, pending_);  // the caller keeps appending to buffer_, now the writer's old one
    hasPending_ = true;
    changed_.notify_all();
}

void OutputFile::stopWriter() noexcept {
    if (!writer_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void OutputFile::commit() {
    flush();
    {
        std::unique_lock lock(mutex_);
        waitForWriter(lock);
    }
    stopWriter();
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
    stopWriter();  // the writer finishes the buffer in hand; the file goes anyway
    file_.reset();
    std::error_code ec;
    if (!tempPath_.empty()) std::filesystem::remove(util::pathFromUtf8(tempPath_), ec);
}

}  // namespace corvane::conversion

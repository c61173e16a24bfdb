#include "conversion/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "conversion/termination_cleanup.h"
#include "util/utf8_path.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fstream>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane::conversion {

namespace {

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

// A hidden name beside the target: 36^16 names, and short enough to fit beside any name the
// platform allows.
std::string hiddenName(std::random_device& random) {
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name(17, '.');
    for (std::size_t i = 1; i < name.size(); ++i) name[i] = kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

#ifndef _WIN32

mode_t currentUmask() {
#if defined(__linux__)
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
#endif
    // Elsewhere the mask is read by setting it; meanwhile it is stricter, never looser.
    static std::mutex reading;
    const std::lock_guard lock(reading);
    const mode_t mask = umask(077);
    umask(mask);
    return mask;
}

// A new CSV gets the table's read and write permissions, the owner's always, less the umask: nobody
// may read it who may not read the table.
mode_t newFileMode(const std::string& source) {
    struct stat table {};
    const mode_t permissions = ::stat(source.c_str(), &table) == 0 ? (table.st_mode & 0666) | 0600 : 0666;
    return permissions & ~currentUmask();
}

std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

#endif

}  // namespace

OutputFile::OutputFile(std::string targetPath, std::string_view source, [[maybe_unused]] TemporaryFile temporary)
    : targetPath_(std::move(targetPath)), source_(source) {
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
#ifdef _WIN32
    int error = 0;
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        tempPath_ = util::pathToUtf8(folder / hiddenName(random));
        errno = 0;
        file_ = util::openCFile(util::pathFromUtf8(tempPath_), "wbx");  // x: never take over an existing file
        error = errno;
        if (!file_ && error != EEXIST) break;
    }
    if (!file_) throw std::runtime_error(targetPath_ + " cannot be written: " + systemReason(error));
#else
    // Everything happens relative to the folder as it is now, even if it is renamed meanwhile.
    folderFd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) throw std::runtime_error(targetPath_ + " cannot be written: " + systemReason(errno));
    targetName_ = target.filename().native();
    try {
        int fd = -1;
#ifdef O_TMPFILE
        if (temporary == TemporaryFile::Nameless) {
            fd = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            // The name is given through /proc; without it the file could never take one.
            struct stat linkable {};
            if (fd >= 0 && ::stat(descriptorPath(fd).c_str(), &linkable) != 0) {
                ::close(fd);
                fd = -1;
            }
            nameless_ = fd >= 0;
        }
#endif
        int error = 0;
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            hiddenName_ = hiddenName(random);
            // Registered before it exists, so no signal finds it unregistered.
            cleanupTicket_ = removeOnTermination(folderFd_, hiddenName_);
            fd = ::openat(folderFd_, hiddenName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            error = errno;
            if (fd < 0) {
                releaseOnTermination(cleanupTicket_);
                cleanupTicket_ = -1;
                hiddenName_.clear();
                if (error != EEXIST) break;
            }
        }
        if (fd < 0) throw std::runtime_error(targetPath_ + " cannot be written: " + systemReason(error));
        if (!hiddenName_.empty()) tempPath_ = util::pathToUtf8(folder / hiddenName_);
        file_.reset(::fdopen(fd, "wb"));
        if (!file_) {
            error = errno;
            ::close(fd);
            throw std::runtime_error(targetPath_ + " cannot be written: " + systemReason(error));
        }
    } catch (...) {
        discard();
        if (folderFd_ >= 0) ::close(folderFd_);
        throw;
    }
    writeback_ = std::make_unique<EarlyWriteback>(fileno(file_.get()));
#endif
    buffer_.room(kFlushBytes + (64 << 10));
}

OutputFile::~OutputFile() {
    if (!done_) discard();
#ifndef _WIN32
    if (folderFd_ >= 0) ::close(folderFd_);
#endif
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
    if (std::fflush(file_.get()) != 0) {
        const int error = errno;
        throw std::runtime_error("writing " + targetPath_ + " failed: " + systemReason(error));
    }
#ifdef _WIN32
    // On disk before it takes the name, so a power cut leaves the old file or the new one.
    _commit(_fileno(file_.get()));
    if (std::fclose(file_.release()) != 0) {
        const int error = errno;
        throw std::runtime_error("writing " + targetPath_ + " failed: " + systemReason(error));
    }
    const auto temp = util::pathFromUtf8(tempPath_);
    const auto target = util::pathFromUtf8(targetPath_);
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // Windows will not move a file over a read-only one: lift the mark and try once more (never
        // on a link, whose target is another file). The old file stays where it is until the new one
        // takes its name.
        std::error_code statusError;
        const auto status = std::filesystem::symlink_status(target, statusError);
        if (!statusError && status.type() == std::filesystem::file_type::regular &&
            (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
            std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, statusError);
            ec.clear();
            std::filesystem::rename(temp, target, ec);
        }
    }
    if (ec) {
        std::error_code existsError;
        if (std::filesystem::exists(std::filesystem::symlink_status(target, existsError)))
            throw std::runtime_error(targetPath_ + " cannot be replaced (" + ec.message() +
                                     "); the earlier file of that name is unchanged");
        throw std::runtime_error(targetPath_ + " cannot be written (" + ec.message() + ")");
    }
#else
    const int fd = fileno(file_.get());
    // A replaced file keeps its mode; a symbolic link at the name is replaced like a missing file.
    struct stat old {};
    const bool replacesFile = ::fstatat(folderFd_, targetName_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISREG(old.st_mode);
    // Set on the open file, never by path. A file system without modes keeps the private one.
    (void)::fchmod(fd, replacesFile ? old.st_mode & 0777 : newFileMode(source_));
    // On disk before it takes the name, so a power cut leaves the old file or the new one; a file
    // system that cannot sync says EINVAL.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int error = errno;
        throw std::runtime_error("writing " + targetPath_ + " failed: " + systemReason(error));
    }
    giveName();
    file_.reset();  // synced: closing loses nothing
    (void)::fsync(folderFd_);  // the new name itself survives a power cut
#endif
    done_ = true;
}

#ifndef _WIN32
void OutputFile::giveName() {
    const auto failure = [&](int error) {
        struct stat existing {};
        if (::fstatat(folderFd_, targetName_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
            return std::runtime_error(targetPath_ + " cannot be replaced (" + systemReason(error) +
                                      "); the earlier file of that name is unchanged");
        return std::runtime_error(targetPath_ + " cannot be written (" + systemReason(error) + ")");
    };
    if (nameless_) {
        const std::string file = descriptorPath(fileno(file_.get()));
        if (::linkat(AT_FDCWD, file.c_str(), folderFd_, targetName_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
        if (errno != EEXIST) throw failure(errno);
        // A link never replaces a file, a rename does: the file takes a hidden name for that step.
        std::random_device random;
        int error = EEXIST;
        for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
            hiddenName_ = hiddenName(random);
            cleanupTicket_ = removeOnTermination(folderFd_, hiddenName_);
            error = ::linkat(AT_FDCWD, file.c_str(), folderFd_, hiddenName_.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
            if (error != 0) {  // the name is not ours: nothing to remove
                releaseOnTermination(cleanupTicket_);
                cleanupTicket_ = -1;
                hiddenName_.clear();
            }
        }
        if (error != 0) throw failure(error);
        tempPath_ = util::pathToUtf8(util::pathFromUtf8(targetPath_).parent_path() / hiddenName_);
    }
    if (::renameat(folderFd_, hiddenName_.c_str(), folderFd_, targetName_.c_str()) != 0) throw failure(errno);
    // The hidden name is the target's now: nothing to remove any more.
    releaseOnTermination(cleanupTicket_);
    cleanupTicket_ = -1;
    hiddenName_.clear();
    tempPath_.clear();
}

void OutputFile::releaseHiddenName() noexcept {
    if (!hiddenName_.empty()) ::unlinkat(folderFd_, hiddenName_.c_str(), 0);
    releaseOnTermination(cleanupTicket_);
    cleanupTicket_ = -1;
    hiddenName_.clear();
    tempPath_.clear();
}
#endif

void OutputFile::discard() noexcept {
    done_ = true;
    writeback_.reset();
    file_.reset();  // a nameless file is gone with it
#ifdef _WIN32
    std::error_code ec;
    if (!tempPath_.empty()) std::filesystem::remove(util::pathFromUtf8(tempPath_), ec);
#else
    releaseHiddenName();
#endif
}

}  // namespace corvane::conversion

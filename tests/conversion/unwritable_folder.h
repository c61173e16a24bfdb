#pragma once

#include <filesystem>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

namespace corvane::testing {

// Makes a folder refuse new names, renames and removals while the object lives: read-only for an
// ordinary user, immutable for root (who writes into read-only folders). active() is false where
// neither can be done (root without the immutable flag): the test then skips.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        if (geteuid() != 0) {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            active_ = true;
            return;
        }
#if defined(__linux__)
        fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            active_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
#endif
    }
    ~UnwritableFolder() {
        if (fd_ >= 0) {
#if defined(__linux__)
            int flags = 0;
            if (active_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
#endif
            ::close(fd_);
        } else if (active_) {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        }
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool active() const { return active_; }

private:
    std::filesystem::path folder_;
    int fd_ = -1;
    bool active_ = false;
};

}  // namespace corvane::testing

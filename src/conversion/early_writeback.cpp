#include "conversion/early_writeback.h"

#include <system_error>

#if defined(__linux__)
#include <fcntl.h>
#endif

namespace corvane::conversion {

#if defined(__linux__)
namespace {

// Writing is started in steps this large: small files never start the thread.
constexpr std::uint64_t kStepBytes = 8 << 20;

}  // namespace
#endif

void EarlyWriteback::written(std::uint64_t end) {
#if defined(__linux__)
    std::lock_guard lock(mutex_);
    if (stopping_ || end < started_ + kStepBytes) return;
    written_ = end;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            stopping_ = true;  // only a head start: the file is written all the same
            return;
        }
    }
    wake_.notify_one();
#else
    (void)end;
#endif
}

void EarlyWriteback::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void EarlyWriteback::run() {
#if defined(__linux__)
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || written_ >= started_ + kStepBytes; });
        if (stopping_) return;
        const std::uint64_t from = started_, to = written_;
        started_ = to;
        lock.unlock();
        // Only a request: the bytes are in the kernel's hands either way, and a failure to write
        // them shows when the file is closed.
        sync_file_range(fd_, static_cast<off64_t>(from), static_cast<off64_t>(to - from), SYNC_FILE_RANGE_WRITE);
        lock.lock();
    }
#endif
}

}  // namespace corvane::conversion

#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace corvane::conversion {

// Starts the kernel writing a file's bytes to disk while more of them are being produced, from a
// thread of its own that may wait on the disk instead of the conversion. The finished file is
// synced before it takes its name, so that a crash leaves the old or the new file; begun early,
// that writing has mostly happened by then. Where the platform has no such request, nothing is done.
class EarlyWriteback {
public:
    explicit EarlyWriteback(int fd) : fd_(fd) {}
    ~EarlyWriteback() { stop(); }
    EarlyWriteback(const EarlyWriteback&) = delete;
    EarlyWriteback& operator=(const EarlyWriteback&) = delete;

    // The first `end` bytes of the file have been written (a few may still wait in the C library's
    // buffer: the kernel then simply has less to start on).
    void written(std::uint64_t end);
    // Waits for the thread, which starts no more writing; before the file is closed.
    void stop();

private:
    void run();

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::uint64_t written_ = 0;  // what the thread may start writing up to
    std::uint64_t started_ = 0;  // what it has started writing up to
    bool stopping_ = false;
};

}  // namespace corvane::conversion

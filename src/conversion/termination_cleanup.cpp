#include "conversion/termination_cleanup.h"

#if defined(_WIN32)

namespace corvane::conversion {

int removeOnTermination(int, std::string_view) {
    return -1;
}

void releaseOnTermination(int) {}

}  // namespace corvane::conversion

#else

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace corvane::conversion {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What each signal did before; written before the handler is installed, only read after.
struct sigaction previousActions[kSignalCount];

// A place for one file. The handler may only touch lock-free atomics and fixed buffers.
enum : int { kFree, kFilling, kArmed, kTaken };
struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[256] = {};  // a file name never exceeds 255 bytes
};
static_assert(std::atomic<int>::is_always_lock_free);

// Far more than the tables a run converts at once.
Slot slots[128];

void removeArmedFiles() {
    for (Slot& slot : slots) {
        int expected = kArmed;
        // Taken for good: the program ends with this signal.
        if (slot.state.compare_exchange_strong(expected, kTaken)) unlinkat(slot.folder, slot.name, 0);
    }
}

extern "C" void onTermination(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    int index = 0;
    while (index < kSignalCount && kSignals[index] != signal) ++index;
    if (index < kSignalCount) {
        const struct sigaction& before = previousActions[index];
        if ((before.sa_flags & SA_SIGINFO) != 0) {
            before.sa_sigaction(signal, info, context);
            errno = savedErrno;
            return;
        }
        if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(signal);
            errno = savedErrno;
            return;
        }
    }
    removeArmedFiles();
    // The default action, which ends the program, once this handler returns (the signal is blocked
    // until then).
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    raise(signal);
    errno = savedErrno;
}

void installHandlers() {
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], nullptr, &previousActions[i]) != 0) continue;
        if ((previousActions[i].sa_flags & SA_SIGINFO) == 0 && previousActions[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_sigaction = onTermination;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, nullptr);
    }
}

}  // namespace

int removeOnTermination(int folderFd, std::string_view name) {
    static std::once_flag installed;
    std::call_once(installed, installHandlers);
    if (name.size() >= sizeof Slot::name) return -1;
    for (int i = 0; i < static_cast<int>(sizeof slots / sizeof slots[0]); ++i) {
        Slot& slot = slots[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
        slot.folder = folderFd;
        std::memcpy(slot.name, name.data(), name.size());
        slot.name[name.size()] = '\0';
        slot.state.store(kArmed);
        return i;
    }
    return -1;
}

void releaseOnTermination(int ticket) {
    if (ticket < 0) return;
    Slot& slot = slots[ticket];
    for (int expected = kArmed; !slot.state.compare_exchange_weak(expected, kFree); expected = kArmed) {
        // A handler on another thread has taken it and is ending the program.
        if (expected == kTaken) std::this_thread::yield();
    }
}

}  // namespace corvane::conversion

#endif

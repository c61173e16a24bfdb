/*
 * Keeps one process-wide count of converting threads, raised and lowered by BusyCore, and compares
 * it with the core count. Relaxed atomics suffice because the counter guards no other data and
 * readers only need an estimate.
 */
#include "conversion/busy_cores.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace corvane::conversion {

namespace {

std::atomic<int> busyThreads{0};

}  // namespace

int coreCount() {
    // hardware_concurrency() may return 0 when unknown. The floor of 1 keeps the comparisons
    // meaningful, and the static computes it once.
    static const int count = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return count;
}

BusyCore::BusyCore() {
    busyThreads.fetch_add(1, std::memory_order_relaxed);
}

BusyCore::~BusyCore() {
    busyThreads.fetch_sub(1, std::memory_order_relaxed);
}

int idleCores() {
    return std::max(0, coreCount() - busyThreads.load(std::memory_order_relaxed));
}

bool coresOverbooked() {
    return busyThreads.load(std::memory_order_relaxed) > coreCount();
}

}  // namespace corvane::conversion

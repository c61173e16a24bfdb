#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch_run.h"

namespace corvane::cli {

// A live line on standard error while a run goes on: how far the run is, each table being converted
// with its own percentage, and on long runs the time left. Clears its line when it ends.
class ProgressDisplay {
public:
    ProgressDisplay(const BatchProgress& progress, const std::vector<std::string>& tables);
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    // Writes `lines` to standard error in place of the progress line, which comes back below them.
    void print(const std::string& lines);
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

private:
    void show();
    // The line for this moment, at most `width` bytes.
    std::string line(double elapsedSeconds, std::size_t width) const;
    void clearLine();

    const BatchProgress& progress_;
    const std::vector<std::string>& tables_;
    std::uint64_t totalBytes_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool dumb_ = false;            // a terminal without escape sequences (TERM=dumb): blanks clear the line
    std::size_t shownLength_ = 0;  // of the line on the terminal now
    std::thread thread_;
};

// "about 40 s left", "about 3 min left", "about 1 h 05 min left".
std::string timeLeftText(double seconds);

}  // namespace corvane::cli

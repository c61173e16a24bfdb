#include "cli/progress_display.h"

#include <cstdlib>
#include <string_view>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "conversion/path_text.h"
#include "cli/terminal.h"
#include "util/shown_text.h"
#include "util/utf8.h"

namespace corvane::cli {

namespace {

constexpr auto kRefresh = std::chrono::milliseconds(200);
// An estimate needs a run long enough for the speed to mean something.
constexpr double kSecondsBeforeEstimate = 3.0;

std::string percent(double fraction) {
    return std::to_string(static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0))) + "%";
}

// Cut to `width` bytes without splitting a UTF-8 character.
void clip(std::string& text, std::size_t width) {
    if (text.size() <= width) return;
    std::size_t end = width;
    while (end > 0 && util::isUtf8Continuation(static_cast<unsigned char>(text[end]))) --end;
    text.resize(end);
}

}  // namespace

std::string timeLeftText(double seconds) {
    const long s = std::max(1L, std::lround(seconds));
    char text[48];
    if (s < 60) {
        std::snprintf(text, sizeof text, "about %ld s left", s < 10 ? s : (s + 4) / 5 * 5);
    } else if (s < 3600) {
        std::snprintf(text, sizeof text, "about %ld min left", (s + 30) / 60);
    } else {
        const long minutes = (s + 30) / 60;
        std::snprintf(text, sizeof text, "about %ld h %02ld min left", minutes / 60, minutes % 60);
    }
    return text;
}

ProgressDisplay::ProgressDisplay(const BatchProgress& progress, const std::vector<std::string>& tables)
    : progress_(progress), tables_(tables) {
    const char* term = std::getenv("TERM");
    dumb_ = term == nullptr || std::string_view(term) == "dumb" || *term == '\0';
    for (std::uint64_t bytes : progress_.tableBytes) totalBytes_ += bytes;
    thread_ = std::thread([this] { show(); });
}

ProgressDisplay::~ProgressDisplay() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ProgressDisplay::show() {
    const auto started = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, kRefresh, [this] { return stop_; })) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const std::string text = line(elapsed, static_cast<std::size_t>(std::max(20, cli::standardErrorColumns() - 1)));
        if (dumb_) {
            // Blanks over what a longer line left.
            std::fprintf(stderr, "\r%s%*s", text.c_str(),
                         static_cast<int>(shownLength_ > text.size() ? shownLength_ - text.size() : 0), "");
        } else {
            std::fprintf(stderr, "\r%s\033[K", text.c_str());
        }
        shownLength_ = std::max(shownLength_, text.size());
        std::fflush(stderr);
    }
    clearLine();
    std::fflush(stderr);
}

void ProgressDisplay::clearLine() {
    if (dumb_) {
        if (shownLength_ != 0) std::fprintf(stderr, "\r%*s\r", static_cast<int>(shownLength_), "");
    } else {
        std::fprintf(stderr, "\r\033[K");
    }
    shownLength_ = 0;
}

void ProgressDisplay::print(const std::string& lines) {
    if (lines.empty()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    clearLine();
    std::fputs(lines.c_str(), stderr);
    std::fflush(stderr);
}

std::string ProgressDisplay::line(double elapsedSeconds, std::size_t width) const {
    // Tables weigh by their file size (by one each when sizes are unknown).
    const bool bySize = totalBytes_ > 0;
    double done = bySize ? static_cast<double>(progress_.bytesDone.load()) : static_cast<double>(progress_.tablesDone.load());
    std::vector<std::string> current;
    for (const auto& worker : progress_.workers) {
        const std::size_t table = worker.table.load();
        if (table == BatchProgress::kIdle || table >= tables_.size()) continue;
        const std::uint64_t expected = worker.expected.load();
        const double fraction =
            expected ? std::min(1.0, static_cast<double>(worker.records.load()) / static_cast<double>(expected)) : 0.0;
        done += fraction * (bySize ? static_cast<double>(progress_.tableBytes[table]) : 1.0);
        current.push_back(util::shownText(conversion::GetFileName(tables_[table])) + " " + percent(fraction));
    }
    const double run = std::min(1.0, done / (bySize ? static_cast<double>(totalBytes_) : static_cast<double>(tables_.size())));
    std::string head;
    if (tables_.size() > 1)
        head = "run " + percent(run) + ", " + std::to_string(progress_.tablesDone.load()) + " of " +
               std::to_string(tables_.size()) + " tables done";
    std::string tail;
    if (elapsedSeconds >= kSecondsBeforeEstimate && run >= 0.01 && run < 1.0)
        tail = timeLeftText(elapsedSeconds * (1.0 - run) / run);

    // The run and the time left matter most: tables go first when the line is too long.
    auto joined = [&] {
        std::string text = head;
        for (const auto& part : current) text += (text.empty() ? "" : " | ") + part;
        if (!tail.empty()) text += (text.empty() ? "" : " | ") + tail;
        return text;
    };
    std::string text = joined();
    while (text.size() > width && current.size() > (head.empty() ? 1u : 0u)) {
        current.pop_back();
        text = joined();
    }
    clip(text, width);
    return text;
}

}  // namespace corvane::cli

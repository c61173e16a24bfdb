#include "conversion/record_ranges.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/busy_cores.h"

namespace corvane::conversion {

namespace {

constexpr unsigned kMostHelpers = 3;  // beyond this the writing thread cannot keep up anyway

std::uint64_t recordBytes(const dbf::TableReader& table) {
    return std::max<std::uint64_t>(1, table.layout().recordLength);
}

// One range's lines, from being formatted until written.
struct FormattedRange {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    OutputBytes bytes;
    std::uint64_t records = 0;
    std::exception_ptr error;
    bool ready = false;
    // The slot of a record with a long memo, which stopped the range there: the records from it to
    // the range's end are left to the writing thread. `end` when none.
    std::uint64_t resumeAt = 0;
};

// The ranges of one table and who does what: ranges are taken in order by whichever thread is free,
// at most a window ahead of the one being written, so memory stays bounded. A range's length follows
// the lines written so far, aiming at `rangeBytes` of output each.
class RangeRun {
public:
    RangeRun(std::uint64_t end, std::uint64_t firstRecords, std::uint64_t rangeBytes, std::size_t window)
        : end_(end), perRange_(firstRecords), rangeBytes_(rangeBytes), window_(window) {
        for (auto& range : window_) range.bytes.room(rangeBytes + rangeBytes / 2);
    }

    // A helper: formats ranges until none is left, the run stops or the cores are overbooked.
    void help(const dbf::TableReader& table, RecordLines& lines, std::unique_ptr<dbf::TableReader>& readerOut) {
        try {
            readerOut = table.openAnother();
        } catch (...) {
            return;  // the calling thread does the work alone
        }
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || allTaken() || hasRoom(); });
            if (stop_ || allTaken() || coresOverbooked()) return;
            formatNext(lock, *readerOut, lines);
        }
    }

    // The calling thread: writes ranges in order as they become ready, formats ranges itself while
    // the next one to write is not ready. After each range written, `between` may bring in a helper.
    std::uint64_t lead(dbf::TableReader& table, RecordLines& lines, OutputFile& out,
                       const std::function<void(std::uint64_t, std::uint64_t)>& rangeWritten,
                       const std::function<void()>& between, const PieceBreak& betweenPieces) {
        std::uint64_t records = 0;
        std::unique_lock lock(mutex_);
        while (!(allTaken() && written_ == taken_)) {
            FormattedRange& head = window_[written_ % window_.size()];
            if (written_ < taken_ && head.ready) {
                lock.unlock();
                if (head.error) std::rethrow_exception(head.error);
                const std::uint64_t bytes = head.bytes.size();
                OutputBytes& buffer = out.buffer();
                if (buffer.empty()) {
                    buffer.swap(head.bytes);
                } else {
                    buffer.append(head.bytes.view());
                }
                head.bytes.clear();
                out.flushIfFull();
                const std::uint64_t formatted = head.records;
                if (head.resumeAt < head.end) {
                    table.readRange(head.resumeAt, head.end);
                    while (table.next()) {
                        lines.appendRecord(table, out.buffer(), &betweenPieces);
                        out.flushIfFull();
                        ++head.records;
                    }
                }
                records += head.records;
                if (head.records) rangeWritten(records, head.records);
                between();
                lock.lock();
                if (formatted && bytes) perRange_ = std::max<std::uint64_t>(1, rangeBytes_ * formatted / bytes);
                head.ready = false;
                head.records = 0;
                ++written_;
                changed_.notify_all();
            } else if (!allTaken() && hasRoom()) {
                formatNext(lock, table, lines);
            } else {
                changed_.wait(lock);
            }
        }
        return records;
    }

    void stop() {
        std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }

    bool rangesLeft() {
        std::lock_guard lock(mutex_);
        return !stop_ && !allTaken();
    }

private:
    bool allTaken() const { return nextRecord_ >= end_; }
    bool hasRoom() const { return taken_ < written_ + window_.size(); }

    // The next range, under the lock.
    FormattedRange& take() {
        FormattedRange& range = window_[taken_ % window_.size()];
        range.first = nextRecord_;
        range.end = std::min(end_, nextRecord_ + perRange_);
        range.resumeAt = range.end;
        nextRecord_ = range.end;
        ++taken_;
        return range;
    }

    // Takes the next range and formats it, the lock released meanwhile.
    void formatNext(std::unique_lock<std::mutex>& lock, dbf::TableReader& reader, RecordLines& lines) {
        FormattedRange& range = take();
        lock.unlock();
        format(range, reader, lines);
        lock.lock();
        range.ready = true;
        changed_.notify_all();
    }

    static void format(FormattedRange& range, dbf::TableReader& reader, RecordLines& lines) {
        try {
            reader.readRange(range.first, range.end);
            while (reader.next()) {
                // A record with a long memo is left whole to the writing thread, before anything of it
                // is read here: its findings are counted there alone.
                if (reader.hasLongMemo()) {
                    range.resumeAt = reader.recordPosition() - 1;
                    return;
                }
                const std::size_t lineStart = range.bytes.size();
                try {
                    lines.appendRecord(reader, range.bytes);
                } catch (const LongValue&) {
                    range.bytes.shrinkTo(lineStart);
                    range.resumeAt = reader.recordPosition() - 1;
                    return;
                }
                ++range.records;
            }
        } catch (...) {
            range.error = std::current_exception();
        }
    }

    const std::uint64_t end_;  // the ranges cover the record slots before this one
    std::uint64_t perRange_;
    const std::uint64_t rangeBytes_;
    std::vector<FormattedRange> window_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t nextRecord_ = 0;  // where the next range starts
    std::uint64_t taken_ = 0;       // ranges handed out
    std::uint64_t written_ = 0;     // ranges written
    bool stop_ = false;
};

// The helper threads of one table; stopped and joined however the table ends. Helpers may come in
// while the table converts: their lines and readers are kept where they do not move.
class Helpers {
public:
    Helpers(RangeRun& run, const dbf::TableReader& table, const RecordLines& lines)
        : run_(run), table_(table), lines_(lines) {}
    ~Helpers() {
        run_.stop();
        join();
    }
    void add() {
        helperLines_.emplace_back(lines_);  // copied here: the calling thread's lines are busy later
        readers_.emplace_back();
        auto busy = std::make_unique<BusyCore>();
        threads_.emplace_back([this, &lines = helperLines_.back(), &reader = readers_.back(), busy = std::move(busy)] {
            run_.help(table_, lines, reader);
        });
    }
    std::size_t count() const { return threads_.size(); }
    void join() {
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }
    const std::deque<std::unique_ptr<dbf::TableReader>>& readers() const { return readers_; }
    const std::deque<RecordLines>& lines() const { return helperLines_; }

private:
    RangeRun& run_;
    const dbf::TableReader& table_;
    const RecordLines& lines_;
    std::deque<RecordLines> helperLines_;
    std::deque<std::unique_ptr<dbf::TableReader>> readers_;
    std::vector<std::thread> threads_;
};

}  // namespace

RangeSplitting& rangeSplitting() {
    static RangeSplitting splitting;
    return splitting;
}

bool shouldSplitIntoRanges(const dbf::TableReader& table) {
    const RangeSplitting& splitting = rangeSplitting();
    if (table.recordSlots() * recordBytes(table) < splitting.minimumTableBytes || table.recordSlots() < 2) return false;
    // Even with every core busy now: a helper comes in when a core is freed.
    return !splitting.onlyOnIdleCores || coreCount() > 1;
}

std::uint64_t writeRecordsInRanges(dbf::TableReader& table, RecordLines& lines, OutputFile& out, std::uint64_t recordLimit,
                                   const std::function<void(std::uint64_t, std::uint64_t)>& rangeWritten,
                                   const PieceBreak& betweenPieces) {
    const RangeSplitting& splitting = rangeSplitting();
    const unsigned helpers = splitting.onlyOnIdleCores
                                 ? std::min<unsigned>(kMostHelpers, static_cast<unsigned>(idleCores()))
                                 : 1;
    // The first ranges are guessed short: memos can make a record's line many times its stored size.
    const std::uint64_t firstRecords = std::max<std::uint64_t>(1, splitting.rangeBytes / 8 / recordBytes(table));
    // The ranges hold no more slots than the limit has records, so none of them reads a record one
    // pass would not read.
    const std::uint64_t rangesEnd = std::min(recordLimit, table.recordSlots());
    RangeRun run(rangesEnd, firstRecords, splitting.rangeBytes, std::max(helpers, 1u) + 3);
    std::uint64_t records = 0;
    {
        Helpers helping(run, table, lines);
        for (unsigned i = 0; i < helpers; ++i) helping.add();
        // A core freed by another conversion (a batch converting side by side) is taken while ranges
        // are left, once it is still free after the next range too: a conversion moving on to its next
        // table frees its core only for a moment.
        int idleRanges = 0;
        const auto takeFreedCore = [&] {
            idleRanges = idleCores() > 0 ? idleRanges + 1 : 0;
            if (splitting.onlyOnIdleCores && idleRanges >= 2 && helping.count() < kMostHelpers && run.rangesLeft()) {
                helping.add();
                idleRanges = 0;
            }
        };
        records = run.lead(table, lines, out, rangeWritten, takeFreedCore, betweenPieces);
        helping.join();
        for (const auto& reader : helping.readers())
            if (reader) table.addFindingsOf(*reader);
        for (const auto& copy : helping.lines()) lines.addReplacementsOf(copy);
    }
    // What ranges cannot hold, in one pass: records making up for deleted ones below the limit, and
    // records after the header's count.
    table.readRange(rangesEnd, std::numeric_limits<std::uint64_t>::max());
    while (records < recordLimit && table.next()) {
        lines.appendRecord(table, out.buffer(), &betweenPieces);
        out.flushIfFull();
        rangeWritten(++records, 1);
    }
    return records;
}

}  // namespace corvane::conversion

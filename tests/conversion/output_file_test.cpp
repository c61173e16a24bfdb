/*
 * Checks that OutputFile builds a CSV in a temporary file and puts it at the target's name only on
 * commit. Large files written in 100,000-byte pieces arrive whole, and an abandoned or refused
 * write leaves the old file and no extra entry. A new file's mode follows the table, a replaced
 * file keeps its own, and a symbolic link at the name is replaced rather than written through.
 * Most cases run for both TemporaryFile kinds, and the signal test forks a child that writes and
 * reports its temporary path through a pipe.
 */
#include "conversion/output_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "conversion/unwritable_folder.h"
#include "support/table_builder.h"
#include "util/utf8_path.h"

namespace corvane::conversion {
namespace {

using testing::TempDir;

// Enough bytes for the disk to be asked to start writing several times before the file is done.
std::string manyMegabytes() {
    std::string bytes;
    // Appends numbered lines until the text reaches at least 20u << 20 = 20,971,520 bytes; the
    // numbers make every line different, so a piece written twice or out of place fails the
    // comparison.
    for (int line = 0; bytes.size() < (20u << 20); ++line) bytes += "\"record\",\"" + std::to_string(line) + "\"\r\n";
    return bytes;
}

void writeInPieces(OutputFile& out, std::string_view bytes) {
    // The last piece may be shorter because substr clips at the end; calling flushIfFull after
    // each append lets OutputFile decide when its buffer goes to disk, roughly 210 times for the
    // text above.
    for (std::size_t at = 0; at < bytes.size(); at += 100'000) {
        out.buffer().append(bytes.substr(at, 100'000));
        out.flushIfFull();
    }
}

std::size_t filesIn(const std::filesystem::path& folder) {
    // directory_iterator lists hidden entries too, so a leftover temporary file raises this count.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(OutputFile, ALargeFileArrivesWholeInPlaceOfTheOldOne) {
    TempDir dir;
    const auto target = dir / "t.csv";
    std::ofstream(target) << "old";
    const std::string bytes = manyMegabytes();
    {
        // Only "old" exists at the target; t.dbf is never created in this test.
        OutputFile out(util::pathToUtf8(target), util::pathToUtf8(dir / "t.dbf"));
        writeInPieces(out, bytes);
        // Commit happens inside the scope, so the destructor runs on an already committed file.
        out.commit();
    }
    EXPECT_TRUE(testing::readFile(target) == bytes);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(OutputFile, ALargeFileGivenUpLeavesTheOldOneAndNothingElse) {
    TempDir dir;
    const auto target = dir / "t.csv";
    std::ofstream(target) << "old";
    {
        // No commit: destruction alone must drop the temporary file and leave "old" in place.
        OutputFile out(util::pathToUtf8(target), util::pathToUtf8(dir / "t.dbf"));
        writeInPieces(out, manyMegabytes());
    }
    EXPECT_EQ(testing::readFile(target), "old");
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

std::filesystem::perms modeOf(const std::filesystem::path& path) {
    // symlink_status reads the entry at the path itself, so a link at the name is not reported
    // with its target's mode.
    return std::filesystem::symlink_status(path).permissions();
}

std::filesystem::perms perms(unsigned mode) {
    return static_cast<std::filesystem::perms>(mode);
}

// Sets the umask for one test and puts the earlier one back.
class Umask {
public:
    // umask returns the mask it replaces, and the destructor puts that one back; copying is
    // deleted so the restore happens exactly once.
    explicit Umask(mode_t mask) : before_(::umask(mask)) {}
    ~Umask() { ::umask(before_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t before_;
};

void writeSmall(const std::filesystem::path& target, const std::filesystem::path& source, TemporaryFile temporary) {
    OutputFile out(util::pathToUtf8(target), util::pathToUtf8(source), temporary);
    out.buffer().append("\"new\"\r\n");
    out.commit();
}

// Each case below runs once with a file that has no name while written and once with a hidden
// named one.
constexpr TemporaryFile kBothWays[] = {TemporaryFile::Nameless, TemporaryFile::Hidden};

// A new CSV is readable by no more people than its table; a replaced one keeps its own mode.
TEST(OutputFile, ModesFollowTheTableOrTheReplacedFile) {
    struct Case {
        unsigned table;
        mode_t umask;
        int oldCsv;  // -1: none
        unsigned expected;
    } cases[] = {
        {0600, 022, -1, 0600}, {0640, 022, -1, 0640}, {0644, 022, -1, 0644}, {0444, 022, -1, 0644},
        {0666, 022, -1, 0644}, {0666, 002, -1, 0664}, {0644, 077, -1, 0600},
        {0644, 022, 0640, 0640}, {0600, 022, 0444, 0444}, {0600, 077, 0664, 0664},
    };
    for (const TemporaryFile temporary : kBothWays) {
        for (const auto& c : cases) {
            TempDir dir;
            std::ofstream(dir / "t.dbf") << "table";
            std::filesystem::permissions(dir / "t.dbf", perms(c.table));
            // -1 means no earlier CSV; otherwise its mode wins over table and umask, e.g. an old
            // 0664 CSV stays 0664 under umask 077. Without one, a 0444 table under umask 022 gives
            // 0644, and a 0666 table under 002 gives 0664.
            if (c.oldCsv >= 0) {
                std::ofstream(dir / "t.csv") << "old";
                std::filesystem::permissions(dir / "t.csv", perms(static_cast<unsigned>(c.oldCsv)));
            }
            // Set after the fixtures, whose modes come from permissions() and not from the mask,
            // and kept until this iteration ends.
            const Umask mask(c.umask);
            writeSmall(dir / "t.csv", dir / "t.dbf", temporary);
            EXPECT_EQ(testing::readFile(dir / "t.csv"), "\"new\"\r\n");
            EXPECT_EQ(modeOf(dir / "t.csv"), perms(c.expected))
                << std::oct << "table " << c.table << ", umask " << c.umask << ", old " << c.oldCsv;
        }
    }
}

// A symbolic link at the CSV's name is replaced by the new file; the file it points to keeps its bytes
// and its mode, also when the replacement fails.
TEST(OutputFile, ALinkAtTheNameIsReplacedAndWhatItPointsToIsNeverChanged) {
    for (const TemporaryFile temporary : kBothWays) {
        TempDir dir;
        std::filesystem::create_directory(dir / "out");
        std::ofstream(dir / "theirs.csv") << "theirs";
        std::filesystem::permissions(dir / "theirs.csv", perms(0444));
        std::ofstream(dir / "t.dbf") << "table";
        std::filesystem::permissions(dir / "t.dbf", perms(0640));
        std::filesystem::create_symlink(dir / "theirs.csv", dir / "out/t.csv");
        {
            OutputFile out(util::pathToUtf8(dir / "out/t.csv"), util::pathToUtf8(dir / "t.dbf"), temporary);
            out.buffer().append("\"new\"\r\n");
            // Made unwritable after the buffer is filled, so only commit meets the refusal; where
            // the folder cannot be locked the test is skipped.
            const testing::UnwritableFolder unwritable(dir / "out");
            if (!unwritable.active()) GTEST_SKIP() << "the folder cannot be made unwritable here";
            try {
                out.commit();
                ADD_FAILURE() << "an unwritable folder took a new name";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("cannot be replaced ("), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("the earlier file of that name is unchanged"), std::string::npos);
            }
        }
        // After the refusal the link still points to theirs.csv and the folder holds only the
        // link, with no temporary left.
        EXPECT_EQ(std::filesystem::read_symlink(dir / "out/t.csv"), dir / "theirs.csv");
        EXPECT_EQ(filesIn(dir / "out"), 1u);

        // With the folder writable again, the link itself is replaced by a regular file carrying
        // the table's 0640, while theirs.csv keeps its bytes and 0444.
        writeSmall(dir / "out/t.csv", dir / "t.dbf", temporary);
        EXPECT_FALSE(std::filesystem::is_symlink(dir / "out/t.csv"));
        EXPECT_EQ(testing::readFile(dir / "out/t.csv"), "\"new\"\r\n");
        EXPECT_EQ(modeOf(dir / "out/t.csv"), perms(0640));
        EXPECT_EQ(testing::readFile(dir / "theirs.csv"), "theirs");
        EXPECT_EQ(modeOf(dir / "theirs.csv"), perms(0444));
    }
}

// A read-only CSV in a folder that refuses the replacement stays as it was, mode included.
TEST(OutputFile, AFailedReplacementLeavesTheOldCsvAndItsMode) {
    for (const TemporaryFile temporary : kBothWays) {
        TempDir dir;
        // The length is given because the literal holds a NUL; with the binary stream the
        // comparison is byte for byte.
        const std::string old("old\r\n\0\xFF", 7);
        std::ofstream(dir / "t.csv", std::ios::binary) << old;
        std::filesystem::permissions(dir / "t.csv", perms(0444));
        {
            OutputFile out(util::pathToUtf8(dir / "t.csv"), util::pathToUtf8(dir / "t.dbf"), temporary);
            writeInPieces(out, manyMegabytes());
            // The folder is locked only after 20 MiB have gone into the temporary file.
            const testing::UnwritableFolder unwritable(dir.path());
            if (!unwritable.active()) GTEST_SKIP() << "the folder cannot be made unwritable here";
            EXPECT_THROW(out.commit(), std::runtime_error);
        }
        EXPECT_EQ(testing::readFile(dir / "t.csv"), old);
        EXPECT_EQ(modeOf(dir / "t.csv"), perms(0444));
        EXPECT_EQ(filesIn(dir.path()), 1u);
    }
}

// The handler only sets this flag; the child's pause loop ends when it becomes 1.
volatile std::sig_atomic_t terminationAsked = 0;
extern "C" void askTermination(int) {
    terminationAsked = 1;
}

// A conversion ended by a signal while it writes leaves the old CSV and nothing else: a nameless file
// goes with the process (even on SIGKILL), a hidden one is removed by the catchable signals. A program
// that handles the signal itself still gets it and cleans up on its own.
TEST(OutputFile, ASignalMidWayLeavesTheOldCsvAndNothingElse) {
    struct Case {
        TemporaryFile temporary;
        int signal;
        bool programHandlesIt;
    } cases[] = {
        {TemporaryFile::Nameless, SIGKILL, false}, {TemporaryFile::Nameless, SIGHUP, false},
        {TemporaryFile::Hidden, SIGINT, false},    {TemporaryFile::Hidden, SIGTERM, false},
        {TemporaryFile::Hidden, SIGHUP, false},    {TemporaryFile::Hidden, SIGQUIT, false},
        {TemporaryFile::Hidden, SIGPIPE, false},   {TemporaryFile::Hidden, SIGTERM, true},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.temporary == TemporaryFile::Hidden ? "hidden" : "nameless") +
                                 ", signal " + std::to_string(c.signal) + (c.programHandlesIt ? ", handled" : "");
        TempDir dir;
        const std::string old("old\r\n\0\xFF", 7);
        std::ofstream(dir / "t.csv", std::ios::binary) << old;
        // The child writes its temporary path and a newline once all bytes are written, so the
        // parent inspects the folder only while the temporary file exists.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // A zero core limit keeps signals whose default action dumps core, such as SIGQUIT,
            // from writing a core file.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // With the handler installed the loop ends normally, out is destroyed, and the child
            // exits with 0.
            if (c.programHandlesIt) std::signal(c.signal, askTermination);
            {
                OutputFile out(util::pathToUtf8(dir / "t.csv"), util::pathToUtf8(dir / "t.dbf"), c.temporary);
                writeInPieces(out, manyMegabytes());
                // For a nameless file this path is empty, and the parent expects exactly that.
                const std::string hidden = out.temporaryPath() + "\n";
                if (write(ready[1], hidden.data(), hidden.size()) < 0) _exit(3);
                while (terminationAsked == 0) pause();
            }
            // _exit leaves without running the test framework's exit handlers inside the child.
            _exit(0);
        }
        close(ready[1]);
        std::string hidden;
        char byte;
        while (read(ready[0], &byte, 1) == 1 && byte != '\n') hidden += byte;
        close(ready[0]);
        // While it is written: no name at all, or a private hidden one that takes every bit of entropy it can.
        if (c.temporary == TemporaryFile::Hidden) {
            const auto name = std::filesystem::path(hidden).filename().string();
            EXPECT_EQ(name[0], '.') << what;
            // A hidden name starts with '.', has at least 13 characters, is readable only by its
            // owner, and adds one entry beside t.csv.
            EXPECT_GE(name.size(), 13u) << what;
            EXPECT_EQ(modeOf(hidden), perms(0600)) << what;
            EXPECT_EQ(filesIn(dir.path()), 2u) << what;
        } else {
            EXPECT_EQ(hidden, "") << what;
            EXPECT_EQ(filesIn(dir.path()), 1u) << what;
        }
        kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // An unhandled signal must still end the child by that same signal, so any cleanup on the
        // way must not swallow it.
        if (c.programHandlesIt)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << what;
        EXPECT_EQ(testing::readFile(dir / "t.csv"), old) << what;
        EXPECT_EQ(filesIn(dir.path()), 1u) << what;
    }
}

}  // namespace
}  // namespace corvane::conversion

// Kills the real corvane-convert while it writes a big table's CSV: the folder then holds the table
// and the CSV from before, byte for byte, and nothing else.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/table_builder.h"

namespace corvane::testing {
namespace {

std::size_t entriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Bytes the program has written to files in `folder` other than the table, by its open descriptors
// (a file without a name shows there too).
std::uintmax_t bytesBeingWritten(pid_t pid, const std::filesystem::path& folder, const std::filesystem::path& table) {
    std::uintmax_t most = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const auto file = std::filesystem::read_symlink(entry.path(), ec);
        if (ec || file.parent_path() != folder || file == table) continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            most = std::max(most, static_cast<std::uintmax_t>(st.st_size));
    }
    return most;
}

TEST(CorvaneConvertInterrupted, AKilledRunLeavesOnlyTheOldCsv) {
    if (!std::filesystem::is_directory("/proc/self/fd")) GTEST_SKIP() << "no /proc to watch the run by";
    TempDir dir;
    const auto folder = std::filesystem::canonical(dir.path());
    const auto table = folder / "big.dbf";
    TableBuilder t(0x03);
    t.field("NAME", 'C', 120).field("QTY", 'N', 10, 2).field("NOTE", 'C', 120);
    const std::string name(100, 'n'), note(110, 'o');
    for (int i = 0; i < 300'000; ++i) t.record({name, "   1234.50", note});
    t.write(table);
    const std::string old("old\r\n\"csv\"\0\xFF", 11);
    std::ofstream(folder / "big.csv", std::ios::binary) << old;

    for (const int signal : {SIGKILL, SIGHUP}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(CORVANE_CONVERT_EXE, CORVANE_CONVERT_EXE, "--quiet", table.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Killed once the CSV is well under way, long before it is done.
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && bytesBeingWritten(child, folder, table) < (4u << 20))
            usleep(200);
        ASSERT_EQ(ended, 0) << "the run ended before it could be killed";
        kill(child, signal);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_EQ(readFile(folder / "big.csv"), old) << signal;
        EXPECT_EQ(entriesIn(folder), 2u) << signal;
    }
}

}  // namespace
}  // namespace corvane::testing

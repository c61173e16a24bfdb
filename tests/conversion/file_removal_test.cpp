#include "conversion/file_removal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/table_builder.h"

namespace corvane::conversion {
namespace {

using testing::TempDir;

TEST(FileRemoval, DeleteFileQuietly) {
    TempDir dir;
    int pumps = 0;
    const auto pump = [&] { ++pumps; };

    DeleteFileQuietly((dir / "missing.csv").string(), pump);  // nothing there: nothing happens

    std::ofstream(dir / "readonly.csv") << "old";
    std::filesystem::permissions(dir / "readonly.csv", std::filesystem::perms::owner_read);
    DeleteFileQuietly((dir / "readonly.csv").string(), pump);
    EXPECT_FALSE(std::filesystem::exists(dir / "readonly.csv"));

    // Neither deletion can remove a folder: it stays, and nothing is reported.
    std::filesystem::create_directory(dir / "folder.csv");
    DeleteFileQuietly((dir / "folder.csv").string(), pump);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.csv"));
    EXPECT_EQ(pumps, 3);  // events let through once per call
}

TEST(FileRemoval, ForceDeleteFileRemovesReadOnlyFilesAndReportsFailures) {
    TempDir dir;
    std::ofstream(dir / "t.csv") << "x";
    std::filesystem::permissions(dir / "t.csv", std::filesystem::perms::owner_read);
    ForceDeleteFile((dir / "t.csv").string());
    EXPECT_FALSE(std::filesystem::exists(dir / "t.csv"));
    EXPECT_THROW(ForceDeleteFile((dir / "t.csv").string()), std::filesystem::filesystem_error);
}

// A link is removed as a link: the file it points to keeps its bytes and its mode.
TEST(FileRemoval, ALinkGoesAndWhatItPointsToKeepsItsMode) {
    TempDir dir;
    std::ofstream(dir / "theirs.csv") << "theirs";
    std::filesystem::permissions(dir / "theirs.csv", std::filesystem::perms::owner_read);
    for (const auto remove : {+[](const std::string& p) { ForceDeleteFile(p); }, +[](const std::string& p) { DeleteFileQuietly(p); }}) {
        std::filesystem::create_symlink(dir / "theirs.csv", dir / "t.csv");
        remove((dir / "t.csv").string());
        EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir / "t.csv")));
        EXPECT_EQ(std::filesystem::status(dir / "theirs.csv").permissions(), std::filesystem::perms::owner_read);
        EXPECT_EQ(testing::readFile(dir / "theirs.csv"), "theirs");
    }
}

}  // namespace
}  // namespace corvane::conversion

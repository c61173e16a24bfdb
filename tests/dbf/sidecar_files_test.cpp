#include "dbf/sidecar_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "dbf/table_reader.h"
#include "support/table_builder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace corvane::dbf {
namespace {

using corvane::testing::TempDir;

void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

// A folder that has not changed for an hour: its listing is kept between look-ups.
void age(const std::filesystem::path& folder) {
    std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST(SidecarFiles, CaseVariantsFoundAndFolderChangesSeenThroughTheKeptListing) {
    TempDir dir;
    touch(dir.path() / "t.dbf");
    touch(dir.path() / "t.Fpt");
    touch(dir.path() / "t.FPT");
    age(dir.path());

    EXPECT_EQ(findFileIgnoringCase(dir.path(), "t.fpt"), dir.path() / "t.FPT");  // first in name order
    EXPECT_EQ(findFileIgnoringCase(dir.path(), "t.dbf"), dir.path() / "t.dbf");
    EXPECT_EQ(findFileIgnoringCase(dir.path(), "T.CPG"), std::nullopt);

    touch(dir.path() / "T.cpg");  // changes the folder's time, so the kept listing is not used
    EXPECT_EQ(findFileIgnoringCase(dir.path(), "t.cpg"), dir.path() / "T.cpg");
    age(dir.path());
    EXPECT_EQ(findFileIgnoringCase(dir.path(), "t.cpg"), dir.path() / "T.cpg");

    std::filesystem::remove(dir.path() / "t.FPT");
    EXPECT_EQ(findFileIgnoringCase(dir.path(), "t.fpt"), dir.path() / "t.Fpt");
    std::filesystem::create_directory(dir.path() / "t.dbt");  // a folder is no memo file
    EXPECT_EQ(findFileIgnoringCase(dir.path(), "T.DBT"), std::nullopt);
}

#ifndef _WIN32
// A FIFO, a folder or a device under a memo file's name is there, but is no memo file: the table says
// so instead of calling it missing, and never opens it (opening a FIFO to read would wait forever).
TEST(SidecarFiles, SomethingThatIsNoRegularFileIsNamedAsSuchAndNeverOpened) {
    TempDir dir;
    testing::TableBuilder t(0xF5);
    t.field("NOTE", 'M', 10);
    t.record({t.memo("text")});
    t.write(dir / "fifo.dbf");
    t.write(dir / "folder.dbf");
    std::filesystem::remove(dir / "fifo.fpt");
    std::filesystem::remove(dir / "folder.fpt");
    ASSERT_EQ(mkfifo((dir / "fifo.FPT").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.fpt");
    std::filesystem::create_symlink(dir / "fifo.FPT", dir / "link.fpt");
    std::filesystem::create_symlink(dir / "nowhere", dir / "gone.fpt");

    EXPECT_EQ(findFileIgnoringCase(dir.path(), "fifo.fpt"), std::nullopt);
    EXPECT_EQ(findNonRegularFileIgnoringCase(dir.path(), "fifo.fpt"), dir / "fifo.FPT");
    EXPECT_EQ(findNonRegularFileIgnoringCase(dir.path(), "LINK.FPT"), dir / "link.fpt");
    EXPECT_EQ(findNonRegularFileIgnoringCase(dir.path(), "fifo.dbf"), std::nullopt);  // a regular file
    EXPECT_EQ(findNonRegularFileIgnoringCase(dir.path(), "none.fpt"), std::nullopt);
    EXPECT_EQ(findNonRegularFileIgnoringCase(dir.path(), "Gone.fpt"), std::nullopt);  // a broken link: missing

    struct Case {
        std::string table;
        std::string reason;
    };
    for (const Case& c : {Case{"fifo.dbf", "memo file fifo.FPT is not a regular file"},
                          Case{"folder.dbf", "memo file folder.fpt is not a regular file"}}) {
        try {
            TableReader::open(dir / c.table, ReadOptions{});
            ADD_FAILURE() << c.table << " opened";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        ReadOptions salvage;
        salvage.salvage = true;
        const auto table = TableReader::open(dir / c.table, salvage);
        EXPECT_EQ(table->warnings(), std::vector<std::string>{c.reason + "; memo fields were left empty"});
        // Described as what it is, not as missing.
        EXPECT_TRUE(table->layout().memoMissing && table->layout().memoNotRegular);
        EXPECT_EQ(table->layout().memoFile, c.reason.substr(10, c.reason.find(' ', 10) - 10));
    }
}
#endif

}  // namespace
}  // namespace corvane::dbf

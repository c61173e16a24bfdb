#include "dbf/sidecar_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "support/table_builder.h"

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

}  // namespace
}  // namespace corvane::dbf

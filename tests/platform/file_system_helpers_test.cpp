#include "platform/file_system_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/table_builder.h"

namespace corvane::platform {
namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

TEST(ApplicationDataFolder, InstalledBesideBinElseTheProgramsOwnFolder) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "usr/bin");
    std::filesystem::create_directories(dir / "usr/share/corvane");
    std::filesystem::create_directories(dir / "build/src/Samples");
    EXPECT_EQ(ApplicationDataFolderFor(q(dir / "usr/bin")), q(dir / "usr/share/corvane"));
    EXPECT_EQ(ApplicationDataFolderFor(q(dir / "build/src")), q(dir / "build/src"));
}

}  // namespace
}  // namespace corvane::platform

#include "conversion/output_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/table_builder.h"
#include "util/utf8_path.h"

namespace corvane::conversion {
namespace {

using testing::TempDir;

// Enough bytes for the disk to be asked to start writing several times before the file is done.
std::string manyMegabytes() {
    std::string bytes;
    for (int line = 0; bytes.size() < (20u << 20); ++line) bytes += "\"record\",\"" + std::to_string(line) + "\"\r\n";
    return bytes;
}

void writeInPieces(OutputFile& out, std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += 100'000) {
        out.buffer().append(bytes.substr(at, 100'000));
        out.flushIfFull();
    }
}

std::size_t filesIn(const TempDir& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

TEST(OutputFile, ALargeFileArrivesWholeInPlaceOfTheOldOne) {
    TempDir dir;
    const auto target = dir / "t.csv";
    std::ofstream(target) << "old";
    const std::string bytes = manyMegabytes();
    {
        OutputFile out(util::pathToUtf8(target), util::pathToUtf8(dir / "t.dbf"));
        writeInPieces(out, bytes);
        out.commit();
    }
    EXPECT_TRUE(testing::readFile(target) == bytes);
    EXPECT_EQ(filesIn(dir), 1u);
}

TEST(OutputFile, ALargeFileGivenUpLeavesTheOldOneAndNothingElse) {
    TempDir dir;
    const auto target = dir / "t.csv";
    std::ofstream(target) << "old";
    {
        OutputFile out(util::pathToUtf8(target), util::pathToUtf8(dir / "t.dbf"));
        writeInPieces(out, manyMegabytes());
    }
    EXPECT_EQ(testing::readFile(target), "old");
    EXPECT_EQ(filesIn(dir), 1u);
}

}  // namespace
}  // namespace corvane::conversion

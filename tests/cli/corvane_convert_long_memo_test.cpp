#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/program_run.h"
#include "support/table_builder.h"

namespace corvane::testing {
namespace {

// A memo file that claims a 2,000,000,000-byte memo and holds it as a hole: the program reads it in
// pieces under a 64 MB address-space limit, whatever the memo claims.
TEST(LongMemo, ASparseTwoGigabyteMemoConvertsAndIsDescribedInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    TempDir dir;
    TableBuilder b(0x30);
    b.memoStyle(MemoStyle::Fpt).field("ID", 'C', 2).field("NOTE", 'M', 4);
    b.record({"1", b.memo("x")});
    b.write(dir / "big.dbf");
    {
        // The memo at block 8 (the builder's first) says it is 2,000,000,000 bytes long.
        std::string memo = b.memoBytes();
        const std::string length = be32(2'000'000'000u);
        memo.replace(512 + 4, 4, length);
        memo.resize(512 + 8);
        std::ofstream(dir / "big.fpt", std::ios::binary) << memo << "hello ";
        std::filesystem::resize_file(dir / "big.fpt", 512 + 8 + 2'000'000'000ull);
    }
    const auto limited = [&](const std::string& args) {
        const std::string command = "ulimit -v 65536; LC_ALL=C " + shellQuoted(CORVANE_CONVERT_EXE) + " " + args + " " +
                                    shellQuoted((dir / "big.dbf").string()) + " 2>&1";
        return runShell(command);
    };
    const RunResult converted = limited("-q -o -");
    EXPECT_EQ(converted.exitCode, 0) << converted.out;
    EXPECT_EQ(converted.out, "\"ID\",\"NOTE\"\r\n\"1 \",\"hello \"\r\n");
    const RunResult described = limited("--info");
    EXPECT_EQ(described.exitCode, 0) << described.out;
    EXPECT_NE(described.out.find("big.fpt"), std::string::npos) << described.out;
}

}  // namespace
}  // namespace corvane::testing

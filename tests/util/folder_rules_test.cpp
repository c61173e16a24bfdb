#include <gtest/gtest.h>

#include <vector>

#include "util/folder_rules.h"

namespace corvane::util {
namespace {

TEST(FolderNameOrder, LetterCaseIgnoredInEveryScript) {
    struct Case {
        const char* before;
        const char* after;
    };
    for (const Case& c : std::vector<Case>{{"éa", "Éb"},        // folded, not by their bytes
                                           {"Zeta", "éa"},      // a letter beyond ASCII after z
                                           {"ΣΑ", "σβ"},        // Greek
                                           {"ДОМ", "дома"},     // a shorter name first
                                           {"ABC", "abc"},      // equal but for case: a fixed order
                                           {"b", "~"}}) {
        EXPECT_TRUE(folderNameOrder(c.before, c.after)) << c.before << " < " << c.after;
        EXPECT_FALSE(folderNameOrder(c.after, c.before)) << c.after << " < " << c.before;
    }
}

}  // namespace
}  // namespace corvane::util

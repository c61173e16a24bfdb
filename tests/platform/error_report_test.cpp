#include "platform/error_report.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "support/qt/fake_dialogs.h"

namespace corvane::platform {
namespace {

using corvane::testing::FakeDialogs;

TEST(ErrorReport, TextAndCarryingOn) {
    EXPECT_EQ(ApplicationErrorText("Index out of bounds", locations::kStartConverting, 132),
              "Index out of bounds\r\nin Tarnwick2021/08/31.Form1.PushButton2_Click at line 132\r\r"
              "Please email screenshot of this message to " + kSupportAddress);
    FakeDialogs dialogs;
    Steps steps(dialogs, nullptr, locations::kClearList);
    std::vector<int> ran;
    steps.run(100, [&] { throw std::runtime_error("first"); });
    steps.run(102, [&] { ran.push_back(102); });
    if (steps.test(104, [&]() -> bool { throw std::runtime_error("test"); })) ran.push_back(106);
    EXPECT_EQ(ran, (std::vector<int>{102, 106}));
    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("first\r\nin Tarnwick2021/08/31.Form1.PushButton7_Click at line 100"));
    EXPECT_TRUE(dialogs.messages()[1].startsWith("test\r\nin Tarnwick2021/08/31.Form1.PushButton7_Click at line 104"));
    EXPECT_EQ(dialogs.shown[0].title, "Application Error");
}

TEST(ErrorReport, AFailureQuotingATableHasItsControlCharactersWrittenOut) {
    FakeDialogs dialogs;
    Steps steps(dialogs, nullptr, locations::kStartConverting);
    steps.run(142, [&] { throw std::runtime_error("field \x1B]0;title\x07\nX is bad"); });
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("field \\x1B]0;title\\x07\\x0AX is bad\r\nin Tarnwick"))
        << dialogs.messages()[0].toStdString();
}

}  // namespace
}  // namespace corvane::platform

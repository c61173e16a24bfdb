#include "shell/closing_message.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "util/shown_text.h"

namespace corvane::shell {
namespace {

conversion::ConversionResult failed(std::string reason) {
    conversion::ConversionResult r;
    r.status = conversion::ConversionStatus::Failed;
    r.reason = std::move(reason);
    return r;
}

conversion::ConversionResult converted(std::string output, std::vector<std::string> warnings = {}) {
    conversion::ConversionResult r;
    r.status = conversion::ConversionStatus::Converted;
    r.outputPath = std::move(output);
    r.warnings = std::move(warnings);
    return r;
}

// Characters a box would take as layout or a terminal as a command: everything below a blank but
// the line break, DEL and the C1 controls.
bool holdsControls(const QString& text) {
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\n')) || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) return true;
    return false;
}

TEST(ClosingMessage, ATablesTextIsWrittenOut) {
    const std::string hide = "\x1B[8m";
    const ClosingMessage m = ClosingMessageFor({
        {"/d/bad.dbf", failed("bad.dbf: Cannot open file \x1B]0;title\x07\xFF\xC2\x9B.dbc: it is not there")},
        {"/d/t\x1B[8m.dbf", converted("/d/x.csv", {"field " + hide + "A: 1 value(s) are not real dates"})},
        {"/e/x\x07.dbf", converted("/d/x.csv")},
    });
    EXPECT_EQ(m.text.toStdString(),
              "Done.\n\n2 of 3 files converted.\n"
              "bad.dbf: Cannot open file \\x1B]0;title\\x07\\xFF\\u009B.dbc: it is not there\n"
              "/d/t\\x1B[8m.dbf and /e/x\\x07.dbf were all written to /d/x.csv; it holds the last one.\n\n"
              "Converted with warnings:\n"
              "t\\x1B[8m.dbf: field \\x1B[8mA: 1 value(s) are not real dates");
    EXPECT_EQ(m.details, "");
}

// The real box under the offscreen platform, shown as the window shows it: however long a word of a
// reason is, the box stays inside the screen, and the details keep the whole reason.
TEST(ClosingMessage, ALongWordWrapsInsideTheScreen) {
    std::string word;
    for (int i = 0; i < 2000; ++i) word += static_cast<char>('a' + i % 26);
    const std::string undecodable(252, '\xFF');  // a backlink of bytes no code page decodes
    for (const std::string& reason : {"x.dbf: " + word, "x.dbf: Cannot open file " + undecodable + ": not there"}) {
        const ClosingMessage m = ClosingMessageFor({{"/d/x.dbf", failed(reason)}});
        EXPECT_FALSE(holdsControls(m.text) || holdsControls(m.details)) << m.text.toStdString();
        EXPECT_TRUE(m.details.endsWith(QString::fromStdString(util::shownText(reason)))) << m.details.toStdString();
        int width = 0, height = 0, screenWidth = 0, screenHeight = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->frameGeometry().width();
            height = box->frameGeometry().height();
            screenWidth = box->screen()->availableGeometry().width();
            screenHeight = box->screen()->availableGeometry().height();
            box->button(QMessageBox::Ok)->click();
        });
        platform::QtDialogs dialogs;
        ShowClosingMessage(dialogs, nullptr, m, "Corvane");
        EXPECT_GT(width, 0);
        EXPECT_LE(width, screenWidth);
        EXPECT_LE(height, screenHeight);
    }
}

}  // namespace
}  // namespace corvane::shell

#include "shell/closing_message.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTextEdit>
#include <QTextLayout>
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
              "Done.\n\n2 of 3 files converted.\n\n"
              "Not converted:\n"
              "bad.dbf: Cannot open file \\x1B]0;title\\x07\\xFF\\u009B.dbc: it is not there\n\n"
              "Written to one file:\n"
              "/d/t\\x1B[8m.dbf and /e/x\\x07.dbf were all written to /d/x.csv; it holds the last one.\n\n"
              "Converted with warnings:\n"
              "t\\x1B[8m.dbf: field \\x1B[8mA: 1 value(s) are not real dates");
    EXPECT_EQ(m.details, "");
}

// Tables of one name in two folders are told apart by their paths; a name met once stays bare.
TEST(ClosingMessage, RepeatedNamesAreShownWithTheirPaths) {
    const ClosingMessage m = ClosingMessageFor({
        {"/a/orders.dbf", failed("orders.dbf: the header is damaged")},
        {"/b/orders.dbf", converted("/o/b.csv", {"1 date is no real day"})},
        {"/b/items.dbf", failed("items.dbf: the header is damaged")},
        {"/b/other.dbf", failed("Cannot open file /b/other.dbf")},
    });
    EXPECT_EQ(m.text.toStdString(),
              "Done.\n\n1 of 4 files converted.\n\n"
              "Not converted:\n"
              "/a/orders.dbf: the header is damaged\n"
              "items.dbf: the header is damaged\n"
              "Cannot open file /b/other.dbf\n\n"
              "Converted with warnings:\n"
              "/b/orders.dbf: 1 date is no real day");
}

// A long path wraps between its names, never inside one, when the box lays out its text.
TEST(ClosingMessage, ALongPathWrapsAfterItsSeparators) {
    QString path;
    for (int i = 0; i < 6; ++i) path += QStringLiteral("/folder%1-of-the-customers").arg(i);
    path += QStringLiteral("/orders.dbf");
    const ClosingMessage m =
        ClosingMessageFor({{path, failed("orders.dbf: Cannot open file " + path.toStdString() + ": gone")}});
    ASSERT_TRUE(m.details.isEmpty());  // short enough for the box itself
    QTextLayout layout(m.text.split('\n').last(), QApplication::font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    QStringList ends;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(300);
        ++lines;
        const QString text = layout.text().mid(line.textStart(), line.textLength()).remove(QChar(0x200B)).remove(QChar(0x2060));
        ends.append(text.right(1));
    }
    layout.endLayout();
    EXPECT_GT(lines, 3);
    ends.removeLast();
    for (const QString& end : ends) EXPECT_TRUE(end == "/" || end == " ") << ends.join('|').toStdString();
}

// The details pane shows a good part of a long list at once.
TEST(ClosingMessage, TheDetailsPaneShowsManyLines) {
    std::vector<std::pair<QString, conversion::ConversionResult>> outcomes;
    for (int i = 0; i < 40; ++i)
        outcomes.emplace_back(QStringLiteral("/d/t%1.dbf").arg(i), failed("t" + std::to_string(i) + ".dbf: damaged"));
    const ClosingMessage m = ClosingMessageFor(outcomes);
    ASSERT_FALSE(m.details.isEmpty());
    int shownLines = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();  // Show Details...
        auto* pane = box->findChild<QTextEdit*>();
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible());
        shownLines = pane->viewport()->height() / pane->fontMetrics().lineSpacing();
        EXPECT_LE(box->frameGeometry().height(), box->screen()->availableGeometry().height());
        box->button(QMessageBox::Ok)->click();
    });
    platform::QtDialogs dialogs;
    ShowClosingMessage(dialogs, nullptr, m, "Corvane");
    EXPECT_GE(shownLines, 15);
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

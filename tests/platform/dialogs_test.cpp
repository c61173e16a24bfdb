#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace corvane::platform {
namespace {

// The real box, answered the moment it shows: what it says, and what "Show Details" holds.
TEST(QtDialogs, AMessageWithDetailsKeepsTheLongTextBehindShowDetails) {
    QString text, details, title;
    bool hasDetailsButton = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        details = box->detailedText();
        title = box->windowTitle();
        for (QAbstractButton* button : box->buttons())
            hasDetailsButton |= box->buttonRole(button) == QMessageBox::ActionRole;
        box->button(QMessageBox::Ok)->click();
    });
    QtDialogs dialogs;
    dialogs.messageWithDetails(nullptr, "Done.\r\n\r\n3 of 3 files converted.", "a.dbf: one\nb.dbf: two", "Corvane");
    EXPECT_EQ(text, "Done.\n\n3 of 3 files converted.");
    EXPECT_EQ(details, "a.dbf: one\nb.dbf: two");
    EXPECT_EQ(title, "Corvane");
    EXPECT_TRUE(hasDetailsButton);
}

}  // namespace
}  // namespace corvane::platform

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

// A table's field name that looks like markup is shown as the characters it is.
TEST(QtDialogs, MessagesShowMarkupAsPlainText) {
    const QString quoted = "orders.dbf: field <b>NAME</b><img src=x> cannot be read";
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        bool plain = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            plain = box->textFormat() == Qt::PlainText;
            box->buttons().constFirst()->click();
        });
        QtDialogs dialogs;
        if (kind == 0) dialogs.message(nullptr, quoted, "Corvane", MessageIcon::None);
        if (kind == 1) dialogs.messageWithDetails(nullptr, quoted, "details", "Corvane");
        if (kind == 2) dialogs.question(nullptr, quoted, "Corvane");
        EXPECT_TRUE(plain);
    }
}

}  // namespace
}  // namespace corvane::platform

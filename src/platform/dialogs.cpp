#include "platform/dialogs.h"

#include <algorithm>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTextEdit>
#include <QUrl>

namespace corvane::platform {

namespace {

// The program's texts break lines with CR LF or CR, as the boxes they were written for did; Qt's
// labels break at LF.
QString shownLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Lines of the details pane on view at once.
constexpr int kDetailLines = 20;

// Texts may quote a table (a field name, a path): never read as markup, whatever they hold.
void plainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
}

}  // namespace

void QtDialogs::message(QWidget* owner, const QString& text, const QString& title, MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, title, shownLines(text),
                    QMessageBox::Ok, owner);
    plainText(box);
    box.exec();
}

void QtDialogs::messageWithDetails(QWidget* owner, const QString& text, const QString& details, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, shownLines(text), QMessageBox::Ok, owner);
    plainText(box);
    box.setDetailedText(shownLines(details));
    // Qt gives the details pane room for about seven lines; a run's list reads better in more,
    // as far as the screen allows.
    if (auto* pane = box.findChild<QTextEdit*>()) {
        const int lines = pane->fontMetrics().lineSpacing() * kDetailLines + 2 * pane->frameWidth() + 8;
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        const int room = screen ? screen->availableGeometry().height() / 2 : lines;
        pane->setFixedHeight(std::min(lines, room));
    }
    box.exec();
}

bool QtDialogs::question(QWidget* owner, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, shownLines(text), QMessageBox::Yes | QMessageBox::No, owner);
    plainText(box);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::inputBox(QWidget* owner, const QString& prompt, const QString& title,
                                           const QString& defaultText) {
    bool ok = false;
    const QString text = QInputDialog::getText(owner, title, shownLines(prompt), QLineEdit::Normal, defaultText, &ok);
    if (!ok) return std::nullopt;
    return text;
}

QStringList QtDialogs::openFiles(QWidget* owner, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileNames(owner, title, QString(), filter);
}

QString QtDialogs::browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) {
    const QString start = QDir(initialFolder).exists() ? initialFolder : QString();
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

void QtDialogs::openFolder(const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace corvane::platform

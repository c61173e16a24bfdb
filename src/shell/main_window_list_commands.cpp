// The main window's commands that fill the list and choose folders.
#include <QDir>
#include <QLineEdit>
#include <QStringList>

#include "conversion/path_text.h"
#include "filelist/file_list.h"
#include "filelist/folder_browser.h"
#include "filelist/folder_walk.h"
#include "settings/options_panel.h"
#include "settings/settings_store.h"
#include "platform/error_report.h"
#include "shell/main_window.h"

namespace corvane::shell {

namespace {

// Caption of the folder browser in both the add-folder and the output-folder commands.
const QString kBrowseTitle = QStringLiteral("Please select folder:");
// The native separator, '\' on Windows and '/' elsewhere, is joined between folder and name in
// every path built here.
const QChar kSeparator = QDir::separator();

// Passes the path through UTF-8 std::string to conversion::CleanPath and back, so the tidying of
// separators is the conversion code's own.
QString cleanPath(const QString& path) {
    return QString::fromStdString(conversion::CleanPath(path.toStdString()));
}

}  // namespace

void Form1::PushButton1_Click() {
    platform::Steps steps(services_.dialogs, this, platform::locations::kAddFiles);
    const QString title = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
    const QString filter = QStringLiteral("DBF Files (*.dbf)");
    QStringList chosen;
    steps.run(112, [&] { chosen = services_.dialogs.openFiles(this, title, filter); });
    if (steps.test(114, [&] { return chosen.isEmpty(); })) return;
    if (steps.test(118, [&] { return chosen.size() == 1; })) {
        steps.run(122, [&] { list_->Add(chosen.front()); });  // one file: as the dialog gave it
        return;
    }
    // Several files: folder, separator and name, tidied -- a root folder must not give "//a.dbf".
    for (const QString& path : chosen) {
        QString item;
        steps.run(136, [&] {
            // For "/a.dbf" the folder is "/" and the item "//a.dbf"; the next step tidies it.
            const QString folder = QDir::toNativeSeparators(QFileInfo(path).path());
            item = folder + kSeparator + QFileInfo(path).fileName();
        });
        steps.run(138, [&] { item = cleanPath(item); });
        steps.run(140, [&] { list_->Add(item); });
    }
}

void Form1::PushButton5_Click() {
    platform::Steps steps(services_.dialogs, this, platform::locations::kAddFolder);
    auto& store = services_.store;
    QString extension;
    steps.run(100, [&] {
        // The last extension entered, or "dbf", is the input box's default answer; a cancelled box
        // gives the empty text and the command stops.
        const QString stored = store.ReadSetting(QStringLiteral("Extension"), QStringLiteral("dbf"));
        const auto answer = services_.dialogs.inputBox(
            this,
            QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)"),
            applicationTitle_, stored);
        extension = answer.value_or(QString());
        if (!extension.isEmpty()) store.WriteSetting(QStringLiteral("Extension"), extension);
    });
    if (steps.test(102, [&] { return extension.isEmpty(); })) return;
    steps.run(104, [&] { store.WriteSetting(QStringLiteral("Extension"), extension); });
    QString folder;
    steps.run(106, [&] {
        // The browser opens at the folder chosen last time, which is stored as LastFolder once a
        // folder is picked.
        folder = filelist::BrowseForFolder(services_.dialogs, this, kBrowseTitle,
                                           store.ReadSetting(QStringLiteral("LastFolder"), QString()));
    });
    if (steps.test(108, [&] { return folder.isEmpty(); })) return;
    steps.run(334, [&] { store.WriteSetting(QStringLiteral("LastFolder"), folder); });
    steps.run(114, [&] { setPointerMode(PointerMode::Busy); });

    // The separator goes on even when the folder is a root that has one: CleanPath tidies the paths.
    QStringList folders{folder + kSeparator};
    steps.run(118, [&] {
        filelist::WalkContext walk = walkContext();
        // Given the list and this window's walk context; the loop below reads folders as the walk
        // leaves it.
        filelist::GetSubDirectories2016(folders, true, walk);
    });
    if (closing_) return;  // the window is gone: nothing more to add
    // "dbf" gives "*.dbf", and "*" gives "*.*".
    const QString pattern = QStringLiteral("*.") + extension;
    QStringList unreadable;
    for (QString entry : folders) {
        // Drops the last character, the trailing separator the seed folder was given, before the
        // name is joined with kSeparator; entry is a copy, so folders is not changed.
        steps.run(122, [&] { entry.chop(1); });
        QStringList names;
        // Names the listing cannot make text of gather in unreadable across all folders and are
        // reported once, after the pointer is reset.
        steps.run(124, [&] { names = filelist::GetFilesInFolder(entry, pattern, &unreadable); });
        for (const QString& name : names) {
            // Names starting with '~' are skipped; the test is true for the names kept.
            if (!steps.test(128, [&] { return !name.startsWith(QLatin1Char('~')); })) continue;
            const QString path = entry + kSeparator + name;
            // Only a path that exists and whose FileAttributes value is not 34 goes into the list,
            // tidied.
            if (steps.test(134, [&] { return filelist::FileExistsEx(path) && platform::FileAttributes(path) != 34; }))
                steps.run(134, [&] { list_->Add(cleanPath(path)); });
        }
    }
    steps.run(138, [&] { setPointerMode(PointerMode::Default); });
    // As a drop does: a file the program cannot name is not left out without a word.
    if (!unreadable.isEmpty()) showMessage(filelist::UnreadableNamesMessage(unreadable));
}

void Form1::PushButton6_Click() {
    platform::Steps steps(services_.dialogs, this, platform::locations::kOutputFolder);
    QString chosen;
    steps.run(100, [&] {
        chosen = filelist::BrowseForFolder(services_.dialogs, this, kBrowseTitle,
                                           services_.store.ReadSetting(QStringLiteral("LastFolderDot"), QString()));
    });
    if (steps.test(102, [&] { return chosen.isEmpty(); })) return;
    // Stores the chosen folder as LastFolderDot, where the next browse starts, and tells whether
    // it already ends in a separator.
    const bool endsWithSeparator = steps.test(104, [&] {
        services_.store.WriteSetting(QStringLiteral("LastFolderDot"), chosen);
        return chosen.endsWith(kSeparator);
    });
    // Text3 gets the folder ending in a separator: "/data/out" becomes "/data/out/", while "/"
    // stays as chosen.
    if (!endsWithSeparator)
        steps.run(106, [&] { options_->Text3->setText(chosen + kSeparator); });
    else
        steps.run(108, [&] { options_->Text3->setText(chosen); });
}

}  // namespace corvane::shell

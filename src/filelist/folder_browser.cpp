#include "filelist/folder_browser.h"

#include <QDir>
#include <QFileInfo>

namespace corvane::filelist {

QString BrowseForFolder(platform::Dialogs& dialogs, QWidget* owner, const QString& title, const QString& initialFolder) {
    const QString start = QFileInfo(initialFolder).isDir() ? initialFolder : QString();
    QString chosen = dialogs.browseForFolder(owner, title, start);
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir()) return {};
    chosen = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    return chosen;
}

}  // namespace corvane::filelist

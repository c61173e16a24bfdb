#include "filelist/file_drop.h"

#include <exception>
#include <utility>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "filelist/file_list.h"
#include "platform/file_attributes.h"
#include "platform/file_system_helpers.h"

namespace corvane::filelist {

namespace {

bool isDragEvent(QEvent::Type type) {
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

bool holdsOnlyLocalFiles(const QMimeData& data) {
    if (!data.hasUrls()) return false;
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty()) return false;
    for (const QUrl& url : urls)
        if (!url.isLocalFile() || url.toLocalFile().isEmpty()) return false;
    return true;
}

// The dropped path as the file system spells it, from the address's own bytes: QUrl::toLocalFile
// would read them as UTF-8 and put U+FFFD where they are not. Empty when the bytes make no text in
// the system's character set (a name from another system), with `shown` the name as best it reads.
QString localPath(const QUrl& url, QString& shown) {
    const QByteArray native = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString path = QFile::decodeName(native);
    if (QFile::encodeName(path) == native) return QDir::toNativeSeparators(path);
    shown = QDir::toNativeSeparators(path);
    return {};
}

// An entry only names the file; nothing is moved, so the source must never be asked to delete it.
void acceptAsCopy(QDropEvent& event) {
    if (event.possibleActions() & Qt::CopyAction) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.acceptProposedAction();
    }
}

}  // namespace

FileDrop::FileDrop(FileList& list, WalkContext context) : QObject(&list), list_(list), context_(std::move(context)) {
    QTreeWidget* view = list_.widget();
    // Drops on the header reach the control itself, drops on the rows its viewport.
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

QStringList FileDrop::DroppedPaths(const QMimeData& data, QStringList* unreadable) {
    QStringList paths;
    if (!holdsOnlyLocalFiles(data)) return paths;
    const QList<QUrl> urls = data.urls();
    paths.reserve(urls.size());
    for (const QUrl& url : urls) {
        QString shown;
        const QString path = localPath(url, shown);
        if (!path.isEmpty())
            paths.append(path);
        else if (unreadable)
            unreadable->append(shown);
    }
    return paths;
}

bool FileDrop::ListView1_OLEDragOver(const QMimeData& data) const { return holdsOnlyLocalFiles(data); }

void FileDrop::ListView1_OLEDragDrop(const QMimeData& data) {
    QStringList unreadable;
    const QStringList paths = DroppedPaths(data, &unreadable);
    addPaths(paths, unreadable);
    if (!unreadable.isEmpty() && showMessage) {
        // Said once the drop is over, so the program the items came from is not kept waiting.
        const QString text = UnreadableNamesMessage(unreadable);
        QTimer::singleShot(0, this, [this, text] { showMessage(text); });
    }
}

void FileDrop::ListView1_OLEDragDrop(const QStringList& paths, QStringList unreadable) {
    addPaths(paths, unreadable);
    if (!unreadable.isEmpty() && showMessage) showMessage(UnreadableNamesMessage(unreadable));
}

void FileDrop::addPaths(const QStringList& paths, QStringList& unreadable) {
    for (const QString& path : paths) {
        if (isFolder(path)) {
            if (!addFolderTree(path, unreadable)) return;  // the window is closing
        } else {
            // A file dropped by itself goes in whatever its name, "~" included.
            list_.Add(path);
        }
    }
}

bool FileDrop::isFolder(const QString& path) const {
    // Both questions are asked; a path whose attributes cannot be read is taken for a file.
    const bool listed = platform::FileExists(path);
    bool directory = false;
    try {
        directory = (context_.attributes(path) & platform::attribute::kDirectory) != 0;
    } catch (const std::exception&) {
    }
    return listed && directory;
}

bool FileDrop::addFolderTree(const QString& folder, QStringList& unreadable) {
    const QChar separator = QDir::separator();
    QStringList folders{folder.endsWith(separator) ? folder : folder + separator};
    if (!GetSubDirectories2016(folders, true, context_)) return false;
    for (const QString& entry : std::as_const(folders)) {
        const QString parent = entry.chopped(1);
        QStringList names;
        try {
            names = GetFilesInFolder(parent, QStringLiteral("*.*"), &unreadable);
        } catch (const std::exception&) {
            // A folder that can no longer be listed gives nothing; the rest of the drop goes on.
            continue;
        }
        // Inside a folder, "~" names are the temporary copies editors leave behind.
        for (const QString& name : std::as_const(names))
            if (!name.startsWith(QLatin1Char('~'))) list_.Add(parent + separator + name);
    }
    return true;
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* view = list_.widget();
    if ((watched != view && watched != view->viewport()) || !isDragEvent(event->type()))
        return QObject::eventFilter(watched, event);

    // The control's own item drop is never used: every drag event ends here.
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    if (!data || !ListView1_OLEDragOver(*data)) {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    acceptAsCopy(*drop);
    if (event->type() == QEvent::Drop) ListView1_OLEDragDrop(*data);
    return true;
}

}  // namespace corvane::filelist

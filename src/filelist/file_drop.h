#pragma once

#include <functional>

#include <QObject>
#include <QStringList>

#include "filelist/folder_walk.h"

class QDropEvent;
class QMimeData;

namespace corvane::filelist {

class FileList;

// Makes the list a drop target for files and folders: a dropped file becomes one entry, a dropped
// folder every file of its tree (names starting with "~" left out), in the order of the drop.
// Installed on the list's control and its viewport when constructed.
class FileDrop : public QObject {
    Q_OBJECT
public:
    // `context` is what the folder walk of a dropped folder needs (its error report, yields).
    FileDrop(FileList& list, WalkContext context);

    // The paths of dragged data that is a list of local files, in the order given; empty for
    // anything else (text, pictures, remote addresses, or a list mixing those with files). A path
    // whose bytes are no text in the system's character set is left out and, readably spelled, put
    // into `unreadable`.
    static QStringList DroppedPaths(const QMimeData& data, QStringList* unreadable = nullptr);

    // Shows a message under the application's title: the names a drop had to leave out.
    std::function<void(const QString&)> showMessage;

    // Drag over the list: true when the data may be dropped here, false to show the no-drop pointer.
    bool ListView1_OLEDragOver(const QMimeData& data) const;
    // Drop onto the list: appends the dropped files and the files of the dropped folders' trees,
    // and names the paths it could not take once the drop is over.
    void ListView1_OLEDragDrop(const QMimeData& data);
    // The same for paths given by name (the program's arguments), with the names that were no text
    // already put aside in `unreadable`; the paths it could not take are named at once.
    void ListView1_OLEDragDrop(const QStringList& paths, QStringList unreadable = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isFolder(const QString& path) const;
    void addPaths(const QStringList& paths, QStringList& unreadable);
    // False when the walk ended because the window is closing.
    bool addFolderTree(const QString& folder, QStringList& unreadable);

    FileList& list_;
    WalkContext context_;
};

}  // namespace corvane::filelist

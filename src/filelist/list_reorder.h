#pragma once

#include <functional>

#include <QObject>
#include <QPoint>
#include <QString>

namespace corvane::filelist {

class FileList;

// Reordering the list with the mouse: after a press on an entry, moving the pointer over the other
// entries carries that entry's path along, exchanging texts step by step; the items themselves stay
// where they are. The list scrolls when the entry reaches the first or last row fully on view; the
// pointer outside the rows on view (on the header, below the list) moves nothing.
// Watches the list's viewport once constructed; it never tests whether the window is busy.
class ListReorder : public QObject {
    Q_OBJECT
public:
    // `pictureFolder` holds drag.ico, the pointer shown while an entry travels.
    ListReorder(FileList& list, QString pictureFolder);

    // The window's pointer rule, applied first in every pointer move over the list.
    std::function<void()> onPointerMove;

    // Any button pressed in the list.
    void ListView1_MouseDown();
    // An entry was pressed (and so selected): it becomes the travelling one.
    void ListView1_ItemClick();
    // The pointer moved to `position`, in the viewport's coordinates.
    void ListView1_MouseMove(const QPoint& position);
    void ListView1_MouseUp();

    bool listMouseDown() const { return listMouseDown_; }
    // Position of the entry whose path travels, 0 when none; kept after the button is released,
    // forgotten when entries are removed.
    int dragItem() const { return dragItem_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrollNear(int position);

    FileList& list_;
    QString pictureFolder_;
    bool listMouseDown_ = false;
    int dragItem_ = 0;
};

}  // namespace corvane::filelist

#include "filelist/list_reorder.h"

#include <utility>

#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>

#include "filelist/file_list.h"

namespace corvane::filelist {

ListReorder::ListReorder(FileList& list, QString pictureFolder)
    : QObject(&list), list_(list), pictureFolder_(std::move(pictureFolder)) {
    QTreeWidget* view = list_.widget();
    view->setDragEnabled(false);
    // Moves without a button held reach the window's pointer rule too.
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    // The control selects the pressed entry first; only then is it the one to carry.
    connect(view, &QTreeWidget::itemPressed, this, [this] { ListView1_ItemClick(); });
    // A removal moves the entries up: the remembered position would carry another entry.
    connect(&list_, &FileList::removed, this, [this] { dragItem_ = 0; });
}

void ListReorder::ListView1_MouseDown() { listMouseDown_ = true; }

void ListReorder::ListView1_ItemClick() {
    QTreeWidget* view = list_.widget();
    // Loaded at every click, so a picture put beside the program later is picked up.
    const QPixmap picture(pictureFolder_ + QStringLiteral("/drag.ico"));
    view->viewport()->setCursor(picture.isNull() ? QCursor(Qt::DragMoveCursor) : QCursor(picture));
    view->setDragEnabled(false);
    dragItem_ = list_.SelectedIndex();
}

void ListReorder::ListView1_MouseMove(const QPoint& position) {
    if (onPointerMove) onPointerMove();
    if (!listMouseDown_) return;

    const int under = list_.HitTest(position);
    if (under == 0 || dragItem_ == 0) return;
    const int travelling = dragItem_;
    const QString kept = list_.Text(travelling);
    const QString other = list_.Text(under);
    if (kept == other) return;

    list_.SetText(travelling, other);
    list_.SetText(under, kept);
    list_.Select(under);
    dragItem_ = under;
    scrollNear(under);
}

void ListReorder::ListView1_MouseUp() {
    listMouseDown_ = false;
    // Back to the window's pointer: the arrow, or the busy mark while a run goes on.
    list_.widget()->viewport()->unsetCursor();
}

void ListReorder::scrollNear(int position) {
    // On the first or last row fully on view, the neighbour beyond the edge comes into view, so a
    // pointer that stays on that row keeps the list moving with every move.
    if (position > 1 && !list_.IsFullyVisible(position - 1))
        list_.EnsureVisible(position - 1);
    else if (position < list_.Count() && !list_.IsFullyVisible(position + 1))
        list_.EnsureVisible(position + 1);
}

bool ListReorder::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_.widget()->viewport()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The press goes on to the control, which selects the entry and reports it (ItemClick).
        ListView1_MouseDown();
        return false;
    case QEvent::MouseMove:
        ListView1_MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        // While a button is down the control's own drag selection and scrolling stay out of it.
        return listMouseDown_;
    case QEvent::MouseButtonRelease:
        ListView1_MouseUp();
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace corvane::filelist

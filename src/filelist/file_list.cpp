/*
 * Wraps a one-column QTreeWidget as a list of file names addressed by 1-based positions, where 0
 * stands for no row. Add appends a row at the end, while Remove and Clear emit removed() once rows
 * are gone. An event filter on the control and its viewport turns the Delete key and a
 * double-click on the rows into ListView1_DblClick. That method removes the selected row unless
 * the isBusy callback answers true. The constructor leaves the column heading empty, and
 * SetUpColumn later gives it its text and width.
 */
#include "filelist/file_list.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>

#include <stdexcept>

#include "platform/window_look.h"

namespace corvane::filelist {

namespace {
// The code eventFilter passes for Qt::Key_Delete; ListView1_KeyDown does nothing for any other
// value.
constexpr int kDeleteKeyCode = 46;
}

FileList::FileList(QWidget* parent, std::function<bool()> isBusy)
    : QObject(parent), view_(new QTreeWidget(parent)), isBusy_(std::move(isBusy)) {
    view_->setObjectName(QStringLiteral("ListView1"));
    // One pixel wider than designed (520): with an odd width, as the height has, the frame's right
    // line falls on a whole screen pixel at scales 1.25, 1.5 and 1.75, where the rows' area would
    // otherwise paint over it.
    view_->setGeometry(8, 8, 521, 169);
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->header()->setStretchLastSection(false);
    view_->header()->setSectionResizeMode(QHeaderView::Interactive);
    view_->setColumnCount(1);
    view_->setHeaderLabels({QString()});
    view_->setFont(platform::ArialBold(9));
    // In the system's colours, as the rest of the list: not the white of the window around it.
    platform::PaintInThemeColours(view_);
    view_->setToolTip(QStringLiteral(
        "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to reveal full names."));
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
}

void FileList::SetUpColumn() {
    view_->setHeaderLabels({QStringLiteral("DBF File(s)")});
    view_->setColumnWidth(0, 480);
}

void FileList::Add(const QString& text) {
    auto* item = new QTreeWidgetItem(view_);
    item->setText(0, text);
}

int FileList::Count() const {
    return view_->topLevelItemCount();
}

QString FileList::Text(int position) const {
    // Positions are 1-based, so position 1 reads row 0; topLevelItem gives null for 0, negatives
    // or past the end, which throws here.
    const QTreeWidgetItem* item = view_->topLevelItem(position - 1);
    if (!item) throw std::out_of_range("Index out of bounds");
    return item->text(0);
}

void FileList::SetText(int position, const QString& text) {
    QTreeWidgetItem* item = view_->topLevelItem(position - 1);
    if (!item) throw std::out_of_range("Index out of bounds");
    item->setText(0, text);
}

void FileList::Remove(int position) {
    // Checked against Count before taking the row, so a bad position throws before anything
    // changes and removed() is not emitted.
    if (position < 1 || position > Count()) throw std::out_of_range("Index out of bounds");
    // takeTopLevelItem hands the row back out of the view, so it must be deleted here or it would
    // be leaked.
    delete view_->takeTopLevelItem(position - 1);
    emit removed();
}

void FileList::Clear() {
    view_->clear();
    emit removed();
}

int FileList::SelectedIndex() const {
    const auto selected = view_->selectedItems();
    // With SingleSelection at most one row is selected; none selected gives 0, which callers read
    // as no row.
    if (selected.isEmpty()) return 0;
    return view_->indexOfTopLevelItem(selected.front()) + 1;
}

void FileList::Select(int position) {
    QTreeWidgetItem* item = view_->topLevelItem(position - 1);
    if (!item) throw std::out_of_range("Index out of bounds");
    view_->setCurrentItem(item);
    item->setSelected(true);
}

int FileList::HitTest(const QPoint& point) const {
    // The control answers a point above or below its rows with a row scrolled out of sight there;
    // nothing outside the rows on view is under the pointer.
    if (!view_->viewport()->rect().contains(point)) return 0;
    QTreeWidgetItem* item = view_->itemAt(point);
    return item ? view_->indexOfTopLevelItem(item) + 1 : 0;
}

void FileList::EnsureVisible(int position) {
    if (QTreeWidgetItem* item = view_->topLevelItem(position - 1)) view_->scrollToItem(item);
}

bool FileList::IsFullyVisible(int position) const {
    QTreeWidgetItem* item = view_->topLevelItem(position - 1);
    return item && view_->viewport()->rect().contains(view_->visualItemRect(item));
}

bool FileList::ListContainsText(const QString& text) const {
    bool found = false;
    // Compares whole names exactly, case included, and scans every row even after a match.
    for (int i = 0; i < view_->topLevelItemCount(); ++i)
        if (view_->topLevelItem(i)->text(0) == text) found = true;
    return found;
}

void FileList::ListView1_KeyDown(int keyCode) {
    if (keyCode != kDeleteKeyCode) return;
    ListView1_DblClick();
}

void FileList::ListView1_DblClick() {
    // While the callback says busy, neither a double-click nor the Delete key removes anything.
    if (isBusy_ && isBusy_()) return;
    if (Count() == 0) return;
    if (const int selected = SelectedIndex()) Remove(selected);
}

bool FileList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            ListView1_KeyDown(kDeleteKeyCode);
            // Consumed so the control does not also act on the key.
            return true;
        }
    }
    if (watched == view_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ListView1_DblClick();
        // Consumed, so a double-click anywhere in the rows area reaches only this handler, which
        // removes the selected row, not necessarily the one clicked.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane::filelist

#pragma once

#include <functional>

#include <QObject>
#include <QPoint>
#include <QString>

class QTreeWidget;
class QWidget;

namespace corvane::filelist {

// The list of table paths that a run converts, shown in the list control `ListView1`: one column
// "DBF File(s)", positions counted from 1, items holding nothing but their text.
class FileList : public QObject {
    Q_OBJECT
public:
    // Creates the list control on `parent`. `isBusy` tells whether the window shows its busy pointer,
    // during which removing and clearing do nothing.
    FileList(QWidget* parent, std::function<bool()> isBusy);

    QTreeWidget* widget() const { return view_; }

    // The column set-up of start-up: header "DBF File(s)", 480 pixels wide.
    void SetUpColumn();

    void Add(const QString& text);
    int Count() const;
    QString Text(int position) const;
    void SetText(int position, const QString& text);
    void Remove(int position);
    void Clear();
    // Position of the selected item, 0 when none.
    int SelectedIndex() const;
    void Select(int position);
    // Position of the item under a point in the list's own coordinates, 0 when none (also for any
    // point outside the rows on view).
    int HitTest(const QPoint& point) const;
    void EnsureVisible(int position);
    // The whole row of the item at `position` is on view.
    bool IsFullyVisible(int position) const;
    // Every item's text equals `text` somewhere in the list (whole, case-sensitive).
    bool ListContainsText(const QString& text) const;

    // The list's own commands.
    void ListView1_KeyDown(int keyCode);
    void ListView1_DblClick();

signals:
    // Remove or Clear took entries out: positions remembered from before mean other entries now.
    void removed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* view_;
    std::function<bool()> isBusy_;
};

}  // namespace corvane::filelist

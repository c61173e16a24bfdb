#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>

#include "filelist/file_list.h"
#include "filelist/list_reorder.h"

namespace corvane::filelist {
namespace {

// Where this project keeps drag.ico before the build puts it beside the program.
QString resourcesFolder() {
    return QDir::cleanPath(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../resources"));
}

class ListReorderTest : public ::testing::Test {
protected:
    bool busy = false;
    QWidget window;
    FileList list{&window, [this] { return busy; }};
    std::optional<ListReorder> reorder;

    void SetUp() override {
        reorder.emplace(list, resourcesFolder());
        window.resize(540, 200);
        window.show();
    }

    void fill(const QStringList& texts) {
        for (const QString& text : texts) list.Add(text);
    }
    QStringList texts() const {
        QStringList all;
        for (int i = 1; i <= list.Count(); ++i) all.append(list.Text(i));
        return all;
    }

    QWidget* viewport() const { return list.widget()->viewport(); }
    QRect row(int position) const { return list.widget()->visualItemRect(list.widget()->topLevelItem(position - 1)); }
    QPoint over(int position) const { return row(position).center(); }

    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) const {
        QMouseEvent event(type, QPointF(at), QPointF(viewport()->mapToGlobal(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &event);
    }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) const {
        send(QEvent::MouseButtonPress, at, button, button);
    }
    void moveHeld(QPoint at) const { send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void moveFree(QPoint at) const { send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void release(QPoint at) const { send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

    int topItem() const { return list.HitTest(QPoint(5, 1)); }
    bool fullyVisible(int position) const { return viewport()->rect().contains(row(position)); }
};

struct DragCase {
    const char* name;
    QStringList before;
    int pressed;
    std::vector<int> passed;  // items under the pointer, one move event each
    Qt::MouseButton button;
    bool busy;
    QStringList after;
    int selected;
};
// A case is shown by its name, not as the bytes of the object.
void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

const QStringList kABCD{"A", "B", "C", "D"};

const DragCase kDragCases[] = {
    {"OneItemAtATime", kABCD, 1, {2, 3}, Qt::LeftButton, false, {"B", "C", "A", "D"}, 3},
    {"JumpingPastItems", kABCD, 1, {4}, Qt::LeftButton, false, {"D", "B", "C", "A"}, 4},
    {"Upwards", kABCD, 4, {3, 2}, Qt::LeftButton, false, {"A", "D", "B", "C"}, 2},
    {"RightButton", kABCD, 1, {2}, Qt::RightButton, false, {"B", "A", "C", "D"}, 2},
    {"WhileTheWindowIsBusy", kABCD, 1, {2, 3}, Qt::LeftButton, true, {"B", "C", "A", "D"}, 3},
    // Passing over the travelling path itself or an equal one leaves everything as it was.
    {"EqualPathsStay", {"A", "B", "A", "D"}, 1, {1, 3}, Qt::LeftButton, false, {"A", "B", "A", "D"}, 1},
    {"EqualPathThenOther", {"A", "B", "A", "D"}, 1, {3, 4}, Qt::LeftButton, false, {"D", "B", "A", "A"}, 4},
};

class ListReorderCases : public ListReorderTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ListReorderCases, CarriesThePathAlong) {
    const DragCase& c = GetParam();
    fill(c.before);
    busy = c.busy;

    press(over(c.pressed), c.button);
    for (int position : c.passed) moveHeld(over(position));
    release(over(c.passed.back()));

    EXPECT_EQ(texts(), c.after);
    EXPECT_EQ(list.SelectedIndex(), c.selected);
    EXPECT_EQ(reorder->dragItem(), c.selected);
    EXPECT_FALSE(reorder->listMouseDown());
}

std::string caseName(const ::testing::TestParamInfo<DragCase>& test) { return test.param.name; }

INSTANTIATE_TEST_SUITE_P(Drags, ListReorderCases, ::testing::ValuesIn(kDragCases), caseName);

TEST_F(ListReorderTest, MovingWithoutAButtonChangesNothing) {
    fill(kABCD);
    int hookCalls = 0;
    reorder->onPointerMove = [&] { ++hookCalls; };

    press(over(1));
    release(over(1));
    moveFree(over(3));
    moveFree(over(4));

    EXPECT_EQ(texts(), kABCD);
    EXPECT_EQ(list.SelectedIndex(), 1);
    EXPECT_EQ(reorder->dragItem(), 1);
    EXPECT_EQ(hookCalls, 2);
}

TEST_F(ListReorderTest, PointerRuleComesBeforeTheStep) {
    fill(kABCD);
    QStringList seen;
    reorder->onPointerMove = [&] { seen.append(list.Text(1)); };

    press(over(1));
    moveHeld(over(2));
    moveHeld(over(3));

    EXPECT_EQ(seen, (QStringList{"A", "B"}));
}

TEST_F(ListReorderTest, ThePathLastMovedTravelsOnAfterAPressOnEmptySpace) {
    fill(kABCD);
    press(over(1));
    moveHeld(over(2));
    release(over(2));
    ASSERT_EQ(texts(), (QStringList{"B", "A", "C", "D"}));

    const QPoint empty(10, viewport()->height() - 3);
    ASSERT_EQ(list.HitTest(empty), 0);
    press(empty);
    EXPECT_TRUE(reorder->listMouseDown());
    moveHeld(over(4));

    EXPECT_EQ(texts(), (QStringList{"B", "D", "C", "A"}));
    EXPECT_EQ(list.SelectedIndex(), 4);
}

TEST_F(ListReorderTest, RemovingOrClearingForgetsTheTravellingEntry) {
    const QPoint empty(10, viewport()->height() - 3);
    struct RemovalCase {
        const char* name;
        std::function<void()> remove;
        QStringList after;
    };
    const RemovalCase cases[] = {
        {"Delete key", [&] { QTest::keyClick(list.widget(), Qt::Key_Delete); }, {"A", "C", "D"}},
        {"double-click", [&] { QTest::mouseDClick(viewport(), Qt::LeftButton, {}, over(2)); }, {"A", "C", "D"}},
        {"Clear", [&] {
             list.Clear();
             fill({"A", "C", "D"});
         },
         {"A", "C", "D"}},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        list.Clear();
        fill(kABCD);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, over(2));
        ASSERT_EQ(reorder->dragItem(), 2);
        c.remove();
        ASSERT_EQ(texts(), c.after);

        // A press below the last row and a move over the entries carry nothing.
        ASSERT_EQ(list.HitTest(empty), 0);
        press(empty);
        moveHeld(over(1));
        moveHeld(over(3));
        release(over(3));
        EXPECT_EQ(texts(), c.after);
        EXPECT_EQ(reorder->dragItem(), 0);
    }
}

TEST_F(ListReorderTest, DragPictureUntilReleaseThenArrow) {
    struct PictureCase {
        QString folder;
        Qt::CursorShape during;
    };
    const PictureCase cases[] = {
        {resourcesFolder(), Qt::BitmapCursor},
        {QStringLiteral("/nonexistent-folder"), Qt::DragMoveCursor},
    };
    fill(kABCD);
    for (const PictureCase& c : cases) {
        reorder.emplace(list, c.folder);
        press(over(2));
        EXPECT_EQ(viewport()->cursor().shape(), c.during) << c.folder.toStdString();
        moveHeld(over(3));
        EXPECT_EQ(viewport()->cursor().shape(), c.during) << c.folder.toStdString();
        if (c.during == Qt::BitmapCursor) {
            EXPECT_EQ(viewport()->cursor().pixmap().size(), QSize(32, 32));
        }
        release(over(3));
        EXPECT_EQ(viewport()->cursor().shape(), Qt::ArrowCursor) << c.folder.toStdString();
    }
}

TEST_F(ListReorderTest, ScrollsWhenThePointerIsWithinARowOfAnEdge) {
    QStringList many;
    for (int i = 1; i <= 40; ++i) many.append(QStringLiteral("/t/%1.dbf").arg(i));
    fill(many);
    list.widget()->scrollToItem(list.widget()->topLevelItem(19), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(topItem(), 20);

    // In the middle: nothing scrolls.
    press(over(23));
    moveHeld(over(24));
    release(over(24));
    EXPECT_EQ(topItem(), 20);
    EXPECT_EQ(list.Text(24), many[22]);

    // In the top row: the item above comes into view.
    press(over(21));
    moveHeld(over(20));
    release(over(20));
    EXPECT_EQ(topItem(), 19);
    EXPECT_EQ(list.Text(20), many[20]);

    // In the bottom row, even one cut off by the edge: the item below comes into view.
    const QPoint nearBottom(10, viewport()->height() - 2);
    const int bottom = list.HitTest(nearBottom);
    ASSERT_GT(bottom, 20);
    ASSERT_FALSE(fullyVisible(bottom + 1));
    press(over(bottom - 1));
    moveHeld(nearBottom);
    release(nearBottom);
    EXPECT_EQ(list.Text(bottom), many[bottom - 2]);
    EXPECT_TRUE(fullyVisible(bottom + 1));
}

// Real pointer moves through the window: the press grabs the pointer for the list, so moves below
// it still reach the list, with points outside its rows.
TEST_F(ListReorderTest, DraggingPastTheBottomMovesOnlyWhatIsOnView) {
    QStringList many;
    for (int i = 1; i <= 100; ++i) many.append(QStringLiteral("/t/%1.dbf").arg(i));
    fill(many);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();
    const auto inWindow = [&](QPoint p) { return viewport()->mapTo(&window, p); };
    // Only the first entry travels: it sits at the selected position, the ones it passed moved up.
    const auto expectFirstEntryCarried = [&] {
        const int at = list.SelectedIndex();
        QStringList expected = many;
        expected.move(0, at - 1);
        EXPECT_EQ(texts(), expected);
        EXPECT_TRUE(list.IsFullyVisible(at)) << at;
        return at;
    };

    int lastOnView = 1;
    while (fullyVisible(lastOnView + 1)) ++lastOnView;
    const int x = over(1).x();
    const int restY = row(lastOnView).top() + 2;
    QTest::mousePress(handle, Qt::LeftButton, {}, inWindow(over(1)));
    for (int y = over(1).y(); y <= restY; y += 3) QTest::mouseMove(handle, inWindow({x, y}));
    // Resting on the last row fully on view, the list moves on with every small move.
    for (int step = 1; step <= 3; ++step) QTest::mouseMove(handle, inWindow({x, restY + step % 2}));
    EXPECT_GT(expectFirstEntryCarried(), lastOnView);
    EXPECT_GT(topItem(), 1);

    // Below the list, onto the buttons and out of the window: nothing more changes.
    const int carried = list.SelectedIndex();
    const int top = topItem();
    for (int y = viewport()->height(); y <= viewport()->height() + 120; y += 7)
        QTest::mouseMove(handle, inWindow({x, y}));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, inWindow({x, viewport()->height() + 120}));
    EXPECT_EQ(expectFirstEntryCarried(), carried);
    EXPECT_EQ(topItem(), top);
    EXPECT_FALSE(reorder->listMouseDown());
}

TEST_F(ListReorderTest, NoPointOutsideTheRowsOnViewHitsAnEntry) {
    QStringList many;
    for (int i = 1; i <= 40; ++i) many.append(QStringLiteral("/t/%1.dbf").arg(i));
    fill(many);
    list.widget()->scrollToItem(list.widget()->topLevelItem(19), QAbstractItemView::PositionAtTop);
    const QRect rows = viewport()->rect();
    for (const QPoint outside : {QPoint(10, -5), QPoint(10, rows.bottom() + 1), QPoint(10, rows.bottom() + 40),
                                 QPoint(-3, rows.center().y()), QPoint(rows.right() + 1, rows.center().y())})
        EXPECT_EQ(list.HitTest(outside), 0) << outside.x() << "," << outside.y();
    EXPECT_EQ(list.HitTest(QPoint(10, 1)), 20);
}

TEST_F(ListReorderTest, NoScrollingPastEitherEnd) {
    QStringList many;
    for (int i = 1; i <= 40; ++i) many.append(QStringLiteral("/t/%1.dbf").arg(i));
    fill(many);

    press(over(2));
    moveHeld(over(1));
    release(over(1));
    EXPECT_EQ(topItem(), 1);
    EXPECT_EQ(list.Text(1), many[1]);

    list.widget()->scrollToBottom();
    const int top = topItem();
    press(over(39));
    moveHeld(over(40));
    release(over(40));
    EXPECT_EQ(topItem(), top);
    EXPECT_EQ(list.Text(40), many[38]);
}

}  // namespace
}  // namespace corvane::filelist

/*
 * Checks that dropping onto the file list adds local files and expands dropped folders into their
 * files, grouped in a fixed order, while it refuses text, images and remote addresses. A table of
 * cases calls the FileDrop handlers directly, through a fixture that stages files under a
 * temporary folder and builds the mime data for them. Other tests send real drag-enter, drag-move
 * and drop events to the list's viewport to check that the widget passes them on. The last test
 * feeds a raw uri list whose names hold bytes that are not UTF-8, and expects those names in one
 * message after the drop instead of in the list.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QStringList>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>

#include "filelist/file_drop.h"
#include "filelist/file_list.h"
#include "support/qt/fake_dialogs.h"
#include "support/table_builder.h"

namespace corvane::filelist {
namespace {

namespace fs = std::filesystem;
using testing::FakeDialogs;
using testing::TempDir;

// Entries expected from a drop: groups in order; inside a group the file system's listing order
// decides, so a group is compared as a set.
using Groups = std::vector<std::vector<std::string>>;

// One row of the parameterised table: files are staged, dropped become file URLs in that order,
// and expected lists the resulting entries group by group.
struct DropCase {
    const char* name;
    std::vector<std::string> files;    // created under the temporary folder ("/" ending: a folder)
    std::vector<std::string> dropped;  // in the order of the drop
    Groups expected;
};
// A case is shown by its name, not as the bytes of the object.
void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

// The rows fix the rules a drop keeps: a dropped folder adds its own files, then each level of
// subfolders, before the next dropped item; files whose names start with "~" are left out when
// reached through a folder but kept when dropped by themselves, while a "~" folder is still
// entered; hidden and non-.dbf files are kept; a file dropped twice is added twice; and a path
// that does not exist is added as a file.
const DropCase kDropCases[] = {
    {"FilesInDropOrder", {"c.dbf", "a.dbf", "readme.txt"}, {"c.dbf", "a.dbf", "readme.txt"},
     {{"c.dbf"}, {"a.dbf"}, {"readme.txt"}}},
    {"FolderTreeWithoutTildeNames",
     {"data/a.dbf", "data/~a.dbf", "data/notes.txt", "data/.hidden.dbf", "data/sub/b.dbf", "data/sub/~b.dbf",
      "data/~old/c.dbf"},
     {"data"},
     {{"data/a.dbf", "data/notes.txt", "data/.hidden.dbf"}, {"data/sub/b.dbf", "data/~old/c.dbf"}}},
    {"FolderThenFile", {"data/a.dbf", "data/sub/b.dbf", "x.dbf"}, {"data", "x.dbf"},
     {{"data/a.dbf"}, {"data/sub/b.dbf"}, {"x.dbf"}}},
    {"FileThenFolder", {"data/a.dbf", "data/sub/b.dbf", "x.dbf"}, {"x.dbf", "data"},
     {{"x.dbf"}, {"data/a.dbf"}, {"data/sub/b.dbf"}}},
    {"TildeFileByItself", {"~tmp.dbf"}, {"~tmp.dbf"}, {{"~tmp.dbf"}}},
    {"TwoFoldersEachOnce", {"one/a.dbf", "one/deep/b.dbf", "two/c.dbf"}, {"one", "two"},
     {{"one/a.dbf"}, {"one/deep/b.dbf"}, {"two/c.dbf"}}},
    {"FolderWithoutFiles", {"empty/sub/"}, {"empty"}, {}},
    {"SameFileTwice", {"a.dbf"}, {"a.dbf", "a.dbf"}, {{"a.dbf"}, {"a.dbf"}}},
    {"MissingPathGoesInAsAFile", {}, {"gone.dbf"}, {{"gone.dbf"}}},
};

// Members are built in declaration order, so the temporary folder and fake dialogs exist before
// the list and the drop that refer to them; the drop's walk uses code page 1252 and a yield that
// does nothing.
class DropFixture : public ::testing::Test {
protected:
    TempDir temp;
    FakeDialogs dialogs;
    QWidget window;
    FileList list{&window, [] { return false; }};
    FileDrop drop{list, WalkContext{dialogs, nullptr, [] {}, 1252}};

    // Both the drop and the comparison go through this, so staged paths and expected entries are
    // spelled the same way.
    QString path(const std::string& relative) const { return QString::fromStdString((temp / relative).string()); }

    // A trailing "/" creates only the folder, as FolderWithoutFiles needs; otherwise the parents
    // are made first, and one byte is written so that the file exists.
    void create(const std::vector<std::string>& files) const {
        for (const std::string& file : files) {
            if (file.ends_with('/')) {
                fs::create_directories(temp / file);
            } else {
                fs::create_directories((temp / file).parent_path());
                std::ofstream(temp / file) << "x";
            }
        }
    }

    // The caller owns the returned object; the tests hold it in a unique_ptr.
    QMimeData* filesData(const std::vector<std::string>& dropped) const {
        QList<QUrl> urls;
        for (const std::string& relative : dropped) urls.append(QUrl::fromLocalFile(path(relative)));
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    }

    // List positions run from 1 to Count inclusive, so the loop starts at 1.
    QStringList entries() const {
        QStringList texts;
        for (int i = 1; i <= list.Count(); ++i) texts.append(list.Text(i));
        return texts;
    }

    // A cursor walks the actual entries: each group takes the next group-size entries, and both
    // sides are sorted because order inside a group is the file system's. Example: expected
    // {{a},{b,c}} against [a,c,b] matches [a], then sorts [c,b] to [b,c], and ends with at equal
    // to 3, the list's size. The ASSERT stops mid from reading past the end, and the last check
    // catches extra entries.
    void expectGroups(const Groups& expected) const {
        const QStringList actual = entries();
        qsizetype at = 0;
        for (const auto& group : expected) {
            QStringList wanted;
            for (const std::string& relative : group) wanted.append(path(relative));
            ASSERT_LE(at + wanted.size(), actual.size()) << actual.join('\n').toStdString();
            QStringList slice = actual.mid(at, wanted.size());
            slice.sort();
            wanted.sort();
            EXPECT_EQ(slice, wanted);
            at += wanted.size();
        }
        EXPECT_EQ(at, actual.size()) << actual.join('\n').toStdString();
    }
};

class FileDropCases : public DropFixture, public ::testing::WithParamInterface<DropCase> {};

TEST_P(FileDropCases, AddsDroppedFilesAndFolderTrees) {
    const DropCase& c = GetParam();
    create(c.files);
    const std::unique_ptr<QMimeData> data(filesData(c.dropped));

    // The handler must accept the drag before the drop is handed over, in the same order as the
    // window system's events.
    ASSERT_TRUE(drop.ListView1_OLEDragOver(*data));
    drop.ListView1_OLEDragDrop(*data);

    expectGroups(c.expected);
    // No row shows a dialog, not even the path that does not exist.
    EXPECT_TRUE(dialogs.shown.empty());
}

// Each instantiated test takes its row's name, so the names in the table must be unique.
std::string caseName(const ::testing::TestParamInfo<DropCase>& test) { return test.param.name; }

INSTANTIATE_TEST_SUITE_P(Drops, FileDropCases, ::testing::ValuesIn(kDropCases), caseName);

using FileDropData = DropFixture;

// Any address that is not a local file makes the whole offer refused, even alongside a local file.
// The list is cleared each round so the count reflects only the current offer, and the drop is
// handled even after a refusal, when it must add nothing.
TEST_F(FileDropData, OnlyListsOfLocalFilesMayBeDropped) {
    create({"a.dbf"});
    const QUrl local = QUrl::fromLocalFile(path("a.dbf"));
    const QUrl remote(QStringLiteral("https://example.org/a.dbf"));
    struct Offer {
        const char* name;
        std::function<void(QMimeData&)> fill;
        bool accepted;
    };
    const Offer offers[] = {
        {"text", [&](QMimeData& data) { data.setText(path("a.dbf")); }, false},
        {"image", [](QMimeData& data) { data.setImageData(QImage(4, 4, QImage::Format_RGB32)); }, false},
        {"remote address", [&](QMimeData& data) { data.setUrls({remote}); }, false},
        {"file and remote address", [&](QMimeData& data) { data.setUrls({local, remote}); }, false},
        {"nothing", [](QMimeData&) {}, false},
        {"local file", [&](QMimeData& data) { data.setUrls({local}); }, true},
    };
    for (const Offer& offer : offers) {
        list.Clear();
        QMimeData data;
        offer.fill(data);
        EXPECT_EQ(drop.ListView1_OLEDragOver(data), offer.accepted) << offer.name;
        drop.ListView1_OLEDragDrop(data);
        EXPECT_EQ(list.Count(), offer.accepted ? 1 : 0) << offer.name;
    }
}

// The events the window system delivers when something is dragged onto the list and let go.
class FileDropEvents : public DropFixture {
protected:
    // Drag events for the list arrive at its scroll area's viewport, not at the list widget
    // itself.
    QWidget* viewport() const { return list.widget()->viewport(); }

    // Each event starts out ignored, so only the handler can accept it; success means accepted
    // with a copy chosen. Both an enter and a move event are built, but only the one matching type
    // is sent.
    bool sendDrag(QEvent::Type type, const QMimeData& data, Qt::DropActions actions) const {
        const QPointF at(20, 20);
        if (type == QEvent::Drop) {
            QDropEvent event(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            event.ignore();
            QCoreApplication::sendEvent(viewport(), &event);
            return event.isAccepted() && event.dropAction() == Qt::CopyAction;
        }
        QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QDragMoveEvent move(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
        // QDragEnterEvent derives from QDragMoveEvent, so one reference can hold either one.
        QDragMoveEvent& event = type == QEvent::DragEnter ? enter : move;
        event.ignore();
        QCoreApplication::sendEvent(viewport(), &event);
        return event.isAccepted() && event.dropAction() == Qt::CopyAction;
    }
};

TEST_F(FileDropEvents, DroppedFolderAndFileReachTheList) {
    create({"data/a.dbf", "data/~a.dbf", "data/sub/b.dbf", "x.dbf"});
    window.resize(540, 200);
    window.show();
    const std::unique_ptr<QMimeData> data(filesData({"data", "x.dbf"}));
    // A move offered with a copy taken: the entry only names the file, nothing may be deleted.
    const Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction;

    // Drag events reach the viewport only when it accepts drops.
    EXPECT_TRUE(viewport()->acceptDrops());
    EXPECT_TRUE(sendDrag(QEvent::DragEnter, *data, offered));
    EXPECT_TRUE(sendDrag(QEvent::DragMove, *data, offered));
    // Entering and moving must not add anything; only the drop does.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(sendDrag(QEvent::Drop, *data, offered));

    expectGroups({{"data/a.dbf"}, {"data/sub/b.dbf"}, {"x.dbf"}});
}

TEST_F(FileDropEvents, TextIsRefusedAndItsDropAddsNothing) {
    window.resize(540, 200);
    window.show();
    // An entry added in advance shows that a refused drop leaves the list as it was instead of
    // clearing it.
    list.Add(QStringLiteral("/kept.dbf"));
    QMimeData text;
    text.setText(QStringLiteral("/tmp/a.dbf"));

    EXPECT_FALSE(sendDrag(QEvent::DragEnter, text, Qt::CopyAction));
    EXPECT_FALSE(sendDrag(QEvent::DragMove, text, Qt::CopyAction));
    EXPECT_FALSE(sendDrag(QEvent::Drop, text, Qt::CopyAction));

    EXPECT_EQ(entries(), QStringList{QStringLiteral("/kept.dbf")});
}

// File managers offer the paths' own bytes, percent-encoded, in a text/uri-list.
QMimeData* uriList(const std::vector<std::string>& nativePaths) {
    QByteArray list;
    for (const std::string& path : nativePaths)
        list += "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n";
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), list);
    return data;
}

TEST_F(FileDropEvents, NonAsciiNamesKeepWorkingAndNamesThatAreNoTextAreRefusedByName) {
    // UTF-8 names as any file manager sends them; the other two hold bytes that are not UTF-8.
    const std::string reports = "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82\xD1\x8B";
    // The folder holds a file, so its expansion adds one entry; the non-UTF-8 folder also holds a
    // file, but it must never be reached.
    create({reports + "/a.dbf", "John\xE2\x80\x99s.dbf", "latin1 caf\xE9/b.dbf", "x\xFE.dbf"});
    window.resize(540, 200);
    window.show();
    QStringList shown;
    drop.showMessage = [&](const QString& text) { shown.append(text); };
    const std::unique_ptr<QMimeData> data(uriList({(temp / reports).string(), (temp / "latin1 caf\xE9").string(),
                                                   (temp / "John\xE2\x80\x99s.dbf").string(),
                                                   (temp / "x\xFE.dbf").string()}));

    EXPECT_TRUE(sendDrag(QEvent::DragEnter, *data, Qt::CopyAction));
    EXPECT_TRUE(sendDrag(QEvent::Drop, *data, Qt::CopyAction));
    EXPECT_TRUE(shown.isEmpty());  // not while the drop is going on
    // The report is queued during the drop and is only delivered once pending events run.
    QCoreApplication::processEvents();

    // The folder stays a folder; the file keeps its name.
    EXPECT_EQ(entries(), (QStringList{path(reports + "/a.dbf"), path("John\xE2\x80\x99s.dbf")}));
    ASSERT_EQ(shown.size(), 1);
    // Both refused names share one message in drop order, with each byte that is not text shown as
    // U+FFFD.
    EXPECT_EQ(shown[0], "These names are not valid text on this system, so they were not added:\n" +
                            path("latin1 caf") + QChar(0xFFFD) + "\n" + path("x") + QChar(0xFFFD) + ".dbf");
}

}  // namespace
}  // namespace corvane::filelist

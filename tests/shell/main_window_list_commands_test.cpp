#include <gtest/gtest.h>

#include <fstream>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <unistd.h>

#include "filelist/file_list.h"
#include "filelist/folder_browser.h"
#include "settings/options_panel.h"
#include "settings/settings_store.h"
#include "shell/main_window.h"
#include "support/qt/fake_dialogs.h"
#include "support/table_builder.h"

namespace corvane::shell {
namespace {

using testing::FakeDialogs;
using testing::TempDir;

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

void touch(const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

class ListCommands : public ::testing::Test {
protected:
    TempDir dir;
    settings::SettingsStore store{q(dir / "settings.ini")};
    FakeDialogs dialogs;
    std::unique_ptr<Form1> window;

    void SetUp() override {
        std::filesystem::create_directories(dir / "app");
        conversion::TextSettings text;
        window = std::make_unique<Form1>(Form1::Services{store, dialogs, q(dir / "app"), text});
        window->Form_Load();
        dialogs.shown.clear();
    }
    QStringList items() const {
        QStringList texts;
        for (int i = 1; i <= window->list().Count(); ++i) texts << window->list().Text(i);
        return texts;
    }
};

TEST_F(ListCommands, AddFilesByDialog) {
    dialogs.fileAnswers = {{}, {"/data/a.dbf"}, {"/data/a.dbf", "/data/b.dbf", "/data/c.dbf"}, {"/a.dbf", "/b.dbf"},
                           {"/data/typed-but-missing.dbf"}};
    window->PushButton1_Click();  // cancelled
    EXPECT_TRUE(items().isEmpty());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Add File(s) - Hold Ctrl to select multiple files");
    EXPECT_EQ(dialogs.shown[0].extra, "DBF Files (*.dbf)");
    for (int i = 0; i < 4; ++i) window->PushButton1_Click();
    EXPECT_EQ(items(), (QStringList{"/data/a.dbf", "/data/a.dbf", "/data/b.dbf", "/data/c.dbf", "/a.dbf", "/b.dbf",
                                    "/data/typed-but-missing.dbf"}));
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(ListCommands, BrowseForFolderGivesTheFolderWithoutTrailingSeparatorExceptARoot) {
    std::filesystem::create_directories(dir / "data");
    dialogs.folderAnswers = {"", q(dir / "data") + "/", "/", q(dir / "missing")};
    EXPECT_EQ(filelist::BrowseForFolder(dialogs, nullptr, "Please select folder:", q(dir / "data")), "");
    EXPECT_EQ(dialogs.shown.back().extra, q(dir / "data"));  // starts on the initial folder
    EXPECT_EQ(filelist::BrowseForFolder(dialogs, nullptr, "Please select folder:", q(dir / "gone")), q(dir / "data"));
    EXPECT_EQ(dialogs.shown.back().extra, "");  // an initial folder that is not there: the dialog's own start
    EXPECT_EQ(filelist::BrowseForFolder(dialogs, nullptr, "Please select folder:", ""), "/");
    EXPECT_EQ(filelist::BrowseForFolder(dialogs, nullptr, "Please select folder:", ""), "");  // only existing folders
    EXPECT_EQ(dialogs.shown.back().title, "Please select folder:");
}

TEST_F(ListCommands, AddAllFilesInAFolderTree) {
    touch(dir / "tree/a.dbf");
    touch(dir / "tree/notes.txt");
    touch(dir / "tree/~lock.dbf");
    touch(dir / "tree/.hidden.dbf");  // hidden + archive = 34: left out
    touch(dir / "tree/sub/b.DBF");
    const QString tree = q(dir / "tree");

    dialogs.inputAnswers = {QString("dbf")};
    dialogs.folderAnswers = {tree};
    window->PushButton5_Click();
    EXPECT_EQ(items(), (QStringList{tree + "/a.dbf", tree + "/sub/b.DBF"}));
    ASSERT_GE(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text,
              "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)");
    EXPECT_EQ(dialogs.shown[0].title, "Corvane");
    EXPECT_EQ(dialogs.shown[0].extra, "dbf");
    EXPECT_EQ(store.ReadSetting("LastFolder", ""), tree);
    EXPECT_FALSE(window->isBusy());

    window->list().Clear();
    dialogs.inputAnswers = {QString("txt")};
    dialogs.folderAnswers = {tree};
    window->PushButton5_Click();
    EXPECT_EQ(items(), QStringList{tree + "/notes.txt"});
    EXPECT_EQ(dialogs.shown.back().extra, tree);  // the browser started on the last folder

    window->list().Clear();
    dialogs.inputAnswers = {QString(".dbf")};  // "*..dbf" finds nothing
    dialogs.folderAnswers = {tree};
    window->PushButton5_Click();
    EXPECT_TRUE(items().isEmpty());

    dialogs.inputAnswers = {QString("*")};
    dialogs.folderAnswers = {tree, tree};
    window->PushButton5_Click();
    const int once = window->list().Count();
    EXPECT_EQ(once, 3);  // a.dbf, notes.txt, sub/b.DBF; not ~lock.dbf nor .hidden.dbf
    dialogs.inputAnswers = {QString("*")};
    window->PushButton5_Click();  // twice: everything twice
    EXPECT_EQ(window->list().Count(), 2 * once);
    EXPECT_TRUE(dialogs.messages().empty());
}

// A name whose bytes are no UTF-8 cannot be named by the program: Add All says so, as a drop does,
// and takes the rest.
TEST_F(ListCommands, AddAllNamesTheFilesItCannotTake) {
    touch(dir / "tree/a.dbf");
    touch(dir / "tree/sub/caf\xE9.dbf");
    touch(dir / "tree/sub/z.dbf");
    const QString tree = q(dir / "tree");
    dialogs.inputAnswers = {QString("dbf")};
    dialogs.folderAnswers = {tree};
    window->PushButton5_Click();
    EXPECT_EQ(items(), (QStringList{tree + "/a.dbf", tree + "/sub/z.dbf"}));
    EXPECT_EQ(dialogs.messages(),
              std::vector<QString>{"These names are not valid text on this system, so they were not added:\n" + tree +
                                   "/sub/caf\uFFFD.dbf"});
    EXPECT_EQ(dialogs.shown.back().title, "Corvane");
}

// "corvane a.dbf folder": what a drop of the same would add, relative paths from the current folder.
TEST_F(ListCommands, ArgumentsGoIntoTheListAsADropWould) {
    touch(dir / "one.dbf");
    touch(dir / "tree/b.dbf");
    touch(dir / "tree/~lock.dbf");
    touch(dir / "tree/sub/c.dbf");
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(q(dir.path())));
    window->AddArguments({"one.dbf", QFile::encodeName(q(dir / "tree")), "./tree/../one.dbf", "~x.dbf",
                          "caf\xE9.dbf"});
    QDir::setCurrent(saved);
    EXPECT_EQ(items(), (QStringList{q(dir / "one.dbf"), q(dir / "tree/b.dbf"), q(dir / "tree/sub/c.dbf"),
                                    q(dir / "one.dbf"), q(dir / "~x.dbf")}));
    EXPECT_EQ(dialogs.messages(),
              std::vector<QString>{"These names are not valid text on this system, so they were not added:\n" +
                                   q(dir / "caf\uFFFD.dbf")});
}

TEST_F(ListCommands, AddAllKeepsAReadOnlyHiddenFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write every file, so nothing reads as read-only";
    touch(dir / "tree/.kept.dbf");
    std::filesystem::permissions(dir / "tree/.kept.dbf", std::filesystem::perms::owner_read);
    dialogs.inputAnswers = {QString("dbf")};
    dialogs.folderAnswers = {q(dir / "tree")};
    window->PushButton5_Click();
    EXPECT_EQ(items(), QStringList{q(dir / "tree/.kept.dbf")});
}

TEST_F(ListCommands, AddAllCancelled) {
    store.WriteSetting("Extension", "dbf");
    dialogs.inputAnswers = {std::nullopt};
    window->PushButton5_Click();
    EXPECT_EQ(store.ReadSetting("Extension", ""), "dbf");
    dialogs.inputAnswers = {QString("")};  // an emptied field is a cancel too
    window->PushButton5_Click();
    EXPECT_EQ(store.ReadSetting("Extension", ""), "dbf");
    dialogs.inputAnswers = {QString("txt")};
    window->PushButton5_Click();  // cancelled in the browser: the extension is kept
    EXPECT_EQ(store.ReadSetting("Extension", ""), "txt");
    EXPECT_EQ(store.ReadSetting("LastFolder", "<absent>"), "<absent>");
    EXPECT_TRUE(items().isEmpty());
}

TEST_F(ListCommands, OutputFolderButton) {
    std::filesystem::create_directories(dir / "out");
    std::filesystem::create_directories(dir / "added");
    store.WriteSetting("LastFolder", q(dir / "added"));
    dialogs.folderAnswers = {q(dir / "out"), "", "/"};
    window->PushButton6_Click();
    EXPECT_EQ(window->options().Text3->text(), q(dir / "out") + "/");
    EXPECT_EQ(store.ReadSetting("Output Folder", ""), q(dir / "out") + "/");
    EXPECT_EQ(store.ReadSetting("LastFolderDot", ""), q(dir / "out"));

    window->PushButton6_Click();  // cancelled: nothing changes
    EXPECT_EQ(dialogs.shown.back().extra, q(dir / "out"));  // its own last folder, not "LastFolder"
    EXPECT_EQ(window->options().Text3->text(), q(dir / "out") + "/");

    window->PushButton6_Click();  // a root keeps its one separator
    EXPECT_EQ(window->options().Text3->text(), "/");
    EXPECT_EQ(store.ReadSetting("LastFolderDot", ""), "/");
}

TEST_F(ListCommands, ClosingTheWindowDuringAFolderWalkEndsIt) {
    for (int i = 0; i < 20; ++i) touch(dir / "data" / ("sub" + std::to_string(i)) / "t.dbf");
    dialogs.inputAnswers = {QStringLiteral("dbf")};
    dialogs.folderAnswers = {q(dir / "data")};
    window->show();
    // The window's events run at the walk's first yield: close it then.
    bool closed = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!closed) window->close();
        closed = true;
    });
    closer.start(0);
    window->PushButton5_Click();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(items().isEmpty());
    EXPECT_TRUE(dialogs.messages().empty());
}

}  // namespace
}  // namespace corvane::shell

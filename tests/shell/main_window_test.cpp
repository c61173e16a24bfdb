#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QDropEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include "filelist/file_list.h"
#include "settings/options_panel.h"
#include "settings/settings_store.h"
#include "support/qt/fake_dialogs.h"
#include "support/table_builder.h"
#include "util/file_system_helpers.h"

namespace corvane::shell {
namespace {

using testing::FakeDialogs;
using testing::TableBuilder;
using testing::TempDir;

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

void writeTable(const std::filesystem::path& path, int records = 2, bool brokenMemo = false) {
    TableBuilder t(brokenMemo ? 0x83 : 0x03);
    t.field("NAME", 'C', 4);
    if (brokenMemo) t.field("NOTE", 'M', 10);
    for (int i = 0; i < records; ++i) {
        if (brokenMemo)
            t.record({"r" + std::to_string(i), "       999"});
        else
            t.record({"r" + std::to_string(i % 100)});
    }
    t.write(path);
}

class MainWindow : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<settings::SettingsStore> store = std::make_unique<settings::SettingsStore>(q(dir / "settings.ini"));
    FakeDialogs dialogs;
    std::unique_ptr<Form1> window;

    void SetUp() override { std::filesystem::create_directories(dir / "app"); }

    Form1& start(int systemCodePage = 1252) {
        conversion::TextSettings text;
        text.locale = conversion::TextLocale::fromName("C");
        text.systemCodePage = systemCodePage;
        text.windowsCodePage = 1252;
        window = std::make_unique<Form1>(Form1::Services{*store, dialogs, q(dir / "app"), text});
        window->Form_Load();
        return *window;
    }
    QString setting(const char* key) const { return store->ReadSetting(key, QStringLiteral("<absent>")); }
    void useOutputFolder(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        window->options().Option1->setChecked(true);
        window->options().Text3->setText(q(folder) + "/");
    }
};

TEST_F(MainWindow, FirstStartOnAnEmptyStore) {
    Form1& w = start();
    EXPECT_EQ(w.windowTitle(), "Corvane");
    EXPECT_EQ(w.applicationTitle(), "Corvane");
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(w.size(), QSize(536, 554));
    EXPECT_EQ(w.list().widget()->headerItem()->text(0), "DBF File(s)");
    EXPECT_EQ(w.list().widget()->columnWidth(0), 480);
    EXPECT_EQ(w.list().widget()->geometry(), QRect(8, 8, 520, 169));
    EXPECT_EQ(w.PushButton2->geometry(), QRect(8, 484, 520, 27));
    EXPECT_EQ(w.PushButton3->text(), "Load Sample/Example Files");
    EXPECT_EQ(w.ProgressBar1->format(), "Progress Bar");
    EXPECT_TRUE(w.options().Option11->isChecked());
    EXPECT_TRUE(w.options().Option1->isChecked());
    EXPECT_TRUE(w.options().Check1->isChecked());
    EXPECT_EQ(w.options().Text4->text(), "|");
    EXPECT_EQ(w.options().Text3->text(), util::GetDesktopFolder());
    EXPECT_TRUE(w.options().Frame3->isEnabled());
    EXPECT_EQ(setting("Output Folder"), util::GetDesktopFolder());
    EXPECT_EQ(setting("Snapshot"), "");  // no sample folder: recorded empty
    EXPECT_TRUE(dialogs.shown.empty());
    for (const char* name : {"ListView1", "PushButton1", "PushButton2", "PushButton3", "PushButton5", "PushButton6",
                             "PushButton7", "Option1", "Option2", "Option11", "Option15", "Check1", "Text3", "Text4",
                             "Frame1", "Frame3", "Frame4", "Frame6", "ProgressBar1"})
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(MainWindow, RestoresStoredChoicesAndReportsAnUnreadableOne) {
    store->WriteSetting("Option11", "False");
    store->WriteSetting("Option13", "Maybe");
    store->WriteSetting("Option14", "1");
    store->WriteSetting("Option1", "0");
    store->WriteSetting("Option2", "true");
    store->WriteSetting("Check1", "0");
    store->WriteSetting("Other", "");
    store->WriteSetting("Output Folder", "/data/out/");
    Form1& w = start();
    EXPECT_TRUE(w.options().Option14->isChecked());
    EXPECT_FALSE(w.options().Option11->isChecked());
    EXPECT_TRUE(w.options().Option2->isChecked());
    EXPECT_FALSE(w.options().Frame3->isEnabled());
    EXPECT_FALSE(w.options().Check1->isChecked());
    EXPECT_EQ(w.options().Text4->text(), "");
    EXPECT_EQ(w.options().Text3->text(), "/data/out/");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Application Error");
    EXPECT_EQ(dialogs.shown[0].icon, platform::MessageIcon::Warning);
    EXPECT_TRUE(dialogs.shown[0].text.contains("\r\nin Tarnwick2021/08/31.Form1.Form_Load at line 146\r\r"))
        << dialogs.shown[0].text.toStdString();
}

TEST(ApplicationTitle, CutsBeforeTheLastBlank) {
    EXPECT_EQ(Form1::ApplicationTitleFor("Corvane"), "Corvane");
    EXPECT_EQ(Form1::ApplicationTitleFor("Corvane DBF to CSV"), "Corvane DBF to");
    EXPECT_EQ(Form1::ApplicationTitleFor("Corvane converts xBase tables into CSV files in batches"),
              "Corvane converts xBase tables into CSV");
}

TEST_F(MainWindow, RunOverFourTablesShowsProgressAndSaysDone) {
    Form1& w = start();
    useOutputFolder(dir / "out");
    for (int i = 1; i <= 4; ++i) {
        writeTable(dir / ("t" + std::to_string(i) + ".dbf"));
        w.list().Add(q(dir / ("t" + std::to_string(i) + ".dbf")));
    }
    std::vector<int> values;
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
        values.push_back(v);
        EXPECT_TRUE(w.isBusy() || v == 0);
    });
    std::vector<QString> texts;
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&](int) { texts.push_back(w.ProgressBar1->format()); });
    w.PushButton2->click();
    EXPECT_EQ(values, (std::vector<int>{25, 50, 75, 100, 0}));
    EXPECT_EQ(w.ProgressBar1->format(), "Progress Bar");
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"Done."});
    EXPECT_EQ(dialogs.shown.back().title, "Corvane");
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(testing::readFile(dir / "out" / ("t" + std::to_string(i) + ".csv")), "\"NAME\"\r\n\"r0  \"\r\n\"r1  \"\r\n");
    EXPECT_FALSE(w.isConverting());
    EXPECT_FALSE(w.isBusy());
    EXPECT_EQ(w.list().Count(), 4);
}

TEST_F(MainWindow, EmptyListAndMissingFolderAreRefused) {
    Form1& w = start();
    w.PushButton2->click();
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"No files added."});
    EXPECT_EQ(w.ProgressBar1->format(), "Progress Bar");
    EXPECT_FALSE(w.isConverting());

    writeTable(dir / "t.dbf");
    w.list().Add(q(dir / "t.dbf"));
    w.options().Text3->setText(q(dir / "missing"));
    w.PushButton2->click();
    EXPECT_EQ(dialogs.messages().back(), "Folder does not exist. Please select another folder.");
    EXPECT_FALSE(std::filesystem::exists(dir / "t.csv"));

    w.options().Option2->setChecked(true);  // beside the source: no folder test
    w.PushButton2->click();
    EXPECT_EQ(dialogs.messages().back(), "Done.");
    EXPECT_TRUE(std::filesystem::exists(dir / "t.csv"));
}

TEST_F(MainWindow, SecondStartDuringARunDoesNothingAndQuotingChangesFromTheNextFile) {
    Form1& w = start();
    useOutputFolder(dir / "out");
    writeTable(dir / "a.dbf");
    writeTable(dir / "b.dbf");
    w.list().Add(q(dir / "a.dbf"));
    w.list().Add(q(dir / "b.dbf"));
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
        if (v == 50) w.PushButton2_Click();                   // returns at once
        if (v == 100) w.options().Check1->setChecked(false);  // before b.dbf starts
    });
    w.PushButton2->click();
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"Done."});
    EXPECT_EQ(testing::readFile(dir / "out/a.csv"), "\"NAME\"\r\n\"r0  \"\r\n\"r1  \"\r\n");
    EXPECT_EQ(testing::readFile(dir / "out/b.csv"), "NAME\r\nr0  \r\nr1  \r\n");
    EXPECT_EQ(setting("Check1"), "0");
}

TEST_F(MainWindow, AFailedTableIsNamedInTheClosingMessage) {
    Form1& w = start();
    useOutputFolder(dir / "out");
    writeTable(dir / "good.dbf");
    writeTable(dir / "bad.dbf", 1, true);
    w.list().Add(q(dir / "bad.dbf"));
    w.list().Add(q(dir / "good.dbf"));
    w.PushButton2->click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const QString text = dialogs.messages()[0];
    EXPECT_TRUE(text.startsWith("Done.\n\n1 of 2 files converted.\nbad.dbf: memo block 999 lies past the end"))
        << text.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir / "out/bad.csv"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out/good.csv"));
}

// "Привет" in cp1251, with a date that is no real day.
void writeCyrillicTable(const std::filesystem::path& path) {
    TableBuilder t(0x03);
    t.languageDriver(0xC9);
    t.field("NAME", 'C', 6).field("DAY", 'D', 8);
    t.record({"\xCF\xF0\xE8\xE2\xE5\xF2", "20241345"});
    t.write(path);
}

TEST_F(MainWindow, TheClosingBoxNamesEveryTableWithWarnings) {
    Form1& w = start();  // a cp1252 system
    useOutputFolder(dir / "out");
    writeTable(dir / "plain.dbf");
    writeCyrillicTable(dir / "ru.dbf");
    writeTable(dir / "bad.dbf", 1, true);
    w.list().Add(q(dir / "plain.dbf"));
    w.list().Add(q(dir / "ru.dbf"));
    w.list().Add(q(dir / "bad.dbf"));
    w.PushButton2->click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    // The failures first (mend 4), then every converted table's warnings, the reader's included.
    const QString text = dialogs.messages()[0];
    const qsizetype failure = text.indexOf("\nbad.dbf: memo block 999");
    const qsizetype warnings = text.indexOf("\n\nConverted with warnings:\n");
    EXPECT_TRUE(text.startsWith("Done.\n\n2 of 3 files converted.\n")) << text.toStdString();
    EXPECT_TRUE(failure > 0 && warnings > failure && text.indexOf('\n', failure + 1) == warnings) << text.toStdString();
    EXPECT_EQ(text.mid(warnings).toStdString(),
              "\n\nConverted with warnings:\n"
              "ru.dbf: field DAY: 1 value(s) are not real dates and were written as stored (first: record 1)\n"
              "ru.dbf: 6 characters could not be written in cp1252 and became \"?\"; UTF-8 keeps them");
    EXPECT_EQ(dialogs.shown.back().extra, "");  // short enough for the box itself
    EXPECT_EQ(testing::readFile(dir / "out/ru.csv"), "\"NAME\",\"DAY\"\r\n\"??????\",\"20241345\"\r\n");
}

TEST_F(MainWindow, OnAUtf8SystemEveryCharacterIsKept) {
    Form1& w = start(65001);
    useOutputFolder(dir / "out");
    TableBuilder t(0x03);
    t.languageDriver(0xC9);
    t.field("NAME", 'C', 6);
    t.record({"\xCF\xF0\xE8\xE2\xE5\xF2"});
    t.write(dir / "ru.dbf");
    w.list().Add(q(dir / "ru.dbf"));
    w.PushButton2->click();
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"Done."});
    EXPECT_EQ(testing::readFile(dir / "out/ru.csv"), "\"NAME\"\r\n\"Привет\"\r\n");
}

TEST_F(MainWindow, ALongListOfWarningsIsSummedUpWithTheWholeListInTheDetails) {
    Form1& w = start();
    useOutputFolder(dir / "out");
    for (int i = 10; i < 30; ++i) {
        const auto path = dir / ("t" + std::to_string(i) + ".dbf");
        writeCyrillicTable(path);
        w.list().Add(q(path));
    }
    w.PushButton2->click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const QString text = dialogs.messages()[0];
    const QStringList shown = text.split('\n');
    EXPECT_EQ(shown.mid(0, 5), (QStringList{"Done.", "", "20 of 20 files converted, 20 of them with warnings.", "",
                                            "Converted with warnings:"}));
    EXPECT_LE(shown.size(), 15);
    EXPECT_EQ(shown.back(), "The whole list is under Show Details.");
    const QStringList details = dialogs.shown.back().extra.split('\n');
    ASSERT_EQ(details.size(), 41);
    EXPECT_EQ(details[0], "Converted with warnings:");
    for (int i = 10; i < 30; ++i) {
        const QString name = "t" + QString::number(i) + ".dbf: ";
        EXPECT_TRUE(details.contains(name + "6 characters could not be written in cp1252 and became \"?\"; UTF-8 keeps them"))
            << name.toStdString();
    }
}

TEST_F(MainWindow, ClosingDuringARunEndsItWithoutLeavingAFile) {
    Form1& w = start();
    useOutputFolder(dir / "out");
    writeTable(dir / "big.dbf", 100000);
    w.list().Add(q(dir / "big.dbf"));
    w.show();
    // Every pass of the event pump runs this timer: close the window the first time the bar shows a
    // record number of the table being written.
    bool closed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!closed && w.ProgressBar1->format().startsWith("Processing: big.dbf (")) {
            closed = true;
            w.close();
        }
    });
    poll.start(0);
    w.PushButton2->click();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogs.messages().empty());  // no "Done."
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

TEST_F(MainWindow, RemovingAndClearingAndTheirRefusalWhileBusy) {
    Form1& w = start();
    for (const char* p : {"A", "B", "C"}) w.list().Add(p);
    w.list().Select(2);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(w.list().widget(), &del);
    ASSERT_EQ(w.list().Count(), 2);
    EXPECT_EQ(w.list().Text(1), "A");
    EXPECT_EQ(w.list().Text(2), "C");

    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(w.list().widget(), &backspace);
    EXPECT_EQ(w.list().Count(), 2);

    w.setPointerMode(Form1::PointerMode::Busy);
    w.list().Select(1);
    QCoreApplication::sendEvent(w.list().widget(), &del);
    w.list().ListView1_DblClick();
    w.PushButton7->click();
    EXPECT_EQ(w.list().Count(), 2);

    w.setPointerMode(Form1::PointerMode::Default);
    w.list().ListView1_DblClick();
    EXPECT_EQ(w.list().Count(), 1);
    EXPECT_EQ(w.list().Text(1), "C");
    w.PushButton7->click();
    EXPECT_EQ(w.list().Count(), 0);
    w.PushButton7->click();  // empty: nothing, no message
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindow, HandOverButtonsArrowElsewhereBusyStays) {
    Form1& w = start();
    auto enter = [](QWidget* target) {
        QEvent e(QEvent::Enter);
        QCoreApplication::sendEvent(target, &e);
    };
    enter(w.PushButton1);
    EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Custom);
    enter(w.options().Option1);  // no pointer rule of its own: the mode stays
    EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Custom);
    enter(w.options().Text3);
    EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Default);
    w.setPointerMode(Form1::PointerMode::Busy);
    enter(w.PushButton2);
    enter(w.options().Option11);
    EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Busy);
}

TEST_F(MainWindow, SamplesAreRecordedAtFirstStartAndLoadedByTheButton) {
    std::filesystem::create_directories(dir / "app/Samples");
    writeTable(dir / "app/Samples/one.dbf");
    Form1& w = start();
    EXPECT_NE(setting("Snapshot"), "");
    EXPECT_FALSE(setting("Snapshot").contains("one.dbf"));  // never stored as plain text
    dialogs.questionAnswers = {true, false};
    w.PushButton3->click();
    w.PushButton3->click();
    EXPECT_EQ(w.list().Count(), 1);
    EXPECT_EQ(w.list().Text(1), q(dir / "app/Samples/one.dbf"));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, "question");
    EXPECT_EQ(dialogs.shown[0].title, "Corvane");
    EXPECT_EQ(dialogs.shown[0].text, "Would you like this software to open the folder where these sample files are "
                                     "stored (so that you can view them before working with them)?");
    EXPECT_EQ(dialogs.openedFolders, std::vector<QString>{q(dir / "app/Samples")});
}

TEST_F(MainWindow, ReadOnlySamplesAreCopiedForTheUserAndConvertBesideTheCopies) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write every folder, so nothing reads as read-only";
    const std::filesystem::path samples = dir / "app/Samples";
    const std::filesystem::path copies = dir / "data/Corvane/Samples";
    std::filesystem::create_directories(samples);
    writeTable(samples / "one.dbf");
    std::ofstream(samples / "one.fpt") << "memo";  // whatever lies beside a table travels with it
    std::filesystem::permissions(samples, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    qputenv("XDG_DATA_HOME", q(dir / "data").toUtf8());
    Form1& w = start();
    w.options().Option2->setChecked(true);  // save beside the tables
    dialogs.questionAnswers = {true};
    w.PushButton3->click();
    ASSERT_EQ(w.list().Count(), 1);
    EXPECT_EQ(w.list().Text(1), q(copies / "one.dbf"));
    EXPECT_EQ(testing::readFile(copies / "one.fpt"), "memo");
    EXPECT_EQ(dialogs.openedFolders, std::vector<QString>{q(copies)});

    w.PushButton2->click();
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"Done."});
    EXPECT_EQ(testing::readFile(copies / "one.csv"), "\"NAME\"\r\n\"r0  \"\r\n\"r1  \"\r\n");
    EXPECT_FALSE(std::filesystem::exists(samples / "one.csv"));

    // The user's copies are theirs: a changed one stays as it is, a deleted one comes back.
    std::ofstream(copies / "one.fpt") << "changed";
    std::filesystem::remove(copies / "one.dbf");
    w.PushButton7->click();
    w.PushButton3->click();
    EXPECT_EQ(w.list().Text(1), q(copies / "one.dbf"));
    EXPECT_EQ(testing::readFile(copies / "one.fpt"), "changed");
    EXPECT_EQ(testing::readFile(copies / "one.dbf"), testing::readFile(samples / "one.dbf"));
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(MainWindow, TheListTakesDroppedFoldersAndTheHandPictureIsUsed) {
    std::filesystem::copy_file(std::filesystem::path(CORVANE_SOURCE_DIR) / "resources/HAND-M.CUR", dir / "app/HAND-M.CUR");
    std::filesystem::create_directories(dir / "drop/sub");
    writeTable(dir / "drop/sub/x.dbf");
    Form1& w = start();
    w.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(q(dir / "drop"))});
    QWidget* viewport = w.list().widget()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    ASSERT_EQ(w.list().Count(), 1);
    EXPECT_EQ(w.list().Text(1), q(dir / "drop/sub/x.dbf"));

    w.setPointerMode(Form1::PointerMode::Custom);
    EXPECT_EQ(w.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(w.cursor().hotSpot(), QPoint(9, 0));
}

TEST_F(MainWindow, SkinSheetRecoloursTheWindowOnlyWhenPresent) {
    {
        Form1& plain = start();
        EXPECT_EQ(plain.palette().color(QPalette::Window), QColor(Qt::white));
        EXPECT_TRUE(plain.styleSheet().isEmpty());
        EXPECT_EQ(plain.cursor().shape(), Qt::ArrowCursor);  // no hand picture: custom mode is the arrow
    }
    std::filesystem::create_directories(dir / "app/x");
    std::ofstream(dir / "app/x/o.qss") << "QPushButton { color: #123456; }";
    Form1& skinned = start();
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(skinned.palette().color(QPalette::Window), face);
    EXPECT_EQ(skinned.options().Frame6->palette().color(QPalette::Window), face);
    EXPECT_EQ(skinned.styleSheet(), "QPushButton { color: #123456; }");
}

TEST_F(MainWindow, RendersToAPicture) {
    Form1& w = start();
    w.list().Add("/home/user/data/customers.dbf");
    w.list().Add("/home/user/data/orders.dbf");
    w.options().Text3->setText("/home/user/Desktop/");
    const QPixmap picture = w.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(536, 554));
    const QString out = qEnvironmentVariable("CORVANE_SCREENSHOT", q(dir / "window.png"));
    EXPECT_TRUE(picture.save(out, "PNG"));
}

}  // namespace
}  // namespace corvane::shell

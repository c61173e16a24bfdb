/*
 * Drives the Form1 main window through GoogleTest from the outside, the way a user would. Each
 * fixture test gets its own temporary folder, a SettingsStore kept in that folder, a FakeDialogs
 * recorder, and a window that start() builds and loads before any check. Tables are written with
 * TableBuilder, added to the list, and converted by clicking PushButton2. Results are read back
 * from the recorded dialogs, the progress bar's valueChanged signal, the pointer mode and the CSV
 * files. Several tests act in the middle of a run from valueChanged or a zero-interval QTimer,
 * which works only because the run lets events through on the window's own thread.
 */
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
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

#include "conversion/record_ranges.h"
#include "filelist/file_list.h"
#include "settings/options_panel.h"
#include "settings/settings_store.h"
#include "support/qt/fake_dialogs.h"
#include "support/table_builder.h"
#include "platform/file_system_helpers.h"

namespace corvane::shell {
namespace {

using testing::FakeDialogs;
using testing::TableBuilder;
using testing::TempDir;

// fromStdString decodes the narrow path as UTF-8, which the desktop test's non-ASCII folder name
// depends on.
QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Writes a table with one 4-character NAME column and `records` rows. With brokenMemo it also adds
// a 10-character memo column NOTE whose every row points at block 999. The converter rejects that
// block as lying past the end, which gives the failure tests a table that cannot convert.
void writeTable(const std::filesystem::path& path, int records = 2, bool brokenMemo = false) {
    // brokenMemo chooses the builder's first argument together with the memo column, so the two
    // always come as a pair.
    TableBuilder t(brokenMemo ? 0x83 : 0x03);
    t.field("NAME", 'C', 4);
    if (brokenMemo) t.field("NOTE", 'M', 10);
    // The plain rows hold "r" plus i % 100, so a value is never longer than "r99" and always fits
    // the 4-character field. Row 123 gets "r23", and the 500000-row tables stay valid.
    for (int i = 0; i < records; ++i) {
        if (brokenMemo)
            t.record({"r" + std::to_string(i), "       999"});
        else
            t.record({"r" + std::to_string(i % 100)});
    }
    // The file is written only here, after every field and record has been added.
    t.write(path);
}

// The fixture shares its name with the window class, so each test reads as a MainWindow scenario.
// Every member is rebuilt for each test, and nothing carries over from one test to the next.
class MainWindow : public ::testing::Test {
protected:
    // dir is declared before store because members are initialised in declaration order, and
    // store's initialiser needs dir for the settings file path.
    TempDir dir;
    std::unique_ptr<settings::SettingsStore> store = std::make_unique<settings::SettingsStore>(q(dir / "settings.ini"));
    FakeDialogs dialogs;
    // window stays null until start(). A second start() replaces it, which destroys the earlier
    // window first.
    std::unique_ptr<Form1> window;

    // dir/app is the application folder handed to Form1. Tests put Samples, x/o.qss or HAND-M.CUR
    // under it to change what Form_Load finds.
    void SetUp() override { std::filesystem::create_directories(dir / "app"); }

    // Builds the window with the "C" locale and a fixed windowsCodePage, then runs Form_Load, as
    // every test expects a loaded window. Only the system code page varies; the UTF-8 test passes
    // 65001.
    Form1& start(int systemCodePage = 1252) {
        conversion::TextSettings text;
        text.locale = conversion::TextLocale::fromName("C");
        text.systemCodePage = systemCodePage;
        text.windowsCodePage = 1252;
        window = std::make_unique<Form1>(Form1::Services{*store, dialogs, q(dir / "app"), text});
        window->Form_Load();
        return *window;
    }
    // "<absent>" is returned for a key the store lacks. That lets a stored empty value, such as
    // the Snapshot check, be told apart from a key never written.
    QString setting(const char* key) const { return store->ReadSetting(key, QStringLiteral("<absent>")); }
    // Creates the folder, selects "save to this folder", and types the path with a trailing slash,
    // the form the window itself stores, as the first-start test shows.
    void useOutputFolder(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        window->options().Option1->setChecked(true);
        window->options().Text3->setText(q(folder) + "/");
    }
};

// With nothing stored, Form_Load must fall back to built-in defaults and write the output folder
// back, without showing a single dialog.
TEST_F(MainWindow, FirstStartOnAnEmptyStore) {
    Form1& w = start();
    EXPECT_EQ(w.windowTitle(), "Corvane");
    EXPECT_EQ(w.applicationTitle(), "Corvane");
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(w.size(), QSize(536, 554));
    EXPECT_EQ(w.list().widget()->headerItem()->text(0), "DBF File(s)");
    EXPECT_EQ(w.list().widget()->columnWidth(0), 480);
    EXPECT_EQ(w.list().widget()->geometry(), QRect(8, 8, 521, 169));
    EXPECT_EQ(w.PushButton2->geometry(), QRect(8, 484, 520, 27));
    EXPECT_EQ(w.PushButton3->text(), "Load Sample/Example Files");
    EXPECT_EQ(w.ProgressBar1->format(), "Progress Bar");
    EXPECT_TRUE(w.options().Option11->isChecked());
    EXPECT_TRUE(w.options().Option1->isChecked());
    EXPECT_TRUE(w.options().Check1->isChecked());
    EXPECT_EQ(w.options().Text4->text(), "|");
    EXPECT_EQ(w.options().Text3->text(), platform::GetDesktopFolder());
    EXPECT_TRUE(w.options().Frame3->isEnabled());
    EXPECT_EQ(setting("Output Folder"), platform::GetDesktopFolder());
    // Without an app/Samples folder the Snapshot key is still written, and its value is empty.
    EXPECT_EQ(setting("Snapshot"), "");  // no sample folder: recorded empty
    EXPECT_TRUE(dialogs.shown.empty());
    // findChild looks these controls up by objectName, so each one must keep its name for settings
    // and accessibility to find it.
    for (const char* name : {"ListView1", "PushButton1", "PushButton2", "PushButton3", "PushButton5", "PushButton6",
                             "PushButton7", "Option1", "Option2", "Option11", "Option15", "Check1", "Text3", "Text4",
                             "Frame1", "Frame3", "Frame4", "Frame6", "ProgressBar1"})
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
}

// The stored values mix forms on purpose: "False", "0", "1" and "true" are all read, while "Maybe"
// cannot be read.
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
    // Option14's "1" wins the delimiter group. Option2 "true" together with Option1 "0" disables
    // the folder frame Frame3.
    EXPECT_TRUE(w.options().Option14->isChecked());
    EXPECT_FALSE(w.options().Option11->isChecked());
    EXPECT_TRUE(w.options().Option2->isChecked());
    EXPECT_FALSE(w.options().Frame3->isEnabled());
    EXPECT_FALSE(w.options().Check1->isChecked());
    // An empty "Other" value leaves the custom delimiter box empty instead of the "|" default.
    EXPECT_EQ(w.options().Text4->text(), "");
    EXPECT_EQ(w.options().Text3->text(), "/data/out/");
    // Exactly one warning: only the "Maybe" value is reported, and loading goes on with the other
    // choices.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Application Error");
    EXPECT_EQ(dialogs.shown[0].icon, platform::MessageIcon::Warning);
    // The error text must end with the location line the window appends, with its own \r\n and
    // \r\r separators.
    EXPECT_TRUE(dialogs.shown[0].text.contains("\r\nin Tarnwick2021/08/31.Form1.Form_Load at line 146\r\r"))
        << dialogs.shown[0].text.toStdString();
}

// A title is cut at its last blank. "Corvane DBF to CSV" loses " CSV", and a single word with no
// blank stays whole.
TEST(ApplicationTitle, CutsBeforeTheLastBlank) {
    EXPECT_EQ(Form1::ApplicationTitleFor("Corvane"), "Corvane");
    EXPECT_EQ(Form1::ApplicationTitleFor("Corvane DBF to CSV"), "Corvane DBF to");
    EXPECT_EQ(Form1::ApplicationTitleFor("Corvane converts xBase tables into CSV files in batches"),
              "Corvane converts xBase tables into CSV");
}

// Four tables take the bar through 25, 50, 75 and 100, that is 100 / 4 per table, before it resets
// to 0 at the end.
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
        // Every value seen while the window is busy is a step; only the closing reset to 0 may
        // come after busy ends.
        EXPECT_TRUE(w.isBusy() || v == 0);
    });
    std::vector<QString> texts;
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&](int) { texts.push_back(w.ProgressBar1->format()); });
    w.PushButton2->click();
    EXPECT_EQ(values, (std::vector<int>{25, 50, 75, 100, 0}));
    // After the run the bar's text returns to its idle caption.
    EXPECT_EQ(w.ProgressBar1->format(), "Progress Bar");
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"Done."});
    EXPECT_EQ(dialogs.shown.back().title, "Corvane");
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(testing::readFile(dir / "out" / ("t" + std::to_string(i) + ".csv")), "\"NAME\"\r\n\"r0  \"\r\n\"r1  \"\r\n");
    EXPECT_FALSE(w.isConverting());
    EXPECT_FALSE(w.isBusy());
    // A run leaves the list as it was, with all four entries kept.
    EXPECT_EQ(w.list().Count(), 4);
}

// Two refusals come before any file is written: an empty list, and a folder that does not exist.
TEST_F(MainWindow, EmptyListAndMissingFolderAreRefused) {
    Form1& w = start();
    w.PushButton2->click();
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"No files added."});
    EXPECT_EQ(w.ProgressBar1->format(), "Progress Bar");
    EXPECT_FALSE(w.isConverting());

    writeTable(dir / "t.dbf");
    w.list().Add(q(dir / "t.dbf"));
    // Option1 is still selected from the defaults, so this path must exist for the run to go
    // ahead.
    w.options().Text3->setText(q(dir / "missing"));
    w.PushButton2->click();
    EXPECT_EQ(dialogs.messages().back(), "Folder does not exist. Please select another folder.");
    EXPECT_FALSE(std::filesystem::exists(dir / "t.csv"));

    // Saving beside the source table skips the folder check entirely, so the same list now
    // converts.
    w.options().Option2->setChecked(true);  // beside the source: no folder test
    w.PushButton2->click();
    EXPECT_EQ(dialogs.messages().back(), "Done.");
    EXPECT_TRUE(std::filesystem::exists(dir / "t.csv"));
}

// The bar moves before each table is converted. With two tables it reads 50 as a.dbf begins and
// 100 as b.dbf begins, so any option change at 100 applies only to b.dbf.
TEST_F(MainWindow, SecondStartDuringARunDoesNothingAndQuotingChangesFromTheNextFile) {
    Form1& w = start();
    useOutputFolder(dir / "out");
    writeTable(dir / "a.dbf");
    writeTable(dir / "b.dbf");
    w.list().Add(q(dir / "a.dbf"));
    w.list().Add(q(dir / "b.dbf"));
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
        // A re-entrant start during a run must return without starting a second run; a second run
        // would add a second "Done.".
        if (v == 50) w.PushButton2_Click();                   // returns at once
        if (v == 100) w.options().Check1->setChecked(false);  // before b.dbf starts
    });
    w.PushButton2->click();
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"Done."});
    EXPECT_EQ(testing::readFile(dir / "out/a.csv"), "\"NAME\"\r\n\"r0  \"\r\n\"r1  \"\r\n");
    // b.dbf lost its quotes, so the quoting choice is read again for each table and not once per
    // run.
    EXPECT_EQ(testing::readFile(dir / "out/b.csv"), "NAME\r\nr0  \r\nr1  \r\n");
    // The unchecked box is saved as "0" by the time the run ends.
    EXPECT_EQ(setting("Check1"), "0");
}

// The failing table is listed first so its failure comes before the good table converts. The run
// must go on past it.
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
    // The closing text is "Done.", then the count of converted tables, then each failed table with
    // the converter's reason.
    EXPECT_TRUE(text.startsWith("Done.\n\n1 of 2 files converted.\n\nNot converted:\nbad.dbf: memo block 999 lies past the end"))
        << text.toStdString();
    // A failed table leaves no CSV behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(dir / "out/bad.csv"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out/good.csv"));
}

// "Привет" in cp1251, with a date that is no real day.
void writeCyrillicTable(const std::filesystem::path& path) {
    // The builder's language-driver byte marks the six NAME bytes as text in another code page
    // than the cp1252 system's.
    TableBuilder t(0x03);
    t.languageDriver(0xC9);
    t.field("NAME", 'C', 6).field("DAY", 'D', 8);
    // "20241345" fills the 8-character DAY field with a month of 13, so the converter keeps it as
    // stored and warns.
    t.record({"\xCF\xF0\xE8\xE2\xE5\xF2", "20241345"});
    t.write(path);
}

// Three outcomes in one run: a plain table, one converted with two warnings, and one that fails.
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
    // Both positions are found by their leading newline, so each points at the start of its own
    // line.
    const qsizetype failure = text.indexOf("\nbad.dbf: memo block 999");
    const qsizetype warnings = text.indexOf("\n\nConverted with warnings:\n");
    EXPECT_TRUE(text.startsWith("Done.\n\n2 of 3 files converted.\n")) << text.toStdString();
    // The failure line must come before the warnings block, and its line must end exactly where
    // the block starts.
    EXPECT_TRUE(failure > 0 && warnings > failure && text.indexOf('\n', failure + 1) == warnings) << text.toStdString();
    // The warnings of one table keep their order: the date warning first, then the character
    // warning. The six characters count from the one six-byte value.
    EXPECT_EQ(text.mid(warnings).toStdString(),
              "\n\nConverted with warnings:\n"
              "ru.dbf: field DAY: 1 value(s) are not real dates and were written as stored (first: record 1)\n"
              "ru.dbf: 6 characters could not be written in cp1252 and became \"?\"; UTF-8 keeps them");
    // extra holds the Show Details text; it stays empty while the list fits in the box.
    EXPECT_EQ(dialogs.shown.back().extra, "");  // short enough for the box itself
    // Each character the cp1252 output cannot hold becomes "?", and the bad date is written
    // unchanged.
    EXPECT_EQ(testing::readFile(dir / "out/ru.csv"), "\"NAME\",\"DAY\"\r\n\"??????\",\"20241345\"\r\n");
}

// A table's escape sequences (a field name in a warning, a backlink in a failure) reach the closing box
// written out, and a backlink of bytes no code page decodes does not make its line unbreakable.
TEST_F(MainWindow, TheClosingBoxWritesOutATablesControlCharacters) {
    // A field name and a backlink both carry ESC sequences. The backlink ends in 248 bytes of
    // 0xFF, long enough to overflow the box.
    Form1& w = start();
    useOutputFolder(dir / "out");
    TableBuilder named(0x03);
    named.field("\x1B]0;title\x07", 'C', 4).field("\x1B[8mDAY", 'D', 8).record({"a", "20241345"});
    named.write(dir / "named.dbf");
    TableBuilder linked(0x30);
    // The backlink makes the table fail to open, and the single integer row of four zero bytes is
    // never reached.
    linked.backlink("\x1B[8m" + std::string(248, '\xFF')).field("ID", 'I', 4).record({std::string(4, '\0')});
    linked.write(dir / "linked.dbf");
    w.list().Add(q(dir / "named.dbf"));
    w.list().Add(q(dir / "linked.dbf"));
    w.PushButton2->click();
    ASSERT_FALSE(dialogs.shown.empty());
    // Every dialog's text and details may hold only printable characters and newlines, so no raw
    // ESC or BEL reaches the screen.
    for (const auto& shown : dialogs.shown)
        for (const QChar c : shown.text + shown.extra)
            EXPECT_TRUE(c.unicode() >= 0x20 || c == QLatin1Char('\n')) << shown.text.toStdString();
    const QString text = dialogs.shown.back().text, details = dialogs.shown.back().extra;
    // Control bytes appear as written-out \x escapes, and the box shows only the start of the long
    // backlink.
    EXPECT_TRUE(text.contains("linked.dbf: Cannot open file \\x1B[8m\\xFF")) << text.toStdString();
    EXPECT_TRUE(text.contains("named.dbf: field \\x1B[8mDAY: 1 value(s)")) << text.toStdString();
    // The details carry the whole backlink, all 248 \xFF escapes, followed by the reason.
    EXPECT_TRUE(details.contains("\\x1B[8m" + QString("\\xFF").repeated(248) + ": the table belongs to"))
        << details.toStdString();
}

TEST_F(MainWindow, OnAUtf8SystemEveryCharacterIsKept) {
    // On a system whose code page is 65001 the same table converts without the character warning.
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
    // The CSV now holds the decoded text in UTF-8, and "Done." stands alone.
    EXPECT_EQ(testing::readFile(dir / "out/ru.csv"), "\"NAME\"\r\n\"Привет\"\r\n");
}

// Twenty tables with two warnings each are too many for the box, so it shows a short summary and
// sends the full list to the details.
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
    // The box is held to at most 15 lines however many warnings there are.
    EXPECT_LE(shown.size(), 15);
    EXPECT_EQ(shown.back(), "The whole list is under Show Details.");
    const QStringList details = dialogs.shown.back().extra.split('\n');
    // 41 lines: one heading plus 20 tables times two warnings each.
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
    // 500000 rows keep the run busy long enough for the timer to fire while big.dbf is being
    // written.
    writeTable(dir / "big.dbf", 500000);  // long enough for several pumps inside it
    w.list().Add(q(dir / "big.dbf"));
    w.show();
    // Every pass of the event pump runs this timer: close the window the first time the bar shows a
    // record number of the table being written.
    bool closed = false;
    // A 0 ms timer fires on each pass of the event loop the run lets through, so it can watch the
    // bar during the run.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // "Processing: big.dbf (" followed by a record number means the table is partly written.
        if (!closed && w.ProgressBar1->format().startsWith("Processing: big.dbf (")) {
            closed = true;
            w.close();
        }
    });
    poll.start(0);
    // click() returns only once the run has ended, because the run happens inside the click
    // handler and pumps events from there.
    w.PushButton2->click();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogs.messages().empty());  // no "Done."
    // Closing mid-table must end the run, show no closing message and remove the partial CSV.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

// A big table goes in ranges of records formatted on two threads; the window still shows record
// numbers and lets its events through on its own thread, and closing it stops the table there.
TEST_F(MainWindow, ClosingDuringATableInRangesEndsItWithoutLeavingAFile) {
    // Forced replaces the process-wide range splitting settings for this test only. saved is
    // filled before the constructor body runs, so the destructor puts the earlier values back
    // however the test ends.
    struct Forced {
        conversion::RangeSplitting saved = conversion::rangeSplitting();
        Forced() { conversion::rangeSplitting() = conversion::RangeSplitting{0, 4096, false}; }
        ~Forced() { conversion::rangeSplitting() = saved; }
    } ranges;
    Form1& w = start();
    useOutputFolder(dir / "out");
    // Long enough that two cores still pump events several times inside it.
    writeTable(dir / "big.dbf", 2000000);
    w.list().Add(q(dir / "big.dbf"));
    w.show();
    long shown = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QString text = w.ProgressBar1->format();
        if (shown == 0 && text.startsWith("Processing: big.dbf (")) {
            // The prefix "Processing: big.dbf (" is 21 characters, and chopped(1) drops the ")".
            // "Processing: big.dbf (12288)" yields 12288.
            shown = text.mid(21).chopped(1).toLong();
            w.close();
        }
    });
    poll.start(0);
    w.PushButton2->click();
    // A record number strictly between 0 and the row count proves the window was closed in the
    // middle of the table.
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 2000000);
    EXPECT_TRUE(dialogs.messages().empty());  // no "Done."
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

TEST_F(MainWindow, RemovingAndClearingAndTheirRefusalWhileBusy) {
    Form1& w = start();
    for (const char* p : {"A", "B", "C"}) w.list().Add(p);
    // The list is 1-based: Select(2) picks "B", so Delete removes B and leaves A and C.
    w.list().Select(2);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(w.list().widget(), &del);
    ASSERT_EQ(w.list().Count(), 2);
    EXPECT_EQ(w.list().Text(1), "A");
    EXPECT_EQ(w.list().Text(2), "C");

    // Backspace is not a remove key; the count stays 2.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(w.list().widget(), &backspace);
    EXPECT_EQ(w.list().Count(), 2);

    // While the pointer is Busy, Delete, double-click and Clear List are all refused.
    w.setPointerMode(Form1::PointerMode::Busy);
    w.list().Select(1);
    QCoreApplication::sendEvent(w.list().widget(), &del);
    w.list().ListView1_DblClick();
    w.PushButton7->click();
    EXPECT_EQ(w.list().Count(), 2);

    w.setPointerMode(Form1::PointerMode::Default);
    // The selection set while busy (A) still stands, so the double-click now removes A and leaves
    // C.
    w.list().ListView1_DblClick();
    EXPECT_EQ(w.list().Count(), 1);
    EXPECT_EQ(w.list().Text(1), "C");
    w.PushButton7->click();
    EXPECT_EQ(w.list().Count(), 0);
    // Clearing an empty list is silent: no dialog appears.
    w.PushButton7->click();  // empty: nothing, no message
    EXPECT_TRUE(dialogs.shown.empty());
}

// The account's own folders for one test: HOME and the XDG settings pointed at a fresh folder.
class Account {
public:
    // Points HOME and XDG_CONFIG_HOME at a fresh folder, so desktop lookup sees a new account. The
    // destructor writes the saved values back.
    explicit Account(const std::filesystem::path& home)
        : savedHome_(qgetenv("HOME")), savedConfig_(qgetenv("XDG_CONFIG_HOME")) {
        std::filesystem::create_directories(home);
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string()));
    }
    ~Account() {
        qputenv("HOME", savedHome_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

private:
    // The values read at construction, restored by the destructor.
    QByteArray savedHome_, savedConfig_;
};

// With no Desktop folder the output folder falls back to home with a trailing slash, and a first
// run writes there.
TEST_F(MainWindow, ANewAccountWithoutADesktopConvertsOnItsFirstStart) {
    const Account account(dir / "home");
    writeTable(dir / "t.dbf");
    Form1& w = start();
    EXPECT_EQ(w.options().Text3->text(), q(dir / "home") + "/");
    w.list().Add(q(dir / "t.dbf"));
    // A real mouse click goes through the same event path as a user's click, not just the
    // clicked() signal.
    QTest::mouseClick(w.PushButton2, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"Done."});
    EXPECT_TRUE(std::filesystem::exists(dir / "home/t.csv"));
}

TEST_F(MainWindow, TheDesktopFolderIsTheDefaultWhereItExists) {
    const Account account(dir / "home");
    // Named in the account's user folders file, or Desktop by default.
    std::filesystem::create_directories(dir / "home/Desktop");
    // With no user folders file, an existing Desktop under home is the default.
    EXPECT_EQ(platform::GetDesktopFolder(), q(dir / "home/Desktop") + "/");
    std::filesystem::create_directories(dir / "home/.config");
    // The string is split after the \xC3\xA4 escapes because a hex escape would otherwise take in
    // the following hex digit c.
    std::ofstream(dir / "home/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Arbeitsfl\xC3\xA4" "che\"\n";
    // A desktop named in user-dirs.dirs but not yet created gives home, not the unnamed Desktop.
    EXPECT_EQ(platform::GetDesktopFolder(), q(dir / "home") + "/");  // named but missing: home
    std::filesystem::create_directories(dir / "home/Arbeitsfl\xC3\xA4" "che");
    EXPECT_EQ(platform::GetDesktopFolder(), q(dir / "home/Arbeitsfl\xC3\xA4" "che") + "/");
    // Form_Load uses the same lookup for the initial output folder.
    EXPECT_EQ(start().options().Text3->text(), q(dir / "home/Arbeitsfl\xC3\xA4" "che") + "/");
}

TEST_F(MainWindow, HandOverButtonsArrowElsewhereBusyStays) {
    Form1& w = start();
    // A bare Enter event is sent straight to the widget, without moving the real pointer.
    auto enter = [](QWidget* target) {
        QEvent e(QEvent::Enter);
        QCoreApplication::sendEvent(target, &e);
    };
    enter(w.PushButton1);
    EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Custom);
    // Option1 has no pointer rule of its own, so the hand stays up from the button.
    enter(w.options().Option1);  // no pointer rule of its own: the mode stays
    EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Custom);
    enter(w.options().Text3);
    EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Default);
    // Busy mode ignores every Enter, whether the target is a button or an option.
    w.setPointerMode(Form1::PointerMode::Busy);
    enter(w.PushButton2);
    enter(w.options().Option11);
    EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Busy);
}

TEST_F(MainWindow, RealMouseMovesShowTheHandOverButtonsAndTheArrowOffThem) {
    Form1& w = start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // 4 px in from the bottom-left corner lies below all controls, so the move reaches the window
    // itself.
    const QPoint background(4, w.height() - 4);
    ASSERT_EQ(w.childAt(background), nullptr);
    QTest::mouseMove(&w, background);
    EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Default);

    // No button held: the move reaches the button, which leaves it to the window.
    for (QPushButton* button : {w.PushButton1, w.PushButton2, w.PushButton3, w.PushButton5, w.PushButton7,
                                w.options().PushButton6}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Each button gives the hand, and a second move inside it keeps the hand. Moving back to
        // the background gives the arrow.
        QTest::mouseMove(button, button->rect().center());
        EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Custom);
        QTest::mouseMove(button, button->rect().center() + QPoint(3, 1));
        EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Custom);
        QTest::mouseMove(&w, background);
        EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Default);
    }

    // From a button onto a control without a rule of its own the hand stays; onto one with a rule
    // (a text box, the list) it goes.
    QTest::mouseMove(w.PushButton2, QPoint(5, 5));
    // Option2 has no rule, so the hand stays up; Text3 has a rule and gives the arrow.
    QTest::mouseMove(w.options().Option2, QPoint(30, 5));
    EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Custom);
    QTest::mouseMove(w.options().Text3, QPoint(30, 5));
    EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Default);
    // Our own additions show the arrow too: the encoding box, the list's header.
    for (QWidget* addition : {w.list().widget()->viewport(), static_cast<QWidget*>(w.options().Encoding),
                              w.list().widget()->header()->viewport()}) {
        SCOPED_TRACE(addition->objectName().toStdString());
        // The hand is raised again before each addition, so each one is shown to reset it on its
        // own.
        QTest::mouseMove(w.PushButton1, QPoint(5, 5));
        ASSERT_EQ(w.pointerMode(), Form1::PointerMode::Custom);
        QTest::mouseMove(addition, QPoint(30, 8));
        EXPECT_EQ(w.pointerMode(), Form1::PointerMode::Default);
    }
}

TEST_F(MainWindow, TheBusyPointerCoversTheWholeWindowDuringARun) {
    Form1& w = start();
    useOutputFolder(dir / "out");
    for (const char* name : {"a.dbf", "b.dbf"}) {
        writeTable(dir / name);
        w.list().Add(q(dir / name));
    }
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget* viewport = w.list().widget()->viewport();
    const QRect firstRow = w.list().widget()->visualItemRect(w.list().widget()->topLevelItem(0));
    // Selects the first row before the run, so a later click during the run has a selection to act
    // on.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, firstRow.center());  // before the run

    // The pointer as shown over each control: the widget under that point and its own pointer.
    auto shapeOver = [&](QWidget* control, QPoint at) {
        // childAt finds the deepest widget under the point, whose own cursor is what the user
        // sees. Over the bare window the window's cursor counts.
        QWidget* under = w.childAt(control->mapTo(&w, at));
        return under ? under->cursor().shape() : w.cursor().shape();
    };
    // The spots cover text boxes, a list row and empty list space, a button, an option, the bar,
    // and the window at 4,550, just above its 554 px bottom.
    std::vector<std::pair<QWidget*, QPoint>> spots = {
        {w.options().Text3, {20, 10}}, {w.options().Text4, {10, 10}}, {viewport, firstRow.center()},
        {viewport, {30, 150}},         {w.PushButton1, {20, 10}},     {w.options().Option11, {40, 8}},
        {w.ProgressBar1, {20, 10}},    {&w, {4, 550}}};
    int checks = 0;
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
        // The checks run once, at the midpoint of the two tables.
        if (v != 50) return;
        for (const auto& [control, at] : spots)
            EXPECT_EQ(shapeOver(control, at), Qt::WaitCursor) << control->objectName().toStdString();
        // A click in the list during the run: afterwards the list shows the busy mark again.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, firstRow.center());
        QTest::mouseMove(w.options().Text4, QPoint(10, 10));
        for (const auto& [control, at] : spots)
            EXPECT_EQ(shapeOver(control, at), Qt::WaitCursor) << control->objectName().toStdString();
        ++checks;
    });
    QTest::mouseClick(w.PushButton2, Qt::LeftButton);
    // checks equal to 1 proves the midpoint was reached, so the checks inside it actually ran.
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"Done."});
    // After the run each control's own shape returns: a text cursor in the box, the arrow
    // elsewhere.
    EXPECT_EQ(shapeOver(w.options().Text3, {20, 10}), Qt::IBeamCursor);
    EXPECT_EQ(shapeOver(viewport, firstRow.center()), Qt::ArrowCursor);
    EXPECT_EQ(shapeOver(&w, {4, 550}), Qt::ArrowCursor);
}

TEST_F(MainWindow, TabGoesFromTheCheckBoxToTheEncodingBox) {
    Form1& w = start();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto& o = w.options();
    // Top to bottom, left to right; Tab enters an option group at its selected option.
    const std::vector<QWidget*> expected = {w.list().widget(), w.PushButton1, w.PushButton5, w.PushButton7,
                                            w.PushButton3,     o.Option11,    o.Text4,       o.Check1,
                                            o.Encoding,        o.Option1,     o.Text3,       o.PushButton6,
                                            w.PushButton2,     w.list().widget()};
    w.list().widget()->setFocus(Qt::OtherFocusReason);
    std::vector<QWidget*> visited = {QApplication::focusWidget()};
    for (std::size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, expected);
    o.Encoding->setFocus(Qt::OtherFocusReason);
    // Backtab from the encoding box goes back to the check box, the reverse of the step above.
    QTest::keyClick(o.Encoding, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), o.Check1);
}

TEST_F(MainWindow, OnADarkThemeTheWhitePanelsKeepDarkCaptions) {
    // The application palette is process-wide, so it is saved here and restored after the window
    // is destroyed.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    for (const auto& [role, color] : std::vector<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, QColor(0x2D, 0x2D, 0x2D)},     {QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE)},
             {QPalette::Base, QColor(0x1E, 0x1E, 0x1E)},       {QPalette::Text, QColor(0xEE, 0xEE, 0xEE)},
             {QPalette::Button, QColor(0x3C, 0x3C, 0x3C)},     {QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE)}})
        dark.setColor(role, color);
    QApplication::setPalette(dark);
    Form1& w = start();
    w.show();
    auto& o = w.options();
    // The darkest pixel of the caption's part of each control: dark text on white, not light.
    auto darkestOfCaption = [](QWidget* control, const QRect& caption) {
        const QImage image = control->grab().toImage();
        int darkest = 255;
        for (int y = caption.top(); y <= caption.bottom() && y < image.height(); ++y)
            for (int x = caption.left(); x <= caption.right() && x < image.width(); ++x)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        return darkest;
    };
    for (QAbstractButton* option : std::initializer_list<QAbstractButton*>{
             o.Option11, o.Option12, o.Option13, o.Option14, o.Option15, o.Check1, o.Option1, o.Option2}) {
        SCOPED_TRACE(option->text().toStdString());
        // The top-right pixel is white: the option keeps a white ground under the dark theme.
        EXPECT_EQ(option->grab().toImage().pixelColor(option->width() - 1, 1), QColor(Qt::white));
        // Captions start 22 px in, past the mark, and must be dark text on that white ground.
        EXPECT_LT(darkestOfCaption(option, QRect(22, 0, option->width() - 22, option->height())), 90);
    }
    for (QGroupBox* frame : {o.Frame1, o.Frame4, o.Frame6}) {
        SCOPED_TRACE(frame->title().toStdString());
        // A frame's title sits in its top-left corner, 60 by 12 px here.
        EXPECT_LT(darkestOfCaption(frame, QRect(8, 0, 60, 12)), 90);
    }
    // The text boxes and the list keep the theme: light text on a dark ground.
    EXPECT_EQ(o.Text3->palette().color(QPalette::Text), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(w.list().widget()->palette().color(QPalette::Base), QColor(0x1E, 0x1E, 0x1E));
    // Its header too, right of its column as well.
    QHeaderView* header = w.list().widget()->header();
    // The header must be wider than its column, so the pixel checked next lies beyond the section.
    ASSERT_LT(header->sectionSize(0), header->width() - 10);
    const QImage headerPicture = header->grab().toImage();
    // The header stays dark even past the end of its only column.
    EXPECT_LT(qGray(headerPicture.pixel(header->width() - 5, header->height() / 2)), 100);
    // The window is destroyed before the palette is restored, so it never repaints under a mixed
    // palette.
    window.reset();
    QApplication::setPalette(saved);
}

// PlaceInside centres the window in the available area and keeps its top-left inside it.
TEST(WindowPlacement, CentredAndKeptInsideTheAvailableArea) {
    const QSize window(536, 554);
    const struct {
        QRect available;
        QPoint at;
    } cases[] = {
        {{0, 0, 1280, 1024}, {372, 235}},
        {{0, 27, 1280, 997}, {372, 248}},   // a panel along the top
        {{0, 0, 640, 512}, {52, 0}},        // 1280 by 1024 at scale 2: the top stays on the screen
        {{1280, 0, 400, 300}, {1280, 0}},   // smaller than the window both ways, on a second screen
    };
    // The case's y is printed so a failure shows which case broke.
    for (const auto& c : cases) EXPECT_EQ(Form1::PlaceInside(window, c.available), c.at) << c.available.y();
}

TEST_F(MainWindow, CaptionsFitTheirControlsInTheDesignedFont) {
    Form1& w = start();
    // A font with Arial's widths was found by name.
    const QString family = QFontInfo(w.options().Option2->font()).family();
    // Any of three families with matching widths is accepted, since font lookup varies by system.
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans" || family == "Arimo") << family.toStdString();
    for (QAbstractButton* control : w.findChildren<QAbstractButton*>()) {
        SCOPED_TRACE(control->text().toStdString());
        // The caption's width in the control's own font is compared with the room left for it.
        const int text = QFontMetrics(control->font()).horizontalAdvance(control->text());
        int room = control->width();
        // An option or check box gives part of its width to its mark and the gap after it.
        const QStyle* style = control->style();
        // A radio button or check box gives part of its width to its mark and the gap after it; a
        // push button keeps its full width.
        if (qobject_cast<QRadioButton*>(control))
            room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, control) +
                    style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, control);
        if (qobject_cast<QCheckBox*>(control))
            room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control) +
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, control);
        EXPECT_LE(text, room);
    }
}

// What a screen reader announces for each control: its name (never its value), its role, and for
// the list its tooltip as the description.
TEST_F(MainWindow, EveryControlHasANameAScreenReaderSpeaks) {
    // The window must be shown for accessible interfaces to report real state.
    Form1& w = start();
    w.show();
    // objectName maps to the spoken name and role. Every named control must appear here, no more
    // and no fewer.
    const std::map<std::string, std::pair<std::string, QAccessible::Role>> expected = {
        {"ListView1", {"DBF File(s)", QAccessible::Tree}},
        {"PushButton1", {"Add DBF Files", QAccessible::Button}},
        {"PushButton5", {"Add All DBF Files In Folder", QAccessible::Button}},
        {"PushButton7", {"Clear List", QAccessible::Button}},
        {"PushButton3", {"Load Sample/Example Files", QAccessible::Button}},
        {"Frame6", {"CSV Delimiter", QAccessible::Grouping}},
        {"Option11", {"Comma", QAccessible::RadioButton}},
        {"Option12", {"Comma-space", QAccessible::RadioButton}},
        {"Option13", {"Semicolon", QAccessible::RadioButton}},
        {"Option14", {"Tab", QAccessible::RadioButton}},
        {"Option15", {"Other:", QAccessible::RadioButton}},
        {"Text4", {"Other delimiter", QAccessible::EditableText}},
        {"Frame4", {"CSV Option", QAccessible::Grouping}},
        {"Check1", {"Enclosed with Double Quotes", QAccessible::CheckBox}},
        {"Encoding", {"Encoding of the CSV files", QAccessible::ComboBox}},
        {"Frame1", {"Save Option", QAccessible::Grouping}},
        {"Option1", {"Save results to this folder:", QAccessible::RadioButton}},
        {"Frame3", {"Output folder", QAccessible::Grouping}},
        {"Text3", {"Output folder", QAccessible::EditableText}},
        {"PushButton6", {"Choose the output folder", QAccessible::Button}},
        {"Option2", {"Save results in folder of original file", QAccessible::RadioButton}},
        {"PushButton2", {"Start Converting", QAccessible::Button}},
        {"ProgressBar1", {"Progress", QAccessible::ProgressBar}},
    };
    std::map<std::string, std::pair<std::string, QAccessible::Role>> seen;
    for (QWidget* control : w.findChildren<QWidget*>()) {
        // Unnamed widgets and Qt's own "qt_" children are skipped; they are not the window's
        // controls.
        if (control->objectName().isEmpty() || control->objectName().startsWith("qt_")) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr) << control->objectName().toStdString();
        seen[control->objectName().toStdString()] = {accessible->text(QAccessible::Name).toStdString(),
                                                     accessible->role()};
    }
    // Whole-map equality fails on a control that is unnamed, misnamed or missing from the list.
    EXPECT_EQ(seen, expected);

    QAccessibleInterface* encoding = QAccessible::queryAccessibleInterface(w.options().Encoding);
    // The current choice is the value, never the name.
    EXPECT_EQ(encoding->text(QAccessible::Value), "System (cp1252)");
    EXPECT_EQ(encoding->text(QAccessible::Description), "Encoding of the CSV files");
    // One child, the popup list, holds four entries.
    ASSERT_EQ(encoding->childCount(), 1);  // the entries to choose from
    EXPECT_EQ(encoding->child(0)->childCount(), 4);
    w.options().Encoding->setCurrentIndex(1);
    // The name stays fixed after the choice changes; only the value follows it.
    EXPECT_EQ(encoding->text(QAccessible::Name), "Encoding of the CSV files");
    EXPECT_EQ(encoding->text(QAccessible::Value), "UTF-8");
    // The list's description is its tooltip, whatever that text is.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.list().widget())->text(QAccessible::Description),
              w.list().widget()->toolTip());
}

TEST_F(MainWindow, SamplesAreRecordedAtFirstStartAndLoadedByTheButton) {
    std::filesystem::create_directories(dir / "app/Samples");
    writeTable(dir / "app/Samples/one.dbf");
    Form1& w = start();
    // Form_Load records a non-empty Snapshot when app/Samples exists, and the file name does not
    // appear in it as plain text.
    EXPECT_NE(setting("Snapshot"), "");
    EXPECT_FALSE(setting("Snapshot").contains("one.dbf"));  // never stored as plain text
    // Answers are used in order: yes to the first click's question, then no to the second.
    dialogs.questionAnswers = {true, false};
    w.PushButton3->click();
    w.PushButton3->click();
    // Two clicks still leave one entry, so loading the samples twice does not duplicate them.
    EXPECT_EQ(w.list().Count(), 1);
    EXPECT_EQ(w.list().Text(1), q(dir / "app/Samples/one.dbf"));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, "question");
    EXPECT_EQ(dialogs.shown[0].title, "Corvane");
    EXPECT_EQ(dialogs.shown[0].text, "Would you like this software to open the folder where these sample files are "
                                     "stored (so that you can view them before working with them)?");
    // Only the "yes" answer opened the folder.
    EXPECT_EQ(dialogs.openedFolders, std::vector<QString>{q(dir / "app/Samples")});
}

TEST_F(MainWindow, ReadOnlySamplesAreCopiedForTheUserAndConvertBesideTheCopies) {
    // Root ignores the permission bits, so the folder would not behave as read-only.
    if (geteuid() == 0) GTEST_SKIP() << "root may write every folder, so nothing reads as read-only";
    const std::filesystem::path samples = dir / "app/Samples";
    const std::filesystem::path copies = dir / "data/Corvane/Samples";
    std::filesystem::create_directories(samples);
    writeTable(samples / "one.dbf");
    std::ofstream(samples / "one.fpt") << "memo";  // whatever lies beside a table travels with it
    // Owner read and execute only: the folder can be listed but not written.
    std::filesystem::permissions(samples, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Copies of read-only samples go under XDG_DATA_HOME, here dir/data/Corvane/Samples.
    qputenv("XDG_DATA_HOME", q(dir / "data").toUtf8());
    Form1& w = start();
    w.options().Option2->setChecked(true);  // save beside the tables
    dialogs.questionAnswers = {true};
    w.PushButton3->click();
    ASSERT_EQ(w.list().Count(), 1);
    // The list holds the copy, not the read-only original, so "save beside" writes into the user's
    // folder.
    EXPECT_EQ(w.list().Text(1), q(copies / "one.dbf"));
    EXPECT_EQ(testing::readFile(copies / "one.fpt"), "memo");
    EXPECT_EQ(dialogs.openedFolders, std::vector<QString>{q(copies)});

    w.PushButton2->click();
    EXPECT_EQ(dialogs.messages(), std::vector<QString>{"Done."});
    EXPECT_EQ(testing::readFile(copies / "one.csv"), "\"NAME\"\r\n\"r0  \"\r\n\"r1  \"\r\n");
    // The read-only Samples folder stays untouched.
    EXPECT_FALSE(std::filesystem::exists(samples / "one.csv"));

    // The user's copies are theirs: a changed one stays as it is, a deleted one comes back.
    std::ofstream(copies / "one.fpt") << "changed";
    std::filesystem::remove(copies / "one.dbf");
    w.PushButton7->click();
    w.PushButton3->click();
    EXPECT_EQ(w.list().Text(1), q(copies / "one.dbf"));
    EXPECT_EQ(testing::readFile(copies / "one.fpt"), "changed");
    EXPECT_EQ(testing::readFile(copies / "one.dbf"), testing::readFile(samples / "one.dbf"));
    // Removed so later tests resolve their data folder normally.
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(MainWindow, TheListTakesDroppedFoldersAndTheHandPictureIsUsed) {
    // CORVANE_SOURCE_DIR comes from the build. The hand picture must sit in the app folder before
    // start() so Form_Load finds it.
    std::filesystem::copy_file(std::filesystem::path(CORVANE_SOURCE_DIR) / "resources/HAND-M.CUR", dir / "app/HAND-M.CUR");
    std::filesystem::create_directories(dir / "drop/sub");
    writeTable(dir / "drop/sub/x.dbf");
    Form1& w = start();
    w.show();
    QMimeData data;
    // A folder is dropped, and its subfolder's table is found by searching below it.
    data.setUrls({QUrl::fromLocalFile(q(dir / "drop"))});
    QWidget* viewport = w.list().widget()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    // The drag must be accepted on enter, or the drop would never be delivered.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    ASSERT_EQ(w.list().Count(), 1);
    EXPECT_EQ(w.list().Text(1), q(dir / "drop/sub/x.dbf"));

    w.setPointerMode(Form1::PointerMode::Custom);
    // With the picture loaded, Custom mode shows it as a bitmap cursor with its hot spot at 9,0.
    EXPECT_EQ(w.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(w.cursor().hotSpot(), QPoint(9, 0));
}

TEST_F(MainWindow, SkinSheetRecoloursTheWindowOnlyWhenPresent) {
    {
        Form1& plain = start();
        EXPECT_EQ(plain.palette().color(QPalette::Window), QColor(Qt::white));
        EXPECT_TRUE(plain.styleSheet().isEmpty());
        // Without HAND-M.CUR, Custom mode falls back to the arrow.
        EXPECT_EQ(plain.cursor().shape(), Qt::ArrowCursor);  // no hand picture: custom mode is the arrow
    }
    // The sheet is read from app/x/o.qss, and it applies only when that file exists.
    std::filesystem::create_directories(dir / "app/x");
    std::ofstream(dir / "app/x/o.qss") << "QPushButton { color: #123456; }";
    // The second start() destroys the plain window and loads the skinned one.
    Form1& skinned = start();
    const QColor face = QApplication::palette().color(QPalette::Button);
    // The window and its frames take the application palette's button colour as their ground.
    EXPECT_EQ(skinned.palette().color(QPalette::Window), face);
    EXPECT_EQ(skinned.options().Frame6->palette().color(QPalette::Window), face);
    EXPECT_EQ(skinned.styleSheet(), "QPushButton { color: #123456; }");
}

// Grabs the whole window at its design size of 536 by 554 and saves it as PNG.
TEST_F(MainWindow, RendersToAPicture) {
    Form1& w = start();
    w.list().Add("/home/user/data/customers.dbf");
    w.list().Add("/home/user/data/orders.dbf");
    w.options().Text3->setText("/home/user/Desktop/");
    const QPixmap picture = w.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(536, 554));
    // CORVANE_SCREENSHOT chooses where the picture goes; without it, the picture lands in the
    // test's temporary folder.
    const QString out = qEnvironmentVariable("CORVANE_SCREENSHOT", q(dir / "window.png"));
    EXPECT_TRUE(picture.save(out, "PNG"));
}

}  // namespace
}  // namespace corvane::shell

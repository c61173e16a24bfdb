/*
 * Tests the sample-file feature. ScrambleText and UnscrambleText shift each character of a text
 * against kSampleListKey within an ANSI code page. RecordSampleFiles writes the scrambled,
 * '|'-joined list of files in the app's Samples folder to the "Snapshot" setting. LoadSampleFiles
 * reads that list back into the window's FileList and then asks whether to open the folder. The
 * fixture gives each test a temporary app folder, settings store, fake dialogs and list, bundled
 * into a SampleContext whose listFiles and yield members a test may replace; loading relies on an
 * earlier record unless the test writes Snapshot itself.
 */
#include "shell/sample_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <QSet>
#include <QWidget>

#include "filelist/file_list.h"
#include "support/qt/fake_dialogs.h"
#include "support/table_builder.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;
using testing::FakeDialogs;
using testing::TempDir;

// The exact question text; questions() compares every shown question against it, so any change to
// the wording has to be made here as well.
const QString kQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you can view "
    "them before working with them)?");

// Codes 1..255 of code page 1252, in code order; the five holes are the C1 controls of their number.
QString everyCode1252() {
    QString text;
    for (char16_t c = 1; c < 0x80; ++c) text.append(QChar(c));
    // Codes 0x80 to 0x9F in page order, written as the Unicode characters page 1252 maps them to,
    // with the five unmapped codes kept as the matching C1 controls.
    text += QString::fromUtf8("€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ");
    for (char16_t c = 0xA0; c < 0x100; ++c) text.append(QChar(c));
    return text;
}

// Uses page 1252 unless told otherwise and passes an empty yield callback; unscramble below does
// the same.
QString scramble(const QString& text, int codePage = 1252) {
    return ScrambleText(text, kSampleListKey, codePage, {});
}

QString unscramble(const QString& text, int codePage = 1252) {
    return UnscrambleText(text, kSampleListKey, codePage, {});
}

TEST(ScrambleText, KnownValuesComputedByHand) {
    struct Case {
        const char* plain;
        const char* scrambled;
    };
    // Each scrambled code is the plain code plus the key letter at the same position; as the 'ÿ'
    // case shows, a sum above 255 wraps by subtracting 255, so results stay within 1..255.
    const Case cases[] = {
        {"", ""},
        {"a", "É"},                    // 97 + 'h' 104 = 201
        {"ab", "ÉÑ"},                  // 98 + 'o' 111 = 209
        {"aaaaaaaaa", "ÉÐÍÍÐØÆÅÉ"},    // the ninth character takes the key's first again
        {"ÿ", "h"},                    // 255 + 104 = 359, less 255 = 104
        {"\x19", "\u0081"},            // 25 + 104 = 129, a hole of the page
        {"\x01", "i"},                 // 1 + 104
    };
    // Checks both directions, so unscrambling must also undo the wrap, for example 'h' 104 back to
    // 'ÿ' 255.
    for (const Case& c : cases) {
        const QString plain = QString::fromUtf8(c.plain);
        const QString scrambled = QString::fromUtf8(c.scrambled);
        EXPECT_EQ(scramble(plain), scrambled) << c.plain;
        EXPECT_EQ(unscramble(scrambled), plain) << c.plain;
    }
}

TEST(ScrambleText, EveryCodeRoundTripsAtEveryKeyPositionWithTheSameLength) {
    const QString all = everyCode1252();
    ASSERT_EQ(all.size(), 255);
    // Shifting the text past the key meets every code with every key letter, wrapping both ways.
    for (int shift = 0; shift < 8; ++shift) {
        // Prefixing 0 to 7 'x' characters moves where the full code range starts relative to the
        // key, so each code meets each key letter across the eight runs.
        const QString text = QString(shift, QChar(u'x')) + all;
        const QString scrambled = scramble(text);
        EXPECT_EQ(scrambled.size(), text.size());
        // Only shows that something changed; the exact mapping is pinned by the known-values test.
        EXPECT_NE(scrambled, text);
        const QString back = unscramble(scrambled);
        EXPECT_EQ(back.size(), text.size());
        EXPECT_EQ(back, text) << "shift " << shift;
    }
}

TEST(ScrambleText, OtherAnsiPagesRoundTripTheirOwnLettersAndHoles) {
    struct Case {
        int codePage;
        const char* text;
    };
    // Each text uses letters of its own page, so the page given must be one that can encode it.
    const Case cases[] = {
        {1251, "C:/Образцы/клиенты_я.dbf"},
        {1250, "/data/Łódź/žluťoučký.dbf"},
        // 'j' + 'h' is 210 and 0x97 + 'h' is 255: codes that page 1253 leaves without a character.
        {1253, "j"},
        {1253, "—"},
        {874, "ตัวอย่าง"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString scrambled = scramble(text, c.codePage);
        EXPECT_EQ(scrambled.size(), text.size()) << c.codePage;
        EXPECT_EQ(unscramble(scrambled, c.codePage), text) << c.codePage;
    }
}

// A character the page cannot encode is taken as '?' before shifting, so the loss is permanent:
// unscrambling yields '?', not the original.
TEST(ScrambleText, CharacterOutsideTheAnsiPageComesBackAsQuestionMark) {
    EXPECT_EQ(scramble(QString::fromUtf8("日")), QString::fromUtf8("§"));  // '?' 63 + 104 = 167
    EXPECT_EQ(unscramble(scramble(QString::fromUtf8("a日b"))), QStringLiteral("a?b"));
    // Cyrillic Ж has no code in 1252, so passing the same page on both sides still returns '?'.
    EXPECT_EQ(unscramble(scramble(QString::fromUtf8("Ж"), 1252), 1252), QStringLiteral("?"));
}

// The yield callback runs once per character in each direction, and never for an empty text.
TEST(ScrambleText, YieldsOncePerCharacterInBothDirections) {
    for (const QString& text : {QString(), QStringLiteral("a"), QStringLiteral("/opt/corvane/Samples/a.dbf")}) {
        int yields = 0;
        const std::function<void()> yield = [&yields] { ++yields; };
        const QString scrambled = ScrambleText(text, kSampleListKey, 1252, yield);
        EXPECT_EQ(yields, text.size());
        yields = 0;
        UnscrambleText(scrambled, kSampleListKey, 1252, yield);
        EXPECT_EQ(yields, text.size());
    }
}

// Writes the full code range, its scrambled form and a scrambled path to an ini-backed store and
// reads them through a second store, so control characters and codes 0x80..0xFF must come back
// unchanged from the file.
TEST(ScrambleText, ScrambledTextsSurviveTheSettingsStore) {
    TempDir dir;
    const QString ini = QString::fromStdString((dir / "store.ini").string());
    const QString all = everyCode1252();
    const QString texts[] = {all, scramble(all), scramble(QStringLiteral("/home/ana/Corvane/Samples/a.dbf"))};
    {
        // Scoped so that this store is gone before the second store opens the same file.
        settings::SettingsStore store(ini);
        int n = 0;
        for (const QString& text : texts) store.WriteSetting(QString("Snapshot%1").arg(n++), text);
    }
    const settings::SettingsStore later(ini);
    int n = 0;
    for (const QString& text : texts) EXPECT_EQ(later.ReadSetting(QString("Snapshot%1").arg(n++), "absent"), text);
    // Snapshot1 holds scramble(all), so unscrambling what was read must restore the whole range.
    EXPECT_EQ(unscramble(later.ReadSetting("Snapshot1", "")), all);
}

void touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

// An application folder with a Samples folder, a settings store and the window's list.
class SampleFilesTest : public ::testing::Test {
protected:
    // Members are built in declaration order: dir_ before store_, window_ before list_, and
    // context_ last because it holds store_ and dialogs_.
    SampleFilesTest()
        : store_(QString::fromStdString((dir_ / "store.ini").string())),
          list_(&window_, [] { return false; }),
          context_{app(), store_, dialogs_, nullptr, QStringLiteral("Corvane"), 1252} {
        // Only the app folder exists at first; tests that need samples create the Samples folder
        // through addSamples.
        fs::create_directories(dir_ / "app");
        // A no-op yield, so recording and loading run without a real callback.
        context_.yield = [] {};
    }

    QString app() const { return QString::fromStdString((dir_ / "app").string()); }
    QString sample(const char* name) const { return app() + "/Samples/" + name; }
    void addSamples(std::initializer_list<const char*> names) {
        fs::create_directories(dir_ / "app" / "Samples");
        for (const char* name : names) touch(dir_ / "app" / "Samples" / name);
    }
    // The "absent" fallback tells a missing Snapshot key apart from an empty recorded list.
    QString snapshot() const { return store_.ReadSetting("Snapshot", "absent"); }
    QStringList listed() const {
        QStringList items;
        // FileList positions run from 1 to Count().
        for (int i = 1; i <= list_.Count(); ++i) items.append(list_.Text(i));
        return items;
    }
    // Fails the test if any shown dialog is not a question titled "Corvane".
    std::vector<QString> questions() const {
        std::vector<QString> texts;
        for (const auto& s : dialogs_.shown) {
            EXPECT_EQ(s.kind, "question");
            EXPECT_EQ(s.title, "Corvane");
            texts.push_back(s.text);
        }
        return texts;
    }

    TempDir dir_;
    settings::SettingsStore store_;
    FakeDialogs dialogs_;
    QWidget window_;
    filelist::FileList list_;
    SampleContext context_;
};

// Entries are stored relative to the app folder as "Samples/<name>" and joined by '|', so the
// scrambled text no longer contains "Samples". The default listing order is not fixed, hence the
// set comparison.
TEST_F(SampleFilesTest, RecordsTheSamplePathsScrambledInListingOrder) {
    addSamples({"a.dbf", "b.dbf"});
    RecordSampleFiles(context_);
    const QString stored = snapshot();
    EXPECT_FALSE(stored.contains("Samples"));
    const QStringList paths = unscramble(stored).split('|');
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()), (QSet<QString>{"Samples/a.dbf", "Samples/b.dbf"}));

    // The order is the listing's own, not sorted.
    context_.listFiles = [this](const QString& folder) {
        EXPECT_EQ(folder, app() + "/Samples");
        return QStringList{"b.dbf", "a.dbf"};
    };
    RecordSampleFiles(context_);
    EXPECT_EQ(unscramble(snapshot()), "Samples/b.dbf|Samples/a.dbf");
}

// A missing Samples folder and one holding only a subfolder both record the empty text,
// overwriting any earlier value.
TEST_F(SampleFilesTest, EmptyOrMissingSampleFolderRecordsTheEmptyText) {
    RecordSampleFiles(context_);
    EXPECT_EQ(snapshot(), "");
    fs::create_directories(dir_ / "app" / "Samples" / "only-a-folder");
    store_.WriteSetting("Snapshot", "stale");
    RecordSampleFiles(context_);
    EXPECT_EQ(snapshot(), "");
}

TEST_F(SampleFilesTest, DefaultListingHoldsTheTablesHiddenOnesIncludedButNotTheirMemoFiles) {
    addSamples({"a.dbf", "a.fpt", ".hidden.dbf", "B.DBF", "b.dbt", "notes.txt"});
    fs::create_directories(dir_ / "app" / "Samples" / "sub.dbf");
    fs::create_symlink(dir_ / "nowhere", dir_ / "app" / "Samples" / "dangling.dbf");
    const QStringList names = context_.listFiles(app() + "/Samples");
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), (QSet<QString>{"a.dbf", ".hidden.dbf", "B.DBF"}));
    EXPECT_EQ(names.size(), 3);
}

// Yes on the first load opens the Samples folder once; No on the second opens nothing. The second
// load adds no duplicates, and loading leaves Snapshot as recorded.
TEST_F(SampleFilesTest, LoadingAddsEachFileOnceAndAsksEveryTime) {
    addSamples({"a.dbf", "b.dbf"});
    context_.listFiles = [](const QString&) { return QStringList{"a.dbf", "b.dbf"}; };
    RecordSampleFiles(context_);
    const QString recorded = snapshot();

    dialogs_.questionAnswers = {true, false};
    LoadSampleFiles(list_, context_);
    EXPECT_EQ(listed(), (QStringList{sample("a.dbf"), sample("b.dbf")}));
    EXPECT_EQ(dialogs_.openedFolders, std::vector<QString>{app() + "/Samples"});

    LoadSampleFiles(list_, context_);
    EXPECT_EQ(listed(), (QStringList{sample("a.dbf"), sample("b.dbf")}));
    EXPECT_EQ(dialogs_.openedFolders.size(), 1u);
    EXPECT_EQ(questions(), (std::vector<QString>{kQuestion, kQuestion}));
    EXPECT_EQ(snapshot(), recorded);
}

// Loading uses only the recorded list: a.dbf, removed since, is skipped with no message, and
// c.dbf, added since, is not listed. With no answer queued the fake answers No, so no folder
// opens.
TEST_F(SampleFilesTest, DeletedSampleIsSkippedSilentlyAndNewOneIsNotPickedUp) {
    addSamples({"a.dbf", "b.dbf"});
    context_.listFiles = [](const QString&) { return QStringList{"a.dbf", "b.dbf"}; };
    RecordSampleFiles(context_);
    fs::remove(dir_ / "app" / "Samples" / "a.dbf");
    addSamples({"c.dbf"});

    LoadSampleFiles(list_, context_);
    EXPECT_EQ(listed(), QStringList{sample("b.dbf")});
    EXPECT_EQ(questions(), std::vector<QString>{kQuestion});
    EXPECT_TRUE(dialogs_.openedFolders.empty());
    EXPECT_EQ(unscramble(snapshot()), "Samples/a.dbf|Samples/b.dbf");
}

// A list recorded by one program (a build tree) is loaded by another (the installed one) from the
// other's own samples; a whole path recorded by an older version stays as it was recorded.
TEST_F(SampleFilesTest, TheRecordedListFollowsTheProgramThatLoadsIt) {
    addSamples({"a.dbf", "b.dbf"});
    context_.listFiles = [](const QString&) { return QStringList{"a.dbf", "b.dbf"}; };
    RecordSampleFiles(context_);
    // A second app folder with its own samples resolves the same recorded relative entries against
    // its own folder.
    const QString installed = QString::fromStdString((dir_ / "installed").string());
    fs::create_directories(dir_ / "installed" / "Samples");
    touch(dir_ / "installed" / "Samples" / "a.dbf");
    touch(dir_ / "installed" / "Samples" / "b.dbf");
    SampleContext other{installed, store_, dialogs_, nullptr, QStringLiteral("Corvane"), 1252};
    other.yield = [] {};
    dialogs_.questionAnswers = {false};
    LoadSampleFiles(list_, other);
    EXPECT_EQ(listed(), (QStringList{installed + "/Samples/a.dbf", installed + "/Samples/b.dbf"}));

    list_.Clear();
    // An absolute path in Snapshot is used unchanged, so the entry still points into the first app
    // folder.
    store_.WriteSetting("Snapshot", ScrambleText(sample("b.dbf"), kSampleListKey, 1252, {}));
    dialogs_.questionAnswers = {false};
    LoadSampleFiles(list_, other);
    EXPECT_EQ(listed(), QStringList{sample("b.dbf")});
}

// First with no Snapshot key at all, then with an empty recorded list; both add nothing yet still
// ask, and Yes opens the Samples folder each time.
TEST_F(SampleFilesTest, NothingRecordedAddsNothingButStillAsks) {
    for (const bool recordedEmpty : {false, true}) {
        if (recordedEmpty) RecordSampleFiles(context_);
        dialogs_.questionAnswers = {true};
        LoadSampleFiles(list_, context_);
        EXPECT_EQ(list_.Count(), 0);
    }
    EXPECT_EQ(questions(), (std::vector<QString>{kQuestion, kQuestion}));
    EXPECT_EQ(dialogs_.openedFolders, (std::vector<QString>{app() + "/Samples", app() + "/Samples"}));
}

// An unknown code page makes LoadSampleFiles throw std::invalid_argument before any file is added
// or any question is shown.
TEST_F(SampleFilesTest, FailureLeavesLoadingBeforeTheQuestion) {
    addSamples({"a.dbf"});
    context_.listFiles = [](const QString&) { return QStringList{"a.dbf"}; };
    RecordSampleFiles(context_);
    context_.ansiCodePage = 12345;  // no such code page
    EXPECT_THROW(LoadSampleFiles(list_, context_), std::invalid_argument);
    EXPECT_EQ(list_.Count(), 0);
    EXPECT_TRUE(dialogs_.shown.empty());
}

}  // namespace
}  // namespace corvane::shell

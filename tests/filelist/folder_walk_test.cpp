/*
 * Tests the folder walk that expands dropped folders: GetSubDirectories2016 extends a list of
 * slash-ended folder paths in place, level by level, and the tests pin down its order and what it
 * leaves out, including names the code page cannot carry, the user's trash, barred attribute
 * values, links leading back, and folders it may not read. They also check how failed steps are
 * reported and how a closing window ends the walk between yields. Separate tests cover
 * GetFilesInFolder pattern matching, FileExistsEx, HasInvalidChars for each code page, and the
 * values platform::FileAttributes returns. A fixture gives each test a temporary folder and a
 * WalkContext whose hooks the tests replace.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "filelist/folder_walk.h"
#include "platform/file_attributes.h"
#include "support/qt/fake_dialogs.h"
#include "platform/error_report.h"
#include "support/table_builder.h"

namespace corvane::filelist {
namespace {

namespace fs = std::filesystem;
using testing::FakeDialogs;
using testing::TempDir;

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }
// Folder entries in walk results end with "/", so expectations are built with this.
QString folderText(const fs::path& path) { return text(path) + "/"; }

void makeFile(const fs::path& path) { std::ofstream(path) << "x"; }

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Root may read and write everything, so refused access cannot be staged.
bool accessIsEnforced(const fs::path& folder) {
    fs::permissions(folder, fs::perms::none);
    const bool enforced = !QFileInfo(text(folder)).isReadable();
    fs::permissions(folder, fs::perms::owner_all);
    return enforced;
}

class FolderWalk : public ::testing::Test {
protected:
    TempDir temp;
    fs::path root = temp.path();
    FakeDialogs dialogs;
    // Built with code page 1252; tests change its yield, closing, attributes or code page before
    // walking.
    WalkContext context{dialogs, nullptr, [] {}, 1252};

    // The walk appends to the list it is given; the list is taken by value so the caller's list
    // stays as it was, and the bool result is dropped here.
    QStringList walk(QStringList folders, bool recurse = true) {
        GetSubDirectories2016(folders, recurse, context);
        return folders;
    }
    // The root with a trailing slash, the form in which walk entries appear.
    QString r() const { return folderText(root); }
};

TEST_F(FolderWalk, BreadthFirstGroupedByParent) {
    fs::create_directories(root / "a" / "x" / "deep");
    fs::create_directories(root / "b" / "y");
    makeFile(root / "a" / "file.dbf");

    // Six entries: the root, a and b, each one's child in the same parent order, then a/x/deep;
    // the file adds nothing. childOf picks the child that should follow whichever sibling came
    // first.
    const QStringList result = walk({r()});
    ASSERT_EQ(result.size(), 6) << result.join('\n').toStdString();
    EXPECT_EQ(result[0], r());
    // Siblings come in the file system's order; the next level follows their order, parent by parent.
    EXPECT_EQ(sorted(result.mid(1, 2)), (QStringList{r() + "a/", r() + "b/"}));
    const std::map<QString, QString> childOf = {{r() + "a/", r() + "a/x/"}, {r() + "b/", r() + "b/y/"}};
    EXPECT_EQ(result[3], childOf.at(result[1]));
    EXPECT_EQ(result[4], childOf.at(result[2]));
    EXPECT_EQ(result[5], r() + "a/x/deep/");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FolderWalk, WithoutRecursionOnlyTheFirstLevel) {
    fs::create_directories(root / "a" / "x");
    fs::create_directories(root / "b");

    // Only the direct subfolders are added; a/x is not.
    const QStringList result = walk({r()}, false);
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0], r());
    EXPECT_EQ(sorted(result.mid(1)), (QStringList{r() + "a/", r() + "b/"}));
}

TEST_F(FolderWalk, ListsThatGatherNothingComeBackAsTheyWere) {
    fs::create_directories(root / "empty");
    makeFile(root / "empty" / "only.dbf");
    // An empty list, a folder that holds only a file, a missing folder and a file path given a
    // slash all return unchanged, so a missing starting folder stays in the list.
    const QStringList cases[] = {
        {},
        {folderText(root / "empty")},
        {folderText(root / "missing")},
        {text(root / "empty" / "only.dbf") + "/"},
    };
    for (const QStringList& folders : cases) {
        EXPECT_EQ(walk(folders), folders) << folders.join(',').toStdString();
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FolderWalk, NamesTheCodePageCannotCarryAreLeftOutWithEverythingBeneath) {
    const char* const absent[] = {"why?", "bell\x07", "it\xE2\x80\x99s", "a\xE2\x80\x93z", "\xD0\xB4\xD0\xBE\xD0\xBC"};
    // Each barred folder gets an inner folder, so the test also shows that nothing beneath a
    // barred name is walked.
    for (const char* name : absent) fs::create_directories(root / name / "inner");
    fs::create_directories(root / "caf\xC3\xA9" / "inner");

    const QStringList result = walk({r()});
    const QString accented = r() + QString::fromUtf8("caf\xC3\xA9/");
    EXPECT_EQ(result, (QStringList{r(), accented, accented + "inner/"}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FolderWalk, OnAUtf8SystemNonAsciiNamesAreWalkedAndUnreadableBytesAreNot) {
    // Only the code page changes; the same kinds of names that 1252 bars are now split by whether
    // they are valid UTF-8 text.
    context.ansiCodePage = 65001;
    const char* const present[] = {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82\xD1\x8B", "2020\xE2\x80\x93" "2021",
                                   "John\xE2\x80\x99s files"};
    for (const char* name : present) fs::create_directories(root / name / "inner");
    for (const char* name : {"why?", "bell\x07", "latin1 caf\xE9"}) fs::create_directories(root / name / "inner");

    const QStringList result = walk({r()});
    // Sorted ignoring case: digits, then letters.
    QStringList expected{r()};
    // Indexes 1, 2, 0 list the kept names in the order the walk's sort places them, and the inner
    // level repeats that order parent by parent.
    for (const int i : {1, 2, 0}) expected.append(r() + QString::fromUtf8(present[i]) + "/");
    for (const int i : {1, 2, 0}) expected.append(r() + QString::fromUtf8(present[i]) + "/inner/");
    EXPECT_EQ(result, expected);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FolderWalk, ListingsComeSortedIgnoringCase) {
    for (const char* name : {"beta", "Alpha", "gamma", "Delta", "alpha"}) fs::create_directories(root / name);
    for (const char* name : {"b.dbf", "C.DBF", "a.dbf", "B.dbf"}) makeFile(root / "Delta" / name);

    // Ties that ignore case put the capitalised name first: "Alpha" before "alpha" here, and
    // "B.dbf" before "b.dbf" among the files.
    EXPECT_EQ(walk({r()}),
              (QStringList{r(), r() + "Alpha/", r() + "alpha/", r() + "beta/", r() + "Delta/", r() + "gamma/"}));
    EXPECT_EQ(GetFilesInFolder(text(root / "Delta"), "*.dbf"), (QStringList{"a.dbf", "B.dbf", "b.dbf", "C.DBF"}));
}

TEST_F(FolderWalk, TrashFoldersAreLeftOut) {
    // The user's own trash, wherever the data folder is; a ".Trash" below a volume's top is no trash.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // With the data folder moved under root, root/share/Trash becomes the user's trash and is
    // skipped with everything beneath it, while .Trash-1000 is walked like any folder because it
    // is not at a volume's top.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "share").string()));
    fs::create_directories(root / "share" / "Trash" / "files" / "deleted");
    fs::create_directories(root / "share" / "apps");
    fs::create_directories(root / ".Trash-1000" / "x");

    const QStringList result = walk({r()});
    // Restored right after the walk so later tests see the caller's setting; an empty saved value
    // is unset.
    qputenv("XDG_DATA_HOME", saved);
    if (saved.isEmpty()) qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(result, (QStringList{r(), r() + ".Trash-1000/", r() + "share/", r() + ".Trash-1000/x/",
                                   r() + "share/apps/"}));
}

TEST_F(FolderWalk, DeepTreesAreWalkedWhole) {
    // One folder per level, as deep as a path may go: every folder is listed and tested once.
    constexpr int kLevels = 2000;
    std::string chain = root.string();
    for (int i = 0; i < kLevels; ++i) {
        chain += "/d";
        fs::create_directory(chain);
    }
    // Each level adds two characters, so 2000 levels add 4000; the extra 1 counts the terminating
    // null inside the Linux 4096-byte path limit.
    ASSERT_LT(chain.size() + 1, 4096u);

    const QStringList result = walk({r()});
    // The root plus one entry per level, the deepest being the whole chain with a slash.
    ASSERT_EQ(result.size(), kLevels + 1);
    EXPECT_EQ(result.back(), QString::fromStdString(chain) + "/");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FolderWalk, ClosingTheWindowEndsTheWalkAtTheNextYield) {
    for (const char* name : {"a", "b", "c"}) fs::create_directories(root / name / "x" / "y");
    int yields = 0;
    bool closing = false;
    // The closing flag turns true during the third yield; the walk must then return false with no
    // further yield, so closing is checked after each yield.
    context.yield = [&] {
        ++yields;
        if (yields == 3) closing = true;  // the window closes during this yield
    };
    context.closing = [&] { return closing; };

    QStringList folders{r()};
    EXPECT_FALSE(GetSubDirectories2016(folders, true, context));
    EXPECT_EQ(yields, 3);
    EXPECT_TRUE(dialogs.shown.empty());

    // Without a closing the same walk runs to its end.
    closing = false;
    context.closing = nullptr;
    folders = {r()};
    EXPECT_TRUE(GetSubDirectories2016(folders, true, context));
    // Root, three top folders, three x and three y folders: 1 + 3 + 3 + 3 = 10.
    EXPECT_EQ(folders.size(), 10);
}

TEST(HasInvalidChars, CodesOfTheSystemCodePage) {
    const struct {
        int codePage;
        const char* utf8;
        bool invalid;
    } cases[] = {
        {1252, "", false},
        {1252, " Data-2024 ~", false},
        {1252, "caf\xC3\xA9", false},              // 233
        {1252, "\xC2\xA0", false},                 // 160, the first code past the gap
        {1252, "\xC3\xBF", false},                 // 255
        {1252, "it\xE2\x80\x99s", true},           // 146
        {1252, "\xE2\x80\x93", true},              // 150
        {1252, "\xE2\x82\xAC", true},              // 128
        {1252, "\xC5\xB8", true},                  // 159
        {1252, "\x7F", true},
        {1252, "a?b", true},
        {1252, "tab\there", true},
        {1252, "\xD0\xB4\xD0\xBE\xD0\xBC", true},  // Cyrillic: "?" in 1252
        {1252, "a\xF0\x9F\x98\x80", true},         // outside the Basic Multilingual Plane
        {1251, "\xD0\xB4\xD0\xBE\xD0\xBC", false},
        {1251, "caf\xC3\xA9", true},
        {932, "abc", false},
        {932, "\xEF\xBD\xB1", false},              // half-width katakana: one byte, 177
        {932, "\xE6\x97\xA5\xE6\x9C\xAC", true},   // double-byte: a negative code
        {936, "\xE4\xB8\xAD", true},
        // A UTF-8 system bars no printable name: only control codes and "?".
        {65001, "\xD0\xB4\xD0\xBE\xD0\xBC \xE6\x97\xA5 caf\xC3\xA9 \xE2\x82\xAC", false},
        {65001, "a\xF0\x9F\x98\x80", false},
        {65001, "\xC2\xA0", false},
        {65001, "\xC2\x85", true},  // 133, a control code
        {65001, "\x7F", true},
        {65001, "a?b", true},
        {65001, "tab\there", true},
        {65001, "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82\xD1\x8B", false},  // Отчёты
        {65001, "2020\xE2\x80\x93" "2021", false},
        {65001, "John\xE2\x80\x99s files", false},
        {65001, "bad\xEF\xBF\xBD", true},  // U+FFFD: bytes that are not UTF-8
    };
    // fromUtf8 turns bytes that are not UTF-8 into U+FFFD, which is why the last row uses that
    // character itself. The failure message prints the code page and the raw text.
    for (const auto& c : cases) {
        EXPECT_EQ(HasInvalidChars(QString::fromUtf8(c.utf8), c.codePage), c.invalid)
            << "cp" << c.codePage << " \"" << c.utf8 << "\"";
    }
}

TEST_F(FolderWalk, HiddenSystemFoldersAreBarredByExactValue) {
    for (const char* name : {"sys", "junction", "archived", "plain"}) fs::create_directories(root / name / "inner");
    // Only 22 and 1046 bar a folder; 54 lets "archived" through, so the test compares exact values
    // rather than a shared part of them. Every other path falls back to the real attributes.
    const std::map<QString, int> marked = {
        {r() + "sys/", 22}, {r() + "junction/", 1046}, {r() + "archived/", 54}};
    context.attributes = [&](const QString& path) {
        const auto it = marked.find(path);
        return it != marked.end() ? it->second : platform::FileAttributes(path);
    };

    const QStringList result = walk({r()});
    // The root, archived and plain, then their inner folders; sys and junction are gone together
    // with everything beneath them.
    ASSERT_EQ(result.size(), 5) << result.join('\n').toStdString();
    EXPECT_EQ(sorted(result.mid(1, 2)), (QStringList{r() + "archived/", r() + "plain/"}));
    EXPECT_EQ(sorted(result.mid(3)), (QStringList{r() + "archived/inner/", r() + "plain/inner/"}));

    // A barred starting folder stays in the list but is not entered.
    const QStringList start = {r() + "sys/"};
    EXPECT_EQ(walk(start), start);
}

TEST_F(FolderWalk, LinksLeadingBackAreNotEnteredAgain) {
    fs::create_directories(root / "a" / "real");
    fs::create_directory_symlink(root, root / "a" / "up");
    fs::create_directory_symlink("../a", root / "a" / "self");
    fs::create_directory_symlink("a", root / "b");

    // Links pointing at root or at a folder already reached are not listed at all; of "a" and its
    // alias "b", only the first listed stays.
    const QStringList result = walk({r()});
    // "a" and its alias "b": whichever the file system lists first is walked, the other is dropped.
    ASSERT_EQ(result.size(), 3) << result.join('\n').toStdString();
    EXPECT_EQ(result[0], r());
    EXPECT_TRUE(result[1] == r() + "a/" || result[1] == r() + "b/") << result[1].toStdString();
    EXPECT_EQ(result[2], result[1] + "real/");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FolderWalk, RefusedFoldersLeaveTheListSilently) {
    fs::create_directories(root / "open" / "x");
    fs::create_directories(root / "shut1" / "hidden");
    fs::create_directories(root / "shut2");
    // Under root, denied access cannot be staged, so the test skips rather than checking nothing.
    if (!accessIsEnforced(root / "shut1")) GTEST_SKIP() << "running with rights that read every folder";
    fs::permissions(root / "shut1", fs::perms::none);
    fs::permissions(root / "shut2", fs::perms::none);

    const QStringList result = walk({r()});
    const QStringList refusedStart = walk({folderText(root / "shut1")});
    // Permissions come back right after both walks, so the staged folders can be read again.
    fs::permissions(root / "shut1", fs::perms::owner_all);
    fs::permissions(root / "shut2", fs::perms::owner_all);

    EXPECT_EQ(result, (QStringList{r(), r() + "open/", r() + "open/x/"}));
    // A refused starting folder is removed, unlike a missing one, which stays in the list.
    EXPECT_TRUE(refusedStart.isEmpty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FolderWalk, FailedStepsAreReportedAndTheWalkGoesOn) {
    fs::create_directories(root / "bad" / "inner");
    fs::create_directories(root / "good" / "inner");
    context.attributes = [&](const QString& path) {
        if (path == r() + "bad/") throw std::runtime_error("Device unavailable");
        return platform::FileAttributes(path);
    };

    const QStringList result = walk({r()});
    // Opening "bad" fails, so does its bar test (which then keeps it out of the walk); the parent's
    // final test fails too and lets it into the result.
    std::vector<QString> expected;
    // One expected message per failed step, in the order the steps fail, each built the same way
    // the application builds its error text so only the location differs.
    for (int line : {112, 116, 158})
        expected.push_back(platform::ApplicationErrorText("Device unavailable", platform::locations::kFolderWalk, line));
    EXPECT_EQ(dialogs.messages(), expected);
    for (const auto& shown : dialogs.shown) {
        EXPECT_EQ(shown.title, "Application Error");
        EXPECT_EQ(shown.icon, platform::MessageIcon::Warning);
    }
    // The root, bad and good, then good/inner only: bad is listed but never entered.
    ASSERT_EQ(result.size(), 4) << result.join('\n').toStdString();
    EXPECT_EQ(sorted(result.mid(1, 2)), (QStringList{r() + "bad/", r() + "good/"}));
    EXPECT_EQ(result[3], r() + "good/inner/");
}

TEST(GetFilesInFolder, MatchesLikeWindowsInTheFileSystemsOrder) {
    TempDir temp;
    const fs::path dir = temp.path();
    for (const char* name : {"ORDERS.DBF", "items.dbf", ".hidden.dbf", "Mixed.Dbf", "notes.txt", "README", "x.dbfx"})
        makeFile(dir / name);
    fs::create_directory(dir / "folder.dbf");
    fs::create_symlink("nowhere.dbf", dir / "dangling.dbf");
    // A folder and a dangling link named like matches must not count, while a link to a file does.
    fs::create_symlink("items.dbf", dir / "link.dbf");

    const struct {
        const char* pattern;
        QStringList names;
    } cases[] = {
        {"*.dbf", {".hidden.dbf", "Mixed.Dbf", "ORDERS.DBF", "items.dbf", "link.dbf"}},
        {"?TEMS.*", {"items.dbf"}},
        {"*.*", {".hidden.dbf", "Mixed.Dbf", "ORDERS.DBF", "README", "items.dbf", "link.dbf", "notes.txt", "x.dbfx"}},
        {"README.*", {"README"}},
        {"*.csv", {}},
    };
    // Each pattern must give the same names whether or not the folder ends with "/"; results are
    // sorted because the listing keeps the file system's order.
    for (const auto& c : cases) {
        const QStringList plain = GetFilesInFolder(text(dir), c.pattern);
        EXPECT_EQ(GetFilesInFolder(folderText(dir), c.pattern), plain) << c.pattern;
        EXPECT_EQ(sorted(plain), c.names) << c.pattern;
    }
    // A missing folder yields an empty list rather than an error.
    EXPECT_TRUE(GetFilesInFolder(text(dir / "missing"), "*.dbf").isEmpty());
}

TEST(FileExistsEx, OnlyExistingFiles) {
    TempDir temp;
    const fs::path dir = temp.path();
    makeFile(dir / "t.dbf");
    makeFile(dir / "locked.dbf");
    // A file with no permissions still exists, so existence must not depend on reading it.
    fs::permissions(dir / "locked.dbf", fs::perms::none);
    fs::create_symlink("t.dbf", dir / "link.dbf");
    fs::create_symlink("gone.dbf", dir / "dangling.dbf");

    const struct {
        QString path;
        bool exists;
    } cases[] = {
        {text(dir / "t.dbf"), true},
        {text(dir / "locked.dbf"), true},
        {text(dir / "link.dbf"), true},
        {text(dir / "dangling.dbf"), false},
        {text(dir / "gone.dbf"), false},
        {text(dir), false},
        {folderText(dir), false},
        {text(dir / "t.dbf") + "/", false},
        {QString(), false},
    };
    // Folders with or without a slash, a file path given a slash, dangling links and the empty
    // string all count as absent.
    for (const auto& c : cases) EXPECT_EQ(FileExistsEx(c.path), c.exists) << c.path.toStdString();
}

TEST(FileAttributes, WindowsValuesOfFilesFoldersAndLinks) {
    TempDir temp;
    const fs::path dir = temp.path();
    makeFile(dir / "t.dbf");
    makeFile(dir / ".t.dbf");
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / ".sub");
    fs::create_directory_symlink("sub", dir / "link");
    fs::create_symlink("t.dbf", dir / "filelink");

    const struct {
        QString path;
        int value;
    } cases[] = {
        {text(dir / "t.dbf"), 32},
        {text(dir / ".t.dbf"), 34},
        {text(dir / "sub"), 16},
        {folderText(dir / ".sub"), 18},
        {folderText(dir / "link"), 1040},
        {text(dir / "filelink"), 1056},
    };
    // A leading dot adds 2 to both a file and a folder (32 to 34, 16 to 18), and a link reads 1024
    // above its target (16 to 1040, 32 to 1056).
    for (const auto& c : cases) EXPECT_EQ(platform::FileAttributes(c.path), c.value) << c.path.toStdString();

    // A missing path throws FileSystemError with code 76 instead of returning a value.
    try {
        platform::FileAttributes(text(dir / "missing"));
        ADD_FAILURE() << "a missing path has no attributes";
    } catch (const platform::FileSystemError& e) {
        EXPECT_EQ(e.code(), 76);
    }

    // Read-only means the user may not write it, which root always may.
    fs::permissions(dir / "t.dbf", fs::perms::owner_read);
    // The sub folder is only used to probe whether access is enforced; under root the read-only
    // value cannot show up.
    if (accessIsEnforced(dir / "sub")) {
        EXPECT_EQ(platform::FileAttributes(text(dir / "t.dbf")), 33);
    }

    // ".Trash" and ".Trash-UID" count as trash only at a volume's top.
    fs::create_directory(dir / ".Trash");
    // Below a volume's top, ".Trash" reads 18, the same value as the dotted folder ".sub".
    EXPECT_EQ(platform::FileAttributes(text(dir / ".Trash")), 18);

    // "//" and "/tmp/.." count as the root as well, so the path is resolved before it is compared;
    // the temporary folder does not.
    for (const char* rootSpelling : {"/", "//", "/tmp/.."}) EXPECT_TRUE(platform::IsDriveRoot(rootSpelling)) << rootSpelling;
    EXPECT_FALSE(platform::IsDriveRoot(folderText(dir)));
}

TEST(FileAttributes, TrashAtAVolumesTopReadsAsHiddenSystemFolder) {
    // /dev/shm is a volume of its own on Linux; stage the trash there when it may be written.
    const fs::path top = "/dev/shm";
    struct stat own {}, above {};
    // The test runs only when /dev/shm lies on a different device from /dev and can be written to.
    if (::stat(top.c_str(), &own) != 0 || ::stat("/dev", &above) != 0 || own.st_dev == above.st_dev ||
        ::access(top.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no writable volume top to stage a trash on";
    // The process id makes the name differ between concurrent runs.
    const fs::path trash = top / (".Trash-" + std::to_string(900000000 + ::getpid()));
    ASSERT_TRUE(fs::create_directory(trash));
    const int value = platform::FileAttributes(text(trash) + "/");
    // The folder is removed before the check, so a failing value leaves nothing behind.
    fs::remove(trash);
    // 22 is also a value the walk bars, so a trash at a volume's top is never entered.
    EXPECT_EQ(value, 22);
}

}  // namespace
}  // namespace corvane::filelist

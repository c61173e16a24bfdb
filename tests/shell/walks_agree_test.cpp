#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <QString>

#include "filelist/file_list.h"
#include "settings/settings_store.h"
#include "shell/main_window.h"
#include "support/qt/fake_dialogs.h"
#include "support/table_builder.h"
#include "util/folder_tree.h"
#include "util/utf8_path.h"

// The window's "add all files in a folder tree" and the command line's -r walk take the same files in
// the same order: names sorted ignoring case in every script, "~" copies and hidden files left out,
// hidden folders walked, the user's trash and a link back up not entered.
namespace corvane::shell {
namespace {

namespace fs = std::filesystem;
using testing::FakeDialogs;
using testing::TempDir;

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

class WalksAgree : public ::testing::Test {
protected:
    TempDir dir;
    fs::path tree = dir / "tree";
    std::string savedData;
    bool hadData = false;

    void SetUp() override {
        if (const char* data = std::getenv("XDG_DATA_HOME")) {
            hadData = true;
            savedData = data;
        }
        // The user's trash lies inside the tree, so both walks meet it there.
        ::setenv("XDG_DATA_HOME", (tree / "share").c_str(), 1);
    }
    void TearDown() override {
        if (hadData)
            ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // The files the window adds, relative to the tree.
    std::vector<std::string> windowWalk() {
        settings::SettingsStore store{QString::fromStdString((dir / "settings.ini").string())};
        FakeDialogs dialogs;
        fs::create_directories(dir / "app");
        conversion::TextSettings text;
        Form1 window(Form1::Services{store, dialogs, QString::fromStdString((dir / "app").string()), text});
        window.Form_Load();
        dialogs.inputAnswers = {QString("dbf")};
        dialogs.folderAnswers = {QString::fromStdString(util::pathToUtf8(tree))};
        window.PushButton5_Click();
        std::vector<std::string> found;
        for (int i = 1; i <= window.list().Count(); ++i)
            found.push_back(util::pathToUtf8(util::pathFromUtf8(window.list().Text(i).toStdString()).lexically_relative(tree)));
        return found;
    }

    // The files the command line takes with -r, relative to the tree.
    std::vector<std::string> commandLineWalk() {
        util::EnteredFolders entered;
        std::vector<std::string> found;
        for (const auto& file : util::walkFolderTree(tree, "dbf", true, entered, [](const fs::path&, const std::error_code&) {}))
            found.push_back(util::pathToUtf8(file.path.lexically_relative(tree)));
        return found;
    }
};

TEST_F(WalksAgree, SameFilesInTheSameOrder) {
    for (const char* name : {"b.dbf", "Éb.dbf", "éa.dbf", "Zeta.dbf", "alpha.DBF", "~lock.dbf", ".hidden.dbf",
                             "notes.txt", "Ölfolder/c.dbf", "apple/d.dbf", ".hidden-folder/e.dbf", "~old/f.dbf",
                             "share/Trash/files/deleted.dbf"})
        touch(tree / util::pathFromUtf8(name));
    fs::create_directory_symlink(tree, tree / "apple" / "loop");

    const std::vector<std::string> expected = {"alpha.DBF", "b.dbf", "Zeta.dbf", "éa.dbf", "Éb.dbf",
                                               ".hidden-folder/e.dbf", "apple/d.dbf", "~old/f.dbf", "Ölfolder/c.dbf"};
    EXPECT_EQ(windowWalk(), expected);
    EXPECT_EQ(commandLineWalk(), expected);
}
}  // namespace
}  // namespace corvane::shell

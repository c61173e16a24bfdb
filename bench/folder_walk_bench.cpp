// A deep folder tree (2,000 levels by default, one table in each) walked the way the window adds a
// folder tree (every subfolder, then each folder's tables) and the way the command line's -r does.
// Both must find every table; the median time of several runs is printed for each. The cost of
// either walk should grow with the tree, not with its depth times its size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>

#include "cli/input_collection.h"
#include "filelist/folder_walk.h"
#include "platform/dialogs.h"

namespace {

using namespace corvane;

class SilentDialogs final : public platform::Dialogs {
public:
    void message(QWidget*, const QString& text, const QString&, platform::MessageIcon) override { last = text; }
    void messageWithDetails(QWidget*, const QString& text, const QString&, const QString&) override { last = text; }
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> inputBox(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(QWidget*, const QString&, const QString&) override { return {}; }
    QString browseForFolder(QWidget*, const QString&, const QString&) override { return {}; }
    void openFolder(const QString&) override {}
    QString last;
};

// Folders "d/d/d/...", each with "t.dbf"; made through descriptors so no long path is resolved.
bool makeTree(const std::string& top, int levels) {
    int dir = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < levels && dir >= 0; ++level) {
        const int table = ::openat(dir, "t.dbf", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (table < 0) return false;
        ::close(table);
        if (level + 1 == levels) break;
        if (::mkdirat(dir, "d", 0755) != 0) return false;
        const int below = ::openat(dir, "d", O_RDONLY | O_DIRECTORY);
        ::close(dir);
        dir = below;
    }
    if (dir < 0) return false;
    ::close(dir);
    return true;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <typename Walk>
double timeWalk(int runs, std::size_t expected, const char* label, Walk walk) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const std::size_t found = walk();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (found != expected) {
            std::fprintf(stderr, "%s found %zu tables of %zu\n", label, found, expected);
            std::exit(1);
        }
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int levels = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (levels < 1 || runs < 1) {
        std::fprintf(stderr, "usage: folder_walk_bench [levels [runs]]\n");
        return 2;
    }
    std::string top = (std::filesystem::temp_directory_path() / "corvane-walk-XXXXXX").string();
    if (::mkdtemp(top.data()) == nullptr || !makeTree(top, levels)) {
        std::fprintf(stderr, "cannot make the tree under %s\n", top.c_str());
        return 1;
    }
    const auto expected = static_cast<std::size_t>(levels);

    const double window = timeWalk(runs, expected, "the window's walk", [&] {
        SilentDialogs dialogs;
        filelist::WalkContext context{dialogs, nullptr};
        QStringList folders{QString::fromStdString(top) + "/"};
        filelist::GetSubDirectories2016(folders, true, context);
        std::size_t found = 0;
        for (QString folder : folders) {
            folder.chop(1);
            found += static_cast<std::size_t>(filelist::GetFilesInFolder(folder, QStringLiteral("*.dbf")).size());
        }
        return found;
    });
    const double commandLine = timeWalk(runs, expected, "the command line's walk", [&] {
        return cli::collectInputs({top}, "dbf", true).tables.size();
    });

    std::printf("%-44s %10.3f\n", ("window: add a " + std::to_string(levels) + "-level tree").c_str(), window);
    std::printf("%-44s %10.3f\n", ("command line: -r over " + std::to_string(levels) + " levels").c_str(), commandLine);
    std::error_code ec;
    std::filesystem::remove_all(top, ec);
    return 0;
}

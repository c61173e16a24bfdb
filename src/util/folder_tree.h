#pragma once

// The command line's walk of a folder tree for tables, keeping the rules it shares with the window's
// walk (util/folder_rules.h): names in a folder's order, trash folders kept out, no folder entered twice
// (a link that leads back up ends there), "~" files (editors' temporary copies) and hidden files
// skipped. Breadth-first, each folder listed once and asked for its identity once, so the cost grows
// with the tree and not with its depth.
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "util/ascii_text.h"
#include "util/folder_rules.h"
#include "util/utf8_path.h"

namespace corvane::util {

// One table a walk found: its path, and its folder relative to the folder the walk began in
// ("" for a table in that folder itself, "sub/deeper" below it).
struct FoundFile {
    std::filesystem::path path;
    std::filesystem::path relativeFolder;
};

// Walks `top` breadth-first: its files whose extension is `extension` (no dot, any letter case)
// first, sorted ignoring case, then (with `recursive`) those of its subfolders level by level.
// Trash folders and folders entered before are left out, "~" and hidden files skipped. A folder that
// cannot be listed is named through `problem`.
inline std::vector<FoundFile> walkFolderTree(const std::filesystem::path& top, std::string_view extension, bool recursive,
                                             EnteredFolders& entered,
                                             const std::function<void(const std::filesystem::path&, const std::error_code&)>& problem) {
    namespace fs = std::filesystem;
    const std::string wanted = "." + asciiLower(std::string(extension));
    std::vector<FoundFile> found;
    std::deque<std::pair<fs::path, fs::path>> folders{{top, {}}};
    while (!folders.empty()) {
        auto [folder, relative] = std::move(folders.front());
        folders.pop_front();
        FolderIdentity identity;
        if (identityOf(folder, identity) &&
            (!entered.enter(identity) || isTrashFolder(pathToUtf8(folder), identity)))
            continue;
        std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
        std::error_code ec;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code typeError;
            entries.emplace_back(pathToUtf8(it->path().filename()), it->is_directory(typeError));
        }
        if (ec) problem(folder, ec);
        sortByFolderName(entries, [](const auto& entry) { return std::string_view(entry.first); });
        for (const auto& [name, isFolder] : entries) {
            if (isFolder || isSkippedFileName(name)) continue;
            const fs::path path = folder / pathFromUtf8(name);
            if (asciiLower(pathToUtf8(path.extension())) == wanted) found.push_back({path, relative});
        }
        if (!recursive) continue;
        for (const auto& [name, isFolder] : entries) {
            if (!isFolder) continue;
            folders.emplace_back(folder / pathFromUtf8(name), relative / pathFromUtf8(name));
        }
    }
    return found;
}

}  // namespace corvane::util

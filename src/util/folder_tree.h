#pragma once

// The rules of walking a folder tree for tables, shared by the window's walk and the command line's:
// names in order ignoring letter case, trash folders kept out, no folder entered twice (a link that
// leads back up ends there), "~" files (editors' temporary copies) and hidden files skipped. And the
// command line's walk itself, which keeps them without Qt: breadth-first, each folder listed once and
// asked for its identity once, so the cost grows with the tree and not with its depth.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#define CORVANE_FOLDER_IDENTITY_STAT 1
#else
#define CORVANE_FOLDER_IDENTITY_STAT 0
#endif

#include "util/ascii_text.h"
#include "util/utf8_path.h"

namespace corvane::util {

// Letter case ignored, as Windows' file system lists; names equal but for case in a fixed order.
inline bool folderNameOrder(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = asciiLower(a[i]), y = asciiLower(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// A file a folder's walk leaves out: an editor's temporary copy ("~$report.dbf") or a hidden file.
inline bool isSkippedFileName(std::string_view name) {
    return !name.empty() && (name.front() == '~' || name.front() == '.');
}

// ".Trash" and ".Trash-1000": a volume's shared and per-user trash, at its top.
inline bool isTrashName(std::string_view name) {
    if (name == ".Trash") return true;
    constexpr std::string_view prefix = ".Trash-";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// A folder as the file system knows it, whatever path leads there.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    friend auto operator<=>(const FolderIdentity&, const FolderIdentity&) = default;
};

// The folders one walk has entered: a folder met again (through a link) is not entered again.
class EnteredFolders {
public:
    // True the first time an identity is met.
    bool enter(const FolderIdentity& identity) { return entered_.insert(identity).second; }

private:
    std::set<FolderIdentity> entered_;
};

namespace folder_tree_detail {

#if CORVANE_FOLDER_IDENTITY_STAT
inline bool identityOf(const std::filesystem::path& path, FolderIdentity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}
#else
inline bool identityOf(const std::filesystem::path& path, FolderIdentity& identity) {
    std::error_code ec;
    const auto canonical = std::filesystem::canonical(path, ec);
    if (ec) return false;
    identity = {0, std::hash<std::filesystem::path::string_type>{}(canonical.native())};
    return true;
}
#endif

// The user's own trash folder, where the desktop puts deleted files.
inline std::filesystem::path userTrash() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0')
        return std::filesystem::path(data) / "Trash";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::filesystem::path(home) / ".local" / "share" / "Trash";
    return {};
}

// A trash folder's name at the top of a volume: its parent lies on another device than the
// parent's parent, or is its own parent.
inline bool isVolumeTrash(const std::filesystem::path& folder, const std::string& name) {
    if (!isTrashName(name)) return false;
    FolderIdentity parent, above;
    const auto parentPath = folder.parent_path();
    if (!identityOf(parentPath, parent) || !identityOf(parentPath / "..", above)) return false;
    return parent.device != above.device || parent == above;
}

}  // namespace folder_tree_detail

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
    namespace detail = folder_tree_detail;
    const std::string wanted = "." + asciiLower(std::string(extension));
    FolderIdentity trash{};
    const bool haveTrash = detail::identityOf(detail::userTrash(), trash);
    std::vector<FoundFile> found;
    std::deque<std::pair<fs::path, fs::path>> folders{{top, {}}};
    while (!folders.empty()) {
        auto [folder, relative] = std::move(folders.front());
        folders.pop_front();
        FolderIdentity identity;
        if (detail::identityOf(folder, identity) && (!entered.enter(identity) || (haveTrash && identity == trash)))
            continue;
        std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
        std::error_code ec;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code typeError;
            entries.emplace_back(pathToUtf8(it->path().filename()), it->is_directory(typeError));
        }
        if (ec) problem(folder, ec);
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return folderNameOrder(a.first, b.first); });
        for (const auto& [name, isFolder] : entries) {
            if (isFolder || isSkippedFileName(name)) continue;
            const fs::path path = folder / pathFromUtf8(name);
            if (asciiLower(pathToUtf8(path.extension())) == wanted) found.push_back({path, relative});
        }
        if (!recursive) continue;
        for (const auto& [name, isFolder] : entries) {
            if (!isFolder) continue;
            const fs::path path = folder / pathFromUtf8(name);
            if (detail::isVolumeTrash(path, name)) continue;
            folders.emplace_back(path, relative / pathFromUtf8(name));
        }
    }
    return found;
}

}  // namespace corvane::util

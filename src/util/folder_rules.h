#pragma once

// The rules both folder walks keep, the window's and the command line's: the order of names within a
// folder (letter case ignored, for every script), the entries left out (editors' "~" copies, hidden
// files, trash folders), and the identity by which no folder is entered twice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::util {

// The key that puts names in a folder's order: the name case-folded (simple Unicode folding, code point
// by code point), then the name itself, so names equal but for case still come in one fixed order.
// Compared as UTF-16 code units, as the window's text compares. Bytes that are no UTF-8 count as U+FFFD.
std::u16string folderNameKey(std::u16string_view name);
std::u16string folderNameKey(std::string_view utf8Name);

// True when `a` comes before `b` in a folder's order.
inline bool folderNameOrder(std::string_view a, std::string_view b) { return folderNameKey(a) < folderNameKey(b); }

// Sorts entries into a folder's order; `nameOf(entry)` gives the name (UTF-8 or UTF-16). Each key is
// computed once, not once per comparison.
template <typename Entry, typename NameOf>
void sortByFolderName(std::vector<Entry>& entries, NameOf nameOf) {
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(folderNameKey(nameOf(entries[i])), i);
    std::sort(keys.begin(), keys.end());
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
    entries = std::move(sorted);
}

// An editor's temporary copy ("~$report.dbf"), which a folder's walk never takes.
template <typename Name>
bool isEditorCopyName(const Name& name) { return !name.empty() && name.front() == '~'; }
// A hidden name: it starts with a dot.
template <typename Name>
bool isHiddenName(const Name& name) { return !name.empty() && name.front() == '.'; }
// A file the command line's walk leaves out: an editor's copy or a hidden file. (The window's "add all"
// keeps a hidden file that is read-only or a link, by its attribute value, and a drop keeps hidden files.)
inline bool isSkippedFileName(std::string_view name) { return isEditorCopyName(name) || isHiddenName(name); }

// ".Trash" and ".Trash-1000": a volume's shared and per-user trash, when at its top.
bool isTrashName(std::string_view name);

// A folder as the file system knows it, whatever path leads there (links followed).
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    friend auto operator<=>(const FolderIdentity&, const FolderIdentity&) = default;
};

// False when the path leads nowhere. `native` is the path in the file system's own bytes.
bool identityOf(const char* native, FolderIdentity& identity);
bool identityOf(const std::filesystem::path& path, FolderIdentity& identity);

// The folders one walk has entered: a folder met again (through a link) is not entered again.
class EnteredFolders {
public:
    // True the first time an identity is met.
    bool enter(const FolderIdentity& identity) { return entered_.insert(identity).second; }

private:
    std::set<FolderIdentity> entered_;
};

// The user's own trash folder, where the desktop puts deleted files ($XDG_DATA_HOME/Trash, or
// ~/.local/share/Trash); empty when neither is set.
std::filesystem::path userTrash();

// A trash folder, which no walk enters: the user's own (by identity, so any path to it counts), or a
// trash name whose parent is a volume's top (lies on another device than its parent, or is "/").
// `native` names the folder without a trailing separator; `folder` is its identity.
bool isTrashFolder(std::string_view native, const FolderIdentity& folder);

}  // namespace corvane::util

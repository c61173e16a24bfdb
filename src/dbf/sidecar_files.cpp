#include "dbf/sidecar_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "util/ascii_text.h"
#include "util/c_file.h"
#include "util/utf8_path.h"

namespace corvane::dbf {

namespace {

// A folder's entries by lower-case name. A batch of thousands of tables in one folder looks up
// each table's .cpg and memo file; listing the folder once per table would make the batch quadratic.
struct FolderListing {
    struct Entry {
        std::string key;  // the name in lower case
        std::filesystem::path path;
        bool regular;     // a regular file (after symbolic links), not a FIFO, device or folder
        auto operator<=>(const Entry&) const = default;
    };
    std::filesystem::path folder;
    std::filesystem::file_time_type modified;
    std::vector<Entry> files;  // sorted by lower-case name, then name
};

std::shared_ptr<const FolderListing> listFolder(const std::filesystem::path& folder,
                                                std::filesystem::file_time_type modified) {
    auto listing = std::make_shared<FolderListing>();
    listing->folder = folder;
    listing->modified = modified;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::error_code typeError;
        const bool regular = it->is_regular_file(typeError);
        if (typeError) continue;  // a broken symbolic link: nothing is there
        listing->files.push_back({util::asciiLower(util::pathToUtf8(it->path().filename())), it->path(), regular});
    }
    std::sort(listing->files.begin(), listing->files.end());
    return listing;
}

// The listing of `folder`, reused while the folder's modification time is unchanged. A listing made
// within a second of the folder's last change may miss a file created in the same clock tick, so
// it is used once and not kept.
std::shared_ptr<const FolderListing> folderListing(const std::filesystem::path& folder) {
    static std::mutex mutex;
    static std::deque<std::shared_ptr<const FolderListing>> recent;
    constexpr std::size_t kKept = 8;

    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(folder, ec);
    if (ec) return listFolder(folder, {});
    {
        std::lock_guard lock(mutex);
        for (const auto& listing : recent)
            if (listing->folder == folder && listing->modified == modified) return listing;
    }
    auto listing = listFolder(folder, modified);
    if (std::filesystem::file_time_type::clock::now() - modified > std::chrono::seconds(1)) {
        std::lock_guard lock(mutex);
        std::erase_if(recent, [&](const auto& kept) { return kept->folder == folder; });
        recent.push_front(listing);
        if (recent.size() > kKept) recent.pop_back();
    }
    return listing;
}

}  // namespace

namespace {

// The first entry in name order called `fileName` in any letter case that is (or is not) a regular file.
std::optional<std::filesystem::path> findEntryIgnoringCase(const std::filesystem::path& dir, std::string_view fileName,
                                                           bool regular) {
    // Several candidates differing only in case: the first in name order, so the choice does not
    // depend on the order the file system lists them in.
    const auto listing = folderListing(dir);
    const std::string key = util::asciiLower(std::string(fileName));
    auto match = std::lower_bound(listing->files.begin(), listing->files.end(), key,
                                  [](const auto& entry, const std::string& k) { return entry.key < k; });
    for (; match != listing->files.end() && match->key == key; ++match)
        if (match->regular == regular) return match->path;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> findFileIgnoringCase(const std::filesystem::path& folder, std::string_view fileName) {
    std::error_code ec;
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
    auto exact = dir / util::pathFromUtf8(fileName);
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    return findEntryIgnoringCase(dir, fileName, true);
}

std::optional<std::filesystem::path> findNonRegularFileIgnoringCase(const std::filesystem::path& folder,
                                                                    std::string_view fileName) {
    std::error_code ec;
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
    auto exact = dir / util::pathFromUtf8(fileName);
    const auto status = std::filesystem::status(exact, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return exact;
    return findEntryIgnoringCase(dir, fileName, false);
}

std::string readSmallFile(const std::filesystem::path& path, std::size_t limit) {
    std::string text;
    util::CFile f = util::openCFile(path, "rb");
    if (!f) return text;
    text.resize(limit);
    text.resize(std::fread(text.data(), 1, limit, f.get()));
    return text;
}

std::string displayName(const std::filesystem::path& path) {
    return util::pathToUtf8(path.filename());
}

}  // namespace corvane::dbf

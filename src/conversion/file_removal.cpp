#include "conversion/file_removal.h"

#include <filesystem>
#include <system_error>

#include "util/utf8_path.h"

namespace corvane::conversion {

void ForceDeleteFile(const std::string& path) {
    const auto p = util::pathFromUtf8(path);
#ifdef _WIN32
    // Windows removes no read-only file: its write permission comes back first. Only the file's own:
    // a link is removed as it is, and what it points to keeps its mode.
    std::error_code ec;
    if (std::filesystem::symlink_status(p, ec).type() == std::filesystem::file_type::regular)
        std::filesystem::permissions(p, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
#endif
    if (!std::filesystem::remove(p))
        throw std::filesystem::filesystem_error("cannot delete", p, std::make_error_code(std::errc::no_such_file_or_directory));
}

void DeleteFileQuietly(const std::string& path, const std::function<void()>& pumpEvents) {
    if (pumpEvents) pumpEvents();
    const auto p = util::pathFromUtf8(path);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) return;  // a folder is never an old output file
    if (std::filesystem::remove(p, ec)) return;
    try {
        ForceDeleteFile(path);
    } catch (...) {
        // Quiet by design: the caller cannot tell and need not.
    }
}

}  // namespace corvane::conversion

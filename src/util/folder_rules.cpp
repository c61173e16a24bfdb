#include "util/folder_rules.h"

#include <cstdlib>
#include <functional>
#include <system_error>

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#define CORVANE_FOLDER_IDENTITY_STAT 1
#else
#define CORVANE_FOLDER_IDENTITY_STAT 0
#endif

namespace corvane::util {

namespace {

void appendCodePoint(std::u16string& out, UChar32 c) {
    if (c <= 0xFFFF) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        out.push_back(static_cast<char16_t>(U16_LEAD(c)));
        out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
}

// The folded name, a NUL (which no file name holds, so a shorter name comes first), the name.
std::u16string keyOf(std::u16string_view name) {
    std::u16string key;
    key.reserve(2 * name.size() + 1);
    const auto length = static_cast<std::int32_t>(name.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(name.data(), i, length, c);
        appendCodePoint(key, u_foldCase(c, U_FOLD_CASE_DEFAULT));
    }
    key.push_back(u'\0');
    key.append(name);
    return key;
}

}  // namespace

std::u16string folderNameKey(std::u16string_view name) { return keyOf(name); }

std::u16string folderNameKey(std::string_view utf8Name) {
    std::u16string name;
    name.reserve(utf8Name.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8Name.data());
    const auto length = static_cast<std::int32_t>(utf8Name.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        appendCodePoint(name, c < 0 ? 0xFFFD : c);
    }
    return keyOf(name);
}

bool isTrashName(std::string_view name) {
    if (name == ".Trash") return true;
    constexpr std::string_view prefix = ".Trash-";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

#if CORVANE_FOLDER_IDENTITY_STAT
bool identityOf(const char* native, FolderIdentity& identity) {
    struct stat info {};
    if (native == nullptr || *native == '\0' || ::stat(native, &info) != 0) return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}
bool identityOf(const std::filesystem::path& path, FolderIdentity& identity) { return identityOf(path.c_str(), identity); }
#else
bool identityOf(const std::filesystem::path& path, FolderIdentity& identity) {
    std::error_code ec;
    const auto canonical = std::filesystem::canonical(path, ec);
    if (ec) return false;
    identity = {0, std::hash<std::filesystem::path::string_type>{}(canonical.native())};
    return true;
}
bool identityOf(const char* native, FolderIdentity& identity) {
    return native != nullptr && identityOf(std::filesystem::u8path(native), identity);
}
#endif

std::filesystem::path userTrash() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0')
        return std::filesystem::path(data) / "Trash";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::filesystem::path(home) / ".local" / "share" / "Trash";
    return {};
}

bool isTrashFolder(std::string_view native, const FolderIdentity& folder) {
    FolderIdentity trash;
    const auto user = userTrash();
    if (!user.empty() && identityOf(user, trash) && trash == folder) return true;
    const auto slash = native.rfind('/');
    if (slash == std::string_view::npos || !isTrashName(native.substr(slash + 1))) return false;
    const std::string parent = slash == 0 ? std::string("/") : std::string(native.substr(0, slash));
    FolderIdentity own, above;
    if (!identityOf(parent.c_str(), own) || !identityOf((parent + "/..").c_str(), above)) return false;
    return own.device != above.device || own == above;
}

}  // namespace corvane::util

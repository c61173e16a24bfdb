#include "platform/file_attributes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "util/folder_rules.h"

namespace corvane::platform {

namespace {

[[noreturn]] void throwForErrno(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            throw FileSystemError(error_code::kPermissionDenied, "Permission denied");
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            throw FileSystemError(error_code::kPathNotFound, "Path not found");
        case EIO:
            throw FileSystemError(error_code::kDeviceIo, "Device I/O error");
        default:
            throw FileSystemError(error_code::kPathFileAccess, "Path/File access error");
    }
}

// The path without trailing separators, so that a link is examined itself and not its target.
QByteArray nativeWithoutTrailingSeparators(const QString& path) {
    QByteArray native = QFile::encodeName(path);
    while (native.size() > 1 && native.endsWith('/')) native.chop(1);
    return native;
}

bool nameIsHidden(const QString& path) {
    QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name = QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).fileName();
    return name.startsWith(QLatin1Char('.'));
}

// The user's trash, or a volume's shared or per-user trash at its top: the counterpart of the
// Recycle Bin, which the walk must keep out of. The rule is the command line's too.
bool isTrashFolder(const QByteArray& native, const struct stat& folder) {
    const util::FolderIdentity identity{static_cast<std::uint64_t>(folder.st_dev),
                                        static_cast<std::uint64_t>(folder.st_ino)};
    return util::isTrashFolder(std::string_view(native.constData(), static_cast<std::size_t>(native.size())), identity);
}

}  // namespace

int FileAttributes(const QString& path) {
    if (path.isEmpty()) throwForErrno(ENOENT);
    const QByteArray native = nativeWithoutTrailingSeparators(path);
    struct stat own {};
    if (::lstat(native.constData(), &own) != 0) throwForErrno(errno);

    int value = 0;
    struct stat target = own;
    if (S_ISLNK(own.st_mode)) {
        value |= attribute::kReparsePoint;
        // A dangling link is still a link; it only has nothing behind it.
        if (::stat(native.constData(), &target) != 0) target.st_mode = own.st_mode;
    }
    if (S_ISDIR(target.st_mode)) {
        // A trash folder reads as Windows reads its Recycle Bin: hidden, system, directory.
        if (isTrashFolder(native, target))
            return value | attribute::kHidden | attribute::kSystem | attribute::kDirectory;
        value |= attribute::kDirectory;
    }
    if (S_ISREG(target.st_mode)) value |= attribute::kArchive;
    if (nameIsHidden(path)) value |= attribute::kHidden;
    if (::access(native.constData(), W_OK) != 0) value |= attribute::kReadOnly;
    return value;
}

bool IsDriveRoot(const QString& path) {
    if (path.isEmpty()) return false;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()) == QLatin1String("/");
}

bool IsRegularFile(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<FileIdentity> IdentityOf(const QString& path) {
    FileIdentity identity;
    if (!util::identityOf(QFile::encodeName(path).constData(), identity)) return std::nullopt;
    return identity;
}

struct FolderListing::State {
    struct Entry {
        QString name;
        bool isFolder;
    };
    std::vector<Entry> entries;
    std::size_t next = 0;
    int pendingError = 0;  // a failure met while reading, reported after the entries read before it
};

FolderListing::FolderListing(const QString& folder) : state_(std::make_unique<State>()) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) throwForErrno(errno);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            state_->pendingError = errno;
            break;
        }
        const char* bare = entry->d_name;
        if (bare[0] == '.' && (bare[1] == '\0' || (bare[1] == '.' && bare[2] == '\0'))) continue;

        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link to a folder lists as a folder, as a junction does on Windows; one that leads
            // nowhere lists as a file.
            struct stat info {};
            isFolder = ::fstatat(::dirfd(dir), bare, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        state_->entries.push_back({QFile::decodeName(bare), isFolder});
    }
    ::closedir(dir);
    // Letter case ignored, as Windows' file system lists, in the order the command line's walk keeps too.
    util::sortByFolderName(state_->entries, [](const State::Entry& entry) {
        return std::u16string_view(QStringView(entry.name).utf16(), static_cast<std::size_t>(entry.name.size()));
    });
}

FolderListing::~FolderListing() = default;

bool FolderListing::next(QString& name, bool& isFolder) {
    if (state_->next == state_->entries.size()) {
        if (state_->pendingError != 0) throwForErrno(std::exchange(state_->pendingError, 0));
        return false;
    }
    const State::Entry& entry = state_->entries[state_->next++];
    name = entry.name;
    isFolder = entry.isFolder;
    return true;
}

}  // namespace corvane::platform

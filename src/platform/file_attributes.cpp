#include "platform/file_attributes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    if (S_ISDIR(target.st_mode)) value |= attribute::kDirectory;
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

struct FolderListing::State {
    DIR* dir = nullptr;
    ~State() {
        if (dir != nullptr) ::closedir(dir);
    }
};

FolderListing::FolderListing(const QString& folder) : state_(std::make_unique<State>()) {
    state_->dir = ::opendir(QFile::encodeName(folder).constData());
    if (state_->dir == nullptr) throwForErrno(errno);
}

FolderListing::~FolderListing() = default;

bool FolderListing::next(QString& name, bool& isFolder) {
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(state_->dir);
        if (entry == nullptr) {
            if (errno != 0) throwForErrno(errno);
            return false;
        }
        const char* bare = entry->d_name;
        if (bare[0] == '.' && (bare[1] == '\0' || (bare[1] == '.' && bare[2] == '\0'))) continue;

        isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link to a folder lists as a folder, as a junction does on Windows; one that leads
            // nowhere lists as a file.
            struct stat info {};
            isFolder = ::fstatat(::dirfd(state_->dir), bare, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        name = QFile::decodeName(bare);
        return true;
    }
}

}  // namespace corvane::platform

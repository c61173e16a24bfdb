#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QString>

#include "util/folder_rules.h"

// Files and folders as the folder walk sees them: Windows-style attribute values, the root test,
// and a listing of one folder's entries that fails with the runtime's error numbers.
namespace corvane::platform {

namespace attribute {
inline constexpr int kReadOnly = 1;        // the user may not write it
inline constexpr int kHidden = 2;          // the name starts with "."
inline constexpr int kSystem = 4;          // a trash folder (with hidden), as Windows marks its Recycle Bin
inline constexpr int kDirectory = 16;
inline constexpr int kArchive = 32;        // every regular file, as Windows marks new files
inline constexpr int kReparsePoint = 1024; // a symbolic link
}  // namespace attribute

namespace error_code {
inline constexpr int kDeviceIo = 57;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace error_code

// A failed question to the file system, numbered as the Basic runtime numbers it (70, 76, ...), so
// callers can tell "cannot enter" from "gone" from anything else.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(int code, const std::string& description) : std::runtime_error(description), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// The attribute value of a path; a trailing separator is fine. A symbolic link reads as a link (1024)
// plus what it points at (directory 16 or archive 32). A trash folder -- the user's own, or ".Trash"
// or ".Trash-UID" at a volume's top -- reads as hidden + system + directory (22), or 1046 as a link.
// Throws FileSystemError when the path cannot be examined.
int FileAttributes(const QString& path);

// What a path leads to, links followed: two paths to the same folder have the same identity.
using FileIdentity = util::FolderIdentity;
// Empty when the path leads nowhere.
std::optional<FileIdentity> IdentityOf(const QString& path);

// The path is the root of the file system ("/"), spelled however.
bool IsDriveRoot(const QString& path);

// The path names an existing regular file, following links; read access is not needed.
bool IsRegularFile(const QString& path);

// The entries of one folder without "." and "..", sorted ignoring letter case as Windows lists them.
class FolderListing {
public:
    // Throws FileSystemError: 70 when the folder may not be read, 76 when it is not there.
    explicit FolderListing(const QString& folder);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // The next entry's bare name and whether it is a folder (a link to a folder counts as one);
    // false at the end. Throws FileSystemError, after the entries read before it, when reading the
    // folder failed.
    bool next(QString& name, bool& isFolder);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace corvane::platform

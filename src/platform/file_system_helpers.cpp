/*
 * Answers small file-system questions through QFileInfo and QStandardPaths, and finds the desktop,
 * program and data folders. Of these functions only GetDesktopFolder can throw, and only when
 * neither a desktop nor a home folder is known.
 */
#include "platform/file_system_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace corvane::platform {

bool FileExists(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // A path that QFileInfo reports as existing, but whose modification time cannot be read,
    // counts as missing.
    return info.exists() && info.lastModified().isValid();
}

bool FolderExists(const QString& path) {
    if (path.isEmpty()) return false;
    return QFileInfo(path).isDir();
}

QString GetDesktopFolder() {
    // Many Linux accounts have no desktop folder; their home folder takes its place, so the first
    // Start of a new account converts.
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!FolderExists(desktop)) desktop = QDir::homePath();
    if (desktop.isEmpty()) throw std::runtime_error("The desktop folder cannot be found");
    desktop = QDir::toNativeSeparators(desktop);
    while (desktop.endsWith(QDir::separator()) && desktop.size() > 1) desktop.chop(1);
    return desktop + QDir::separator();
}

QString ApplicationFolder() {
    return QDir::toNativeSeparators(QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
}

QString ApplicationDataFolder() {
    return ApplicationDataFolderFor(ApplicationFolder());
}

QString ApplicationDataFolderFor(const QString& programFolder) {
    // For a program in "/opt/x/bin" this checks "/opt/x/share/corvane"; cleanPath resolves the
    // "..".
    const QString installed = QDir::cleanPath(programFolder + QStringLiteral("/../share/corvane"));
    return FolderExists(installed) ? QDir::toNativeSeparators(installed) : programFolder;
}

}  // namespace corvane::platform

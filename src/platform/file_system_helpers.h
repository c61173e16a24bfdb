#pragma once

#include <QString>

// Small questions to the file system. They never show anything: failures give false.
namespace corvane::platform {

// The path names something that exists, a file or a folder (its modification time can be read).
bool FileExists(const QString& path);
// The path names an existing folder; a trailing separator is fine.
bool FolderExists(const QString& path);
// The user's desktop folder followed by one separator; the home folder when there is no desktop folder.
QString GetDesktopFolder();
// The folder of the running program (symbolic links resolved), without a trailing separator.
QString ApplicationFolder();
// Where the program's own files lie (Samples, HAND-M.CUR, drag.ico, x/o.qss): "share/corvane" beside
// the program's "bin" folder once installed, otherwise the program's folder itself (the build tree).
QString ApplicationDataFolder();
QString ApplicationDataFolderFor(const QString& programFolder);

}  // namespace corvane::platform

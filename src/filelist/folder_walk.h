#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "platform/dialogs.h"
#include "platform/file_attributes.h"

class QWidget;

// Turning a folder into list entries: the recursive walk over its subfolders, the files of one
// folder that match a pattern, and the existing-file test the two rely on.
namespace corvane::filelist {

// Lets waiting window events through, at most every few milliseconds.
void ProcessPendingEvents();
// The system code page: the character set of the user's locale (UTF-8 on a UTF-8 system).
int SystemAnsiCodePage();

// What the walk needs from outside.
struct WalkContext {
    platform::Dialogs& dialogs;  // the error report of a failed step
    QWidget* owner = nullptr;
    std::function<void()> yield = ProcessPendingEvents;
    // The code page that folder names must fit (see HasInvalidChars).
    int ansiCodePage = SystemAnsiCodePage();
    // The attribute value of a folder; tests put their own in to mark folders hidden and system.
    std::function<int(const QString&)> attributes = platform::FileAttributes;
    // The window is closing: the walk ends at its next yield.
    std::function<bool()> closing = nullptr;
};

// Extends `folders` (paths ending in "/") breadth-first with every folder beneath them: first all
// folders one level down, grouped by parent in list order, then two levels down, and so on; with
// `recurse` false only the first level. Folders whose listing is refused or gone leave the list.
// No folder is entered twice, so a link that leads back up ends there. Unexpected failures are
// reported with the walk's location and step number, and the walk carries on. False when the walk
// ended early because the window is closing; the list is then incomplete.
bool GetSubDirectories2016(QStringList& folders, bool recurse, WalkContext& context);

// Bare names of the files in `folder` (with or without a trailing "/") that match the wildcard
// `pattern` ("*" any run, "?" any one character, letter case ignored as on Windows; "*.*" takes
// names without a dot too), hidden files included, sorted ignoring letter case.
// A missing folder gives an empty list; other listing failures throw platform::FileSystemError.
// A matching name whose bytes are no text in the system's character set cannot be named by the
// program: it is left out and, readably spelled with its folder, appended to `unreadable`.
QStringList GetFilesInFolder(const QString& folder, const QString& pattern, QStringList* unreadable = nullptr);

// The message that names the files a command had to leave out for their names.
QString UnreadableNamesMessage(const QStringList& unreadable);

// The path names an existing regular file; a folder gives false. Read access is not needed.
bool FileExistsEx(const QString& path);

// The name holds a character that the program's 8-bit paths cannot carry in the given system code
// page: one the page lacks, a double-byte one, a control code, 127 to 159, or "?". On a UTF-8 system
// (65001) only control codes, "?" and the stand-in for bytes that are not UTF-8.
bool HasInvalidChars(const QString& name, int ansiCodePage);

}  // namespace corvane::filelist

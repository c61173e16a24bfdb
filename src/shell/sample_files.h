#pragma once

#include <functional>

#include <QLocale>
#include <QString>
#include <QStringList>

#include "codepage/code_page_ids.h"
#include "filelist/folder_walk.h"
#include "platform/dialogs.h"
#include "settings/settings_store.h"

class QWidget;

namespace corvane::filelist {
class FileList;
}  // namespace corvane::filelist

namespace corvane::shell {

// Scrambles the recorded list of sample tables so "Snapshot" never holds the paths as plain text.
inline const QString kSampleListKey = QStringLiteral("hollowed");

// Everything the sample commands reach outside themselves.
struct SampleContext {
    QString applicationFolder;  // without a trailing separator
    settings::SettingsStore& settings;
    platform::Dialogs& dialogs;
    QWidget* owner = nullptr;
    QString applicationTitle;
    // The scrambling works on the codes of a single-byte page: the Windows page of the user's
    // language, whatever the system's own character set.
    int ansiCodePage = codepage::windowsCodePageForLocale(QLocale::system().name().toStdString());
    std::function<void()> yield = filelist::ProcessPendingEvents;
    // Bare names of the sample tables in a folder, in listing order. Only the tables: their memo
    // files (.dbt, .fpt) lie beside them and are no tables to convert.
    std::function<QStringList(const QString& folder)> listFiles = [](const QString& folder) {
        return filelist::GetFilesInFolder(folder, QStringLiteral("*.dbf"));
    };
};

// Character by character against the key, on the character's code (1..255) in the ANSI code page:
// s = c + k, less 255 from 256 on. The result has the input's length.
QString ScrambleText(const QString& text, const QString& key, int ansiCodePage, const std::function<void()>& yield);
// The reverse: s = c - k, plus 255 at 0 or below.
QString UnscrambleText(const QString& text, const QString& key, int ansiCodePage, const std::function<void()>& yield);

// Lists "<application folder>/Samples" and stores the scrambled list of its files as "Snapshot", each
// as "Samples/<name>": a path taken from the folder of whichever program loads them.
void RecordSampleFiles(SampleContext& context);

// Adds every recorded sample file that still exists and is not yet listed (a recorded path that
// starts with "Samples/" from the running program's sample folder, any other as it stands), then
// offers to open the
// sample folder. When the user may not write the sample folder (an installed program), its files are
// first copied into "Corvane/Samples" of the user's data folder and everything works from there, so
// results can be saved beside the tables. Failures propagate to the caller's step.
void LoadSampleFiles(filelist::FileList& list, SampleContext& context);

}  // namespace corvane::shell

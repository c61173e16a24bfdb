#pragma once

#include <QString>

#include "platform/dialogs.h"

class QWidget;

namespace corvane::filelist {

// The one folder chooser: starts on `initialFolder` when it exists, accepts existing folders only,
// and returns the chosen folder's full path -- a root keeps its separator ("/"), any other folder has
// none at the end -- or the empty text when the user cancels.
QString BrowseForFolder(platform::Dialogs& dialogs, QWidget* owner, const QString& title, const QString& initialFolder);

}  // namespace corvane::filelist

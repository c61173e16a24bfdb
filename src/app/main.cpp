#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <cstring>

#include "corvane_version.h"
#include "codepage/code_page_ids.h"
#include "platform/dialogs.h"
#include "settings/settings_store.h"
#include "shell/main_window.h"
#include "platform/file_system_helpers.h"

int main(int argc, char** argv) {
    // Answered before any window system is reached, so it works on a machine without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Corvane %s\n", corvane::kVersion);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: corvane [FILE or FOLDER]...\n"
                    "Opens Corvane's window: add dBASE, FoxPro and Visual FoxPro tables (.dbf) to its list and\n"
                    "convert them into CSV files, one per table. Files and folders named here go into the list\n"
                    "as if dropped on it. corvane-convert does the same from the command line\n"
                    "(corvane-convert --help).\n"
                    "\n"
                    "  -h, --help  show this text\n"
                    "  --version   show the version\n");
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(corvane::kVersion);
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));  // desktops match the window to corvane.desktop
    using namespace corvane;

    const std::string localeName = QLocale::system().name().toStdString();
    conversion::TextSettings text;
    text.locale = conversion::TextLocale::fromName(localeName);
    text.systemCodePage = codepage::systemCodePage();
    text.windowsCodePage = codepage::windowsCodePageForLocale(localeName);

    settings::SettingsStore store;
    platform::QtDialogs dialogs;
    shell::Form1 window({store, dialogs, platform::ApplicationDataFolder(), text});
    window.Form_Load();
    window.show();
    // Files and folders to open ("Open with Corvane"): what Qt left of the arguments after its own.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QByteArray(argv[i]));
    window.AddArguments(arguments);
    return app.exec();
}
